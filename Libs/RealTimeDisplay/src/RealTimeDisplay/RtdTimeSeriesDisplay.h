#pragma once

#include "Graphics/GclPlot.h"
#include "RealTimeDisplay/RtdDisplay.h"

#include <cstdint>

class CGclLegend;
class CGclLineStyle;
class CRtdTimeSeriesDecoder;
class CRtdTimeSeriesLegendEntry;

// The recent history of scalar sounder and sensor values against time of day, one data type
// on each of two y axes (Y1 left with the curves of layer 0, Y2 right with layer 1). Every
// data type's curves and legend row exist in both layers from construction on; switching
// the type of an axis only shows and hides them, and the axis range of the type left is
// kept for its return. The curves draw the decoder's series in place.
class CRtdTimeSeriesDisplay : public CRtdDisplay, public CGclPlot
{
public:
    enum EAxis { kTimeAxis = 0, kTopAxis = 1, kY1Axis = 2, kY2Axis = 3 };
    enum ERangeMode { kAuto = 0, kAutoOnce = 1, kFixed = 2 };
    static constexpr int kNumTypes = 13;
    static constexpr int kNumCurves = 25;
    static constexpr int kMaxCurvesPerType = 4;

    // A data type: its curves paired with the decoder's series kinds, in legend order.
    struct SDataType {
        int nCurves;
        int anCurves[kMaxCurvesPerType];
        unsigned anKinds[kMaxCurvesPerType];
        // The kinds whose change redraws the type (the second is -1 when there is one).
        int anChangeKinds[2];
        // -1 none, 0 the Y1 title, 1 the Y2 title.
        int nTitleAxis;
        const char *szTitle;
        float fInitialMin;
        float fInitialMax;
    };
    static const SDataType &dataType(int nType);
    // The legend column that shows a curve's colour.
    static int legendColumnOf(int nCurve);

    explicit CRtdTimeSeriesDisplay(gcn::ILogger *poLogger);
    ~CRtdTimeSeriesDisplay() override;

    // The display protocol.
    bool update(bool bForce) override;
    bool refresh(bool bForce) override { return update(bForce); }
    void onClearTimer() override { clearHistory(); }
    void render() override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    void setWindowRegion(int x, int y, int w, int h) override;
    void setScheme(int nType, float fBrightness) override;
    using CRtdDisplay::setScheme;
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;
    void setMarginColor(std::uint32_t nColor) override;
    void setGridColor(std::uint32_t nColor) override;

    // True when the curves of at least one visible layer were given new data.
    bool updateData(CRtdTimeSeriesDecoder *poDecoder, bool bForce);
    void setDecoder(CRtdTimeSeriesDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdTimeSeriesDecoder *getDecoder() const { return m_poDecoder; }

    // Axis 0 is Y1, 1 is Y2; layer 0 holds Y1's curves, layer 1 Y2's.
    void setYAxisDataType(int nAxis, int nType);
    int getYAxisDataType(int nAxis) const { return m_anDataType[nAxis == 1 ? 1 : 0]; }
    void setYAxisVisible(int nAxis, bool bVisible);
    void setGridVisible(bool bVisible);
    bool isGridVisible() const { return m_bGridShown; }
    void setSeriesBeam(int nLayer, int nCurve, int nBeam);
    void setSeriesColor(int nLayer, int nCurve, std::uint32_t nColor);
    std::uint32_t getSeriesColor(int nLayer, int nCurve) const;
    // True (and nothing done) when the curve does not exist.
    bool setSeriesStyle(int nLayer, int nCurve, const CGclLineStyle &oStyle);
    bool getSeriesStyle(int nLayer, int nCurve, CGclLineStyle &oStyle) const;
    // Empties the decoder's series.
    void clearHistory();
    bool clearPlot(bool bForce);

    CGclLegend *getDisplayLegend(int nLayer) const { return m_apoLegends[nLayer == 1 ? 1 : 0]; }
    CRtdTimeSeriesLegendEntry *getLegendRow(int nLayer, int nCurve) const;
    int getMarginPair(int nSide, bool bShown) const { return m_aanMargins[nSide][bShown]; }
    int getBeamNumber(int nCurve) const;

    // The margin an axis keeps for a needed width: the stored one while the need lies within
    // 10 % of it, else the need.
    static int marginWithHysteresis(int nStored, float fNeed);
    // The symmetric range of heave (bHeave) or pitch and roll for a largest magnitude h and
    // the axis's current maximum m: m itself while h lies in m's band, else the first step
    // not below h.
    static float symmetricStep(bool bHeave, float h, float m);

    // A sample dated more than this after the newest one to arrive is left out of the time
    // axis, and counted in m_nSamplesAhead at each update.
    static constexpr float kMaxLeadSeconds = 10.0f;
    unsigned m_nSamplesAhead = 0;

    // Written by the dock; they take effect at the next update.
    int m_nXRangeMode = 2;
    float m_fXWindow = 60.0f;
    int m_aanYRangeMode[2][kNumTypes] = {};
    float m_aaafStoredRange[2][kNumTypes][2] = {};

protected:
    // The chart's own drawing, which render() guards.
    virtual void renderChart() { CGclGraph::render(); }

private:
    struct SExtent {
        float fMin = 100000.0f;
        float fMax = -100000.0f;
        bool empty() const { return !(fMin <= fMax); }
    };

    void buildAxes();
    void buildLegends();
    void applyMargins(bool bRelayout);
    void createDataTypeSeries(int nLayer, int nType);
    void showDataType(int nLayer, int nType, bool bVisible);
    void setUpAxis(int nAxis, int nType);
    bool assignSeriesData(int nLayer, SExtent &oX);
    SExtent computeYExtent(int nLayer, float fXMin, float fXMax) const;
    void setTimeRange(bool bHas0, const SExtent &o0, bool bHas1, const SExtent &o1);
    void scaleYAxis(int nLayer, bool bHasData, const SExtent &oY);
    void autoScaleYAxis(int nAxis, float fMin, float fMax);
    void updateMargin(int nLayer);
    void placeLegends();
    void spreadLegends(float W, float afX[2]) const;
    static int chartAxisOf(int nLayer) { return nLayer == 1 ? kY2Axis : kY1Axis; }
    static bool validCurve(int nCurve) { return nCurve >= 0 && nCurve < kNumCurves; }
    static void beamText(char *szText, size_t nSize, int nColumn, int nBeam);

    CRtdTimeSeriesDecoder *m_poDecoder = nullptr;
    bool m_bAxesShown = true;
    bool m_bGridShown = true;
    // Per side (top, bottom, left, right): without axes, with axes.
    int m_aanMargins[4][2] = {{34, 34}, {4, 22}, {4, 64}, {4, 64}};
    bool m_aabCreated[2][kNumTypes] = {};
    std::uint32_t m_aanSeriesColor[2][kNumCurves] = {};
    int m_anDataType[2] = {4, 10};
    int m_anAcrossBeam[4] = {25, 50, 75, 100};
    int m_anDepthBeam[4] = {25, 50, 75, 100};
    int m_anBackscatterBeam[4] = {25, 50, 75, 100};
    CGclLegend *m_apoLegends[2] = {};
    int m_anLegendPlacement[2] = {0, 2};
    CRtdTimeSeriesLegendEntry *m_aapoRows[2][kNumCurves] = {};
};
