/*
 * Builds the JSON text that describes an image file as a raster source, escaping the path before
 * it goes between the fixed members.
 */
#include "OrvidClient/RasterSourceDefinition.h"

#include <cstdio>

namespace Vorn {
namespace Orvid {
namespace QtClient {

std::string escapeJsonString(std::string_view strText)
{
    std::string str;
    str.reserve(strText.size() + 8);
    for (const char c : strText) {
        switch (c) {
        case '"':
            str += "\\\"";
            break;
        case '\\':
            str += "\\\\";
            break;
        case '\b':
            str += "\\b";
            break;
        case '\f':
            str += "\\f";
            break;
        case '\n':
            str += "\\n";
            break;
        case '\r':
            str += "\\r";
            break;
        case '\t':
            str += "\\t";
            break;
        default:
            // Where char is signed, a UTF-8 byte such as 0xC3 is negative; without the cast it
            // would pass as a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                // Holds a backslash, the letter u, four digits and the terminator: 0x1F ends in
                // 001F, seven bytes in all.
                char acEscape[8];
                std::snprintf(acEscape, sizeof acEscape, "\\u%04X", static_cast<unsigned>(c));
                str += acEscape;
            } else {
                str += c;
            }
        }
    }
    return str;
}

std::string makeRasterSourceDefinition(std::string_view strPath)
{
    return "{\"Filename\":\"" + escapeJsonString(strPath)
           + "\",\"RasterType\":\"RGBABitmapRasterSource\"}";
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
