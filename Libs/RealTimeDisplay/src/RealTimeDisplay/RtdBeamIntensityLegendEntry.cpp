#include "RealTimeDisplay/RtdBeamIntensityLegendEntry.h"

#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <algorithm>

CRtdBeamIntensityLegendEntry::CRtdBeamIntensityLegendEntry(const char *szText,
                                                           std::uint32_t nTextColor,
                                                           std::uint32_t nLineColor)
    : m_poText(new CGfxShTextAligned), m_poBar(new CGfxShLineSet),
      m_fBarLength(float(rtdFontSize() - 4))
{
    const float aafBar[2][3] = {{5.0f, 1.0f, 0.1f}, {5.0f, m_fBarLength - 1.0f, 0.1f}};
    m_poBar->setPoints(aafBar, 2);
    m_poBar->setLineWidth(5);
    m_poBar->setColorPacked(nLineColor);
    addChild(m_poBar);
    m_poText->setText(szText);
    m_poText->setColorPacked(nTextColor);
    m_poText->setPosition(kTextOffset, 0.0f, 0.1f);
    addChild(m_poText);
}

void CRtdBeamIntensityLegendEntry::getColumnSize(float &fWidth, float &fHeight, int nColumn,
                                                 CGfxVwViewer *poViewer, float fHalfPixelWidth,
                                                 float fHalfPixelHeight)
{
    if (nColumn != 0)
        return;
    float fTextWidth = 0.0f, fTextHeight = 0.0f;
    CGfxShTextAligned::getSizeInPixels(m_poText, poViewer, fTextWidth, fTextHeight, fHalfPixelWidth,
                                       fHalfPixelHeight);
    fWidth = fTextWidth + kTextOffset;
    fHeight = std::max(m_fBarLength + 2.0f, fTextHeight);
}

void CRtdBeamIntensityLegendEntry::setColumnPosition(float fX, float fY, float fZ, int nColumn)
{
    if (nColumn != 0)
        return;
    m_poBar->setPosition(fX, fY, fZ);
    m_poText->setPosition(fX + kTextOffset, fY, fZ);
}

void CRtdBeamIntensityLegendEntry::setTextColorRGB(float fR, float fG, float fB)
{
    m_poText->setColorRGB(fR, fG, fB);
}

void CRtdBeamIntensityLegendEntry::setTextColor(std::uint32_t nPacked)
{
    m_poText->setColorPacked(nPacked);
}

bool CRtdBeamIntensityLegendEntry::setTransparency(float fTransparency)
{
    m_poText->setTransparency(fTransparency);
    m_poBar->setTransparency(fTransparency);
    return false;
}

void CRtdBeamIntensityLegendEntry::setLineColor(std::uint32_t nPacked)
{
    m_poBar->setColorPacked(nPacked);
}
