/*
 * Cuts an address at its colons, trims the pieces and returns the first two, so "a : b : c" gives
 * "a" and "b" and the rest is dropped.
 */
#include "VTUtils/HlmAddress.h"

#include <stdexcept>
#include <vector>

namespace qv {
namespace hlmsocktcp {

namespace {
std::string trimmed(const std::string &strText)
{
    const char *pcSpace = " \t\r\n\f\v";
    const auto nFirst = strText.find_first_not_of(pcSpace);
    if (nFirst == std::string::npos)
        return std::string();
    const auto nLast = strText.find_last_not_of(pcSpace);
    return strText.substr(nFirst, nLast - nFirst + 1);
}
} // namespace

std::pair<std::string, std::string> splitAddress(const std::string &strAddress)
{
    std::vector<std::string> oParts;
    std::string::size_type nStart = 0;
    for (;;) {
        const auto nColon = strAddress.find(':', nStart);
        // With no colon left the count is npos - nStart, which substr cuts down to the end of the
        // string.
        oParts.push_back(trimmed(strAddress.substr(nStart, nColon - nStart)));
        if (nColon == std::string::npos)
            break;
        nStart = nColon + 1;
    }
    if (oParts.size() < 2)
        throw std::out_of_range("invalid vector subscript");
    return {oParts[0], oParts[1]};
}

} // namespace hlmsocktcp
} // namespace qv
