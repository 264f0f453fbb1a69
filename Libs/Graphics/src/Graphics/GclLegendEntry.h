#pragma once

#include "Graphics/GfxShShapeSet.h"

#include <cstdint>

class CGclLineStyle;
class CGfxVwViewer;

// One row of a legend: a shape set whose columns (a symbol, texts) the legend measures in
// pixels and places side by side. The colour and style operations do nothing here.
class CGclLegendEntry : public CGfxShShapeSet
{
public:
    CGclLegendEntry() = default;

    virtual int getColumnCount() const = 0;
    virtual bool isTextColumn(int nColumn) const = 0;
    // The column's size in pixels; the half sizes are those of the measuring viewport.
    virtual void getColumnSize(float &fWidth, float &fHeight, int nColumn, CGfxVwViewer *poViewer,
                               float fHalfPixelWidth, float fHalfPixelHeight)
        = 0;
    virtual void setColumnPosition(float fX, float fY, float fZ, int nColumn) = 0;
    using CGfxShShapeSet::isVisible;
    virtual bool isVisible() const;
    virtual void setTextColorRGB(float fR, float fG, float fB);
    virtual void setTextColor(std::uint32_t nPacked);
    virtual void getLineStyle(CGclLineStyle &oStyle) const;
    virtual void setLineStyle(const CGclLineStyle &oStyle);
    virtual void setText(const char *szText, int nColumn);
    virtual void setColumnColor(std::uint32_t nPacked, int nColumn);

protected:
    ~CGclLegendEntry() override = default;
};
