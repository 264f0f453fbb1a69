#pragma once

#include <cstdint>

// The look of a plot series and its legend symbol. Fill mode: 0 filled, 1 lines, 2 points;
// the line pattern's low 16 bits are the stipple.
class CGclLineStyle
{
public:
    CGclLineStyle() = default;
    virtual ~CGclLineStyle() = default;
    CGclLineStyle(const CGclLineStyle &) = default;
    CGclLineStyle &operator=(const CGclLineStyle &) = default;

    std::uint32_t m_nColor = 0x7F7F7F00u;
    int m_nFillMode = 1;
    int m_nLineWidth = 1;
    int m_nLinePattern = -1;
    int m_nPointSize = 3;
    bool m_bVisible = true;
    float m_fTransparency = 0.0f;
};
