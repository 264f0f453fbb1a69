// The display-settings file is the operator's to edit: arbitrary bytes as the "Waterfall"
// group go through the settings map and page, then through the real dock (reload, a new
// page, Apply, Cancel, "Reset View") onto an offscreen waterfall display.
#include "Graphics/GfxDockWidget.h"
#include "Graphics/GfxLibrary.h"
#include "QtPingDisplay/PingDispSettings.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtWaterfallDisplay.h"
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
        static char s_szName[] = "WaterfallSettingsFuzz";
        static char *s_apszArgv[] = {s_szName, nullptr};
        poApp = std::make_unique<QApplication>(s_nArgc, s_apszArgv);
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("fuzz_ping.ini"));
        QDir().mkpath(QFileInfo(pingDispFilePath()).path());
        initGfxLibrary(true);
        rtdInitClasses();
        CQtPingDisplayManager::setInterfaceMaker(
            [] { return new CQtPingDisplayInterface(nullptr, 0, false, nullptr, 0); });
        poDock = std::make_unique<CQtWaterfallDisplay>(QStringLiteral("Waterfall"));
    }
    QTemporaryDir oDir;
    std::unique_ptr<QApplication> poApp;
    std::unique_ptr<CQtWaterfallDisplay> poDock;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    // Never destroyed: the application object must not outlive Qt's own statics at exit.
    static SFixture &s_oFixture = *new SFixture;
    QFile oFile(pingDispFilePath());
    if (!oFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    oFile.write("[Waterfall]\n");
    oFile.write(reinterpret_cast<const char *>(pData), qint64(nSize));
    oFile.close();

    CPingDispSettings oSettings(waterfall::kDisplayId, QString::fromLatin1(waterfall::kGroup),
                                waterfall::settingsTable());
    oSettings.loadSettings();
    CPingOpt2Dlg oPage(nullptr, &oSettings.settingEditors(), &oSettings.savedSettings());
    oSettings.fillPage(oPage);
    oSettings.saveSettings(false);
    oSettings.applyColors();
    oSettings.revertSettings();
    s_oFixture.poDock->reloadSettings();
    s_oFixture.poDock->createSettingsPage();
    s_oFixture.poDock->onApply();
    s_oFixture.poDock->onCancel();
    s_oFixture.poDock->onResetView();
    return 0;
}
