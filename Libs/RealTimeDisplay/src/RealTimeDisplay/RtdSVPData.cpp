/*
 * Finds the speed range a depth window needs, including the nearest point on either side.
 */
#include "RealTimeDisplay/RtdSVPData.h"

#include <algorithm>

bool CRtdSVPData::getSpeedRange(float fFrom, float fTo, float &fMin, float &fMax) const
{
    fMin = 1400.0f;
    fMax = 1700.0f;
    bool bMinSet = false;
    bool bMaxSet = false;
    // Expects depths in rising order. Depths 0, 10, 20 with speeds 1500, 1490, 1480 and window 5
    // to 15 give 1480 to 1500.
    for (unsigned i = 0; i < m_oProfile.getCount(); ++i) {
        const float fSpeed = m_oProfile.at(i).x;
        const float fDepth = m_oProfile.at(i).y;
        if (fDepth < fFrom) {
            fMin = fMax = fSpeed;
            bMinSet = bMaxSet = true;
        } else if (fDepth <= fTo) {
            fMin = bMinSet ? std::min(fMin, fSpeed) : fSpeed;
            fMax = bMaxSet ? std::max(fMax, fSpeed) : fSpeed;
            bMinSet = bMaxSet = true;
        } else {
            fMin = std::min(fMin, fSpeed);
            fMax = std::max(fMax, fSpeed);
            break;
        }
    }
    return true;
}
