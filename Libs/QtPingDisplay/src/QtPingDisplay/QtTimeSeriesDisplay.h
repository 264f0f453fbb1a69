#pragma once

#include "QtPingDisplay/PingDisplayDock.h"

#include <QPointer>

class CQtPingDisplayInterface;
class CRtdAttitudeBuffer;
class CRtdTimeSeriesDisplay;

// The "Time Series" dock: the ping-display interface's time-series display, polled by the
// dock's refresh timer, with "Clear Plot" in its menu. Its settings page shows the values
// the display was given rather than the file's. Besides the display it sets the beams of
// the time-series decoder and the sample step of the attitude buffer. Without a display
// (no interface, or a factory that makes none) the dock stays empty and inert.
class CQtTimeSeriesDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    CQtTimeSeriesDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                         Qt::WindowFlags eFlags = {},
                         Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtTimeSeriesDisplay() override;

    CRtdTimeSeriesDisplay *display() const { return m_poDisplay; }

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;

public Q_SLOTS:
    void onClearPlot();

protected:
    void applyScheme(int nCode, float fBrightness) override;

private:
    void createDisplay();
    CRtdAttitudeBuffer *attitudeBuffer() const;

    QPointer<CQtPingDisplayInterface> m_poInterface;
    CRtdTimeSeriesDisplay *m_poDisplay = nullptr;
};
