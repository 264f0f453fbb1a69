#pragma once

#include "QtPingDisplay/PingDisplayDock.h"
#include "QtPingDisplay/PingDockDrag.h"

#include <QPointer>

class CQtPingDisplayInterface;
class CRtdSVPDisplay;
class QMouseEvent;
class QWheelEvent;

// The "Sound Velocity Profile" dock: the profile in use from the interface's profile
// display, read on the graphics widget's refresh timer. A mouse drag zooms the depth window
// to the dragged band; Ctrl with the wheel zooms, Alt with the wheel scrolls; "Reset Zoom"
// shows the whole depth range again.
class CQtSVPDisplay : public CPingDisplayDock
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
    ~CQtSVPDisplay() override;

    CRtdSVPDisplay *display() const { return m_poDisplay; }
    bool isDragging() const { return m_oDrag.isActive(); }
    bool isWheelEnabled() const { return m_bWheelEnabled; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;

public Q_SLOTS:
    void onResetZoom();

protected:
    bool hasRefreshRateMenu() const override { return false; }
    void applyScheme(int nCode, float fBrightness) override;
    void mousePressEvent(QMouseEvent *poEvent) override;
    void mouseMoveEvent(QMouseEvent *poEvent) override;
    void mouseReleaseEvent(QMouseEvent *poEvent) override;
    void wheelEvent(QWheelEvent *poEvent) override;

private:
    QPointer<CQtPingDisplayInterface> m_poInterface;
    CRtdSVPDisplay *m_poDisplay = nullptr;
    bool m_bWheelEnabled = true;
    CPingDockDrag m_oDrag;
};
