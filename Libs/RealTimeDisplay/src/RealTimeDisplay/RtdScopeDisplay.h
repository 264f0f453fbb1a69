#pragma once

#include "Graphics/GclGraph.h"
#include "Graphics/GfxSbPoint.h"
#include "RealTimeDisplay/RtdPlotDisplay.h"
#include "RealTimeDisplay/RtdRegion.h"

#include <cstdint>
#include <string>

class CGclLegend;
class CGclPlotLegendEntry;
class CGclTextLegendEntry;
class CGfxShLine2f;
class CRtdScopeDecoder;

// The newest scope record: amplitude and filtered amplitude (right axis, dB) and phase (left
// axis, degrees) of one beam along range, a dashed marker at the detected bottom (red for a
// phase detection, blue for an amplitude one) and four info texts. Each end of the range
// axis follows the records (mode 0), takes the next record's end once (1, then 4) or holds
// its value (4); a horizontal mouse drag zooms the range axis until resetZoom.
class CRtdScopeDisplay : public CRtdPlotDisplay<CGclGraph>
{
public:
    enum ECurve { kAmplitude = 0, kFiltAmplitude = 1, kPhase = 2, kMarker = 3, kNumLines = 4 };
    enum EInfo { kPingNum = 0, kBeamNum = 1, kEchoLen = 2, kPhasVar = 3, kNumInfo = 4 };
    static constexpr int kAutoMode = 0;
    static constexpr int kAutoOnceMode = 1;
    static constexpr int kFixedMode = 4;

    explicit CRtdScopeDisplay(gcn::ILogger *poLogger);
    ~CRtdScopeDisplay() override;

    bool update(bool bForce) override;

    bool updateData(CRtdScopeDecoder *poDecoder);
    void updateView(CRtdScopeDecoder *poDecoder);

    void setDecoder(CRtdScopeDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdScopeDecoder *getDecoder() const { return m_poDecoder; }

    void setAxesVisible(bool bVisible, bool bRedraw);
    // 0 lines, 1 points of 2 pixels; other values are only stored.
    void setDataAsPoints(int nMode);
    void setAmplitudeVisible(bool bVisible);
    void setFiltAmplitudeVisible(bool bVisible);
    void setPhaseVisible(bool bVisible);
    void setAmplitudeColor(std::uint32_t nColor) { setCurveColor(kAmplitude, nColor); }
    void setFiltAmplitudeColor(std::uint32_t nColor) { setCurveColor(kFiltAmplitude, nColor); }
    void setPhaseColor(std::uint32_t nColor) { setCurveColor(kPhase, nColor); }
    int getAxisDivisions(int nAxis);
    void setAxisDivisions(int nAxis, int nCount, bool bRedraw);
    void refreshView();

    // Mouse, in widget pixels with y downwards.
    void mousePressed(int x, int y);
    void mouseMove(int x, int y);
    void mouseReleased(int x, int y, bool bClick);
    void resetZoom(bool bRedraw);

    // What tests and the dock look at.
    CGfxShLine2f *getLine(int nLine) const { return m_apoLines[nLine]; }
    CGclLegend *getCurveLegend() const { return m_apoLegends[0]; }
    CGclLegend *getInfoLegend() const { return m_apoLegends[1]; }
    const std::string &getInfoText(int nInfo) const { return m_astrInfo[nInfo]; }
    const SGfxSbPoint2f *getMarkerPoints() const { return m_aoMarker; }
    std::uint32_t getMarkerColor() const { return m_nMarkerColor; }
    int getDataAsPoints() const { return m_nDataAsPoints; }

    CRtdRegion m_oRange;
    CRtdRegion m_oSavedRange;
    int m_nStartRangeMode = kAutoMode;
    int m_nStopRangeMode = kAutoMode;
    int m_nSavedStartMode = kAutoMode;
    int m_nSavedStopMode = kAutoMode;
    bool m_bZoomed = false;
    bool m_bDragging = false;
    bool m_bPaused = false;

protected:
    void applyBrightness(int nType, float fBrightness) override;

private:
    void buildAxes();
    void buildLegends();
    void buildLines();
    void setCurveColor(int nCurve, std::uint32_t nColor);
    void updateRangeAndTexts();
    void setInfo(int nInfo, const char *szFormat, int nValue);

    CRtdScopeDecoder *m_poDecoder = nullptr;
    CGfxShLine2f *m_apoLines[kNumLines] = {};
    CGclPlotLegendEntry *m_apoCurveEntries[3] = {};
    CGclTextLegendEntry *m_apoInfoEntries[kNumInfo] = {};
    CGclLegend *m_apoLegends[2] = {};
    std::string m_astrInfo[kNumInfo];
    SGfxSbPoint2f m_aoMarker[2] = {};
    std::uint32_t m_anLineColor[kNumLines] = {0x0000FF00u, 0x00FFFF00u, 0xFF000000u, 0x0000FF00u};
    std::uint32_t m_nMarkerColor = 0x0000FF00u;
    int m_nDataAsPoints = 0;
    int m_nPressX = 0;
    int m_nPressY = 0;
};
