// The files a close with SaveOnClose writes, on a disk that is full: each keeps the bytes it
// had, and the failure is in the log.
#include "LogRecorder.h"
#include "MainWindowFixture.h"

#include "VDSXMainApp/SettingsApplication.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"

#include "SmallDisk.h"
#include "TestFiles.h"

#include <QDir>

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <mutex>

namespace {

void setFullDiskAppSetting(int nId, bool bValue)
{
    CSettingsManager::instance()->setValue(CSettingsGroup::Application, nId, bValue, true);
}

QByteArray padded(QByteArray oText, int nSize)
{
    oText += "Filler=";
    oText += QByteArray(qMax(0, nSize - oText.size() - 1), 'x');
    oText += '\n';
    return oText;
}

struct SWriterRow {
    const char *pszName;
    int nLite;
    // The file, below the configuration folder unless it is the layout.
    QString strFile;
    // What the log must say.
    QString strLogged;
};

} // namespace

// One row of the table of writers (one window each, so each row is a test of its own).
// Closed by the operator, a box names the file not saved; closed unattended (a termination
// request), the log does.
void runFullDiskRow(int nRow, bool bUnattended = false)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const vdsxtest::CScopedEnv oProgramData("ProgramData", oDisk.path());
    const QString strConfig = platform::getProgramDataDir();
    ASSERT_TRUE(QDir().mkpath(strConfig));
    const QString strLayout = oDisk.path() + QStringLiteral("/full.layout.dsx5");
    const QString strPing = strConfig + QStringLiteral("full_ping.ini");
    const QString strGuiIni = platform::getGuiIniPath();
    // The lite station has no display docks, so its close reaches the gui.ini write.
    const SWriterRow aRows[] = {
        {"layout", 0, strLayout, strLayout},
        {"display settings", 0, strPing, QStringLiteral("Could not save the CrossTrack display")},
        {"gui.ini", 2, strGuiIni, QStringLiteral("Could not write ") + strGuiIni},
    };
    {
        const SWriterRow &oRow = aRows[nRow];
        SCOPED_TRACE(oRow.pszName);
        oDisk.releaseFill();
        vdsxtest::writeBytes(strLayout, QByteArray(1379, 'L'));
        vdsxtest::writeBytes(strPing, padded("[Old]\nKept=1\n", 581));
        vdsxtest::writeBytes(strGuiIni, padded("[RUNTIME]\nPingDispFile=old_ping.ini\n"
                                               "LayoutFile=old.layout.dsx5\n",
                                               581));
        vdsxtest::CLogRecorder oLog;
        CMainWindowFixture oFixture;
        g_nLiteLevel = oRow.nLite;
        CMainWindow *poWindow = oFixture.build();
        setFullDiskAppSetting(CSettingsApplication::ExitConfirm, false);
        setFullDiskAppSetting(CSettingsApplication::SaveOnClose, true);
        poWindow->setLayoutFilePath(strLayout);
        // The cross-track dock has settings to write once its page exists.
        if (auto *poDock
            = poWindow->findChild<CQtCrossTrackDisplay *>(QStringLiteral("crossTrackDockWidget")))
            poDock->onShowHide();
        const QByteArray oOld = vdsxtest::readBytes(oRow.strFile);
        ASSERT_TRUE(oDisk.leaveFreePages(0));
        if (bUnattended)
            poWindow->requestTermination();
        else
            poWindow->close();
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
        oFixture.settle();
        const QByteArray oAfter = vdsxtest::readBytes(oRow.strFile);
        oDisk.releaseFill();
        EXPECT_EQ(oAfter, oOld) << oAfter.size() << " bytes instead of " << oOld.size();
        EXPECT_TRUE(oLog.text().contains(oRow.strLogged)) << qPrintable(oLog.text());
        const QStringList lstNotSaved
            = oFixture.lstBoxes.filter(QStringLiteral("Files not saved|"));
        if (bUnattended) {
            EXPECT_TRUE(lstNotSaved.isEmpty()) << qPrintable(lstNotSaved.join(QLatin1Char('\n')));
            EXPECT_TRUE(oLog.text().contains(QStringLiteral("Files not saved at close: ")))
                << qPrintable(oLog.text());
        } else {
            ASSERT_EQ(lstNotSaved.size(), 1)
                << qPrintable(oFixture.lstBoxes.join(QLatin1Char('\n')));
            EXPECT_TRUE(lstNotSaved.first().split(QLatin1Char('\n')).contains(oRow.strFile))
                << qPrintable(lstNotSaved.first());
        }
    }
}

TEST(FullDiskClose, LayoutKeepsItsOldFileAndTheFailureIsLogged) { runFullDiskRow(0); }

TEST(FullDiskClose, DisplaySettingsKeepTheirOldFileAndTheFailureIsLogged) { runFullDiskRow(1); }

TEST(FullDiskClose, GuiIniKeepsItsOldFileAndTheFailureIsLogged) { runFullDiskRow(2); }

TEST(FullDiskClose, UnattendedCloseLogsTheFilesNotSavedWithoutABox) { runFullDiskRow(2, true); }

// A plan parameter applied while the disk is full: "planparams.ini" keeps its bytes, and the
// status bar and the log say that it was not saved.
TEST(FullDiskRunTime, APlanParameterKeepsItsOldFileAndTheStatusBarTellsIt)
{
    vdsxtest::CSmallDisk oDisk;
    if (!oDisk.isMounted())
        GTEST_SKIP() << oDisk.skipReason().toStdString();
    const vdsxtest::CScopedEnv oProgramData("ProgramData", oDisk.path());
    ASSERT_TRUE(QDir().mkpath(platform::getProgramDataDir()));
    const QString strPlan = platform::getProgramDataDir() + QStringLiteral("planparams.ini");
    vdsxtest::CLogRecorder oLog;
    CMainWindowFixture oFixture;
    g_nLiteLevel = 2;
    ASSERT_TRUE(oFixture.build());
    vdsxtest::writeBytes(strPlan, padded("[AutoPlanning]\nAUTOLOCK=false\n", 5000));
    QByteArray oOld = vdsxtest::readBytes(strPlan);
    for (int nFree : {0, 1, 2}) {
        SCOPED_TRACE(nFree);
        oFixture.strLastStatusMessage.clear();
        // The status bar tells a message only when it differs from the one it shows: the same
        // failure again must be seen as well.
        oFixture.poWindow->statusBar()->clearMessage();
        ASSERT_TRUE(oDisk.leaveFreePages(nFree));
        // "AutoPlanning/LOCKDIST", a value the file never held.
        CSettingsManager::instance()->setValue(CSettingsGroup::Application,
                                               CSettingsApplication::AutoActivateLine + 3,
                                               100 + nFree, true);
        const QByteArray oAfter = vdsxtest::readBytes(strPlan);
        oDisk.releaseFill();
        // Saved whole, or not saved, the old file kept and the failure shown.
        const bool bTold = oFixture.strLastStatusMessage.contains(QStringLiteral("Not saved: "))
                           && oFixture.strLastStatusMessage.contains(strPlan);
        if (bTold || nFree == 0) {
            EXPECT_TRUE(bTold) << qPrintable(oFixture.strLastStatusMessage);
            EXPECT_EQ(oAfter, oOld) << oAfter.size() << " bytes";
        } else {
            EXPECT_TRUE(oAfter.contains("LOCKDIST=" + QByteArray::number(100 + nFree) + "\n")
                        && oAfter.contains(oOld.mid(oOld.indexOf("Filler="))))
                << oAfter.size() << " bytes";
        }
        oOld = oAfter;
    }
    EXPECT_TRUE(oLog.text().contains(QStringLiteral("Not saved: ") + strPlan))
        << qPrintable(oLog.text());
}
