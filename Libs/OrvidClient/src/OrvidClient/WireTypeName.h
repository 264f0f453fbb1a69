#pragma once

#include "OrvidClient/SchemaCommonTypes.h"

#include <string>
#include <string_view>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// The wire type name of a readable type name such as
// "struct Vantrel::Vorn::Orvid::CreateCubeMessage": everything after the first blank, each
// "::" made one '.'. A text without a blank gives the empty string.
std::string wireTypeName(std::string_view strTypeText);

// The wire type name of a schema struct, taken from its metadata: the same text the rule
// above gives for its qualified C++ name.
template <class T>
const std::string &wireTypeName()
{
    return T::s_oMetadata.strQualifiedName;
}

::Vantrel::Vorn::Orvid::PositionData makePosition(double dX, double dY, double dZ);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
