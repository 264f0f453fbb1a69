#pragma once

#include "Graphics/GclLegendEntry.h"

class CGfxShLineSet;
class CGfxShTextAligned;

// A legend row of the beam-intensity display: a short vertical bar in a series' colour and
// the series' name 15 pixels to its right, in one column.
class CRtdBeamIntensityLegendEntry : public CGclLegendEntry
{
public:
    // Colours are packed 0xRRGGBBAA.
    CRtdBeamIntensityLegendEntry(const char *szText, std::uint32_t nTextColor,
                                 std::uint32_t nLineColor);

    int getColumnCount() const override { return 1; }
    bool isTextColumn(int) const override { return true; }
    void getColumnSize(float &fWidth, float &fHeight, int nColumn, CGfxVwViewer *poViewer,
                       float fHalfPixelWidth, float fHalfPixelHeight) override;
    void setColumnPosition(float fX, float fY, float fZ, int nColumn) override;
    void setTextColorRGB(float fR, float fG, float fB) override;
    void setTextColor(std::uint32_t nPacked) override;
    bool setTransparency(float fTransparency) override;
    void setLineColor(std::uint32_t nPacked);

    CGfxShTextAligned *getTextShape() const { return m_poText; }
    CGfxShLineSet *getBarSample() const { return m_poBar; }
    float getBarLength() const { return m_fBarLength; }

protected:
    ~CRtdBeamIntensityLegendEntry() override = default;

private:
    static constexpr float kTextOffset = 15.0f;

    CGfxShTextAligned *m_poText;
    CGfxShLineSet *m_poBar;
    float m_fBarLength;
};
