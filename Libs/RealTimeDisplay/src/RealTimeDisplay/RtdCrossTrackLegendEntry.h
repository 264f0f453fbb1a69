#pragma once

#include "RealTimeDisplay/RtdSampleLegendEntry.h"

// A legend row of the cross-track display: a short line sample in a profile's colour and
// the profile's name 15 pixels to its right, in one column.
class CRtdCrossTrackLegendEntry : public CRtdSampleLegendEntry
{
public:
    // Colours are packed 0xRRGGBBAA.
    CRtdCrossTrackLegendEntry(const char *szText, std::uint32_t nTextColor,
                              std::uint32_t nLineColor);

    CGfxShLineSet *getLineSample() const { return sample(); }
    float getLineY() const { return m_fLineY; }

protected:
    ~CRtdCrossTrackLegendEntry() override = default;

private:
    float m_fLineY;
};
