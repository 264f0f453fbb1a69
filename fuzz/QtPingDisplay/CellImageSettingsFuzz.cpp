// The display-settings file is the operator's to edit: feed arbitrary bytes as the "Stave"
// and "Sonar" groups, then through the real docks: reload, now and then a new page, Apply
// and Cancel onto offscreen displays (the seabed dock's Apply writes the file, as it does in
// the station, so the next input starts from the bytes again).
#include "FuzzEntry.h"
#include "PingSettingsFuzzApp.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"

#include <cstdint>
#include <memory>

namespace {
struct SFixture {
    CPingSettingsFuzzApp oApp{"CellImageSettingsFuzz"};
    SFixture()
    {
        apoDocks[0] = std::make_unique<CQtStaveDisplay>(QStringLiteral("Stave"));
        apoDocks[1] = std::make_unique<CQtSonarDisplay>(QStringLiteral("Seabed"));
    }
    std::unique_ptr<CPingDisplayDock> apoDocks[2];
};

// Never destroyed: the application object must not outlive Qt's own statics at exit.
SFixture &fixture()
{
    static SFixture &s_oFixture = *new SFixture;
    return s_oFixture;
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    SFixture &oFixture = fixture();
    static const char *const s_aszGroups[] = {"[Stave]\n", "[Sonar]\n"};
    const size_t nDock = nSize % 2;
    if (!CPingSettingsFuzzApp::writeGroup(s_aszGroups[nDock], pData, nSize))
        return 0;
    CPingDisplayDock &oDock = *oFixture.apoDocks[nDock];
    const bool bNewPage = nSize % 16 == 0;
    if (nDock == 1)
        CPingSettingsFuzzApp::passThroughDock(static_cast<CQtSonarDisplay &>(oDock), bNewPage);
    else
        CPingSettingsFuzzApp::passThroughDock(oDock, bNewPage);
    return 0;
}

} // namespace

VDSX_FUZZ_ENTRY(fixture, fuzzOne)
