#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdChartDisplay.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdRegion.h"
#include "RealTimeDisplay/RtdWaterColData.h"

#include <cstdint>

class CGclColorScale;
class CGclLegend;
class CGfxSbHSVColorMap;
class CGfxShLine3f;
class CRtdCrossTrackSh;
class CRtdWaterColDataSh;
class CRtdWaterColDecoder;

// The newest water-column ping of one or two heads as a colour fan in the across/depth
// plane (port left, depth down), with each head's depth curve and extra detections, a
// colour bar and the "NOT LOGGING" and "Paused" banners. Each axis end follows the data
// (mode 0), takes the next data once (1, then 2) or holds the fixed range (2); a dragged
// rectangle zooms until resetZoom. The images and curves point into the decoder's images:
// nothing is copied but the extra detections.
class CRtdWaterColDisplay : public CRtdChartDisplay<CGclGraph>
{
public:
    enum EAxis { kAcrossAxis = 0, kTopAxis = 1, kDepthAxis = 2, kRightAxis = 3 };
    enum EScaleMode { kAuto = 0, kAutoOnce = 1, kFixed = 2 };
    static constexpr unsigned kMaxExtraPoints = 1200;
    static constexpr float kImageDepth = -2.0f;
    static constexpr float kImageFrontDepth = -1.5f;

    explicit CRtdWaterColDisplay(gcn::ILogger *poLogger);
    ~CRtdWaterColDisplay() override;

    // The display protocol.
    void render() override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    using CRtdChartDisplay::setWindowRegion;
    bool update(bool bForce) override;
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;
    // The graphics widget's one-minute clear timer: the decoder starts afresh.
    void onClearTimer() override;

    bool updateData(CRtdWaterColDecoder *poDecoder);
    void updateData(CRtdWaterColData &oData, unsigned nHead);
    void updateView(CRtdWaterColDecoder *poDecoder);
    void updateView(CRtdWaterColData &oData1, CRtdWaterColData &oData2);
    void aspectAdjustAxisRanges();

    void setDecoder(CRtdWaterColDecoder *poDecoder);
    CRtdWaterColDecoder *getDecoder() const { return m_pDecoder; }
    void setColorMap(CGfxSbHSVColorMap *poMap);
    CGfxSbHSVColorMap *getColorMap() const;
    void setAxesVisible(bool bVisible);
    void setAxisDivisions(int nAxis, int nCount, bool bRedraw);
    void setColorScaleLegendVisible(bool bVisible);
    void setDepthCurveVisible(bool bVisible) { m_bDepthCurveVisible = bVisible; }
    void setDepthCurveColor(std::uint32_t nColor);
    void setExtraDetectDisplay(bool bVisible);
    void setExtraDetectPointSize(int nSize);
    void setFlsEnabled(bool bEnabled);
    void setHead1Visible(bool bVisible) { setHeadVisible(0, bVisible); }
    void setHead2Visible(bool bVisible) { setHeadVisible(1, bVisible); }
    void setOverlapMode(int nMode);
    bool refreshFromDecoder();
    void refreshView();

    // Mouse, in widget pixels with y downwards.
    void mousePressed(int x, int y);
    void mouseMove(int x, int y);
    void mouseReleased(int x, int y, bool bClick);
    void resetZoom(bool bRedraw);
    // False outside the plot area.
    bool pixelToValue(int x, int y, float &fDepth);
    // The beam count of head 1 or 2's image: a picked point's index modulo it is the beam.
    int getHeadPointCount(int nHead) const;

    void computeAcrossRange(CRtdWaterColData &oData1, CRtdWaterColData &oData2, float &fMin,
                            float &fMax, bool &bChanged);
    void computeDepthRange(CRtdWaterColData &oData1, CRtdWaterColData &oData2, float &fMin,
                           float &fMax, bool &bChanged);
    void adjustAspect(float &fXMin, float &fXMax, float &fYMin, float &fYMax);
    void keepDataRange(float fXMin, float fXMax, float fYMin, float fYMax);
    void placePausedLegend();

    // What the dock and the tests look at.
    CRtdWaterColDataSh *getImage(int nHead) const
    {
        return validHead(nHead) ? m_pImage[nHead - 1] : nullptr;
    }
    CGfxShLine3f *getDepthCurve(int nHead) const
    {
        return validHead(nHead) ? m_pDepthCurve[nHead - 1] : nullptr;
    }
    CRtdCrossTrackSh *getExtraDetect(int nHead) const
    {
        return validHead(nHead) ? m_pExtraDetect[nHead - 1] : nullptr;
    }
    CGclColorScale *getColorScale() const { return m_pColorScale; }
    CGclLegend *getNotLoggingLegend() const { return m_pNotLoggingLegend; }
    CGclLegend *getPausedLegend() const { return m_pPausedLegend; }
    int getMarginPair(int nSide, bool bWithAxes) const
    {
        return m_nMargin[nSide][bWithAxes ? 1 : 0];
    }
    bool isZoomed() const { return m_bZoomed; }
    float plotWidth() const;
    float plotHeight() const;

    CRtdWaterColSettings m_settings;
    int m_nXMinMode = kAuto;
    int m_nXMaxMode = kAuto;
    int m_nYMinMode = kAuto;
    int m_nYMaxMode = kAuto;
    CRtdRegion m_fixedRange; // x min, x max (1), y min, y max (2)
    CRtdRegion m_savedRange;
    // The ends the last ping and the settings gave, before the aspect widened one of them:
    // what a resize without a new ping starts from, so that one size's widening never
    // carries over into the next.
    CRtdRegion m_dataRange;
    int m_savedModes[4] = {kFixed, kFixed, kFixed, kFixed};
    bool m_bKeepAspect = true;
    bool m_bPaused = false;
    bool m_bLogging = false;

protected:
    // The chart's own drawing, which render() guards.
    virtual void renderChart() { CGclGraph::render(); }
    void applyBrightness(int nType, float fBrightness) override;

private:
    static bool validHead(int nHead) { return nHead == 1 || nHead == 2; }
    void buildColorScale();
    void buildAxes();
    void buildLegends();
    void applyMargins(bool bRelayout);
    void createImageShapes();
    void createCurves();
    void createExtraDetections();
    void setHeadVisible(unsigned h, bool bVisible);
    bool counts(const CRtdWaterColData &oData, unsigned h) const;
    void updateColorScale();
    bool zoomAxis(int nAxis, int n0, int n1, int nLow, int nHigh, float &fMin, float &fMax);
    bool forcedUpdate();

    bool m_bZoomed = false;
    int m_nPressX = 0;
    int m_nPressY = 0;
    bool m_bAxesVisible = true;
    bool m_bColorScaleVisible = true;
    bool m_bDepthCurveVisible = false;
    bool m_bExtraDetectVisible = false;
    bool m_bFlsEnabled = false;
    std::uint32_t m_nDepthCurveColor = 0xFFFFFF00u;
    std::uint32_t m_nExtraDetectColor = 0xFF7F0000u;
    int m_nExtraDetectPointSize = 5;
    // Per side (top, bottom, left, right): without axes, with axes.
    int m_nMargin[4][2] = {{12, 22}, {37, 52}, {15, 50}, {15, 40}};
    CRtdWaterColDataSh *m_pImage[2] = {};
    CGfxShLine3f *m_pDepthCurve[2] = {};
    CRtdCrossTrackSh *m_pExtraDetect[2] = {};
    SRtdCrossTrackPoint m_extraDetectPoints[2][kMaxExtraPoints] = {};
    CGclColorScale *m_pColorScale = nullptr;
    CGclLegend *m_pNotLoggingLegend = nullptr;
    CGclLegend *m_pPausedLegend = nullptr;
    CRtdWaterColDecoder *m_pDecoder = nullptr;
};
