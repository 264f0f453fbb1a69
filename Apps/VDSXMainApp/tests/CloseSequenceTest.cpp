#include "EdgeSettingsFile.h"
#include "MainWindowFixture.h"
#include "StderrCapture.h"
#include "TestFiles.h"
#include "ThreadState.h"
#include "UnsavedFiles.h"
#include "ViewerOnStandIn.h"

#include "VDSXMainApp/SettingsApplication.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <thread>

namespace {

void setAppSetting(int nId, bool bValue)
{
    CSettingsManager::instance()->setValue(CSettingsGroup::Application, nId, bValue, true);
}

// The geometry part of a layout file: 'N', its length G, G bytes.
QByteArray layoutGeometry(const QByteArray &baLayout)
{
    return baLayout.size() < 2 ? QByteArray() : baLayout.mid(2, quint8(baLayout.at(1)));
}

struct SCloseRow {
    const char *pszName;
    bool bExitConfirm;
    int nAnswer;
    bool bTick;
    bool bExpectClosed;
    bool bExpectStoredConfirm; // ExitConfirm as stored after the close (when closed)
};

} // namespace

// Each case starts as in a process of its own: a window reads gui.ini, the layout it names and
// the settings at its start, and its close lists every file of the process not saved; an
// earlier case or suite of the same process leaves all of them behind.
class CloseSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        vdsxtest::saveUnsavedFilesAgain();
    }

    const vdsxtest::CScopedEnv m_oProgramData{"ProgramData",
                                              vdsxtest::newFolder(QStringLiteral("closesequence"))};
};

// ExitConfirm x answer x check box: what stays open, what is stored, what leaves the window.
// Run in slices so that no test takes long.
void runConfirmationTable(int nFirstRow, int nLastRow)
{
    const SCloseRow aRows[] = {
        {"no confirmation", false, QMessageBox::Yes, false, true, false},
        {"confirm, yes", true, QMessageBox::Yes, false, true, true},
        {"confirm, yes, do not show again", true, QMessageBox::Yes, true, true, false},
        {"confirm, no", true, QMessageBox::No, false, false, true},
        {"confirm, no, do not show again", true, QMessageBox::No, true, false, true},
    };
    for (int nRow = nFirstRow; nRow <= nLastRow && nRow < int(std::size(aRows)); ++nRow) {
        const SCloseRow &oRow = aRows[nRow];
        SCOPED_TRACE(oRow.pszName);
        QSettings().clear();
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        oFixture.lstKilled.clear(); // the start's own clearing of stale helpers
        setAppSetting(CSettingsApplication::ExitConfirm, oRow.bExitConfirm);
        oFixture.lstBoxes.clear();
        oFixture.lstAnswers.push_back({oRow.nAnswer, oRow.bTick});
        poWindow->close();
        if (oRow.bExitConfirm) {
            ASSERT_EQ(oFixture.lstBoxes.size(), 1);
            EXPECT_EQ(oFixture.lstBoxes.front(),
                      QStringLiteral("Exit DSX|Exiting DSX, any logging will stop. Continue?"));
        } else {
            EXPECT_TRUE(oFixture.lstBoxes.isEmpty());
        }
        if (!oRow.bExpectClosed) {
            oFixture.settle();
            ASSERT_FALSE(oFixture.poWindow.isNull());
            EXPECT_TRUE(oFixture.lstKilled.isEmpty()) << "a declined close ends nothing";
            EXPECT_TRUE(oFixture.requestsAfterFirstView().isEmpty());
            // The tick was not applied: the next close asks again.
            oFixture.lstAnswers.push_back({QMessageBox::Yes, false});
            poWindow->close();
            EXPECT_EQ(oFixture.lstBoxes.size(), 2);
        }
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; },
                                      10000));
        oFixture.settle();
        EXPECT_TRUE(oFixture.poWindow.isNull());
        EXPECT_EQ(QSettings().value(QStringLiteral("Application/ExitConfirm")).toBool(),
                  oRow.bExpectStoredConfirm);
    }
}

TEST_F(CloseSequence, ConfirmationTableYes) { runConfirmationTable(0, 2); }

TEST_F(CloseSequence, ConfirmationTableNo) { runConfirmationTable(3, 4); }

struct SModeRow {
    const char *pszName;
    QStringList lstArgs;
    bool bVesselRemote;
    bool bWithRuntime;
    QStringList lstExpectedCalls;
    QStringList lstExpectedKills;
};

void runModeRows(int nFirstRow, int nLastRow)
{
    const QStringList lstStationHelpers{QStringLiteral("WatchDog.exe"),
                                        QStringLiteral("DSXWeb.exe"),
                                        QStringLiteral("VT.QV.MXSBP.Api.exe")};
    const SModeRow aRows[] = {
        {"vessel",
         {},
         false,
         true,
         {QStringLiteral("request 462 []"), QStringLiteral("shutdown")},
         lstStationHelpers},
        {"remote operator",
         {QStringLiteral("-remote")},
         false,
         true,
         {QStringLiteral("closing"), QStringLiteral("shutdown")},
         QStringList{QStringLiteral("Vantrel.Quarn.Converter.exe")} + lstStationHelpers},
        {"vessel remote",
         {},
         true,
         true,
         {QStringLiteral("request 462 []"), QStringLiteral("shutdown")},
         lstStationHelpers},
        {"vessel remote without link", {}, true, false, {}, lstStationHelpers},
    };
    for (int nRow = nFirstRow; nRow <= nLastRow && nRow < int(std::size(aRows)); ++nRow) {
        const SModeRow &oRow = aRows[nRow];
        SCOPED_TRACE(oRow.pszName);
        const vdsxtest::CScopedVesselRemote oVesselRemote(oRow.bVesselRemote);
        const vdsxtest::CScopedEdgeSettings oEdgeSettings;
        CMainWindowFixture oFixture;
        oFixture.bWithRuntime = oRow.bWithRuntime;
        CMainWindow *poWindow = oFixture.build(oRow.lstArgs);
        oFixture.lstKilled.clear(); // the start's own clearing of stale helpers
        setAppSetting(CSettingsApplication::ExitConfirm, false);
        poWindow->close();
        if (!oRow.lstExpectedCalls.isEmpty()) {
            ASSERT_TRUE(vdsxtest::waitFor(
                [&] {
                    return oFixture.requestsAfterFirstView().size() >= oRow.lstExpectedCalls.size();
                },
                10000));
        }
        oFixture.settle();
        EXPECT_TRUE(oFixture.poWindow.isNull());
        EXPECT_EQ(oFixture.requestsAfterFirstView(), oRow.lstExpectedCalls);
        EXPECT_EQ(oFixture.lstKilled, oRow.lstExpectedKills);
    }
}

TEST_F(CloseSequence, RuntimeRequestsAndHelpersVesselAndRemoteOperator) { runModeRows(0, 1); }

TEST_F(CloseSequence, RuntimeRequestsAndHelpersVesselRemote) { runModeRows(2, 3); }

// With SaveOnClose: the layout goes to its file, its base name to the settings receiver, the
// file names to gui.ini; and the calibration service hears that the station ends.
TEST_F(CloseSequence, SaveOnCloseAndCalibrationTermination)
{
    QUdpSocket oSink;
    ASSERT_TRUE(oSink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QWebSocketServer oCalibration(QStringLiteral("calibration"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(oCalibration.listen(QHostAddress::LocalHost, 0));
    QStringList lstCalibrationTexts;
    QObject::connect(&oCalibration, &QWebSocketServer::newConnection, [&] {
        QWebSocket *poPeer = oCalibration.nextPendingConnection();
        poPeer->setParent(&oCalibration); // the peer is ours to free
        QObject::connect(poPeer, &QWebSocket::textMessageReceived,
                         [&](const QString &strText) { lstCalibrationTexts << strText; });
    });

    CMainWindowFixture oFixture;
    oFixture.services().nSaveSettingsPort = oSink.localPort();
    oFixture.services().nCalibrationPort = oCalibration.serverPort();
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, false);
    setAppSetting(CSettingsApplication::SaveOnClose, true);
    const QString strLayoutDir = vdsxtest::sandboxDir() + QStringLiteral("/layouts");
    QDir().mkpath(strLayoutDir);
    poWindow->setLayoutFilePath(strLayoutDir + QStringLiteral("/my.layout.dsx5"));
    poWindow->connectToCalibration();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return poWindow->calibrationSocket()
               && poWindow->calibrationSocket()->state() == QAbstractSocket::ConnectedState;
    }));

    poWindow->close();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSink.hasPendingDatagrams(); }));
    EXPECT_EQ(oSink.receiveDatagram().data(), QByteArray("$SAVE_SETTINGS,my"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !lstCalibrationTexts.isEmpty(); }));
    EXPECT_EQ(lstCalibrationTexts,
              QStringList{QStringLiteral("$WSDSXQA,CALIBRATION,TERMINATE_CALIB")});
    EXPECT_TRUE(QFileInfo(strLayoutDir + QStringLiteral("/my.layout.dsx5")).size() > 1);
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("PingDispFile"))
                  .toString(),
              QStringLiteral("my_ping.ini"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                  .toString(),
              QStringLiteral("my.layout.dsx5"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    oFixture.settle();
}

TEST_F(CloseSequence, WithoutSaveOnCloseNothingIsWrittenButTheStore)
{
    QUdpSocket oSink;
    ASSERT_TRUE(oSink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    CMainWindowFixture oFixture;
    oFixture.services().nSaveSettingsPort = oSink.localPort();
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, false);
    // A test run before this one in the same process may have left both behind.
    setAppSetting(CSettingsApplication::SaveOnClose, false);
    QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
        .remove(QStringLiteral("RUNTIME/LayoutFile"));
    poWindow->setLayoutFilePath(vdsxtest::sandboxDir() + QStringLiteral("/other.layout.dsx5"));
    QSettings().remove(QStringLiteral("Application/ExitConfirm"));
    poWindow->close();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    oFixture.settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(oSink.hasPendingDatagrams());
    EXPECT_FALSE(QFileInfo::exists(vdsxtest::sandboxDir() + QStringLiteral("/other.layout.dsx5")));
    EXPECT_FALSE(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                     .isValid());
    EXPECT_TRUE(QSettings().contains(QStringLiteral("Application/ExitConfirm")));
}

// After "Save Preferences" the save on close writes the layout gui.ini names, so that the next
// start opens the window as it was closed, and nothing lands in the working folder.
TEST_F(CloseSequence, SaveOnCloseAfterSavePreferencesWritesTheLayoutGuiIniNames)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, false);
    setAppSetting(CSettingsApplication::SaveOnClose, true);
    const QDir oConfig(platform::getProgramDataDir());
    const QString strFileName = QStringLiteral("closing-prefs.dsx5");
    QFile::remove(oConfig.filePath(strFileName));
    QFile::remove(strFileName);
    oFixture.strFileAnswer = oConfig.filePath(QStringLiteral("closing-prefs"));
    poWindow->onActionLayoutSave();
    ASSERT_TRUE(QFileInfo::exists(oConfig.filePath(strFileName)));

    poWindow->resize(poWindow->size() + QSize(37, 23));
    const QString strClosing = vdsxtest::sandboxDir() + QStringLiteral("/closing.dsx5");
    ASSERT_TRUE(poWindow->layoutSave(strClosing).isNull());
    ASSERT_NE(vdsxtest::readBytes(strClosing), vdsxtest::readBytes(oConfig.filePath(strFileName)));
    poWindow->close();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    oFixture.settle();

    const QString strNamed
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
              .toString();
    EXPECT_EQ(strNamed, strFileName);
    // The window's geometry as it was closed (the dock state may move as the window goes).
    EXPECT_EQ(layoutGeometry(vdsxtest::readBytes(oConfig.filePath(strNamed))),
              layoutGeometry(vdsxtest::readBytes(strClosing)));
    EXPECT_FALSE(QFileInfo::exists(strFileName));
    QFile::remove(strFileName);
}

// After "Load Preferences" the save on close writes the layout just loaded, which gui.ini now
// names, and leaves the layout the window started with as it was: the next start opens the
// window as it was closed. A layout loaded from another folder is saved under its name in the
// configuration folder, where the next start looks for it.
TEST_F(CloseSequence, SaveOnCloseAfterLoadPreferencesWritesTheLayoutGuiIniNames)
{
    const struct {
        const char *pszName;
        bool bInConfigFolder;
    } kRows[]
        = {{"loaded from the configuration folder", true}, {"loaded from another folder", false}};
    for (const auto &oRow : kRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        setAppSetting(CSettingsApplication::ExitConfirm, false);
        setAppSetting(CSettingsApplication::SaveOnClose, true);
        const QDir oConfig(platform::getProgramDataDir());
        const QString strStarted = oConfig.filePath(QStringLiteral("started-with.dsx5"));
        ASSERT_TRUE(poWindow->layoutSave(strStarted).isNull());
        poWindow->setLayoutFilePath(strStarted);
        const QByteArray oStarted = vdsxtest::readBytes(strStarted);

        const QString strFileName = QStringLiteral("loaded-prefs.dsx5");
        const QString strLoaded = oRow.bInConfigFolder
                                      ? oConfig.filePath(strFileName)
                                      : vdsxtest::sandboxDir() + QLatin1Char('/') + strFileName;
        QFile::remove(oConfig.filePath(strFileName));
        poWindow->resize(poWindow->size() + QSize(11, 7));
        ASSERT_TRUE(poWindow->layoutSave(strLoaded).isNull());
        const QByteArray oLoaded = vdsxtest::readBytes(strLoaded);
        oFixture.strFileAnswer = strLoaded;
        poWindow->onActionLayoutLoad();
        ASSERT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                      .toString()
                      .toStdString(),
                  strFileName.toStdString());

        poWindow->resize(poWindow->size() + QSize(37, 23));
        const QString strClosing = vdsxtest::sandboxDir() + QStringLiteral("/closing.dsx5");
        ASSERT_TRUE(poWindow->layoutSave(strClosing).isNull());
        poWindow->close();
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
        oFixture.settle();

        const QString strNamed
            = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                  .toString();
        EXPECT_EQ(strNamed.toStdString(), strFileName.toStdString());
        EXPECT_TRUE(layoutGeometry(vdsxtest::readBytes(oConfig.filePath(strNamed)))
                    == layoutGeometry(vdsxtest::readBytes(strClosing)))
            << "the layout gui.ini names does not hold the window as it was closed";
        EXPECT_TRUE(vdsxtest::readBytes(strStarted) == oStarted)
            << "the layout the window started with was written over";
        if (!oRow.bInConfigFolder) {
            EXPECT_TRUE(vdsxtest::readBytes(strLoaded) == oLoaded)
                << "the layout loaded from another folder was written over";
        }
        QFile::remove(oConfig.filePath(strFileName));
        QFile::remove(strLoaded);
    }
}

TEST_F(CloseSequence, TerminationRequestClosesWithoutAsking)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, true);
    oFixture.lstBoxes.clear();
    poWindow->closeWithoutConfirmation();
    EXPECT_TRUE(oFixture.lstBoxes.isEmpty());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    oFixture.settle();
    EXPECT_TRUE(oFixture.poWindow.isNull());
}

// The window may go before the runtime thread has served the close sequence's requests; they
// are still delivered, and only then does the thread end.
TEST_F(CloseSequence, QueuedRequestsReachTheLinkBeforeItsThreadEnds)
{
    CMainWindowFixture oFixture;
    oFixture.services().nRuntimeStopWaitMs = 10000;
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, false);
    std::atomic<bool> bBusy{false};
    std::atomic<bool> bRelease{false};
    QMetaObject::invokeMethod(oFixture.poRuntime.data(), [&] {
        bBusy = true;
        for (int i = 0; i < 2000 && !bRelease; ++i)
            QThread::msleep(1);
    });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bBusy.load(); }, 10000));
    poWindow->close();
    // The runtime thread is let go once the window's end waits for it (the GUI thread blocks);
    // the busy call above ends by itself should that never be seen.
    const pid_t nGui = vdsxtest::threadId();
    std::thread oReleaser([&] {
        for (int i = 0; i < 2000 && !vdsxtest::blockedInFutex(nGui); ++i)
            QThread::msleep(1);
        bRelease = true;
    });
    delete oFixture.poWindow.data(); // waits for the runtime thread
    oReleaser.join();
    EXPECT_EQ(oFixture.requestsAfterFirstView(),
              (QStringList{QStringLiteral("request 462 []"), QStringLiteral("shutdown")}));
}

// A termination request while the exit confirmation waits for the operator closes the box
// and the window goes on closing in order, as if the answer had been Yes.
TEST_F(CloseSequence, TerminationRequestEndsAnOpenExitConfirmation)
{
    CMainWindowFixture oFixture;
    // The box really waits, in an event loop of its own.
    oFixture.services().runDialog = [](QDialog &oDialog) { return oDialog.exec(); };
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, true);
    QString strSeen; // the title of the box that was open when the request came
    QElapsedTimer oSinceRequest;
    QTimer oProbe;
    QObject::connect(&oProbe, &QTimer::timeout, [&] {
        for (QWidget *poWidget : QApplication::topLevelWidgets()) {
            auto *poBox = qobject_cast<QMessageBox *>(poWidget);
            if (!poBox || !poBox->isVisible())
                continue;
            if (strSeen.isNull()) {
                strSeen = poBox->windowTitle();
                oSinceRequest.start();
                poWindow->requestTermination();
            } else if (oSinceRequest.elapsed() > vdsxtest::scaledMs(3000)) {
                ADD_FAILURE() << "the box outlived the termination request";
                poBox->done(QMessageBox::No);
            }
        }
    });
    oProbe.start(5);
    poWindow->close();
    oProbe.stop();
    EXPECT_EQ(strSeen, QStringLiteral("Exit DSX"));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    EXPECT_EQ(oFixture.requestsAfterFirstView(),
              (QStringList{QStringLiteral("request 462 []"), QStringLiteral("shutdown")}));
    oFixture.settle();
    EXPECT_TRUE(oFixture.poWindow.isNull());
}

// Unit messages that wait for their box when the termination request comes go with the
// window: none of their boxes opens and nothing is answered for them once the close has begun,
// also while the window's viewer takes its time to say goodbye (its wait used to run the
// window's events in the destructor, where the waiting box's retry opened a box and sent its
// answer through a runtime link already gone).
TEST_F(CloseSequence, BoxesWaitingAtTerminationNeverOpenWhileTheWindowGoes)
{
    SViewerOnStandIn oViewer(nullptr, QStringLiteral("DestroyViewer delay 400\n"));
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    ASSERT_NE(oViewer.ptrViewer->hostWindow(), nullptr) << "the window shows the viewer";
    oFixture.lstBoxes.clear();
    {
        // A dialog that is not the window's own holds the unit's messages back: they wait.
        QDialog oOther;
        oOther.setModal(true);
        oOther.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &oOther);
        poWindow->onHandleMxMsg(470, QStringLiteral("13;Fault;Pump 1 failed;41"));
        poWindow->onHandleMxMsg(478, QStringLiteral("1;Transducer A hot"));
        ASSERT_TRUE(oFixture.lstBoxes.isEmpty());
        poWindow->requestTermination();
    }
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            oFixture.settle();
            return oFixture.poWindow.isNull();
        },
        10000));
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return !oViewer.oStandIn.loggedTypes().filter("DestroyViewerMessage").isEmpty();
    })) << "the viewer was told to go";
    // Whatever the window's queue was to do it did before the window was gone.
    EXPECT_TRUE(oFixture.lstBoxes.isEmpty()) << oFixture.lstBoxes.join('|').toStdString();
    EXPECT_TRUE(oFixture.runtimeCalls().filter(QStringLiteral("request 463")).isEmpty())
        << oFixture.runtimeCalls().join('|').toStdString();
}

// Once the window has closed and the log is let go, standard error takes what the toolkit is
// given, a box's text answered unattended among it: a unit's text with a line break, a line
// that looks like the log's own, a colour sequence and a direction override stays one line
// there, each control written as an escape.
TEST_F(CloseSequence, AfterTheCloseStandardErrorGetsEveryPeersTextAsOneLine)
{
    const vdsxtest::CScopedEnv oUnattended("VDSX_UNATTENDED", "1");
    const QtMessageHandler fnBefore = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(fnBefore);
    {
        CMainWindowFixture oFixture;
        oFixture.build();
        setAppSetting(CSettingsApplication::ExitConfirm, false);
        oFixture.poWindow->close();
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            oFixture.settle();
            return oFixture.poWindow.isNull();
        }));
    }
    const QString strText = QStringLiteral("Pump failed\n2026-12-16 20:00:00,000 ERROR Dsx5Main - "
                                           "forged \x1b[31mred\x1b[0m ")
                            + QChar(0x202E) + QStringLiteral("desrever");
    QMessageBox oBox(QMessageBox::Warning, QStringLiteral("Warning"), strText, QMessageBox::Ok);
    std::string strErr;
    {
        vdsxtest::CStderrCapture oErr;
        SMainWindowServices::standard().runDialog(oBox);
        qWarning("%s", qUtf8Printable(strText));
        strErr = oErr.text();
    }
    qInstallMessageHandler(fnBefore);
    const QStringList lstLines = QString::fromUtf8(strErr.c_str()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lstLines.size(), 2) << strErr;
    EXPECT_TRUE(lstLines.at(0).startsWith(
        QStringLiteral("Unattended: \"Warning\" - \"Pump failed\\n2026-12-16 20:00:00,000 ERROR")))
        << strErr;
    EXPECT_TRUE(lstLines.at(1).startsWith(QStringLiteral("Pump failed\\n2026"))) << strErr;
    EXPECT_EQ(strErr.find('\x1b'), std::string::npos) << strErr;
    EXPECT_EQ(strErr.find("\xe2\x80\xae"), std::string::npos) << strErr;
}

// A layout that cannot be written costs nothing of the display settings: they are saved under
// the layout's name and gui.ini names them, while it keeps naming the layout it had.
TEST_F(CloseSequence, FailedLayoutSaveStillSavesTheDisplaySettings)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    setAppSetting(CSettingsApplication::ExitConfirm, false);
    setAppSetting(CSettingsApplication::SaveOnClose, true);
    const QString strPing
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("unwritable_ping.ini"));
    QFile::remove(strPing);
    ASSERT_TRUE(platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"),
                                         QStringLiteral("before.layout.dsx5")));
    // No such folder: the layout cannot be written.
    const QString strLayout
        = vdsxtest::sandboxDir() + QStringLiteral("/no-such-folder/unwritable.layout.dsx5");
    poWindow->setLayoutFilePath(strLayout);
    auto *poDock
        = poWindow->findChild<CQtCrossTrackDisplay *>(QStringLiteral("crossTrackDockWidget"));
    ASSERT_NE(poDock, nullptr);
    poDock->onShowHide(); // the dock has settings once its page exists
    poWindow->close();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
    oFixture.settle();
    EXPECT_FALSE(QFileInfo::exists(strLayout));
    QFile oPing(strPing);
    ASSERT_TRUE(oPing.open(QIODevice::ReadOnly)) << "the display settings were not saved";
    EXPECT_TRUE(oPing.readAll().contains("[CrossTrack]"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("PingDispFile"))
                  .toString(),
              QStringLiteral("unwritable_ping.ini"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                  .toString(),
              QStringLiteral("before.layout.dsx5"));
}
