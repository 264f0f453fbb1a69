/*
 * Declares a two-column legend row that keeps a copy of its line style beside the shapes drawn
 * with it. Callers address the parts by column number, 0 for the symbol and 1 for the text, or
 * reach the shapes directly through the getters. Changes made through those getters bypass the
 * stored style.
 */
#pragma once

#include "Graphics/GclLegendEntry.h"
#include "Graphics/GclLineStyle.h"

class CGfxShLineSet;
class CGfxShTextAligned;

// A legend row for a plot series: a short symbol drawn in the series' line style (a line,
// or a single point) and the series' name beside it.
class CGclPlotLegendEntry : public CGclLegendEntry
{
public:
    CGclPlotLegendEntry(const char *szText, std::uint32_t nTextColor, const CGclLineStyle &oStyle,
                        bool bPointSymbol);

    int getColumnCount() const override { return 2; }
    bool isTextColumn(int nColumn) const override { return nColumn == 1; }
    void getColumnSize(float &fWidth, float &fHeight, int nColumn, CGfxVwViewer *poViewer,
                       float fHalfPixelWidth, float fHalfPixelHeight) override;
    void setColumnPosition(float fX, float fY, float fZ, int nColumn) override;
    void setTextColorRGB(float fR, float fG, float fB) override;
    void setTextColor(std::uint32_t nPacked) override;
    void getLineStyle(CGclLineStyle &oStyle) const override;
    void setLineStyle(const CGclLineStyle &oStyle) override;
    void setText(const char *szText, int nColumn) override;
    bool setStyle(const CGfxSbShapeStyle &oStyle) override;
    bool setTransparency(float fTransparency) override;

    CGfxShLineSet *getSymbol() const { return m_poSymbol; }
    CGfxShTextAligned *getTextShape() const { return m_poText; }
    float getSymbolHeight() const { return m_fSymbolHeight; }

protected:
    // Being protected, it keeps outside code from deleting an entry or placing one on the stack,
    // so entries are made with new.
    ~CGclPlotLegendEntry() override = default;

private:
    void applyLineStyle();

    // Both shapes are created in the constructor and passed to addChild; this class does not
    // delete them itself.
    CGfxShTextAligned *m_poText;
    CGfxShLineSet *m_poSymbol;
    // The x at which the line symbol ends; the point symbol does not use it.
    float m_fSymbolLength = 10.0f;
    float m_fSymbolHeight;
    CGclLineStyle m_oLineStyle;
};
