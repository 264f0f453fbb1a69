#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"

#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <algorithm>

CRtdCrossTrackLegendEntry::CRtdCrossTrackLegendEntry(const char *szText, std::uint32_t nTextColor,
                                                     std::uint32_t nLineColor)
    : m_poText(new CGfxShTextAligned), m_poLine(new CGfxShLineSet),
      m_fLineY(float(rtdFontSize()) * 0.5f - 2.0f)
{
    const float aafLine[2][3] = {{2.0f, m_fLineY, 0.1f}, {m_fLineEndX, m_fLineY, 0.1f}};
    m_poLine->setPoints(aafLine, 2);
    m_poLine->setLineWidth(int(m_fLineWidth));
    m_poLine->setColorPacked(nLineColor);
    addChild(m_poLine);
    m_poText->setText(szText);
    m_poText->setColorPacked(nTextColor);
    m_poText->setPosition(kTextOffset, 0.0f, 0.1f);
    addChild(m_poText);
}

void CRtdCrossTrackLegendEntry::getColumnSize(float &fWidth, float &fHeight, int nColumn,
                                              CGfxVwViewer *poViewer, float fHalfPixelWidth,
                                              float fHalfPixelHeight)
{
    if (nColumn != 0)
        return;
    float fTextWidth = 0.0f, fTextHeight = 0.0f;
    CGfxShTextAligned::getSizeInPixels(m_poText, poViewer, fTextWidth, fTextHeight, fHalfPixelWidth,
                                       fHalfPixelHeight);
    fWidth = fTextWidth + kTextOffset;
    fHeight = std::max(m_fLineY + m_fLineWidth, fTextHeight);
}

void CRtdCrossTrackLegendEntry::setColumnPosition(float fX, float fY, float fZ, int nColumn)
{
    if (nColumn != 0)
        return;
    m_poLine->setPosition(fX, fY, fZ);
    m_poText->setPosition(fX + kTextOffset, fY, fZ);
}

void CRtdCrossTrackLegendEntry::setTextColorRGB(float fR, float fG, float fB)
{
    m_poText->setColorRGB(fR, fG, fB);
}

void CRtdCrossTrackLegendEntry::setTextColor(std::uint32_t nPacked)
{
    m_poText->setColorPacked(nPacked);
}

bool CRtdCrossTrackLegendEntry::setTransparency(float fTransparency)
{
    m_poText->setTransparency(fTransparency);
    m_poLine->setTransparency(fTransparency);
    return false;
}

void CRtdCrossTrackLegendEntry::setLineColorRGB(float fR, float fG, float fB)
{
    m_poLine->setColorRGB(fR, fG, fB);
}

void CRtdCrossTrackLegendEntry::setLineColor(std::uint32_t nPacked)
{
    m_poLine->setColorPacked(nPacked);
}
