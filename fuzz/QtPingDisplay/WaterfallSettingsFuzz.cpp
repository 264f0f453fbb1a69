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

// Never destroyed: the application object must not outlive Qt's own statics at exit.
SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}
} // namespace

// The world is made before the first input, so that a loaded machine cannot make its set-up
// look like a hang of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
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
    CPingSettingsFuzzApp::passThroughDock(*oFixture.poDock);
    oFixture.poDock->onResetView();
    return 0;
}
