/*
 * Passes region, background and margin colour on to both bases of a chart display, the real-time
 * display and the chart, so that the two stay in step. Both region entries end in placeRegion,
 * which tests the size and places the two together. A new scheme passes the brightness test, then
 * the display's own colours, then the base. The template bodies stay in here because the last
 * lines instantiate them for the two chart classes.
 */
#include "RealTimeDisplay/RtdChartDisplay.h"

#include "RealTimeDisplay/RtdChartFrame.h"

#include <cmath>

template <class TChart>
void CRtdChartDisplay<TChart>::setScheme(int nType, float fBrightness)
{
    if (!acceptsBrightness(nType, fBrightness))
        return;
    // Must run before the base call, because applyBrightness scales from the old value that
    // m_fBrightness still holds.
    applyBrightness(nType, fBrightness);
    CRtdDisplay::setScheme(nType, fBrightness);
}

template <class TChart>
bool CRtdChartDisplay<TChart>::acceptsBrightness(int nType, float fBrightness)
{
    // Zero, negative values, infinity and NaN all fail here; NaN does so because it compares false
    // with 0.
    if (fBrightness > 0.0f && std::isfinite(fBrightness))
        return true;
    CRtdDisplay::setScheme(nType, fBrightness); // refuses and warns
    return false;
}

template <class TChart>
void CRtdChartDisplay<TChart>::render()
{
    CRtdChartFrame::render(*this, m_szName);
}

template <class TChart>
void CRtdChartDisplay<TChart>::setWindowRegion(int x, int y, int w, int h)
{
    // Negative values have to go before the casts below, where -1 would become 4294967295.
    if (x < 0 || y < 0 || w < 2 || h < 2)
        return;
    setWindowRegion(unsigned(x), unsigned(y), unsigned(w), unsigned(h));
}

template <class TChart>
void CRtdChartDisplay<TChart>::setWindowRegion(unsigned x, unsigned y, unsigned nWidth,
                                               unsigned nHeight)
{
    placeRegion(x, y, nWidth, nHeight);
}

template <class TChart>
bool CRtdChartDisplay<TChart>::placeRegion(unsigned x, unsigned y, unsigned nWidth,
                                           unsigned nHeight)
{
    if (nWidth < 2 || nHeight < 2)
        return false;
    CRtdDisplay::setWindowRegion(x, y, nWidth, nHeight);
    TChart::setWindowRegion(int(x), int(y), int(nWidth), int(nHeight));
    return true;
}

template <class TChart>
void CRtdChartDisplay<TChart>::setBackground(std::uint32_t nColor)
{
    CRtdDisplay::setBackground(nColor);
    this->setBackgroundColor(nColor);
}

template <class TChart>
void CRtdChartDisplay<TChart>::setMarginColor(std::uint32_t nColor)
{
    CRtdDisplay::setMarginColor(nColor);
    this->setClearColor(nColor);
}

template class CRtdChartDisplay<CGclGraph>;
template class CRtdChartDisplay<CGclPlot>;
