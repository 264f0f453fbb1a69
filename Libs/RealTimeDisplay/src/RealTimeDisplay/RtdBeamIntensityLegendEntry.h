#pragma once

#include "RealTimeDisplay/RtdSampleLegendEntry.h"

// A legend row of the beam-intensity display: a short vertical bar in a series' colour and
// the series' name 15 pixels to its right, in one column.
class CRtdBeamIntensityLegendEntry : public CRtdSampleLegendEntry
{
public:
    // Colours are packed 0xRRGGBBAA.
    CRtdBeamIntensityLegendEntry(const char *szText, std::uint32_t nTextColor,
                                 std::uint32_t nLineColor);

    bool isTextColumn(int) const override { return true; }

    CGfxShLineSet *getBarSample() const { return sample(); }
    float getBarLength() const { return m_fBarLength; }

protected:
    ~CRtdBeamIntensityLegendEntry() override = default;

private:
    float m_fBarLength;
};
