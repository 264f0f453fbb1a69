#pragma once

#include "QtPingDisplay/PingChartDock.h"
#include "RealTimeDisplay/RtdChartBridge.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"

class QWheelEvent;

// The "Sound Velocity Profile" dock: the profile in use from the interface's profile
// display, read on the graphics widget's refresh timer. A mouse drag zooms the depth window
// to the dragged band; Ctrl with the wheel zooms, Alt with the wheel scrolls; "Reset Zoom"
// shows the whole depth range again.
class CQtSVPDisplay : public CPingDragDock<CRtdSVPBridge>
{
    Q_OBJECT
public:
    static constexpr int kDisplayId = 6;
    enum ESettingId : int {
        eAxes = 0,
        eGrid = 1,
        eDataPoints = 2,
        eForegroundAC = 4,
        eBackgroundAC = 5,
        eMarginAC = 6,
        eGridAC = 7,
        eSVPAC = 8,
    };

    CQtSVPDisplay(const QString &strTitle, QWidget *poParent = nullptr, Qt::WindowFlags eFlags = {},
                  Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);

    bool isWheelEnabled() const { return m_bWheelEnabled; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;

public Q_SLOTS:
    void onResetZoom();

protected:
    bool hasRefreshRateMenu() const override { return false; }
    void wheelEvent(QWheelEvent *poEvent) override;

private:
    bool m_bWheelEnabled = true;
};
