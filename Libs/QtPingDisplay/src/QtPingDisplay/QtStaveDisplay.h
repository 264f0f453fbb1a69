#pragma once

#include "QtPingDisplay/PingDisplayDock.h"

#include <QPointer>

class CQtPingDisplayInterface;
class CRtdStaveDisplay;

// The "Stave" dock: the stave display of the ping-display interface on the refresh timer,
// its settings (group "Stave") and the logging switch: a change of "Logging" is announced
// through toggleStaveLogging, which the window hands to the runtime link. GUI thread only.
class CQtStaveDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    static constexpr int kDisplayId = 8;
    enum ESettingId : int {
        eAxis = 0,
        eAxisY1 = 1,
        eAxisY2 = 2,
        eTvgCurve = 3,
        eColorScaleLegend = 4,
        eStartRngMode = 6,
        eStartRng = 7,
        eStopRngMode = 8,
        eStopRng = 9,
        eLogging = 10,
        eForegroundAC = 12,
        eBackgroundAC = 13,
        eMarginAC = 14,
        eTvgAC = 15,
    };

    CQtStaveDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                    Qt::WindowFlags eFlags = {},
                    Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtStaveDisplay() override;

    CRtdStaveDisplay *display() const { return m_poDisplay; }
    void applySettings() override;

Q_SIGNALS:
    void toggleStaveLogging(bool bOn);

protected:
    bool hasRefreshRateMenu() const override { return false; }

private:
    QPointer<CQtPingDisplayInterface> m_poInterface;
    CRtdStaveDisplay *m_poDisplay = nullptr;
};
