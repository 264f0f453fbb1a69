// The display-settings file is the operator's to edit: feed arbitrary bytes as the
// "BeamIntensity", "Scope" and "SoundSpeedProfile" groups, then through the real docks:
// reload, now and then a new page, Apply and Cancel onto offscreen displays.
#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxLibrary.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/QtBeamIntensityDisplay.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSVPDisplay.h"
#include "QtPingDisplay/QtScopeDisplay.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
struct SFixture {
    SFixture()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ::setenv("ProgramData", oDir.path().toLocal8Bit().constData(), 1);
        static int s_nArgc = 1;
        static char s_szName[] = "PlotSettingsFuzz";
        static char *s_apszArgv[] = {s_szName, nullptr};
        poApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("fuzz_ping.ini"));
        QDir().mkpath(QFileInfo(pingDispFilePath()).path());
        initGfxLibrary(true);
        rtdInitClasses();
        CQtPingDisplayManager::setInterfaceMaker(
            [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, 0); });
        apoDocks[0] = std::make_unique<CQtBeamIntensityDisplay>(QStringLiteral("Beam"), 1);
        apoDocks[1] = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
        apoDocks[2] = std::make_unique<CQtSVPDisplay>(QStringLiteral("SVP"));
    }
    QTemporaryDir oDir;
    std::unique_ptr<QApplication> poApp;
    std::unique_ptr<CPingDisplayDock> apoDocks[3];
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    // Never destroyed: the application object must not outlive Qt's own statics at exit.
    static SFixture &s_oFixture = *new SFixture;
    QFile oFile(pingDispFilePath());
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    // One dock a run, by the input's length: three would make the replay slow. A new page
    // only now and then, for the same reason.
    static const char *const s_aszGroups[]
        = {"[BeamIntensity]\n", "[Scope]\n", "[SoundSpeedProfile]\n"};
    const size_t nDock = nSize % 3;
    oFile.write(s_aszGroups[nDock]);
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();
    CPingDisplayDock &oDock = *s_oFixture.apoDocks[nDock];
    oDock.reloadSettings();
    if (nSize % 16 == 0)
        oDock.createSettingsPage();
    oDock.onApply();
    oDock.onCancel();
    return 0;
}
