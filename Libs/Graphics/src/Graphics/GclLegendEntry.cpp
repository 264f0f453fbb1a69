/*
 * Turns the base class's visibility query into a return value and gives the optional calls empty
 * defaults; getLineStyle leaves its argument untouched.
 */
#include "Graphics/GclLegendEntry.h"

bool CGclLegendEntry::isVisible() const
{
    bool bVisible = false;
    CGfxShShapeSet::isVisible(bVisible);
    return bVisible;
}

void CGclLegendEntry::setTextColorRGB(float, float, float) {}

void CGclLegendEntry::setTextColor(std::uint32_t) {}

void CGclLegendEntry::getLineStyle(CGclLineStyle &) const {}

void CGclLegendEntry::setLineStyle(const CGclLineStyle &) {}

void CGclLegendEntry::setText(const char *, int) {}

void CGclLegendEntry::setColumnColor(std::uint32_t, int) {}
