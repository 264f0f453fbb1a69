#pragma once

#include "Graphics/GclLineStyle.h"

// A series style as the displays hand it to their plots: colour 0x7F7F7F00, fill mode 1,
// line width 1, a solid pattern, point size 3, visible, opaque.
class CRtdLineStyle : public CGclLineStyle
{
public:
    CRtdLineStyle() = default;
};
