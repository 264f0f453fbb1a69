#pragma once

#include "Graphics/GfxSbColor.h"

#include <cstdint>

// What a shape last applied to its kit: colour and transparency, fill mode (0 filled,
// 1 lines, 2 points), light model (0 unlit, 1 lit), line width (0 = default), line
// pattern, point size, visibility and pickability.
class CGfxSbShapeStyle
{
public:
    CGfxSbShapeStyle();
    CGfxSbShapeStyle(const CGfxSbShapeStyle &) = default;
    CGfxSbShapeStyle &operator=(const CGfxSbShapeStyle &oOther);
    virtual ~CGfxSbShapeStyle() = default;

    // Puts the defaults back, keeping the colour object.
    void setDefaults();

    CGfxSbColor m_oColor;
    int m_nFillMode = 0;
    int m_nLightModel = 0;
    int m_nLineWidth = 0;
    std::uint16_t m_nLinePattern = 0xFFFF;
    int m_nPointSize = 3;
    bool m_bVisible = true;
    bool m_bPickable = false;
};
