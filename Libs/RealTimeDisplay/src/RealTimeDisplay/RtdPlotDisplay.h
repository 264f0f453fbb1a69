#pragma once

#include "RealTimeDisplay/RtdChartDisplay.h"
#include "RealTimeDisplay/RtdChartFrame.h"

#include <cstdint>

// What the plot displays (beam intensity, scope, sound-velocity profile) differ by: the
// margins with axes shown (top, bottom, left, right), the order the four axes are shown or
// hidden in, the axis titles that go with them, the axes with grid lines and how many of
// the chart's legends are the display's.
struct SRtdPlotLayout {
    int anMargins[4];
    int anAxisOrder[4];
    int anTitles[2];
    int nTitles;
    int anGridAxes[3];
    int nGridAxes;
    int nLegends;
};

// A plot display: its frame of margin pairs, axes and titles shown or hidden together, grid
// lines, and the foreground, background and grid colours spread over axes, titles and legends.
template <class TChart>
class CRtdPlotDisplay : public CRtdChartDisplay<TChart>
{
public:
    template <typename... TArgs>
    CRtdPlotDisplay(gcn::ILogger *poLogger, const char *szName, const SRtdPlotLayout &oLayout,
                    TArgs &&...aChart)
        : CRtdChartDisplay<TChart>(poLogger, szName, std::forward<TArgs>(aChart)...),
          m_oLayout(oLayout), m_oFrame(oLayout.anMargins[0], oLayout.anMargins[1],
                                       oLayout.anMargins[2], oLayout.anMargins[3])
    {}

    void setGridVisible(bool bVisible);
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;
    void setGridColor(std::uint32_t nColor) override;

    bool getAxesVisible() const { return m_bAxesShown; }
    bool getGridVisible() const { return m_bGridShown; }
    const CRtdChartFrame &frame() const { return m_oFrame; }

protected:
    // The axes and titles, each with relayout, in the layout's order.
    void showAxes(bool bVisible);
    // Stores the flag, shows or hides the axes and takes the matching margins.
    void showFrame(bool bVisible, bool bRelayout);

    const SRtdPlotLayout m_oLayout;
    CRtdChartFrame m_oFrame;
    bool m_bAxesShown = true;
    bool m_bGridShown = true;
};

extern template class CRtdPlotDisplay<CGclGraph>;
extern template class CRtdPlotDisplay<CGclPlot>;
