#pragma once

#include "QtPingDisplay/PingDisplayDock.h"

#include <QPointer>

#include <vector>

class CQtPingDisplayInterface;
class CRtdWaterfallDisplay;
class QMouseEvent;
class QWheelEvent;

// The waterfall dock's settings: display id 3, group "Waterfall".
namespace waterfall {
constexpr int kDisplayId = 3;
extern const char *const kGroup;
enum ESettingId : int {
    ePaused = 1,
    eGrayScale = 2,
    eLighting = 3,
    eLightPosition = 4,
    eAcrossUnits = 5,
    eScaleFact = 6,
    eWaterStyle = 7,
    eViewPoint = 8,
    eColorScale = 9,
    eShowAll = 10,
    eForegroundAC = 11,
    eBackgroundAC = 12,
};
// The table in load order; "Paused" has no page row.
std::vector<SPingDispSettingDef> settingsTable();
} // namespace waterfall

// The "Waterfall" dock: the last pings as a 3-D surface from the ping-display interface's
// waterfall display, redrawn on every ping the generator hands over (no refresh timer). A
// plain left drag pans, a Shift + left drag rotates, the wheel zooms by 5 percent a step
// and "Reset View" brings back the chosen view point. Without a display the dock stays
// empty and its mouse handlers only repaint.
class CQtWaterfallDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    CQtWaterfallDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                        Qt::WindowFlags eFlags = {},
                        Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtWaterfallDisplay() override;

    CRtdWaterfallDisplay *display() const { return m_poDisplay; }
    bool isRotating() const { return m_bRotating; }
    bool isPanning() const { return m_bPanning; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;
    void refreshRateChanged(int nIntervalMs) override;

public Q_SLOTS:
    // The generator's waterfall decoder, straight after it decoded a ping; null is ignored.
    void updateGfx(void *pDecoder);
    void onResetView();

protected:
    bool raisesPage() const override { return false; }
    void applyScheme(int nCode, float fBrightness) override;
    void contextMenuEvent(QContextMenuEvent *poEvent) override;
    void mousePressEvent(QMouseEvent *poEvent) override;
    void mouseMoveEvent(QMouseEvent *poEvent) override;
    void mouseReleaseEvent(QMouseEvent *poEvent) override;
    void wheelEvent(QWheelEvent *poEvent) override;

private:
    void createDisplay();

    QPointer<CQtPingDisplayInterface> m_poInterface;
    CRtdWaterfallDisplay *m_poDisplay = nullptr;
    bool m_bRotating = false;
    bool m_bPanning = false;
};
