#pragma once

// The whole schema of the viewer protocol as metadata: every struct, grouped in the
// families that build it, including the structs that the station never writes or reads.

#include "OrvidClient/SchemaMetadata.h"

#include <string_view>
#include <vector>

namespace Vorn {
namespace Orvid {
namespace Codec {

struct SSchemaFamily {
    std::string_view strName;
    std::vector<const SStructMetadata *> vecStructs;
};

// The eleven families in a fixed order, each with its structs. Built on first use from
// metadata that exists before main; read-only afterwards, so any thread may call it.
const std::vector<SSchemaFamily> &schemaFamilies();

// The metadata of the struct with that qualified (wire type) name, or nullptr.
const SStructMetadata *findStructMetadata(std::string_view strQualifiedName);

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
