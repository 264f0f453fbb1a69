/*
 * Finds a struct's own field metadata by exact name with a linear scan, leaving base-struct fields
 * out.
 */
#include "OrvidClient/SchemaMetadata.h"

namespace Vorn {
namespace Orvid {
namespace Codec {

const SFieldMetadata *SStructMetadata::field(std::string_view strFieldName) const
{
    // The result points into vecFields, so changing that vector can invalidate it.
    for (const SFieldMetadata &oField : vecFields)
        if (oField.strName == strFieldName)
            return &oField;
    return nullptr;
}

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
