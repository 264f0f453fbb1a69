/*
 * Implements a legend row whose single column, number 0, is one aligned text shape. The
 * constructor creates the shape, fills it and adds it as a child, and the other methods forward to
 * it after checking the column where they are given one.
 */
#include "Graphics/GclTextLegendEntry.h"

#include "Graphics/GfxShKits.h"

CGclTextLegendEntry::CGclTextLegendEntry(const char *szText, std::uint32_t nTextColor)
    : m_poText(new CGfxShTextAligned)
{
    m_poText->setText(szText);
    m_poText->setColorPacked(nTextColor);
    m_poText->setPosition(0.0f, 0.0f, 0.0f);
    addChild(m_poText);
}

void CGclTextLegendEntry::getColumnSize(float &fWidth, float &fHeight, int nColumn,
                                        CGfxVwViewer *poViewer, float fHalfPixelWidth,
                                        float fHalfPixelHeight)
{
    // Zeroed first, so a column other than 0 reports no size instead of leaving the caller's old
    // values.
    fWidth = 0.0f;
    fHeight = 0.0f;
    if (nColumn == 0)
        CGfxShTextAligned::getSizeInPixels(m_poText, poViewer, fWidth, fHeight, fHalfPixelWidth,
                                           fHalfPixelHeight);
}

void CGclTextLegendEntry::setColumnPosition(float fX, float fY, float fZ, int nColumn)
{
    if (nColumn == 0)
        m_poText->setPosition(fX, fY, fZ);
}

void CGclTextLegendEntry::setTextColorRGB(float fR, float fG, float fB)
{
    m_poText->setColorRGB(fR, fG, fB);
}

void CGclTextLegendEntry::setTextColor(std::uint32_t nPacked) { m_poText->setColorPacked(nPacked); }

void CGclTextLegendEntry::setText(const char *szText, int nColumn)
{
    if (nColumn == 0)
        m_poText->setText(szText);
}

// Sets the text shape first, then lets the base class handle the value too and returns the base's
// result.
bool CGclTextLegendEntry::setTransparency(float fTransparency)
{
    m_poText->setTransparency(fTransparency);
    return CGclLegendEntry::setTransparency(fTransparency);
}
