#pragma once

#include "Graphics/GclGraph.h"
#include "RealTimeDisplay/RtdCrossTrackPoints.h"
#include "RealTimeDisplay/RtdCrossTrackScaling.h"
#include "RealTimeDisplay/RtdDisplay.h"

#include <cstdint>
#include <memory>
#include <string>

class CGclColorScale;
class CGclLegend;
class CGfxSbHSVColorMap;
class CGfxShLineSet;
class CGfxShText2D;
class CGfxShTextAligned;
class CRtdCrossTrackData;
class CRtdCrossTrackDecoder;
class CRtdCrossTrackLegendEntry;
class CRtdCrossTrackSh;
class CRtdDepthAlarm;
class CRtdPipeTracker;
class IRtdDepthAlarmView;

// The newest ping as a depth profile across the swath, one profile per head (one or two):
// points coloured by detection type (or by depth through a colour map), joined by lines
// whose colour follows the detection type, with the nadir depth in large figures behind
// them. The across axis shows metres or beam numbers; both axes scale themselves, follow
// fixed ranges or (depth) a window round the nadir, and a mouse rectangle zooms the depth.
// Setters with a redraw flag redraw at once when a decoder is attached.
class CRtdCrossTrackDisplay : public CRtdDisplay, public CGclGraph
{
public:
    enum EAxis { kAcrossAxis = 0, kTopAxis = 1, kDepthAxis = 2, kRightAxis = 3 };
    static constexpr int kLegendRows = 3; // "Ampli", "Phase", "Extra"

    explicit CRtdCrossTrackDisplay(gcn::ILogger *poLogger);
    ~CRtdCrossTrackDisplay() override;

    // The display protocol.
    void setScheme(int nType, float fBrightness) override;
    using CRtdDisplay::setScheme;
    void render() override;
    void setWindowRegion(unsigned x, unsigned y, unsigned nWidth, unsigned nHeight) override;
    void setWindowRegion(int x, int y, int w, int h) override;
    bool update(bool bForce) override;
    bool refresh(bool bForce) override { return update(bForce); }
    void setForeground(std::uint32_t nColor) override;
    void setBackground(std::uint32_t nColor) override;
    void setMarginColor(std::uint32_t nColor) override;
    void setGridColor(std::uint32_t nColor) override;

    bool updateData(CRtdCrossTrackDecoder *poDecoder);
    unsigned updateData(CRtdCrossTrackData *poData);
    void updateView(CRtdCrossTrackDecoder *poDecoder);
    void updateView(CRtdCrossTrackData *poData);

    void setDecoder(CRtdCrossTrackDecoder *poDecoder) { m_poDecoder = poDecoder; }
    CRtdCrossTrackDecoder *getDecoder() const { return m_poDecoder; }

    // Settings.
    void setNumHeads(unsigned n);
    unsigned getNumHeads() const { return m_nNumHeads; }
    void setAxesVisible(bool bVisible);
    void setGridVisible(bool bVisible);
    void setLegendVisible(bool bVisible, bool bRedraw);
    void setColorScaleVisible(bool bVisible, bool bRedraw);
    void setColorCoding(int nMode, bool bRedraw);
    void setDepthValueMode(int nMode, bool bRedraw);
    void setAcrossStyle(int nStyle);
    void setAcrossUnits(int nUnits, bool bRedraw);
    int getAcrossUnits() const { return m_nAcrossUnits; }
    void setPointSize(int nSize);
    void setAmplitudeColor(unsigned nHead, std::uint32_t nColor);
    void setPhaseColor(unsigned nHead, std::uint32_t nColor);
    void setExtraDetectColor(std::uint32_t nColor);
    void setExtraDetectDisplay(bool bShow);
    void setDepthTextColor(std::uint32_t nColor);
    void setDepthTextVisible(bool bVisible);
    void setDepthTextRef(int nReference, bool bRedraw);
    // The owner's slot holding the colour map; read at every draw.
    void setColorMap(CGfxSbHSVColorMap *const *ppColorMap);

    // Scaling (axis 0 depth, 1 across).
    void setScalingMode(int nAxis, int nMode);
    void setScaleRange(int nAxis, float fMin, float fMax);
    void setScaleLimits(int nAxis, float fMin, float fMax);
    void getScaleRange(int nAxis, float &fMin, float &fMax) const;
    void getScaleLimits(int nAxis, float &fMin, float &fMax) const;
    void setScalingFactor(float fFactor, bool bRedraw);
    void setScalingFine(int nFine, bool bRedraw);
    void setCompress(bool bCompress, bool bRedraw);
    void setAcrossSymmetric(bool bSymmetric, bool bRedraw);
    void scaleAcrossAxis(CRtdCrossTrackData &oData);
    void scaleDepthAxis(CRtdCrossTrackData &oData);

    // Mouse, in widget pixels with y downwards.
    void mousePressed(int x, int y);
    void mouseMove(int x, int y);
    void mouseReleased(int x, int y, bool bRelative, bool bClick);
    void resetZoom(bool bRedraw);
    // False without a plot viewport or a decoder, or outside the plot area.
    bool pixelToValue(int x, int y, float &fDepth, float &fAcross, float &fTxDepth);

    // Depth alarms: stores the settings (and their tokens); the check runs after every view
    // update against the decoder's record data.
    void setDepthAlarms(bool bEnabled, int nMinimum, int nMaximum, int nSwath);
    void checkDepthAlarms();
    const CRtdDepthAlarm &getDepthAlarm() const { return *m_poAlarm; }
    // A pick to the pipe tracker: the receiver geometry of the record data, the transducer
    // depth of the decoder taken off `fDepth` when `bSubtract` is set.
    bool sendPBAR(float fDepth, float fAcross, bool bSubtract);
    CRtdPipeTracker &getPipeTracker() { return *m_poPipeTracker; }

    void updateDepthText();
    void layoutZeroMark();
    void updateColorScaleRange();

    // What tests and the dock look at.
    CRtdCrossTrackSh *getShape(int nKind, unsigned nHead) const;
    CRtdCrossTrackLegendEntry *getLegendRow(unsigned nHead, int nRow) const;
    CGclLegend *getLegendBox() const { return m_poLegend; }
    CGfxShText2D *getDepthText() const { return m_poDepthText; }
    const std::string &getDepthString() const { return m_strDepthText; }
    CGfxShLineSet *getZeroMark() const { return m_poZeroMark; }
    CGfxShTextAligned *getZeroLabel() const { return m_poZeroLabel; }
    CGclColorScale *getColorScale() const { return m_poColorScale; }
    const CRtdCrossTrackScaling &getScaling() const { return m_oScaling; }
    int getPointSize() const { return m_nPointSize; }
    float getScalingFactor() const { return m_oScaling.m_fFactor; }
    int getScalingFine() const { return m_oScaling.m_nScalingRange; }
    bool getDepthTextVisible() const { return m_bDepthTextShown; }
    const CRtdCrossTrackPoints &getPoints() const { return *m_poPoints; }
    int getMarginPair(int nSide, bool bWithAxes) const { return m_aanMargins[nSide][bWithAxes]; }
    float plotWidth() const;
    float plotHeight() const;

protected:
    // The chart's own drawing, which render() guards.
    virtual void renderChart() { CGclGraph::render(); }

private:
    // The shapes and the point arrays are indexed by point kind.
    using P = CRtdCrossTrackPoints;

    // Held wherever the display reads the record data: a resize, a setting or a pick reads it
    // at any time, while the worker of the next ping may be rewriting it.
    struct SRecordLock {
        SRecordLock();
        ~SRecordLock();
        SRecordLock(const SRecordLock &) = delete;
        SRecordLock &operator=(const SRecordLock &) = delete;
    };

    IRtdDepthAlarmView *newAlarmView();
    void buildAxes();
    void buildLegend();
    void buildAnnotations();
    void placeDepthTextBehindProfiles();
    void applyMargins();
    void createHeadShapes(unsigned nHead);
    void removeHeadShapes(unsigned nHead);
    void forEachShape(void (*pf)(CRtdCrossTrackSh *, long), long nValue);
    void switchLegend(bool bRedraw);
    void redraw(bool bRedraw, bool bDataFirst);
    void updateTideLabel();
    void setDepthLabel();
    void positionShapes();
    std::uint32_t headColor(int nKind, unsigned nHead) const;
    float lineOffset() const;

    CRtdCrossTrackDecoder *m_poDecoder = nullptr;
    unsigned m_nNumHeads = 0;
    std::uint32_t m_anAmplitudeColor[2] = {0x1E90FF00u, 0x1E90FF00u};
    std::uint32_t m_anPhaseColor[2] = {0xFF000000u, 0xFF000000u};
    std::uint32_t m_anExtraColor[2] = {0xFF7F0000u, 0xFF7F0000u};
    std::uint32_t m_nDepthTextColor = 0x7F7F7F00u;
    std::uint32_t m_nAlarmRestoreColor = 0;
    int m_nAcrossStyle = 1;
    int m_nAcrossUnits = 1;
    int m_nColorCoding = 0;
    int m_nDepthValueMode = 0;
    int m_nDepthTextRef = 0;
    int m_nPointSize = 3;
    bool m_bExtraShown = false;
    float m_afSavedAcrossMin[2] = {1.0f, -50.0f};
    float m_afSavedAcrossMax[2] = {2400.0f, 50.0f};
    bool m_bAxesShown = true;
    bool m_bGridShown = false;
    bool m_bDepthTextShown = false;
    // Whether the last ping brought a tide that is a number (the offset of depth mode 1).
    bool m_bTideKnown = true;
    // Per side (top, bottom, left, right): without axes, with axes.
    int m_aanMargins[4][2] = {{4, 22}, {4, 22}, {5, 64}, {5, 18}};
    unsigned m_nBeamsInView = 2400;
    CGfxSbHSVColorMap *const *m_ppColorMap = nullptr;
    bool m_bColorScaleShown = false;
    bool m_bLegendShown = false;
    CRtdCrossTrackScaling m_oScaling;

    std::unique_ptr<CRtdCrossTrackPoints> m_poPoints;
    CRtdCrossTrackSh *m_apoShapes[CRtdCrossTrackPoints::kNumKinds][2] = {};
    CGclLegend *m_poLegend = nullptr;
    CRtdCrossTrackLegendEntry *m_apoLegendRows[2][kLegendRows] = {};
    CGfxShLineSet *m_poZeroMark = nullptr;
    CGfxShTextAligned *m_poZeroLabel = nullptr;
    CGfxShText2D *m_poDepthText = nullptr;
    std::string m_strDepthText;
    CGclColorScale *m_poColorScale = nullptr;
    std::unique_ptr<IRtdDepthAlarmView> m_poAlarmView;
    std::unique_ptr<CRtdDepthAlarm> m_poAlarm;
    std::unique_ptr<CRtdPipeTracker> m_poPipeTracker;
};
