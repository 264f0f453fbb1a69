#pragma once

// What the depth alarm changes on the cross-track display.
class IRtdDepthAlarmView
{
public:
    virtual ~IRtdDepthAlarmView() = default;
    // True: the plot's background turns red, on the graph only, so that the display's own
    // background colour stays what the operator set. False: the display's current background
    // goes back on the graph.
    virtual void showAlarmBackground(bool bAlarm) = 0;
    virtual bool depthTextVisible() const = 0;
    virtual void setDepthTextVisible(bool bVisible) = 0;
};

// The newest ping as the alarm sees it: depths below the transducer, metres.
struct SRtdAlarmPing {
    bool bHasDetection = false;
    // A ping of extra detections only has no nadir beam: its nadir depth is no sounding.
    bool bHasNadir = true;
    float fNadirBelowTx = 0.0f;
    float fShallowestBelowTx = 12000.0f;
};

// The cross-track depth alarm: thresholds kept in the settings tokens
// "MAKEXYZ_DEPTH_MIN_THRESHOLD", "MAKEXYZ_DEPTH_MAX_THRESHOLD", "MAKEXYZ_DEPTH_SWATH_THRESHOLD"
// (metres, floating point) and "MAKEXYZ_DEPTH_ALARMS_ENABLED"; while the newest ping breaks
// one, the plot is red and the depth text stands large over it. GUI thread only.
class CRtdDepthAlarm
{
public:
    explicit CRtdDepthAlarm(IRtdDepthAlarmView &oView);

    // The thresholds and the enable flag as the tokens hold them.
    void loadFromTokens();
    // Stores and writes the four settings; disabling puts the normal plot back at once.
    void setDepthAlarms(bool bEnabled, int nMinimum, int nMaximum, int nSwath);
    // After every view update; `poPing` null when the display has no decoder.
    void checkDepthAlarms(const SRtdAlarmPing *poPing);

    bool isEnabled() const { return m_bEnabled; }
    bool isAlarmShown() const { return m_bAlarmShown; }
    int minimum() const { return m_nMinimum; }
    int maximum() const { return m_nMaximum; }
    int swath() const { return m_nSwath; }

    // A token value in whole metres: truncated, clamped to the int range, NaN as 0.
    static int thresholdFromToken(double dValue);
    bool isInAlarm(const SRtdAlarmPing &oPing) const;

private:
    void restoreNormal();

    IRtdDepthAlarmView &m_oView;
    bool m_bEnabled = false;
    int m_nMinimum = 0;
    int m_nMaximum = 0;
    int m_nSwath = 0;
    bool m_bAlarmShown = false;
    bool m_bArmed = false;
    bool m_bDepthTextBefore = false;
    bool m_bNormalRestored = true;
};
