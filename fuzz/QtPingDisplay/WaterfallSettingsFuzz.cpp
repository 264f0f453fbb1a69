// The display-settings file is the operator's to edit: arbitrary bytes as the "Waterfall"
// group go through the settings map and page, then through the real dock (reload, a new
// page, Apply, Cancel, "Reset View") onto an offscreen waterfall display.
#include "PingSettingsFuzzApp.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWaterfallDisplay.h"

#include <cstdint>
#include <memory>

namespace {
struct SFixture {
    CPingSettingsFuzzApp oApp{"WaterfallSettingsFuzz"};
    SFixture() { poDock = std::make_unique<CQtWaterfallDisplay>(QStringLiteral("Waterfall")); }
    std::unique_ptr<CQtWaterfallDisplay> poDock;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    // Never destroyed: the application object must not outlive Qt's own statics at exit.
    static SFixture &s_oFixture = *new SFixture;
    if (!CPingSettingsFuzzApp::writeGroup("[Waterfall]\n", pData, nSize))
        return 0;

    CPingDispSettings oSettings(waterfall::kDisplayId, QString::fromLatin1(waterfall::kGroup),
                                waterfall::settingsTable());
    oSettings.loadSettings();
    CPingOpt2Dlg oPage(nullptr, &oSettings.settingEditors(), &oSettings.savedSettings());
    oSettings.fillPage(oPage);
    oSettings.saveSettings(false);
    oSettings.applyColors();
    oSettings.revertSettings();
    CPingSettingsFuzzApp::passThroughDock(*s_oFixture.poDock);
    s_oFixture.poDock->onResetView();
    return 0;
}
