/*
 * Builds and updates one legend row from two child shapes, a line-set symbol in column 0 and
 * aligned text in column 1. m_oLineStyle is the row's own record of the symbol's look:
 * setLineStyle stores a new one and has applyLineStyle push it to the symbol. setStyle and
 * setTransparency work the other way round, changing the shapes first and then recording the
 * values. Column numbers other than 0 and 1 measure as zero and are otherwise ignored.
 */
#include "Graphics/GclPlotLegendEntry.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"

#include <cstdint>

CGclPlotLegendEntry::CGclPlotLegendEntry(const char *szText, std::uint32_t nTextColor,
                                         const CGclLineStyle &oStyle, bool bPointSymbol)
    : m_poText(new CGfxShTextAligned), m_poSymbol(new CGfxShLineSet),
      m_fSymbolHeight(float(getDefaultFontSize()) * 0.5f - 2.0f), m_oLineStyle(oStyle)
{
    // Half the font size less 2: a font size of 12 puts the symbol at y = 4.
    const float h = m_fSymbolHeight;
    if (bPointSymbol) {
        // The two points coincide, so the line has no length. Their x = 6 is also the middle of
        // the line symbol, which runs from 2 to 10.
        const float aPoints[2][3] = {{6, h, 0}, {6, h, 0}};
        m_poSymbol->setPoints(aPoints, 2);
    } else {
        const float aPoints[3][3] = {{2, h, 0}, {6, h, 0}, {m_fSymbolLength, h, 0}};
        m_poSymbol->setPoints(aPoints, 3);
    }
    addChild(m_poSymbol);
    applyLineStyle();
    m_poText->setText(szText);
    m_poText->setColorPacked(nTextColor);
    m_poText->setPosition(15.0f, 0.0f, 0.0f);
    addChild(m_poText);
}

void CGclPlotLegendEntry::applyLineStyle()
{
    const CGclLineStyle &s = m_oLineStyle;
    m_poSymbol->setColorPacked(s.m_nColor);
    m_poSymbol->setLineWidth(s.m_nLineWidth);
    // Only the low 16 bits reach the symbol: 0x1FFFF becomes 0xFFFF.
    m_poSymbol->setLinePattern(std::uint16_t(s.m_nLinePattern & 0xFFFF));
    m_poSymbol->setPointSize(s.m_nPointSize);
    // Mode 1 passes through and every other value becomes 2.
    m_poSymbol->setFillMode(s.m_nFillMode == 1 ? 1 : 2);
    m_poSymbol->setTransparency(s.m_fTransparency);
}

void CGclPlotLegendEntry::getColumnSize(float &fWidth, float &fHeight, int nColumn,
                                        CGfxVwViewer *poViewer, float fHalfPixelWidth,
                                        float fHalfPixelHeight)
{
    fWidth = 0.0f;
    fHeight = 0.0f;
    if (nColumn == 0) {
        // Equals the x = 15 at which the constructor puts the text, and leaves 5 units free after
        // a line symbol ending at 10.
        fWidth = 15.0f;
        fHeight = m_fSymbolHeight;
    } else if (nColumn == 1) {
        CGfxShTextAligned::getSizeInPixels(m_poText, poViewer, fWidth, fHeight, fHalfPixelWidth,
                                           fHalfPixelHeight);
    }
}

void CGclPlotLegendEntry::setColumnPosition(float fX, float fY, float fZ, int nColumn)
{
    if (nColumn == 0)
        m_poSymbol->setPosition(fX, fY, fZ);
    else if (nColumn == 1)
        m_poText->setPosition(fX, fY, fZ);
}

void CGclPlotLegendEntry::setTextColorRGB(float fR, float fG, float fB)
{
    m_poText->setColorRGB(fR, fG, fB);
}

void CGclPlotLegendEntry::setTextColor(std::uint32_t nPacked) { m_poText->setColorPacked(nPacked); }

void CGclPlotLegendEntry::getLineStyle(CGclLineStyle &oStyle) const { oStyle = m_oLineStyle; }

void CGclPlotLegendEntry::setLineStyle(const CGclLineStyle &oStyle)
{
    m_oLineStyle = oStyle;
    applyLineStyle();
}

void CGclPlotLegendEntry::setText(const char *szText, int nColumn)
{
    if (nColumn == 1)
        m_poText->setText(szText);
}

bool CGclPlotLegendEntry::setStyle(const CGfxSbShapeStyle &oStyle)
{
    const bool bFailed = m_poSymbol->setStyle(oStyle);
    // The colour is read back from the symbol, so the record holds what the symbol reports; the
    // fields below come straight from oStyle.
    std::uint32_t nColor = 0;
    m_poSymbol->getColorPacked(nColor);
    m_oLineStyle.m_nColor = nColor;
    m_oLineStyle.m_nLineWidth = oStyle.m_nLineWidth;
    m_oLineStyle.m_nLinePattern = oStyle.m_nLinePattern;
    m_oLineStyle.m_nPointSize = oStyle.m_nPointSize;
    m_oLineStyle.m_nFillMode = oStyle.m_nFillMode;
    m_oLineStyle.m_bVisible = oStyle.m_bVisible;
    return bFailed;
}

bool CGclPlotLegendEntry::setTransparency(float fTransparency)
{
    m_poSymbol->setTransparency(fTransparency);
    m_poText->setTransparency(fTransparency);
    m_oLineStyle.m_fTransparency = fTransparency;
    return false;
}
