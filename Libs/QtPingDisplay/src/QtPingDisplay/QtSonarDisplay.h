#pragma once

#include "QtPingDisplay/PingDisplayDock.h"

#include <QTimer>

class CRtdSonarImageDisplay;
class QResizeEvent;

// The "Seabed" dock: the seabed image of the seabed-image chain, its settings (group
// "Sonar"), the dynamic-range steps of the amplitude window, a periodic automatic amplitude
// scaling and a resize timer that sends the configure sentence once a burst of resizes is
// over. GUI thread only.
class CQtSonarDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    static constexpr int kDisplayId = 9;
    static constexpr int kResizeMs = 50;
    static constexpr int kAutoScaleMs = 10000;
    // How often the automatic scaling is tried until it found its first window.
    static constexpr int kFirstAutoScaleMs = 250;
    enum ESettingId : int {
        ePaused = 0,
        eTimeMarkers = 1,
        eAcrossMin = 3,
        eAcrossMax = 4,
        eAmplMin = 6,
        eAmplMax = 7,
        eColorCode = 8,
        eShadeModel = 9,
        eCellSize = 10,
        eAutoAmpScale = 11,
    };
    // The window a reflectivity range (dB) gives: at least 20 dB wide, and when widened,
    // not above 0; false when the range is no range (a low above its high, not finite).
    static bool autoWindow(float fLow, float fHigh, int &nMin, int &nMax);

    CQtSonarDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                    Qt::WindowFlags eFlags = {},
                    Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtSonarDisplay() override;

    CRtdSonarImageDisplay *display() const { return m_poDisplay; }
    // Tests shorten the timers.
    void setTimerIntervals(int nResizeMs, int nAutoScaleMs);
    bool isAutoScaling() const { return m_oAutoTimer.isActive(); }
    int autoScaleInterval() const { return m_nAutoScaleMs; }
    bool hasResizeTimer() const { return m_poResizeTimer != nullptr; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;
    void createSettingsPage() override;

public Q_SLOTS:
    void onConfigureSIP(uint nDelayMs);
    void SonarDisplayResize();
    void onApply();
    void onDRAuto();
    void onDRUp();
    void onDRDown();
    void onDRNarrow();
    void onDRWiden();
    void onPause();

protected:
    bool hasRefreshRateMenu() const override { return false; }
    void applyScheme(int nCode, float fBrightness) override;
    void resizeEvent(QResizeEvent *poEvent) override;

private:
    bool ready() const;
    int savedDb(int nId);
    void setWindow(int nMin, int nMax);
    void startAutoTimer();

    CRtdSonarImageDisplay *m_poDisplay = nullptr;
    QTimer *m_poResizeTimer = nullptr;
    QTimer m_oAutoTimer;
    int m_nAutoScaleMs = kAutoScaleMs;
    bool m_bAutoWindowFound = false;
};
