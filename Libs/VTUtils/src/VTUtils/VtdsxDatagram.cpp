/*
 * Reads single comma-separated fields of a sentence as text, integer or float. The text member
 * finds where a field begins and ends; the numeric getters go through numberField, which copies
 * that range into a terminated stack buffer for the C parsers. findField and numberField return
 * true on success, the public getters true on failure, so the result is inverted on the way out.
 */
#include "VTUtils/VtdsxDatagram.h"

#include "Platform/CLocale.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

CVtdsxDatagram::CVtdsxDatagram(const char *szSentence, bool bNmea)
    : m_oText(szSentence, bNmea ? '\n' : '\r', bNmea ? nullptr : "$VTDSX")
{}

CVtdsxDatagram::~CVtdsxDatagram() = default;

bool CVtdsxDatagram::getField(int nField, std::string &strField) const
{
    const char *pBegin = nullptr;
    const char *pEnd = nullptr;
    if (!m_oText.findField(nField, &pBegin, &pEnd))
        return true;
    strField.append(pBegin, pEnd);
    return false;
}

bool CVtdsxDatagram::numberField(int nField, char (&szNumber)[256]) const
{
    const char *pBegin = nullptr;
    const char *pEnd = nullptr;
    if (!m_oText.findField(nField, &pBegin, &pEnd))
        return false;
    const auto nLen = static_cast<std::size_t>(pEnd - pBegin);
    // One byte is kept for the NUL, so 255 characters still fit.
    if (nLen >= sizeof(szNumber))
        return false;
    std::memcpy(szNumber, pBegin, nLen);
    szNumber[nLen] = '\0';
    return true;
}

bool CVtdsxDatagram::getInt(int nField, int *pnValue) const
{
    if (!pnValue)
        return true;
    *pnValue = 0;
    char szNumber[256];
    if (!numberField(nField, szNumber))
        return true;
    // Text beyond the long long range saturates in strtoll and is clamped afterwards, so
    // 3000000000 gives 2147483647.
    const long long nValue = std::strtoll(szNumber, nullptr, 10);
    *pnValue = static_cast<int>(nValue < INT_MIN ? INT_MIN : nValue > INT_MAX ? INT_MAX : nValue);
    return false;
}

bool CVtdsxDatagram::getFloat(int nField, float *pfValue) const
{
    if (!pfValue)
        return true;
    *pfValue = 0.0f;
    char szNumber[256];
    if (!numberField(nField, szNumber))
        return true;
    // An explicit locale keeps the process locale from changing how the decimal separator is read.
    const double dValue = ::strtod_l(szNumber, nullptr, platform::cLocale());
    // Beyond the float range the value becomes an infinity of its sign, never undefined.
    if (std::isfinite(dValue) && std::fabs(dValue) > FLT_MAX)
        *pfValue = std::copysign(HUGE_VALF, static_cast<float>(std::copysign(1.0, dValue)));
    else
        *pfValue = static_cast<float>(dValue);
    return false;
}
