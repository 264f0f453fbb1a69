// The runtime start-up: what gui.ini decides, the start without the settings database, and
// the link's connections to the docks across a real thread.

#include "QtPingDisplay/PingDisplayDock.h"
#include "MainWindowFixture.h"
#include "ScopedSetting.h"

#include "Graphics/GfxDockWidget.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "RealTimeDisplay/RtdPipeTracker.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Replaces the whole RUNTIME group and leaves the other groups of gui.ini alone; an empty map
// therefore removes the group. The destructor of oIni writes the file, so the values are on the
// disk when the function returns and a window built next will read them.
void writeRuntimeIni(const QMap<QString, QVariant> &mapValues)
{
    QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
    oIni.remove(QStringLiteral("RUNTIME"));
    for (auto it = mapValues.cbegin(); it != mapValues.cend(); ++it)
        oIni.setValue(QStringLiteral("RUNTIME/") + it.key(), it.value());
}

} // namespace

TEST(RuntimeStart, GuiIniWithoutRuntimeGroupGivesTheDefaults)
{
    // Has to come before build(), because the start-up is what reads the group.
    writeRuntimeIni({});
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    EXPECT_EQ(CGfxDockWidget::getDisplaySettingsFileName(), QStringLiteral("default_ping.ini"));
    // Request 465 and the selection of a sounder belong to the start without the database, which
    // the NoDB test below covers; here neither may appear.
    EXPECT_TRUE(oFixture.requestsAfterFirstView().filter(QStringLiteral("request 465")).isEmpty());
    EXPECT_TRUE(oFixture.runtimeNotes().filter(QStringLiteral("setActiveSounder")).isEmpty());
    // The group was emptied above, so a valid value shows that the start-up itself wrote this key.
    EXPECT_TRUE(platform::getGuiIniValue(QStringLiteral("RUNTIME"),
                                         QStringLiteral("POSSIBLE_NETWORK_INTERFACES"))
                    .isValid());
    // The link works in its own thread and its note can come after build() has returned, so the
    // test waits instead of checking once.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oFixture.runtimeNotes().contains(QStringLiteral("setCurrentVessel default"));
    }));
    EXPECT_NE(poWindow->findChild<QDockWidget *>(QStringLiteral("Messages")), nullptr);
}

TEST(RuntimeStart, RuntimeValuesOfGuiIni)
{
    struct SRow {
        const char *pszName;
        QMap<QString, QVariant> mapIni;
        bool bCreatePingFile;
        QString strPingFile;
    };
    // Both rows name the same ping file and differ only in whether it exists. A name in gui.ini is
    // not enough: without the file the default name is used.
    const SRow aRows[] = {
        {"absent ping file", {{"PingDispFile", "mine_ping.ini"}}, false, "default_ping.ini"},
        {"present ping file", {{"PingDispFile", "mine_ping.ini"}}, true, "mine_ping.ini"},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        writeRuntimeIni(oRow.mapIni);
        const QString strPing
            = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("mine_ping.ini"));
        // Takes away what an earlier row or run may have left, so that "absent" is really absent.
        QFile::remove(strPing);
        if (oRow.bCreatePingFile) {
            QDir().mkpath(platform::getProgramDataDir());
            // Opening for writing is enough to create the file; its contents play no part in the
            // choice.
            QFile oFile(strPing);
            ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        }
        // A new window for each row, as the ini is read at start-up. The display file name is
        // static in CGfxDockWidget, so each start has to set it again.
        CMainWindowFixture oFixture;
        oFixture.build();
        EXPECT_EQ(CGfxDockWidget::getDisplaySettingsFileName(), oRow.strPingFile);
    }
    // The ini outlives the test, so the group is emptied again for the tests that follow.
    writeRuntimeIni({});
}

// Without the settings database the sounder comes from gui.ini, and each water-column dock
// kind says whether it wants data.
TEST(RuntimeStart, NoDatabaseStartSelectsTheSounderAndAsksForWaterColumnTwice)
{
    writeRuntimeIni({{"NoDB", true}});
    // Chooses the classic water-column dock. It stands before the fixture so that the value is
    // there when the window is built and is put back only after the fixture is gone.
    const vdsxtest::CScopedSetting oWcolNew(QStringLiteral("Application/WcolNew"), false);
    CMainWindowFixture oFixture;
    oFixture.build();
    // Only NoDB was written, so model 7100 and serial 888 are what the start falls back to when
    // gui.ini names no sounder. The same pair reaches the link as "7100_888" below.
    EXPECT_EQ(g_nActiveSounderModel, 7100);
    EXPECT_EQ(g_nActiveSounderSerial, 888);
    // The requests are recorded in the link's thread. The wait ends with the second one, and the
    // comparison after it then checks the parameters of both.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    // The water-column dock of the classic kind exists but the window is not shown yet; the
    // other kind was not built.
    EXPECT_EQ(oFixture.requestsAfterFirstView(),
              (QStringList{QStringLiteral("request 465 [0]"), QStringLiteral("request 465 [0]")}));
    EXPECT_TRUE(oFixture.runtimeNotes().contains(QStringLiteral("setActiveSounder 7100_888")));
    writeRuntimeIni({});
}

TEST(RuntimeStart, LinesDockOnlyAtFullLevel)
{
    // Level 0 is the full one; 1 and 2 both have to come up without the dock.
    for (int nLite : {0, 1, 2}) {
        SCOPED_TRACE(nLite);
        CMainWindowFixture oFixture;
        // Set before build(), because the docks are made there; changing the level of a finished
        // window would test nothing.
        g_nLiteLevel = nLite;
        CMainWindow *poWindow = oFixture.build();
        EXPECT_EQ(poWindow->findChild<QDockWidget *>(QStringLiteral("Lines")) != nullptr,
                  nLite == 0);
    }
}

// The docks' signals reach the link in its thread and the link's signals reach the docks in
// the GUI thread.
TEST(RuntimeStart, ConnectionRowsWorkAcrossTheRuntimeThread)
{
    // The setting decides at start-up which of the two docks is built, so each kind needs a window
    // of its own.
    for (bool bWcolNew : {false, true}) {
        SCOPED_TRACE(bWcolNew ? "alternative water column" : "water column");
        const vdsxtest::CScopedSetting oWcolNew(QStringLiteral("Application/WcolNew"), bWcolNew);
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        CRecordingRuntimeLink *poLink = oFixture.poRuntime.data();
        ASSERT_NE(poLink, nullptr);
        // The precondition of the whole test: with the link in the GUI thread, a dock's signal
        // would simply be a direct call and nothing would cross a thread.
        ASSERT_NE(poLink->thread(), QThread::currentThread());
        QStringList lstExpected;
        if (!bWcolNew) {
            auto *poDock = poWindow->findChild<CQtWaterColumnDisplay *>();
            ASSERT_NE(poDock, nullptr);
            // The signals are emitted here in place of the operator's actions. Each has its own
            // argument, so the notes expected below also show that the values arrive unchanged and
            // at the right slot.
            Q_EMIT poDock->wcdClosed(0);
            Q_EMIT poDock->depthPicked(12.5);
            Q_EMIT poDock->beamPicked(7);
            lstExpected << "wcolVisible 0"
                        << "onWcolDepthPicked 12.5"
                        << "onWcolBeamPicked 7";
            // The other direction: the link's signal is judged by its effect on the dock, whose
            // logging flag has to turn on.
            Q_EMIT poLink->configureWCDisp(true);
            EXPECT_TRUE(vdsxtest::waitFor([&] { return poDock->isLogging(); }));
        } else {
            auto *poDock = poWindow->findChild<CQtWaterColumnAltDisplay *>();
            ASSERT_NE(poDock, nullptr);
            Q_EMIT poDock->wcdClosed(1);
            Q_EMIT poDock->signalUserSetCoverage(60, 65);
            Q_EMIT poDock->requestDefaultCoverage();
            lstExpected << "wcolVisible 1"
                        << "userSetCoverage 60 65"
                        << "requestDefaultCoverage";
            // Two different values, 55 and 57, so that port and starboard cannot be exchanged
            // unnoticed.
            Q_EMIT poLink->signalSetPortCoverage(55);
            Q_EMIT poLink->signalSetStarbCoverage(57);
            EXPECT_TRUE(vdsxtest::waitFor(
                [&] { return poDock->portCoverage() == 55 && poDock->starbCoverage() == 57; }));
        }
        auto *poStave = poWindow->findChild<CQtStaveDisplay *>();
        ASSERT_NE(poStave, nullptr);
        Q_EMIT poStave->toggleStaveLogging(true);
        lstExpected << "onStaveLogging 1";
        auto *poSonar = poWindow->findChild<CQtSonarDisplay *>();
        ASSERT_NE(poSonar, nullptr);
        CQtSnrImgDispFsm *poSonarFsm = CQtSnrImgDisplayManager::instance()->getInterface()->fsm();
        // The counter may already stand above zero from the start-up, so only a rise over this
        // value shows that configureSonarDisp arrived.
        const std::uint64_t nRequests = poSonarFsm->sendRequests();
        Q_EMIT poLink->configureSonarDisp(3u);
        EXPECT_TRUE(vdsxtest::waitFor([&] { return poSonarFsm->sendRequests() > nRequests; }));
        // Every expected note has to be present, but their order does not matter and other notes
        // may lie between them. The list is fetched anew on each try, as the link's thread is
        // still adding to it; on failure the notes are printed.
        EXPECT_TRUE(vdsxtest::waitFor([&] {
            QStringList lstNotes = oFixture.runtimeNotes();
            for (const QString &strNote : lstExpected)
                if (!lstNotes.contains(strNote))
                    return false;
            return true;
        })) << qPrintable(oFixture.runtimeNotes().join(QLatin1Char('|')));
    }
}

// The operator's editable template file: the first start copies the program's empty template
// set into the configuration folder, a file its owner may edit, and a later start leaves the
// operator's file as it is. The program had no such resource, so no start made the file and
// each one warned "Not copied".
TEST(RuntimeStart, FirstStartCopiesTheEmptyTemplateSet)
{
    // The template set comes out of the program's resources, so these have to be registered before
    // the start that copies it.
    initMainAppResources();
    const QString strTemplates
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("usertemplates.json"));
    // No file in the configuration folder is what makes the next start a first one.
    QFile::remove(strTemplates);
    {
        // The block ends the window's life before the file is opened, so the test reads what a
        // complete run left behind.
        CMainWindowFixture oFixture;
        oFixture.build();
    }
    QFile oFile(strTemplates);
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly)) << "no copy made";
    QJsonParseError oError;
    const QJsonDocument oDoc = QJsonDocument::fromJson(oFile.readAll(), &oError);
    EXPECT_EQ(oError.error, QJsonParseError::NoError) << oError.errorString().toStdString();
    // Needed beside the check for emptiness: toArray() gives an empty array for a missing value or
    // one of another type, so the next line alone would pass without any "templates" key.
    EXPECT_TRUE(oDoc.object().value(QStringLiteral("templates")).isArray());
    EXPECT_TRUE(oDoc.object().value(QStringLiteral("templates")).toArray().isEmpty());
    // Qt's resource files are read-only, and a plain copy takes that over. Without the owner's
    // write permission the operator could not save, and the open for writing below would fail.
    EXPECT_TRUE(oFile.permissions() & QFileDevice::WriteOwner);
    oFile.close();

    // Differs from the empty set, so a second copy over the operator's file could not go
    // unnoticed.
    const QByteArray baOwn = "{\"templates\": [{\"name\": \"mine\"}]}\n";
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write(baOwn);
    oFile.close();
    {
        CMainWindowFixture oFixture;
        oFixture.build();
    }
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    // Compared byte for byte: the later start may not even rewrite the file with the same meaning
    // in another layout.
    EXPECT_EQ(oFile.readAll(), baOwn);
}
