/*
 * Builds a legend row from a line sample and a text shape, which the constructor adds as children
 * and keeps as raw pointers for later changes. Size and position are handled for column 0 only.
 * The colour setters each reach one of the two shapes, while transparency goes to both.
 */
#include "RealTimeDisplay/RtdSampleLegendEntry.h"

#include "Graphics/GfxShKits.h"

#include <algorithm>

CRtdSampleLegendEntry::CRtdSampleLegendEntry(const char *szText, std::uint32_t nTextColor,
                                             std::uint32_t nLineColor,
                                             const float (&aafSample)[2][3], int nLineWidth,
                                             float fSampleHeight)
    : m_poText(new CGfxShTextAligned), m_poSample(new CGfxShLineSet), m_fSampleHeight(fSampleHeight)
{
    m_poSample->setPoints(aafSample, 2);
    m_poSample->setLineWidth(nLineWidth);
    m_poSample->setColorPacked(nLineColor);
    addChild(m_poSample);
    m_poText->setText(szText);
    m_poText->setColorPacked(nTextColor);
    m_poText->setPosition(kTextOffset, 0.0f, 0.1f);
    addChild(m_poText);
}

void CRtdSampleLegendEntry::getColumnSize(float &fWidth, float &fHeight, int nColumn,
                                          CGfxVwViewer *poViewer, float fHalfPixelWidth,
                                          float fHalfPixelHeight)
{
    // For another column the caller's width and height stay as they were.
    if (nColumn != 0)
        return;
    float fTextWidth = 0.0f, fTextHeight = 0.0f;
    CGfxShTextAligned::getSizeInPixels(m_poText, poViewer, fTextWidth, fTextHeight, fHalfPixelWidth,
                                       fHalfPixelHeight);
    // Text 40 pixels wide and 12 high beside a sample height of 10 gives 55 by 12. The sample's
    // own width is not counted, so a sample reaching past 15 would run into the name.
    fWidth = fTextWidth + kTextOffset;
    fHeight = std::max(m_fSampleHeight, fTextHeight);
}

void CRtdSampleLegendEntry::setColumnPosition(float fX, float fY, float fZ, int nColumn)
{
    if (nColumn != 0)
        return;
    m_poSample->setPosition(fX, fY, fZ);
    // This also replaces the depth of 0.1 that the constructor gave the text.
    m_poText->setPosition(fX + kTextOffset, fY, fZ);
}

void CRtdSampleLegendEntry::setTextColorRGB(float fR, float fG, float fB)
{
    m_poText->setColorRGB(fR, fG, fB);
}

void CRtdSampleLegendEntry::setTextColor(std::uint32_t nPacked)
{
    m_poText->setColorPacked(nPacked);
}

bool CRtdSampleLegendEntry::setTransparency(float fTransparency)
{
    m_poText->setTransparency(fTransparency);
    m_poSample->setTransparency(fTransparency);
    return false;
}

void CRtdSampleLegendEntry::setLineColorRGB(float fR, float fG, float fB)
{
    m_poSample->setColorRGB(fR, fG, fB);
}

void CRtdSampleLegendEntry::setLineColor(std::uint32_t nPacked)
{
    m_poSample->setColorPacked(nPacked);
}
