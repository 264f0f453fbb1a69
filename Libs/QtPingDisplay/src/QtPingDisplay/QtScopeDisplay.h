#pragma once

#include "QtPingDisplay/PingChartDock.h"
#include "RealTimeDisplay/RtdChartBridge.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"

// The "Scope" dock: one beam's amplitude, filtered amplitude and phase along range from the
// interface's scope display, read on the graphics widget's refresh timer. It pauses the
// display, chooses how the range axis follows the records (each end automatic or fixed, or
// both once) and zooms the range axis by a mouse drag. It does not follow the palette.
class CQtScopeDisplay : public CPingDragDock<CRtdScopeBridge>
{
    Q_OBJECT
public:
    static constexpr int kDisplayId = 7;
    enum ESettingId : int {
        eAxes = 0,
        eGrid = 1,
        eLegend = 2,
        eAnnotation = 3,
        eDataAsPoints = 4,
        eAmplitude = 5,
        eFiltAmplitude = 6,
        ePhase = 7,
        eYDivisions = 8,
        eXDivisions = 9,
        eStartRange = 10,
        eStartRngVal = 11,
        eStopRange = 12,
        eStopRngVal = 13,
        eForegroundAC = 15,
        eBackgroundAC = 16,
        eMarginAC = 17,
        eGridAC = 18,
        eAmplitudeAC = 19,
        eFiltAmplAC = 20,
        ePhaseAC = 21,
    };

    CQtScopeDisplay(const QString &strTitle, QWidget *poParent = nullptr,
                    Qt::WindowFlags eFlags = {},
                    Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);

    void applySettings() override;
    void addContextMenuEntries(QMenu *poMenu) override;

public Q_SLOTS:
    void onPause();
    void onResetZoom();
    void onAutoScale();
    void onAutoOnce();
    void onFixedScale();

protected:
    bool hasRefreshRateMenu() const override { return false; }
    void applyScheme(int, float) override {}

private:
    void setRangeModes(int nMode);
    void applyRangeEnd(int nChoiceId, int nValueId, bool bStart);
};
