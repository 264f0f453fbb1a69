#pragma once

#include <string>
#include <utility>

namespace qv {
namespace hlmsocktcp {

// Splits "host:port" at the first two colons with white space trimmed from both parts;
// raises std::out_of_range ("invalid vector subscript") when there is no colon.
std::pair<std::string, std::string> splitAddress(const std::string &strAddress);

} // namespace hlmsocktcp
} // namespace qv
