/*
 * Turns a readable C++ type name into the dotted name used on the wire, and builds a position from
 * three coordinates.
 */
#include "OrvidClient/WireTypeName.h"

namespace Vorn {
namespace Orvid {
namespace QtClient {

std::string wireTypeName(std::string_view strTypeText)
{
    std::string strResult;
    // Only spares reallocations; a longer name still grows the string.
    strResult.reserve(60);
    const std::string_view::size_type nBlank = strTypeText.find(' ');
    if (nBlank == std::string_view::npos)
        return strResult;
    for (std::string_view::size_type i = nBlank + 1; i < strTypeText.size(); ++i) {
        // "struct Orvid::Color" starts at the O and becomes "Orvid.Color", one dot for two colons.
        if (strTypeText[i] == ':') {
            strResult += '.';
            ++i; // the second colon of "::"
        } else {
            strResult += strTypeText[i];
        }
    }
    return strResult;
}

::Vantrel::Vorn::Orvid::PositionData makePosition(double dX, double dY, double dZ)
{
    ::Vantrel::Vorn::Orvid::PositionData o;
    o.X = dX;
    o.Y = dY;
    o.Z = dZ;
    return o;
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
