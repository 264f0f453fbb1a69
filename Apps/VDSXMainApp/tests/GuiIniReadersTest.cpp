#include "BadInputs.h"
#include "MainWindowFixture.h"
#include "TestFiles.h"

#include "Graphics/GfxDockWidget.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace {

// What the window's readers of gui.ini made of it: the layout and ping display files a start
// takes, and the folders the GeoTIFF, GeoJSON and terrain dialogs start in.
struct SReadOutcome {
    QString astrField[6];
};

const char *const kFieldNames[] = {"layout",
                                   "ping display file",
                                   "GeoTIFF folder",
                                   "GeoJSON open folder",
                                   "GeoJSON save folder",
                                   "terrain folder"};

const QByteArray kGoodGuiIni = "[RUNTIME]\n"
                               "FirstRun=false\n"
                               "MapPath=/good/map\n"
                               "JSONPath=/good/json\n"
                               "TIFFPath=/good/tiff\n"
                               "PingDispFile=good_ping.ini\n"
                               "LayoutFile=good-layout.dsx5\n";

SReadOutcome startAndRead(CMainWindowFixture &oFixture)
{
    SReadOutcome oOutcome;
    CMainWindow *poWindow = oFixture.build();
    oOutcome.astrField[0] = QFileInfo(poWindow->layoutFilePath()).fileName();
    oOutcome.astrField[1] = CGfxDockWidget::getDisplaySettingsFileName();
    oFixture.strFileAnswer.clear();
    oFixture.lstAskedFileDirs.clear();
    poWindow->onActionLoadTiff();
    poWindow->openGeoJsonObjects();
    poWindow->saveGeoJsonObjects();
    poWindow->openTerrainFile();
    for (int i = 0; i < 4; ++i)
        oOutcome.astrField[2 + i]
            = oFixture.lstAskedFileDirs.value(i, QStringLiteral("(not asked)"));
    // The loggers' settings are read from gui.ini as well; they must not block either.
    poWindow->startLoggers();
    return oOutcome;
}

} // namespace

// gui.ini's place taken by what is no settings file (a FIFO, a link to a device, a huge file)
// or by a file cut short or garbled: every reader of the window's start and of its file
// dialogs gets through at once and takes its defaults, as without a gui.ini; what a cut-short
// file still holds is read as written.
TEST(GuiIniReaders, BadGuiIniGivesDefaultsWithoutBlockingTheWindow)
{
    const QString strGuiIni = platform::getGuiIniPath();
    QDir().mkpath(platform::getProgramDataDir());
    vdsxtest::writeBytes(platform::getProgramDataDir() + QStringLiteral("good_ping.ini"),
                         "[Display]\n");
    const auto runRow
        = [&](const char *pszName, const std::function<bool(const QString &)> &fnMake) {
              SCOPED_TRACE(pszName);
              QFile::remove(strGuiIni);
              SReadOutcome oOutcome;
              if (!fnMake(strGuiIni)) {
                  ADD_FAILURE() << "could not put the input in place";
                  return oOutcome;
              }
              EXPECT_TRUE(vdsxtest::finishesHereWithoutBlocking(strGuiIni, [&] {
                  CMainWindowFixture oFixture;
                  oFixture.bKeepFirstRun = true;
                  oOutcome = startAndRead(oFixture);
              }));
              QFile::remove(strGuiIni);
              return oOutcome;
          };
    const SReadOutcome oAbsent = runRow("absent", [](const QString &) { return true; });
    const SReadOutcome oGood = runRow("good", [](const QString &strPath) {
        vdsxtest::writeBytes(strPath, kGoodGuiIni);
        return true;
    });
    const QString astrGood[] = {QStringLiteral("good-layout.dsx5"), QStringLiteral("good_ping.ini"),
                                QStringLiteral("/good/tiff"),       QStringLiteral("/good/json"),
                                QStringLiteral("/good/json"),       QStringLiteral("/good/map")};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(oGood.astrField[i].toStdString(), astrGood[i].toStdString()) << kFieldNames[i];
        EXPECT_NE(oAbsent.astrField[i].toStdString(), astrGood[i].toStdString()) << kFieldNames[i];
    }

    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxSettingsBytes + 1)) {
        const SReadOutcome oOutcome = runRow(oInput.pszName, [&](const QString &strPath) {
            return oInput.fnMake(strPath, kGoodGuiIni);
        });
        const bool bCut = std::string(oInput.pszName) == "truncated";
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(std::string(oInput.pszName) + ", " + kFieldNames[i]);
            if (bCut && oOutcome.astrField[i] == astrGood[i])
                continue;
            EXPECT_EQ(oOutcome.astrField[i].toStdString(), oAbsent.astrField[i].toStdString());
        }
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }
}
