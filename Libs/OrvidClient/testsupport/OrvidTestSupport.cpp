/*
 * Turns byte vectors into hex text and back, and builds on that a comparison of encoded messages
 * with bytes written out by hand. The comparison brings both sides into one text form, so a
 * mismatch reads as two lines of the same layout. A separate helper makes point messages of a
 * chosen size.
 */
#include "OrvidTestSupport.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace orvidtest {

Bytes hex(const std::string &strHex)
{
    Bytes vec;
    std::string strDigits;
    // Drops every character that is no hex digit, not just blanks. The 0 of a "0x" prefix stays,
    // so "0x01" leaves three digits and throws.
    for (char c : strHex)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            strDigits += c;
    if (strDigits.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits");
    for (size_t i = 0; i < strDigits.size(); i += 2)
        vec.push_back(static_cast<uint8_t>(std::stoul(strDigits.substr(i, 2), nullptr, 16)));
    return vec;
}

std::string toHex(const Bytes &vec)
{
    std::string str;
    char acBuf[4];
    for (uint8_t n : vec) {
        std::snprintf(acBuf, sizeof acBuf, "%02X", n);
        if (!str.empty())
            str += ' ';
        str += acBuf;
    }
    return str;
}

std::string goldenMismatches(const std::vector<SGolden> &vecRows)
{
    std::string strReport;
    for (const SGolden &oRow : vecRows) {
        // The round trip through bytes evens out letter case and spacing of the row's text.
        const std::string strExpected = toHex(hex(oRow.strExpectedHex));
        const std::string strActual = toHex(oRow.vecEncoded);
        if (strExpected != strActual)
            strReport += oRow.strName + "\n  expected " + strExpected + "\n  actual   " + strActual
                         + "\n";
    }
    return strReport;
}

::Vantrel::Vorn::Orvid::Extensions::Quarn::AddToPointBufferMessage makePointAppend(size_t nPoints)
{
    ::Vantrel::Vorn::Orvid::Extensions::Quarn::AddToPointBufferMessage o;
    o.Id = 4242;
    o.Positions.resize(nPoints * 3);
    for (size_t i = 0; i < nPoints; ++i) {
        o.Positions[3 * i] = 500000.0 + 0.25 * static_cast<double>(i);
        o.Positions[3 * i + 1] = 6600000.0 - 0.5 * static_cast<double>(i);
        // The third value cycles from -20.0 to -20.999.
        o.Positions[3 * i + 2] = -20.0 - 0.001 * static_cast<double>(i % 1000);
    }
    return o;
}

} // namespace orvidtest
