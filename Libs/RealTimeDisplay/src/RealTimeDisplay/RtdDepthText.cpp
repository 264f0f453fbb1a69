#include "RealTimeDisplay/RtdDepthText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

std::string rtdFixed(double fValue, int nDecimals)
{
    // The figures are the station's own, whatever the user's locale: always a point. A value
    // that is not finite has no figure: nothing, rather than "nan" or "inf".
    if (!std::isfinite(fValue))
        return std::string();
    char szText[48];
    const auto oResult = std::to_chars(szText, szText + sizeof szText - 1, fValue,
                                       std::chars_format::fixed, nDecimals);
    if (oResult.ec != std::errc())
        return std::string();
    return std::string(szText, oResult.ptr);
}

std::string rtdDepthText(bool bHasPing, int nReference, float fBelowWaterLine,
                         float fBelowTransducer)
{
    if (!bHasPing)
        return std::string();
    const float fValue = nReference == 0 ? fBelowWaterLine : fBelowTransducer;
    // The range test also keeps a NaN away from the integer conversion below.
    if ((nReference != 0 && nReference != 1) || !(fValue >= -10.0f && fValue <= 12000.0f))
        return rtdFixed(double(-99999.8984375f), 1);
    if (fValue < 10.0f)
        return rtdFixed(double(fValue), 1);
    char szText[20];
    std::snprintf(szText, sizeof szText, "%d", int(fValue + 0.5f));
    return szText;
}
