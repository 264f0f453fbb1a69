/*
 * Applies one setting at a time to the axes, titles and legends that the layout table names, so
 * displays differ by their table and not by code. Visibility and colour calls loop over the
 * table's counts, which must not exceed the sizes of its arrays. The shown flags are stored here
 * for the getters.
 */
#include "RealTimeDisplay/RtdPlotDisplay.h"

#include "Graphics/GclLegend.h"

template <class TChart>
void CRtdPlotDisplay<TChart>::showAxes(bool bVisible)
{
    for (int nAxis : m_oLayout.anAxisOrder)
        this->setAxisVisible(nAxis, bVisible, true);
    for (int i = 0; i < m_oLayout.nTitles; ++i)
        this->setLabelVisible(m_oLayout.anTitles[i], bVisible, true);
}

template <class TChart>
void CRtdPlotDisplay<TChart>::showFrame(bool bVisible, bool bRelayout)
{
    m_bAxesShown = bVisible;
    showAxes(bVisible);
    // The frame gets the same flag as the axes, so margins and axes change together.
    m_oFrame.apply(*this, bVisible, bRelayout);
}

template <class TChart>
void CRtdPlotDisplay<TChart>::setGridVisible(bool bVisible)
{
    m_bGridShown = bVisible;
    // The qualified name is needed: this class's own setGridVisible() hides the chart's per-axis
    // one.
    for (int i = 0; i < m_oLayout.nGridAxes; ++i)
        CGclGraph::setGridVisible(m_oLayout.anGridAxes[i], bVisible);
}

template <class TChart>
void CRtdPlotDisplay<TChart>::setForeground(std::uint32_t nColor)
{
    CRtdDisplay::setForeground(nColor);
    CRtdChartFrame::setAxisColor(*this, nColor);
    for (int i = 0; i < m_oLayout.nTitles; ++i)
        this->setLabelColor(m_oLayout.anTitles[i], nColor);
    // A legend the chart does not have comes back null and is skipped.
    for (int i = 0; i < m_oLayout.nLegends; ++i)
        if (CGclLegend *po = this->getLegend(i))
            po->setForegroundColor(nColor);
}

template <class TChart>
void CRtdPlotDisplay<TChart>::setBackground(std::uint32_t nColor)
{
    CRtdChartDisplay<TChart>::setBackground(nColor);
    for (int i = 0; i < m_oLayout.nLegends; ++i)
        if (CGclLegend *po = this->getLegend(i))
            po->setBackgroundColor(nColor);
}

template <class TChart>
void CRtdPlotDisplay<TChart>::setGridColor(std::uint32_t nColor)
{
    CRtdDisplay::setGridColor(nColor);
    for (int i = 0; i < m_oLayout.nGridAxes; ++i)
        CGclGraph::setGridColor(m_oLayout.anGridAxes[i], nColor);
}

// The bodies above are visible only here and the header declares these two instances extern, so a
// further chart type needs its own line in both places.
template class CRtdPlotDisplay<CGclGraph>;
template class CRtdPlotDisplay<CGclPlot>;
