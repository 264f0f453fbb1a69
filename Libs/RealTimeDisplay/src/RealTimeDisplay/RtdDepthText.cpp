#include "RealTimeDisplay/RtdDepthText.h"

#include <cmath>
#include <cstdio>

std::string rtdDepthText(bool bHasDecoder, int nReference, float fBelowWaterLine,
                         float fBelowTransducer)
{
    char szText[20];
    if (!bHasDecoder) {
        std::snprintf(szText, sizeof szText, "%.1f", 0.0);
        return szText;
    }
    const float fValue = nReference == 0 ? fBelowWaterLine : fBelowTransducer;
    // The range test also keeps a NaN away from the integer conversion below.
    if ((nReference != 0 && nReference != 1) || !(fValue >= -10.0f && fValue <= 12000.0f))
        std::snprintf(szText, sizeof szText, "%.1f", double(-99999.8984375f));
    else if (fValue < 10.0f)
        std::snprintf(szText, sizeof szText, "%.1f", double(fValue));
    else
        std::snprintf(szText, sizeof szText, "%d", int(fValue + 0.5f));
    return szText;
}
