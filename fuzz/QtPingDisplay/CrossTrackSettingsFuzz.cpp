// The display-settings file is the operator's to edit: feed arbitrary bytes as the
// "CrossTrack" group, then load the map, build the settings page from it, apply the page and
// put the map back on the editors; then the same bytes through the real dock: reload, a new
// page, Apply and Cancel onto an offscreen cross-track display.
#include "FuzzEntry.h"
#include "PingDockFuzz.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"

#include <cstdint>

namespace {
CQtCrossTrackDisplay &dock()
{
    return SPingDockFuzz<CQtCrossTrackDisplay>::dock("CrossTrackSettingsFuzz", "Cross Track");
}

int fuzzOne(const uint8_t *pData, size_t nSize)
{
    CQtCrossTrackDisplay &oDock = dock();
    if (!CPingSettingsFuzzApp::writeGroup("[CrossTrack]\n", pData, nSize))
        return 0;

    CPingDispSettings oSettings(crosstrack::kDisplayId, QString::fromLatin1(crosstrack::kGroup),
                                crosstrack::settingsTable(1));
    passThroughPage(oSettings);
    for (int nId : crosstrack::applyOrder()) {
        float fFactor = 0.0f;
        int nFine = 0;
        const QVariant vValue = oSettings.saved(nId);
        (void)vValue.toBool();
        (void)vValue.toUInt();
        (void)static_cast<float>(vValue.toDouble());
        crosstrack::scalingFactor(vValue.toInt(), fFactor, nFine);
    }
    CPingSettingsFuzzApp::passThroughDock(oDock);
    return 0;
}

} // namespace

// The settings and relayed texts never go through a JSON parser.
VDSX_FUZZ_FAST_UNWIND();
VDSX_FUZZ_LASTING_WORLD_ENTRY(dock, fuzzOne)
