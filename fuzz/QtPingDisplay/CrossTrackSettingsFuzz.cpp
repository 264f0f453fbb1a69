// The display-settings file is the operator's to edit: feed arbitrary bytes as the
// "CrossTrack" group, then load the map, build the settings page from it, apply the page and
// put the map back on the editors; then the same bytes through the real dock: reload, a new
// page, Apply and Cancel onto an offscreen cross-track display.
#include "FuzzFlags.h"
#include "PingSettingsFuzzApp.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"
#include "QtPingDisplay/QtPingDisplayManager.h"

#include <cstdint>
#include <memory>

namespace {
struct SFixture {
    CPingSettingsFuzzApp oApp{"CrossTrackSettingsFuzz"};
    SFixture() { poDock = std::make_unique<CQtCrossTrackDisplay>(QStringLiteral("Cross Track")); }
    std::unique_ptr<CQtCrossTrackDisplay> poDock;
};
} // namespace

// The settings and relayed texts never go through a JSON parser.
extern "C" const bool g_bVdsxFuzzFastUnwind = true;

namespace {
// Never destroyed: the application object must not outlive Qt's own statics at exit.
SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *pnArgc, char ***pppszArgv)
{
    fuzzflags::deferLeakChecks(pnArgc, pppszArgv);
    fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
    if (!CPingSettingsFuzzApp::writeGroup("[CrossTrack]\n", pData, nSize))
        return 0;

    CPingDispSettings oSettings(crosstrack::kDisplayId, QString::fromLatin1(crosstrack::kGroup),
                                crosstrack::settingsTable(1));
    oSettings.loadSettings();
    CPingOpt2Dlg oPage(nullptr, &oSettings.settingEditors(), &oSettings.savedSettings());
    oSettings.fillPage(oPage);
    oSettings.saveSettings(false);
    oSettings.applyColors();
    oSettings.revertSettings();
    for (int nId : crosstrack::applyOrder()) {
        float fFactor = 0.0f;
        int nFine = 0;
        const QVariant vValue = oSettings.saved(nId);
        (void)vValue.toBool();
        (void)vValue.toUInt();
        (void)static_cast<float>(vValue.toDouble());
        crosstrack::scalingFactor(vValue.toInt(), fFactor, nFine);
    }
    CPingSettingsFuzzApp::passThroughDock(*oFixture.poDock);
    return 0;
}
