#pragma once

#include "Graphics/GclLegendEntry.h"

class CGfxShLineSet;
class CGfxShTextAligned;

// A legend row of the cross-track display: a short line sample in a profile's colour and
// the profile's name 15 pixels to its right, in one column.
class CRtdCrossTrackLegendEntry : public CGclLegendEntry
{
public:
    // Colours are packed 0xRRGGBBAA.
    CRtdCrossTrackLegendEntry(const char *szText, std::uint32_t nTextColor,
                              std::uint32_t nLineColor);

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
    CGfxShLineSet *getLineSample() const { return m_poLine; }
    float getLineY() const { return m_fLineY; }

protected:
    ~CRtdCrossTrackLegendEntry() override = default;

private:
    static constexpr float kTextOffset = 15.0f;

    CGfxShTextAligned *m_poText;
    CGfxShLineSet *m_poLine;
    float m_fLineWidth = 2.0f;
    float m_fLineEndX = 10.0f;
    float m_fLineY;
};
