#pragma once

#include <string>
#include <string_view>

namespace Vorn {
namespace Orvid {
namespace QtClient {

// The SourceDefinition JSON of a CreateRasterSource for an image file:
// {"Filename":"<path>","RasterType":"RGBABitmapRasterSource"}, without blanks. The path is
// escaped as a JSON string (quote, backslash and control characters), so that no file
// name can break the text or add members to it; other bytes, UTF-8 included, pass as they
// are.
std::string makeRasterSourceDefinition(std::string_view strPath);

// strText as the body of a JSON string (without the enclosing quotes).
std::string escapeJsonString(std::string_view strText);

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
