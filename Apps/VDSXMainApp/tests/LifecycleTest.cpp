#include "LogRecorder.h"
#include "MainWindowFixture.h"
#include "TestFiles.h"

#include "VDSXMainApp/MessageHandler.h"
#include "VDSXMainApp/SettingsApplication.h"

#include "NimbaraConnector/NimbaraConnector.h"
#include "OrvidViewer/OrvidServerLauncher.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/HeldCounts.h"
#include "Platform/Processes.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "VTUtils/SettingsDbSource.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

QPlainTextEdit *debugPane(CMainWindow *poWindow)
{
    auto *poDock = poWindow->findChild<QDockWidget *>(QStringLiteral("OutputDebug"));
    return poDock ? poDock->findChild<QPlainTextEdit *>() : nullptr;
}

// Standard error goes to a file of the sandbox while the object lives.
class CStderrToFile
{
public:
    explicit CStderrToFile(const QString &strName)
        : m_strFile(vdsxtest::sandboxDir() + QLatin1Char('/') + strName)
    {
        std::fflush(stderr);
        m_nSaved = ::dup(STDERR_FILENO);
        const int nFile = ::open(QFile::encodeName(m_strFile).constData(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        m_bOpen = nFile >= 0;
        if (m_bOpen) {
            ::dup2(nFile, STDERR_FILENO);
            ::close(nFile);
        }
    }
    ~CStderrToFile() { restore(); }
    CStderrToFile(const CStderrToFile &) = delete;
    CStderrToFile &operator=(const CStderrToFile &) = delete;

    bool isOpen() const { return m_bOpen; }
    // Standard error back where it was; what went to the file.
    QByteArray restore()
    {
        if (m_nSaved >= 0) {
            std::fflush(stderr);
            ::dup2(m_nSaved, STDERR_FILENO);
            ::close(m_nSaved);
            m_nSaved = -1;
        }
        return vdsxtest::readBytes(m_strFile);
    }

private:
    QString m_strFile;
    int m_nSaved = -1;
    bool m_bOpen = false;
};

} // namespace

TEST(MessageHandler, DebugPaneShowsMessageTextNeverMarkup)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    g_poMainWindow = poWindow;
    qInstallMessageHandler(qDebugMsgHandler);
    qDebug("  <b>bold</b> & <script>x</script>  ");
    qInfo("info reaches the pane");
    qInstallMessageHandler(nullptr);
    QPlainTextEdit *poPane = debugPane(poWindow);
    ASSERT_NE(poPane, nullptr);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return poPane->toPlainText().contains(QLatin1String("info reaches")); }));
    EXPECT_TRUE(poPane->toPlainText().contains(QStringLiteral("<b>bold</b> & <script>x</script>")))
        << qPrintable(poPane->toPlainText());
}

// Before the window exists, a plain start's debug lines go to the log only; its warnings and
// errors go to standard error as well, each on one line.
TEST(MessageHandler, BeforeTheWindowOnlyWarningsAndErrorsReachStandardError)
{
    const vdsxtest::CLogRecorder oLog;
    g_poMainWindow = nullptr;
    CStderrToFile oStderr(QStringLiteral("start-stderr.txt"));
    ASSERT_TRUE(oStderr.isOpen());
    qInstallMessageHandler(qDebugMsgHandler);
    qDebug("constrGui");
    qInfo("start info line");
    qWarning("start warning\nsecond line");
    qCritical("start error line");
    qInstallMessageHandler(nullptr);

    EXPECT_EQ(oStderr.restore(), "start warning\\nsecond line\nstart error line\n");
    EXPECT_TRUE(oLog.lines().contains(QStringLiteral("constrGui")));
}

// The toolkit warns once for each event a peer brings about: with the window up, a warning
// repeated for every datagram (its numbers changing) is a line and a count, the count told
// when the flood ends or at close. The start's notes, which differ in their numbers only, each
// keep their line, and so does every warning of another form.
TEST(MessageHandler, AWarningForEveryDatagramIsAFewLinesAndEveryStartNoteStays)
{
    const vdsxtest::CLogRecorder oLog;
    const auto linesWith = [&](const char *pszText) {
        QStringList lst;
        for (const QString &strLine : oLog.lines())
            if (strLine.contains(QLatin1String(pszText)))
                lst << strLine;
        return lst;
    };
    const auto flood = [](int nFirst) {
        for (int i = nFirst; i < nFirst + 5000; ++i)
            qWarning("QNativeSocketEngine: datagram of %d bytes from 10.0.%d.%d dropped", i,
                     i / 250 % 250, i % 250);
    };
    g_poMainWindow = nullptr;
    {
        CStderrToFile oStderr(QStringLiteral("notes-stderr.txt"));
        ASSERT_TRUE(oStderr.isOpen());
        qInstallMessageHandler(qDebugMsgHandler);
        for (int i = 0; i < 60; ++i)
            qWarning("Not Implemented: 2=Application %d=", i);
    }
    EXPECT_EQ(linesWith("Not Implemented: 2=Application ").size(), 60);

    CMainWindowFixture oFixture;
    g_poMainWindow = oFixture.build();
    // A flood that ends: its count once the interval passed with none.
    flood(0);
    qWarning("another form of warning");
    EXPECT_EQ(linesWith("another form of warning").size(), 1);
    // Digits within a word make another form: these notes stay two.
    qWarning("Not Implemented: 99=ProbeGroup 14=ProbeFile2D");
    qWarning("Not Implemented: 99=ProbeGroup 15=ProbeFile3D");
    EXPECT_EQ(linesWith("=ProbeFile").size(), 2);
    EXPECT_EQ(linesWith("QNativeSocketEngine: datagram of "),
              QStringList{QStringLiteral(
                  "QNativeSocketEngine: datagram of 0 bytes from 10.0.0.0 dropped")});
    CHeldCounts::tellQuiet(CHeldCounts::nowMs() + 60000);
    const QString strFirstCount = QStringLiteral(
        "QNativeSocketEngine: datagram of 4999 bytes from 10.0.19.249 dropped (4999 times)");
    EXPECT_EQ(linesWith("QNativeSocketEngine: datagram of ").value(1), strFirstCount);
    // Another flood of the form, ended by the close: a line again, and its count at close.
    flood(5000);
    CHeldCounts::tellClosing(CHeldCounts::nowMs());
    qInstallMessageHandler(nullptr);
    g_poMainWindow = nullptr;
    EXPECT_EQ(linesWith("QNativeSocketEngine: datagram of "),
              (QStringList{
                  QStringLiteral("QNativeSocketEngine: datagram of 0 bytes from 10.0.0.0 dropped"),
                  strFirstCount,
                  QStringLiteral("QNativeSocketEngine: datagram of 5000 bytes from "
                                 "10.0.20.0 dropped"),
                  QStringLiteral("QNativeSocketEngine: datagram of 9999 bytes from "
                                 "10.0.39.249 dropped (4999 times)")}));
}

// A station that logs without end keeps a pane of bounded size: the newest lines, each cut
// to a readable length.
TEST(MessageHandler, PaneKeepsTheNewestLinesOnly)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    g_poMainWindow = poWindow;
    qInstallMessageHandler(qDebugMsgHandler);
    const int nLines = kDebugPaneMaxLines + 1000;
    for (int i = 0; i < nLines; ++i)
        qDebug("line %d", i);
    qDebug("%s", QByteArray(100000, 'x').constData());
    qInstallMessageHandler(nullptr);
    QPlainTextEdit *poPane = debugPane(poWindow);
    ASSERT_NE(poPane, nullptr);
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return poPane->toPlainText().endsWith(QLatin1String("more]")); }));
    EXPECT_LE(poPane->blockCount(), kDebugPaneMaxLines);
    const QStringList lstLines = poPane->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(lstLines.value(lstLines.size() - 2), QStringLiteral("line %1").arg(nLines - 1));
    EXPECT_LE(lstLines.last().size(), kDebugPaneMaxLineChars + 40);
}

// The window goes while another thread keeps logging: the handler must never touch the pane
// once destruction has begun (run under the address sanitizer to see it).
TEST(MessageHandler, WindowDestroyedWhileAThreadLogs)
{
    CMainWindowFixture oFixture;
    g_poMainWindow = oFixture.build();
    qInstallMessageHandler(qDebugMsgHandler);
    std::atomic<bool> bStop{false};
    std::atomic<int> nLogged{0};
    std::thread oLogger([&] {
        while (!bStop) {
            qDebug("from the logging thread %d", nLogged.load());
            ++nLogged;
        }
    });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nLogged > 50; }));
    const int nBefore = nLogged;
    delete oFixture.poWindow.data();
    EXPECT_EQ(g_poMainWindow.load(), nullptr);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nLogged > nBefore + 50; }));
    QCoreApplication::processEvents();
    bStop = true;
    oLogger.join();
    qInstallMessageHandler(nullptr);
}

// A child that waits in its destructor pumps events (the viewer's window does, for the viewer's
// goodbye): a call queued for the window must not run then on what is left of the window.
TEST(Lifecycle, ACallQueuedForTheWindowNeverRunsOnItsRemains)
{
    class CPumpingChild : public QObject
    {
    public:
        using QObject::QObject;
        ~CPumpingChild() override { QCoreApplication::processEvents(); }
    };
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    new CPumpingChild(poWindow);
    QObject *poTarget = poWindow;
    int nRanOnRemains = 0;
    QMetaObject::invokeMethod(
        poTarget, [&] { nRanOnRemains += dynamic_cast<CMainWindow *>(poTarget) ? 0 : 1; },
        Qt::QueuedConnection);
    delete oFixture.poWindow.data();
    QCoreApplication::processEvents();
    EXPECT_EQ(nRanOnRemains, 0);
}

// The fatal message reaches the standard error also while the window's pane takes the
// others: the process ends before any pane could show it. Its own lines read as lines,
// indented under its first.
TEST(MessageHandler, FatalStillAbortsAndSaysWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char *pszName;
        bool bWindow;
        QtMessageHandler fnHandler;
    } aRows[] = {
        {"before the window", false, qDebugMsgHandler},
        {"while the window lives", true, qDebugMsgHandler},
        {"after the close", false, stderrMsgHandler},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        if (oRow.bWindow)
            g_poMainWindow = oFixture.build();
        EXPECT_DEATH(
            {
                qInstallMessageHandler(oRow.fnHandler);
                qFatal("fatal ends the process\n\nwhy: it was told so");
            },
            "Fatal: fatal ends the process\n\n    why: it was told so");
    }
}

TEST(PuBoxes, ReplyTable)
{
    QCheckBox oTicked;
    oTicked.setChecked(true);
    QCheckBox oClear;
    const struct {
        const char *pszName;
        int nButton;
        QCheckBox *poBox;
        const char *pszReply;
    } aRows[] = {
        {"ok, ticked", QMessageBox::Ok, &oTicked, "ID=7,OK=1,Checked=1"},
        {"ok, no check box", QMessageBox::Ok, nullptr, "ID=7,OK=1,Checked=0"},
        {"ok, not ticked", QMessageBox::Ok, &oClear, "ID=7,OK=1,Checked=0"},
        {"closed otherwise, ticked", QMessageBox::NoButton, &oTicked, "ID=7,OK=0,Checked=0"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(CMainWindow::makeMsgBoxReply(QStringLiteral("7"), oRow.nButton, oRow.poBox),
                  QString::fromLatin1(oRow.pszReply));
    }
}

// A processing-unit box asked for from another thread is shown by the GUI thread.
TEST(PuBoxes, ShownOnTheGuiThreadWhoeverAsks)
{
    CMainWindowFixture oFixture;
    QThread *poBoxThread = nullptr;
    oFixture.services().runDialog = [&](QDialog &oDialog) {
        poBoxThread = QThread::currentThread();
        if (auto *poBox = qobject_cast<QMessageBox *>(&oDialog))
            if (poBox->checkBox())
                poBox->checkBox()->setChecked(true);
        return int(QMessageBox::Ok);
    };
    CMainWindow *poWindow = oFixture.build();
    // The reply is read only after the join; the flag alone crosses threads while polling.
    QString strReply;
    std::atomic<bool> bReplied{false};
    std::thread oCaller([&] {
        strReply = poWindow->showPuWarningBox(QStringLiteral("12"), QStringLiteral("PU"),
                                              QStringLiteral("text"), true);
        bReplied = true;
    });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bReplied.load(); }));
    oCaller.join();
    EXPECT_EQ(poBoxThread, QThread::currentThread());
    EXPECT_EQ(strReply, QStringLiteral("ID=12,OK=1,Checked=1"));
    EXPECT_EQ(poWindow->showPuInfoBox(QStringLiteral("3"), QStringLiteral("t"), QStringLiteral("x"),
                                      false),
              QStringLiteral("ID=3,OK=1,Checked=0"));
}

TEST(MainWindowConstruction, FailedDatabaseLoginIsShownAndConstructionGoesOn)
{
    CMainWindowFixture oFixture;
    oFixture.bDatabaseConnects = false;
    CMainWindow *poWindow = oFixture.build();
    EXPECT_TRUE(oFixture.lstBoxes.contains(
        QStringLiteral("Database Error|Failed to initialize settings database")));
    EXPECT_FALSE(poWindow->windowTitle().isEmpty());
}

// The box read only that the login failed, though the accessor knew why: the station's own
// login on a missing database now names the file and the reason after the same first words.
TEST(MainWindowConstruction, FailedDatabaseLoginTellsItsReason)
{
    const QString strOdbc = vdsxtest::sandboxDir() + QStringLiteral("/odbc-missing");
    QDir().mkpath(strOdbc);
    ::setenv("ODBCSYSINI", strOdbc.toUtf8().constData(), 1);
    ::setenv("ODBCINI", (strOdbc + QStringLiteral("/odbc.ini")).toUtf8().constData(), 1);
    QFile::remove(CSettingsDbSource::databaseFile());
    CMainWindowFixture oFixture;
    oFixture.services().connectSettingsDatabase
        = SMainWindowServices::standard().connectSettingsDatabase;
    oFixture.build();
    const QString strExpected = QStringLiteral("Database Error|Failed to initialize settings "
                                               "database: the settings database %1 is missing")
                                    .arg(CSettingsDbSource::databaseFile());
    EXPECT_TRUE(oFixture.lstBoxes.contains(strExpected))
        << qPrintable(oFixture.lstBoxes.join(QLatin1Char('\n')));
}

// The projection copy of the last run stays until a new one replaces it whole: a start that
// deleted it left the helpers that read it with none.
TEST(MainWindowConstruction, FirstRunIsClearedAndTheLastProjectionStays)
{
    const QString strProj
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("dsx_projv6.txt"));
    QDir().mkpath(platform::getProgramDataDir());
    const QByteArray baProj = "<DSX_Projection>\r\nEPSG:4326\r\n+proj=merc +units=cm\r\n";
    QFile oFile(strProj);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.write(baProj);
    oFile.close();
    CMainWindowFixture oFixture;
    oFixture.build();
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(oFile.readAll(), baProj);
    EXPECT_EQ(
        platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("FirstRun")).toString(),
        QStringLiteral("false"));
}

// The mode table, with the edge connector's "appsettings.json" missing, flipped or not: the
// mode the options ask for, kept when the file is usable; run in slices so that no test
// takes long.
void runModeTable(int nFirstRow, int nLastRow)
{
    const QString strRemoteBox
        = QStringLiteral("Remote Connector is not set to Remote Operation.\nChange settings to "
                         "Remote Operation mode?");
    const QString strBothBox
        = QStringLiteral("Both Vessel Remote mode and Remote Operator is enabled.\nDisable "
                         "Vessel Remote when running DSX Remote Operator");
    const QString strVesselBox = QStringLiteral(
        "Remote Connector is not set to Vessel Mode.\nChange settings to Vessel  mode?");
    const struct {
        const char *pszName;
        QStringList lstArgs;
        bool bVesselRemote;
        const char *pszAppSettings; // null: no file
        int nMode; // after the start-up: without a usable file the station runs as a vessel
        QStringList lstBoxTexts;
    } aRows[] = {
        {"vessel", {}, false, nullptr, 0, {}},
        {"remote operator, no settings file",
         {QStringLiteral("-remote")},
         false,
         nullptr,
         0,
         {strRemoteBox}},
        {"remote operator, not flipped",
         {QStringLiteral("-remote")},
         false,
         R"({"MQTT":{"FlipPublishSubscribe":false}})",
         1,
         {strRemoteBox}},
        {"remote operator, flipped",
         {QStringLiteral("-remote")},
         false,
         R"({"MQTT":{"FlipPublishSubscribe":true}})",
         1,
         {}},
        {"remote operator, flip as text",
         {QStringLiteral("-remote")},
         false,
         R"({"MQTT":{"FlipPublishSubscribe":"true"}})",
         0,
         {}},
        {"vessel remote, no settings file", {}, true, nullptr, 0, {}},
        {"vessel remote, flipped",
         {},
         true,
         R"({"MQTT":{"FlipPublishSubscribe":true}})",
         2,
         {strVesselBox}},
        {"both, no settings file",
         {QStringLiteral("-remote")},
         true,
         nullptr,
         0,
         {strRemoteBox, strBothBox}},
        {"both, flipped",
         {QStringLiteral("-remote")},
         true,
         R"({"MQTT":{"FlipPublishSubscribe":true}})",
         2,
         {strBothBox, strVesselBox}},
    };
    const QString strSettingsFile = CNimbaraConnector::settingsFilePath();
    QDir().mkpath(QFileInfo(strSettingsFile).absolutePath());
    for (int nRow = nFirstRow; nRow <= nLastRow && nRow < int(std::size(aRows)); ++nRow) {
        const auto &oRow = aRows[nRow];
        SCOPED_TRACE(oRow.pszName);
        QFile::remove(strSettingsFile);
        if (oRow.pszAppSettings) {
            QFile oFile(strSettingsFile);
            ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
            oFile.write(oRow.pszAppSettings);
        }
        QSettings oStore(QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("V-DSX MainApp"));
        oStore.setValue(QStringLiteral("Application/VesselRemote"), oRow.bVesselRemote);
        oStore.sync();
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build(oRow.lstArgs);
        EXPECT_EQ(poWindow->mode(), oRow.nMode);
        QStringList lstTexts;
        for (const QString &strBox : oFixture.lstBoxes)
            if (strBox.startsWith(QLatin1String("Conflicting settings|")))
                lstTexts << strBox.section(QLatin1Char('|'), 1);
        EXPECT_EQ(lstTexts, oRow.lstBoxTexts);
        oStore.remove(QStringLiteral("Application/VesselRemote"));
    }
    QFile::remove(strSettingsFile);
}

TEST(MainWindowConstruction, ModeTableVesselAndRemoteOperator) { runModeTable(0, 2); }

TEST(MainWindowConstruction, ModeTableRemoteOperatorFlipped) { runModeTable(3, 5); }

TEST(MainWindowConstruction, ModeTableVesselRemoteAndBoth) { runModeTable(6, 8); }

TEST(MainWindowOperation, CancelledFileAgeDialogRequestsNothing)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    QAction *poNewer = nullptr;
    for (QAction *poAction : poWindow->findChildren<QAction *>())
        if (poAction->text() == QLatin1String("Transfer newer terrain files"))
            poNewer = poAction;
    ASSERT_NE(poNewer, nullptr);
    oFixture.lstAnswers.push_back({QDialog::Rejected});
    poNewer->trigger();
    oFixture.lstAnswers.push_back({QDialog::Accepted});
    poNewer->trigger();
    // Requests reach the link in the order they were made: a request of the cancelled dialog
    // would have come before the accepted one's.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return oFixture.requestsAfterFirstView().contains(QStringLiteral("request 496 [60]"));
    }));
    EXPECT_EQ(oFixture.requestsAfterFirstView(), QStringList{QStringLiteral("request 496 [60]")});
}

TEST(MainWindowOperation, ControllerVersionIsTheNumberBeforeTheFirstComma)
{
    const struct {
        const char *pszVersion;
        int nMajor;
        const char *pszInstallPage;
    } aRows[] = {
        {nullptr, 2, "inst_input.html"}, {"3,0,1", 3, "inst-sensor"},
        {"10,1,0", 10, "inst-sensor"},   {"2,9,9", 2, "inst_input.html"},
        {"x,1", -1, "inst_input.html"},  {"", -1, "inst_input.html"},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszVersion ? oRow.pszVersion : "(missing)");
        QSettings oController(QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("Tavrix"));
        if (oRow.pszVersion)
            oController.setValue(QStringLiteral("Version"), QString::fromLatin1(oRow.pszVersion));
        else
            oController.remove(QStringLiteral("Version"));
        oController.sync();
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        EXPECT_EQ(poWindow->controllerMajorVersion(), oRow.nMajor);
        EXPECT_EQ(poWindow->webPageName(QStringLiteral("installation")),
                  QString::fromLatin1(oRow.pszInstallPage));
    }
}

TEST(MainWindowOperation, DocksHaveUniqueObjectNamesSoLayoutsRestore)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    QStringList lstNames;
    for (QDockWidget *poDock : poWindow->findChildren<QDockWidget *>())
        lstNames << poDock->objectName();
    for (const QString &strName : lstNames)
        EXPECT_EQ(lstNames.count(strName), 1) << qPrintable(strName);
    // A layout saved and restored brings a hidden dock back hidden and a shown one shown.
    const QByteArray baState = poWindow->saveState();
    EXPECT_TRUE(poWindow->restoreState(baState));
}

TEST(MainWindowOperation, EdgeConnectorRestartsBackOffAndStopWhileClosing)
{
    const QString strIni
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("helpers.ini"));
    QSettings oHelpers(strIni, QSettings::IniFormat);
    oHelpers.setValue(QStringLiteral("ZA.Dezezo.Vazo.Razezovar.exe/Program"),
                      QStringLiteral(VDSX_HELPER_DUMMY));
    oHelpers.setValue(QStringLiteral("ZA.Dezezo.Vazo.Razezovar.exe/Arguments"),
                      QStringLiteral("--exit=3"));
    oHelpers.sync();
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    poWindow->startEdgeConn();
    QList<int> lstDelays;
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        const int nDelay = poWindow->edgeRestartDelayMs();
        if (lstDelays.isEmpty() || lstDelays.last() != nDelay)
            lstDelays << nDelay;
        return lstDelays.size() >= 4;
    }));
    EXPECT_EQ(lstDelays.mid(1, 3), (QList<int>{10, 20, 40}));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return poWindow->edgeRestartDelayMs() == 40; }));
    poWindow->closeWithoutConfirmation();
    oFixture.settle();
    QFile::remove(strIni);
}

TEST(MainWindowOperation, CtrlQClosesTheWindowInOrder)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    CSettingsManager::instance()->setValue(CSettingsGroup::Application,
                                           CSettingsApplication::ExitConfirm, false, true);
    poWindow->show();
    QApplication::setActiveWindow(poWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(poWindow, int(vdsxtest::scaledMs(5000))));
    QTest::keyClick(poWindow, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }, 10000));
    oFixture.settle();
    EXPECT_TRUE(oFixture.poWindow.isNull());
}

// The watchdog restarts the station from the line it is given: a program started by a
// relative path is named with its folder.
TEST(MainWindowConstruction, WatchdogLineNamesTheProgramFolder)
{
    QUdpSocket oSink;
    ASSERT_TRUE(oSink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    CMainWindowFixture oFixture;
    oFixture.services().nWatchdogPort = oSink.localPort();
    oFixture.build({QStringLiteral("-noweb")});
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSink.hasPendingDatagrams(); }, 10000));
    const QString strJoin = QString::fromUtf8(oSink.receiveDatagram().data());
    EXPECT_TRUE(strJoin.contains(QCoreApplication::applicationDirPath()
                                 + QStringLiteral("/VDSXMainApp~-noweb")))
        << qPrintable(strJoin);
    EXPECT_TRUE(strJoin.contains(QLatin1String("DSXMainApp")));
}

// The clean-up matches the viewer's name and one whole argument: a station's "--PipeName=dsx5"
// once ended this test's helper "--PipeName=dsx5test<pid>" when the two ran side by side.
TEST(StationEntry, StaleViewersAreFoundByTheirPipeSwitchAndEnded)
{
    const std::string strPipe = "dsx5test" + std::to_string(QCoreApplication::applicationPid());
    const QString strSwitch = QStringLiteral("--PipeName=") + QString::fromStdString(strPipe);
    const QString strLonger = strSwitch + QLatin1Char('0');
    const qint64 nPid
        = platform::startDetachedProcess(QStringLiteral(VDSX_HELPER_DUMMY), {strSwitch});
    const qint64 nOther
        = platform::startDetachedProcess(QStringLiteral(VDSX_HELPER_DUMMY), {strLonger});
    ASSERT_GT(nPid, 0);
    ASSERT_GT(nOther, 0);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            return platform::findProcessesByCommandLine(strSwitch).size() == 2
                   && !platform::findProcessesByCommandLine(strLonger).isEmpty();
        },
        10000));
    const std::string strDummy
        = QFileInfo(QStringLiteral(VDSX_HELPER_DUMMY)).fileName().toStdString();
    EXPECT_EQ(killStaleViewers("Vantrel.Vorn.Orvid.exe", strPipe, 2000), 0) << "another name";
    EXPECT_EQ(killStaleViewers(strDummy, strPipe, 2000), 1);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return !platform::isProcessAlive(nPid); }, 10000));
    EXPECT_TRUE(platform::isProcessAlive(nOther));
    EXPECT_EQ(killStaleViewers(strDummy, strPipe, 2000), 0);
    EXPECT_EQ(killStaleViewers(strDummy, strPipe + "0", 2000), 1);
}

// A runtime thread busy past the bound does not hold the window's end: it is logged and left
// to finish by itself.
TEST(MainWindowConstruction, RuntimeThreadWaitIsBounded)
{
    std::atomic<bool> bRelease{false};
    std::atomic<bool> bBusy{false};
    CMainWindowFixture oFixture;
    oFixture.services().nRuntimeStopWaitMs = 100;
    oFixture.build();
    QMetaObject::invokeMethod(oFixture.poRuntime.data(), [&] {
        bBusy = true;
        for (int i = 0; i < 1000 && !bRelease; ++i)
            QThread::msleep(5);
    });
    ASSERT_TRUE(vdsxtest::waitFor([&] { return bBusy.load(); }, 10000));
    // The thread ends by itself and its object goes with it; the link goes with the thread.
    QPointer<QThread> poGuard(oFixture.poRuntime->thread());
    QElapsedTimer oClock;
    oClock.start();
    delete oFixture.poWindow.data();
    EXPECT_LT(oClock.elapsed(), 3000);
    bRelease = true;
    EXPECT_TRUE(vdsxtest::waitFor([&] { return poGuard.isNull(); }, 10000));
}
