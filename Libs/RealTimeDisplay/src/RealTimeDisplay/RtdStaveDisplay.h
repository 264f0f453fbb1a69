#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdChartDisplay.h"

#include <cstdint>

class CGclColorScale;
class CGclLegend;
class CGclTextLegendEntry;
class CGfxSbHSVColorMap;
class CGfxShLine2f;
class CRtdStaveData;
class CRtdStaveDataSh;
class CRtdStaveDecoder;

// The stave samples of the newest ping as an image per head (staves across, samples down),
// each head's TVG curve over it, a sample axis on the right, the same extent in metres on
// the left, a colour bar, a "NOT LOGGING" banner and an info legend of one cell. A second
// head's image stands beside the first when its data say so. GUI thread only.
class CRtdStaveDisplay : public CRtdChartDisplay<CGclGraph>
{
public:
    explicit CRtdStaveDisplay(gcn::ILogger *poLogger);
    ~CRtdStaveDisplay() override;

    bool update(bool bForce) override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    using CRtdChartDisplay::setWindowRegion;
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;

    bool updateData(CRtdStaveDecoder *poDecoder);
    void updateData(CRtdStaveData &oData0, CRtdStaveData &oData1);
    void updateView(CRtdStaveDecoder *poDecoder);
    void updateView(CRtdStaveData &oData0, CRtdStaveData &oData1);
    void computeSampleRange(CRtdStaveData &oData0, CRtdStaveData &oData1);

    void setDecoder(CRtdStaveDecoder *poDecoder);
    CRtdStaveDecoder *getDecoder() const { return m_pDecoder; }
    void setColorMap(const CGfxSbHSVColorMap &oMap);
    void setAxesVisible(bool bVisible);
    void setAxisY1Visible(bool bVisible);
    void setAxisY2Visible(bool bVisible);
    void setColorScaleLegendVisible(bool bVisible);
    void setTvgColor(std::uint32_t nColor);
    void setTvgCurveVisible(bool bVisible) { m_bTvgCurveVisible = bVisible; }
    void applyPendingRange(bool bRedraw);
    bool showCellInfo(std::uint16_t nSample, std::uint16_t nColumn);

    CRtdStaveDataSh *getImage(int nHead) const { return m_pImage[nHead]; }
    CGfxShLine2f *getTvgCurve(int nHead) const { return m_pTvgCurve[nHead]; }
    CGclColorScale *getColorScale() const { return m_pColorScale; }
    CGclLegend *getNotLoggingLegend() const { return m_pNotLoggingLegend; }
    const char *infoText(int nLine) const { return m_aacInfo[nLine]; }

    // Written by the dock.
    std::int32_t m_nSampleMinMode = 3;
    std::int32_t m_nSampleMaxMode = 2;
    std::uint16_t m_nFixedSampleMin = 0;
    std::uint16_t m_nFixedSampleMax = 9000;
    bool m_bLogging = false;
    struct SPendingRange {
        std::uint16_t nMin = 0;
        std::uint16_t nMax = 9000;
        std::int32_t nMinMode = 3;
        std::int32_t nMaxMode = 2;
    } m_pendingRange;
    bool m_bRangePending = false;
    std::uint16_t m_nInfoSample = 0;
    std::uint16_t m_nInfoStave = 0;

protected:
    void applyBrightness(int nType, float fBrightness) override;

private:
    void buildAxes();
    void buildLegends();
    void buildColorScale();
    void buildShapes();
    void applyMargins(bool bRelayout);
    void updateColorScale();
    void placeTvg(int nHead, CRtdStaveData &oData, float fOffset);
    void setInfo(int nLine, const char *szText);

    CRtdStaveDataSh *m_pImage[2] = {};
    CGfxShLine2f *m_pTvgCurve[2] = {};
    std::uint32_t m_nTvgColor = 0xFF00FF00u;
    bool m_bTvgCurveVisible = false;
    CRtdStaveDecoder *m_pDecoder = nullptr;
    bool m_bAxesVisible = true;
    bool m_bAxisY1Visible = true;
    bool m_bAxisY2Visible = false;
    bool m_bGridVisible = true;
    bool m_bColorScaleVisible = true;
    // Sides top, bottom, left, right: (without axes, with axes).
    std::int32_t m_nMargin[4][2] = {{12, 22}, {37, 52}, {15, 40}, {15, 40}};
    CGclTextLegendEntry *m_apInfo[4] = {};
    char m_aacInfo[4][32] = {};
    CGclLegend *m_pInfoLegend = nullptr;
    CGclColorScale *m_pColorScale = nullptr;
    CGclLegend *m_pNotLoggingLegend = nullptr;
};
