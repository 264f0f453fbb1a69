#pragma once

#include "QtPingDisplay/PingDisplayDock.h"

#include <QImage>
#include <QPointer>

class CPaintWidget;

// The "Water Column" dock of the new water-column path: the generator's finished picture
// with the two draggable coverage lines of the sounder's swath. It hosts no real-time
// display and keeps no settings; its context menu only shows or hides the coverage lines.
class CQtWaterColumnAltDisplay : public CPingDisplayDock
{
    Q_OBJECT
public:
    static constexpr int kDefaultCoverageDelayMs = 200;

    CQtWaterColumnAltDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                             Qt::WindowFlags eFlags = {},
                             Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);
    ~CQtWaterColumnAltDisplay() override;

    CPaintWidget *paintWidget() const { return m_poPaintWidget; }
    int portCoverage() const;
    int starbCoverage() const;

    void applySettings() override {}
    void createSettingsPage() override {}
    void applyPalette(int) override {}
    void refreshRateChanged(int) override {}
    void addContextMenuEntries(QMenu *poMenu) override;

Q_SIGNALS:
    void wcdClosed(int nClosed);
    void signalUserSetCoverage(int nPort, int nStarboard);
    void requestDefaultCoverage();

public Q_SLOTS:
    void setWaterColumnImage(QImage oImage);
    void setPortCoverage(int nDegrees);
    void setStarbCoverage(int nDegrees);
    void showCoverageControls(bool bShow);

protected:
    bool hasRefreshRateMenu() const override { return false; }
    void closeEvent(QCloseEvent *poEvent) override;

private:
    CPaintWidget *m_poPaintWidget = nullptr;
    QPointer<QObject> m_poGenerator;
};
