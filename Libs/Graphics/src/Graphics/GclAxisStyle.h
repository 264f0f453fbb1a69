#pragma once

#include <cstdint>

// How an axis draws: colour (0xRRGGBBAA), line, ticks, intervals and labels. Copied by value.
// Label formats: 1..3 that many decimals, 4 UTC clock time "hh:mm:ss" of the value in
// seconds since 1970, 5 the same with milliseconds, any other a whole number.
class CGclAxisStyle
{
public:
    CGclAxisStyle() = default;
    virtual ~CGclAxisStyle() = default;
    CGclAxisStyle(const CGclAxisStyle &) = default;
    CGclAxisStyle &operator=(const CGclAxisStyle &) = default;

    std::uint32_t m_nColor = 0xDFDFDF00u;
    int m_nLineWidth = 1;
    float m_fTransparency = 0.0f;
    float m_fMajorTickLength = 8.0f;
    float m_fMinorTickLength = 6.0f;
    bool m_bShowMajorTicks = true;
    bool m_bShowMinorTicks = false;
    int m_nMajorIntervals = 10;
    int m_nMinorTicks = 5;
    int m_nLabelFormat = 0;
    // 1: below a horizontal axis and left of a vertical one; other values above and right.
    int m_nLabelSide = 1;
    float m_fLabelGap = 6.0f;
    bool m_bLabelsVisible = true;
    // False empties a label within half a label step of 0.
    bool m_bShowZeroLabel = true;
};
