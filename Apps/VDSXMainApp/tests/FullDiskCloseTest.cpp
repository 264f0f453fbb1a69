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
void runFullDiskRow(int nRow)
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
        poWindow->close();
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
        oFixture.settle();
        const QByteArray oAfter = vdsxtest::readBytes(oRow.strFile);
        oDisk.releaseFill();
        EXPECT_EQ(oAfter, oOld) << oAfter.size() << " bytes instead of " << oOld.size();
        EXPECT_TRUE(oLog.text().contains(oRow.strLogged)) << qPrintable(oLog.text());
    }
}

TEST(FullDiskClose, LayoutKeepsItsOldFileAndTheFailureIsLogged) { runFullDiskRow(0); }

TEST(FullDiskClose, DisplaySettingsKeepTheirOldFileAndTheFailureIsLogged) { runFullDiskRow(1); }

TEST(FullDiskClose, GuiIniKeepsItsOldFileAndTheFailureIsLogged) { runFullDiskRow(2); }
