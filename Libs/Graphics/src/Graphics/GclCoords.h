#pragma once

#include "Graphics/GfxSbArray.h"
#include "Graphics/GfxSbPoint.h"

// The chart library's coordinate arrays: decoders fill them, series read them by reference.
class CGclCoordsS2F : public CGfxSbArray<SGfxSbPoint2f>
{
public:
    explicit CGclCoordsS2F(unsigned n) : CGfxSbArray<SGfxSbPoint2f>(n) {}

    // Smallest and largest x (y) over the counted points; untouched without points.
    void getXRange(float &fMin, float &fMax) const { range(&SGfxSbPoint2f::x, fMin, fMax); }
    void getYRange(float &fMin, float &fMax) const { range(&SGfxSbPoint2f::y, fMin, fMax); }

private:
    void range(float SGfxSbPoint2f::*pField, float &fMin, float &fMax) const
    {
        const unsigned n = getCount();
        if (n == 0)
            return;
        float lo = at(0).*pField;
        float hi = lo;
        for (unsigned i = 1; i < n; ++i) {
            lo = std::min(lo, at(i).*pField);
            hi = std::max(hi, at(i).*pField);
        }
        fMin = lo;
        fMax = hi;
    }
};

class CGclCoordsS3F : public CGfxSbArray<SGfxSbPoint3f>
{
public:
    explicit CGclCoordsS3F(unsigned n) : CGfxSbArray<SGfxSbPoint3f>(n) {}
};
