#pragma once

#include "QtPingDisplay/PingDisplayDock.h"

#include <QPointer>

class CQtPingDisplayInterface;
class CRtdCrossTrackDisplay;
class QMouseEvent;

// Depth text reference read from "CTD_DEPTH_TEXT_RE" by the last dock constructed:
// 1 waterline, 2 transducer.
extern int g_nCtDepthTextRef;

// The "Cross Track" dock: the newest ping's across-track profile from the ping-display
// interface's cross-track display, redrawn on every ping the generator hands over, with a
// zoom drag, "Reset Zoom" and a pipe-tracker pick (Shift, in pipe-tracker mode). Without a
// display (no interface, or a factory that makes none) the dock stays empty and inert.
class CQtCrossTrackDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    CQtCrossTrackDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                         Qt::WindowFlags eFlags = {},
                         Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtCrossTrackDisplay() override;

    CRtdCrossTrackDisplay *display() const { return m_poDisplay; }
    bool isDragging() const { return m_bDragging; }
    bool isPickArmed() const { return m_bPickArmed; }
    bool isPipeTrackerMode() const { return m_bPipeTrackerMode; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;
    void refreshRateChanged(int nIntervalMs) override;

public Q_SLOTS:
    // The generator's cross-track decoder, straight after it decoded a ping.
    void updateGfx(void *pDecoder);
    void onExtraDetectDisplay(bool bShow);
    void onPipeTrackerMode(bool bOn);
    void onResetZoom();

protected:
    void applyScheme(int nCode, float fBrightness) override;
    QString applyRefusal() override;
    QString loadRefusal() override;
    void mousePressEvent(QMouseEvent *poEvent) override;
    void mouseMoveEvent(QMouseEvent *poEvent) override;
    void mouseReleaseEvent(QMouseEvent *poEvent) override;

private:
    void createDisplay();
    void sendPick(int x, int y);

    QPointer<CQtPingDisplayInterface> m_poInterface;
    CRtdCrossTrackDisplay *m_poDisplay = nullptr;
    bool m_bDragging = false;
    int m_nPressX = 0;
    int m_nPressY = 0;
    bool m_bPickArmed = false;
    bool m_bPipeTrackerMode = false;
};
