#pragma once

#include "Graphics/GclLegendEntry.h"

class CGfxShLineSet;
class CGfxShTextAligned;

// A one-column legend row: a line sample in a series' colour and the series' name 15 pixels
// to its right. The displays differ only in the sample's shape and the row's height.
class CRtdSampleLegendEntry : public CGclLegendEntry
{
public:
    int getColumnCount() const override { return 1; }
    bool isTextColumn(int nColumn) const override { return nColumn == 0; }
    void getColumnSize(float &fWidth, float &fHeight, int nColumn, CGfxVwViewer *poViewer,
                       float fHalfPixelWidth, float fHalfPixelHeight) override;
    void setColumnPosition(float fX, float fY, float fZ, int nColumn) override;
    void setTextColorRGB(float fR, float fG, float fB) override;
    void setTextColor(std::uint32_t nPacked) override;
    bool setTransparency(float fTransparency) override;
    void setLineColorRGB(float fR, float fG, float fB);
    void setLineColor(std::uint32_t nPacked);

    CGfxShTextAligned *getTextShape() const { return m_poText; }

protected:
    // Colours are packed 0xRRGGBBAA; the sample runs between its two points (x, y, z); the
    // row is at least fSampleHeight high.
    CRtdSampleLegendEntry(const char *szText, std::uint32_t nTextColor, std::uint32_t nLineColor,
                          const float (&aafSample)[2][3], int nLineWidth, float fSampleHeight);
    ~CRtdSampleLegendEntry() override = default;

    CGfxShLineSet *sample() const { return m_poSample; }

private:
    static constexpr float kTextOffset = 15.0f;

    CGfxShTextAligned *m_poText;
    CGfxShLineSet *m_poSample;
    float m_fSampleHeight;
};
