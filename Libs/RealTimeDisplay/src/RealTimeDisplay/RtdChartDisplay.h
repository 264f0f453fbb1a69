#pragma once

#include "Graphics/GclGraph.h"
#include "Graphics/GclPlot.h"
#include "RealTimeDisplay/RtdDisplay.h"

#include <cstdint>
#include <utility>

// A real-time display joined with the chart that draws it (a graph or a plot), with what
// every such display does alike: the two window-region entries refuse a size below two
// pixels and place the display and the chart together, the margin colour is the chart's
// clear colour, the background its background, the chart's refresh is the display's update,
// a render failure is logged with the display's name and swallowed, and a brightness that is
// not a positive number is refused before any colour is scaled.
template <class TChart>
class CRtdChartDisplay : public CRtdDisplay, public TChart
{
public:
    // szName names the display in the render failure's log line; aChart goes to the chart
    // (the graph's clip-to-plot flag).
    template <typename... TArgs>
    CRtdChartDisplay(gcn::ILogger *poLogger, const char *szName, TArgs &&...aChart)
        : CRtdDisplay(poLogger), TChart(std::forward<TArgs>(aChart)...), m_szName(szName)
    {}

    // Scales the display's own colours by applyBrightness, then the base scheme.
    void setScheme(int nType, float fBrightness) override;
    using CRtdDisplay::setScheme;
    void render() override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    void setWindowRegion(int x, int y, int w, int h) override;
    bool refresh(bool bForce) override { return update(bForce); }
    void setBackground(std::uint32_t nColor) override;
    void setMarginColor(std::uint32_t nColor) override;

protected:
    // The display's own colours for a new brightness; m_fBrightness still holds the old one.
    virtual void applyBrightness(int nType, float fBrightness)
    {
        (void)nType;
        (void)fBrightness;
    }
    // False, after the base has refused it with a warning, for a brightness that is not a
    // positive number.
    bool acceptsBrightness(int nType, float fBrightness);
    // The region into the display and the chart; false (nothing done) below two pixels.
    bool placeRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight);
    const char *displayName() const { return m_szName; }
    // An image display's update: oDisplay takes the decoder's newest data and, when that
    // brought something, the view follows; each step guarded at its caller's site.
    template <class TDisplay, class TDecoder>
    static bool updateImage(TDisplay &oDisplay, TDecoder *const &poDecoder,
                            const SRtdSite &oDataSite, const SRtdSite &oViewSite)
    {
        if (!poDecoder)
            return false;
        bool bResult = false;
        guarded(oDataSite, [&] { bResult = oDisplay.updateData(poDecoder); });
        if (bResult && poDecoder)
            guarded(oViewSite, [&] { oDisplay.updateView(poDecoder); });
        return bResult;
    }
    // f under the chart's lock; a failure is logged at oSite and swallowed.
    template <typename F>
    void lockedGuarded(const SRtdSite &oSite, F &&f)
    {
        this->lock();
        guarded(oSite, std::forward<F>(f));
        this->unlock();
    }
    // Takes an image's new size onto the axes, rows up nRowAxis and columns along nColAxis,
    // when it differs from the size shown.
    template <typename TCount>
    void fitImageAxes(int nRowAxis, int nColAxis, TCount nRows, TCount nCols, TCount &nRowsShown,
                      TCount &nColsShown)
    {
        if (nRows == nRowsShown && nCols == nColsShown)
            return;
        nRowsShown = nRows;
        nColsShown = nCols;
        this->setAxisRange(nRowAxis, 0.0f, float(nRowsShown), false);
        this->setAxisRange(nColAxis, 0.0f, float(nColsShown), true);
    }

private:
    const char *m_szName;
};

extern template class CRtdChartDisplay<CGclGraph>;
extern template class CRtdChartDisplay<CGclPlot>;
