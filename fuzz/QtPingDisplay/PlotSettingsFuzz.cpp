// The display-settings file is the operator's to edit: feed arbitrary bytes as the
// "BeamIntensity", "Scope" and "SoundSpeedProfile" groups, then through the real docks:
// reload, now and then a new page, Apply and Cancel onto offscreen displays.
#include "PingSettingsFuzzApp.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtBeamIntensityDisplay.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSVPDisplay.h"
#include "QtPingDisplay/QtScopeDisplay.h"

#include <cstdint>
#include <memory>

namespace {
struct SFixture {
    CPingSettingsFuzzApp oApp{"PlotSettingsFuzz"};
    SFixture()
    {
        apoDocks[0] = std::make_unique<CQtBeamIntensityDisplay>(QStringLiteral("Beam"), 1);
        apoDocks[1] = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
        apoDocks[2] = std::make_unique<CQtSVPDisplay>(QStringLiteral("SVP"));
    }
    std::unique_ptr<CPingDisplayDock> apoDocks[3];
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
    // One dock a run, by the input's length: three would make the replay slow. A new page
    // only now and then, for the same reason.
    static const char *const s_aszGroups[]
        = {"[BeamIntensity]\n", "[Scope]\n", "[SoundSpeedProfile]\n"};
    const size_t nDock = nSize % 3;
    if (!CPingSettingsFuzzApp::writeGroup(s_aszGroups[nDock], pData, nSize))
        return 0;
    CPingDisplayDock &oDock = *oFixture.apoDocks[nDock];
    CPingSettingsFuzzApp::passThroughDock(oDock, nSize % 16 == 0);
    return 0;
}
