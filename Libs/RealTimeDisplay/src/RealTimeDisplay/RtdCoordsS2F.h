#pragma once

#include "Graphics/GclCoords.h"

// A point series of a decoded-data object: cleared by setting the count to 0, filled
// through the index access (writes past the capacity are dropped).
class CRtdCoordsS2F : public CGclCoordsS2F
{
public:
    explicit CRtdCoordsS2F(unsigned n) : CGclCoordsS2F(n) {}

    // Smallest and largest y over the points whose x lies in [fFrom, fTo]; untouched
    // when no point lies inside.
    void getValueRangeInWindow(float fFrom, float fTo, float &fMin, float &fMax) const
    {
        bool bAny = false;
        for (unsigned i = 0; i < getCount(); ++i) {
            const SGfxSbPoint2f &p = at(i);
            if (p.x < fFrom || p.x > fTo)
                continue;
            fMin = bAny ? std::min(fMin, p.y) : p.y;
            fMax = bAny ? std::max(fMax, p.y) : p.y;
            bAny = true;
        }
    }
};
