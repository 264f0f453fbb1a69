// The display-settings file is the operator's to edit: arbitrary bytes as the "Waterfall"
// group go through the settings map and page, then through the real dock (reload, a new
// page, Apply, Cancel, "Reset View") onto an offscreen waterfall display.
#include "PingDockFuzz.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtWaterfallDisplay.h"

#include <cstdint>

namespace {
CQtWaterfallDisplay &dock()
{
    return SPingDockFuzz<CQtWaterfallDisplay>::dock("WaterfallSettingsFuzz", "Waterfall");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    CQtWaterfallDisplay &oDock = dock();
    if (!CPingSettingsFuzzApp::writeGroup("[Waterfall]\n", pData, nSize))
        return 0;

    CPingDispSettings oSettings(waterfall::kDisplayId, QString::fromLatin1(waterfall::kGroup),
                                waterfall::settingsTable());
    passThroughPage(oSettings);
    CPingSettingsFuzzApp::passThroughDock(oDock);
    oDock.onResetView();
    return 0;
}
