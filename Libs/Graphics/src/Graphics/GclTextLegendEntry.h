/*
 * Declares a legend row that holds only text, in column 0, whereas a row with a symbol has its
 * text in column 1. Callers can find the text with isTextColumn instead of assuming a number.
 */
#pragma once

#include "Graphics/GclLegendEntry.h"

class CGfxShTextAligned;

// A legend row of one text column.
class CGclTextLegendEntry : public CGclLegendEntry
{
public:
    CGclTextLegendEntry(const char *szText, std::uint32_t nTextColor);

    int getColumnCount() const override { return 1; }
    bool isTextColumn(int nColumn) const override { return nColumn == 0; }
    void getColumnSize(float &fWidth, float &fHeight, int nColumn, CGfxVwViewer *poViewer,
                       float fHalfPixelWidth, float fHalfPixelHeight) override;
    void setColumnPosition(float fX, float fY, float fZ, int nColumn) override;
    void setTextColorRGB(float fR, float fG, float fB) override;
    void setTextColor(std::uint32_t nPacked) override;
    void setText(const char *szText, int nColumn) override;
    bool setTransparency(float fTransparency) override;

    CGfxShTextAligned *getTextShape() const { return m_poText; }

protected:
    ~CGclTextLegendEntry() override = default;

private:
    // Created in the constructor and passed to addChild; the defaulted destructor does not delete
    // it.
    CGfxShTextAligned *m_poText;
};
