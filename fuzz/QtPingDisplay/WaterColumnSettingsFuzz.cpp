// The display-settings file and gui.ini are the operator's to edit: arbitrary bytes as the
// "WaterColumn" group go through the real dock (reload, a new page, Apply and Cancel onto
// an offscreen water-column display), and the same bytes as gui.ini's "RUNTIME" group reach
// a freshly built dock's colour maps (for every eighth input length).
#include "FuzzEntry.h"
#include "PingDockFuzz.h"
#include "Platform/GuiIni.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "QtPingDisplay/QtWaterColumnSettings.h"

#include <QFile>

#include <cstdint>

namespace {
CQtWaterColumnDisplay &dock()
{
    return SPingDockFuzz<CQtWaterColumnDisplay>::dock("WaterColumnSettingsFuzz", "Water Column");
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    CQtWaterColumnDisplay &oDock = dock();
    if (!CPingSettingsFuzzApp::writeGroup("[WaterColumn]\n", pData, nSize))
        return 0;
    CPingDispSettings oSettings(watercolumn::kDisplayId, QString::fromLatin1(watercolumn::kGroup),
                                watercolumn::settingsTable());
    oSettings.loadSettings();
    for (int nId : {watercolumn::eStartRngYVal, watercolumn::eStopRngYVal,
                    watercolumn::eStartRngXVal, watercolumn::eStopRngXVal})
        (void)watercolumn::rangeValue(oSettings.saved(nId));
    CPingSettingsFuzzApp::passThroughDock(oDock);

    // A dock is dear to build: one input in eight goes to gui.ini as well.
    if (nSize % 8 != 0)
        return 0;
    QFile oIni(platform::getGuiIniPath());
    if (oIni.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        oIni.write("[RUNTIME]\n");
        oIni.write(reinterpret_cast<const char *>(pData), qint64(nSize));
        oIni.close();
        CQtWaterColumnDisplay oFresh(QStringLiteral("Water Column"));
        oFresh.onApply();
    }
    return 0;
}

} // namespace

VDSX_FUZZ_FAST_UNWIND();
VDSX_FUZZ_LASTING_WORLD_ENTRY(dock, fuzzOne)
