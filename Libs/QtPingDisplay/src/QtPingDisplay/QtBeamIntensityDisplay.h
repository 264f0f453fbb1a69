#pragma once

#include "QtPingDisplay/PingChartDock.h"
#include "RealTimeDisplay/RtdChartBridge.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"

// The "Beam Intensity" dock: the newest ping's intensity and quality per beam from the
// ping-display interface's beam-intensity display, redrawn on every ping the generator
// hands over. No mouse handling. Without a display the dock stays empty and inert.
class CQtBeamIntensityDisplay : public CPingChartDock<CRtdBeamIntensityBridge>
{
    Q_OBJECT
public:
    static constexpr int kDisplayId = 1;
    enum ESettingId : int {
        eAxes = 1,
        eGridLines = 2,
        eLegend = 4,
        eForegroundAC = 5,
        eBackgroundAC = 6,
        eMarginAC = 7,
        eGridLineAC = 8,
        eAmplitudeAC = 9,
        ePhaseAC = 10,
        eQualityAC = 11,
    };

    // The integer argument is not used (the main window passes 1).
    CQtBeamIntensityDisplay(const QString &strTitle, int nUnused, QWidget *poParent = nullptr,
                            Qt::WindowFlags eFlags = {},
                            Qt::DockWidgetAreas eAreas = Qt::AllDockWidgetAreas);

    void applySettings() override;
    void refreshRateChanged(int nIntervalMs) override;

public Q_SLOTS:
    // The generator's beam-intensity decoder, straight after it decoded a ping.
    void updateGfx(void *pDecoder);
};
