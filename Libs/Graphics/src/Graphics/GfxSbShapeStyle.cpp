/*
 * Builds, copies and resets a shape's style record. The default colour is written in both the
 * constructor and setDefaults, and the other defaults in setDefaults and the header, so change
 * them in pairs.
 */
#include "Graphics/GfxSbShapeStyle.h"

CGfxSbShapeStyle::CGfxSbShapeStyle() : m_oColor(0x7F7F7F00u) { m_oColor.setTransparency(0.0f); }

CGfxSbShapeStyle &CGfxSbShapeStyle::operator=(const CGfxSbShapeStyle &oOther)
{
    if (this == &oOther)
        return *this;
    // A new field must be added here by hand, though the defaulted copy constructor takes it
    // unasked.
    m_oColor = oOther.m_oColor;
    m_nFillMode = oOther.m_nFillMode;
    m_nLightModel = oOther.m_nLightModel;
    m_nLineWidth = oOther.m_nLineWidth;
    m_nLinePattern = oOther.m_nLinePattern;
    m_nPointSize = oOther.m_nPointSize;
    m_bVisible = oOther.m_bVisible;
    m_bPickable = oOther.m_bPickable;
    return *this;
}

void CGfxSbShapeStyle::setDefaults()
{
    m_oColor.setPackedValue(0x7F7F7F00u);
    m_oColor.setTransparency(0.0f);
    m_nFillMode = 0;
    m_nLightModel = 0;
    m_nLineWidth = 0;
    m_nLinePattern = 0xFFFF;
    m_nPointSize = 3;
    m_bVisible = true;
    m_bPickable = false;
}
