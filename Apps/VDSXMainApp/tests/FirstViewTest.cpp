// The first view: the settings-token database probe, the layout by screen, the sounder list
// request, the remote connector service watch, the loggers and the first run's storage
// dialog; the wait for a remote vessel's survey grid; the viewer's logging toggle.

#include "EdgeSettingsFile.h"
#include "LogRecorder.h"
#include "MainWindowFixture.h"

#include "NimbaraConnector/DSXProxy.h"
#include "OrvidViewer/OrvidViewer.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/Processes.h"
#include "VTUtils/GetToken.h"
#include "TestFiles.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <iterator>

namespace {

QString tokenDatabase()
{
    return QDir(platform::getProgramDataDir()).filePath(QStringLiteral("vdsx.db"));
}

void setFirstRun(bool bFirst)
{
    QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
    oIni.setValue(QStringLiteral("RUNTIME/FirstRun"), bFirst);
    oIni.remove(QStringLiteral("RUNTIME/LayoutFile"));
}

bool ranFirstView(CMainWindowFixture &oFixture)
{
    return oFixture.poWindow->shellCalls().contains(QStringLiteral("startLoggers"));
}

} // namespace

TEST(FirstView, LayoutNameByScreen)
{
    const struct {
        QSize oScreen;
        const char *pszLayout;
    } aRows[] = {
        {{2560, 1440}, "defaulthires.dsx5"}, {{1280, 1024}, "default.dsx5"},
        {{1024, 768}, "defaultlores.dsx5"},  {{3840, 900}, "defaultlores.dsx5"},
        {{1920, 1200}, "default.dsx5"},      {{1921, 1000}, "defaulthires.dsx5"},
        {{1269, 1000}, "defaultlores.dsx5"}, {{1270, 999}, "defaultlores.dsx5"},
    };
    for (const auto &oRow : aRows)
        EXPECT_EQ(CMainWindow::defaultLayoutName(oRow.oScreen), QLatin1String(oRow.pszLayout))
            << oRow.oScreen.width() << "x" << oRow.oScreen.height();

    // Through the window: the screen the services report decides, the configuration folder
    // holds the file.
    setFirstRun(false);
    CMainWindowFixture oFixture;
    oFixture.oScreenSize = QSize(2560, 1440);
    CMainWindow *poWindow = oFixture.build();
    EXPECT_EQ(poWindow->layoutFilePath(), QDir(platform::getProgramDataDir()).absolutePath()
                                              + QStringLiteral("/defaulthires.dsx5"));
}

TEST(FirstView, StepsOnFakesAndTheFirstRunDialogByMode)
{
    struct SRow {
        const char *pszName;
        QStringList lstArgs;
        bool bFirstRun;
        bool bDiskDialog;
    };
    const SRow aRows[] = {
        {"vessel, first run", {}, true, true},
        {"vessel, later run", {}, false, false},
        {"remote operator, first run", {QStringLiteral("-remote")}, true, false},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        setFirstRun(oRow.bFirstRun);
        const vdsxtest::CScopedEdgeSettings oEdge;
        CMainWindowFixture oFixture;
        oFixture.bKeepFirstRun = true;
        CMainWindow *poWindow = oFixture.build(oRow.lstArgs);
        ASSERT_TRUE(vdsxtest::waitFor(
            [&] { return oFixture.runtimeCalls().contains(QStringLiteral("request 450 []")); }));
        EXPECT_TRUE(ranFirstView(oFixture));
        EXPECT_EQ(oFixture.lstBoxes.contains(QStringLiteral("Storage Location")), oRow.bDiskDialog);
        // The service is asked for in the remote modes only.
        EXPECT_EQ(oFixture.lstServiceAsked.isEmpty(), oRow.lstArgs.isEmpty());
        EXPECT_EQ(poWindow->isRemoteServiceRunning(), !oRow.lstArgs.isEmpty());
    }
}

TEST(FirstView, LockedDatabaseGoesOnUnopenableSkips)
{
    setFirstRun(false);
    {
        // The token store's loads wait for the lock as briefly as the test allows (set before
        // the lock is taken: the store's first use loads already).
        CGlobalTokenStore::instance().setDatabaseBusyTimeoutMs(20);
        // Another connection holds the database exclusively.
        QDir().mkpath(platform::getProgramDataDir());
        sqlite3 *pDb = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(tokenDatabase()).constData(), &pDb), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(pDb, "CREATE TABLE IF NOT EXISTS t(x); BEGIN EXCLUSIVE;", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        vdsxtest::CLogRecorder oLog;
        CMainWindowFixture oFixture;
        oFixture.build();
        CGlobalTokenStore::instance().setDatabaseBusyTimeoutMs(-1);
        EXPECT_TRUE(ranFirstView(oFixture));
        EXPECT_TRUE(oLog.text().contains(QStringLiteral("Database is locked\n")));
        sqlite3_exec(pDb, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(pDb);
    }
    {
        vdsxtest::CLogRecorder oLog;
        CMainWindowFixture oFixture;
        oFixture.build();
        EXPECT_TRUE(ranFirstView(oFixture));
        EXPECT_FALSE(oLog.text().contains(QStringLiteral("Database is locked")));
    }
    {
        // A folder where the file should be: nothing of the first view runs.
        ASSERT_TRUE(QFile::remove(tokenDatabase()));
        ASSERT_TRUE(QDir().mkpath(tokenDatabase()));
        CMainWindowFixture oFixture;
        oFixture.build();
        QCoreApplication::processEvents();
        EXPECT_FALSE(ranFirstView(oFixture));
        EXPECT_FALSE(oFixture.runtimeCalls().contains(QStringLiteral("request 450 []")));
        ASSERT_TRUE(QDir(tokenDatabase()).removeRecursively());
    }
}

namespace {

// A stand-in "systemctl" on PATH that notes each start (its process id) and then does what the
// row says; the window asks it through the station's own query.
class CServiceManagerStandIn
{
public:
    CServiceManagerStandIn()
        : m_strBin(vdsxtest::sandboxDir() + QStringLiteral("/fakebin")),
          m_strStarts(vdsxtest::sandboxDir() + QStringLiteral("/systemctl.starts")),
          m_oPath("PATH", m_strBin + QLatin1Char(':') + qEnvironmentVariable("PATH"))
    {
        QDir().mkpath(m_strBin);
    }

    // sh commands after the start is noted; "exec sleep 600" hangs.
    void set(const char *pszThen)
    {
        QFile::remove(m_strStarts);
        const QString strScript = QStringLiteral("#!/bin/sh\necho $$ >> '%1'\n%2\n")
                                      .arg(m_strStarts, QLatin1String(pszThen));
        const QString strFile = m_strBin + QStringLiteral("/systemctl");
        vdsxtest::writeBytes(strFile, strScript.toUtf8());
        QFile::setPermissions(strFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The process ids of the starts so far.
    QList<qint64> starts() const
    {
        QList<qint64> lstPids;
        QFile oFile(m_strStarts);
        if (oFile.open(QIODevice::ReadOnly))
            for (const QByteArray &baLine : oFile.readAll().split('\n'))
                if (!baLine.trimmed().isEmpty())
                    lstPids << baLine.trimmed().toLongLong();
        return lstPids;
    }

private:
    QString m_strBin;
    QString m_strStarts;
    vdsxtest::CScopedEnv m_oPath;
};

const QString kServiceBox = QStringLiteral(
    "Service not running|The VT Remote Connector service is not running.\nPlease check "
    "services and restart");

// What the window shows once the service manager answered: the box and the status-bar text
// of the first check, the flag, and the remote status button's fault icon.
void expectServiceShown(CMainWindowFixture &oFixture, bool bUp)
{
    EXPECT_EQ(oFixture.poWindow->isRemoteServiceRunning(), bUp);
    EXPECT_EQ(oFixture.lstBoxes.count(kServiceBox), bUp ? 0 : 1);
    // "running" goes away after 3 s, which a slow run may have passed already.
    EXPECT_EQ(oFixture.strLastStatusMessage,
              bUp ? QStringLiteral("VT Remote Connector is running")
                  : QStringLiteral("VT Remote Connector service is not running"));
    const QList<QToolButton *> lstStatus = vdsxtest::statusButtons(oFixture.poWindow);
    ASSERT_EQ(lstStatus.size(), 2);
    EXPECT_EQ(lstStatus.at(1)->property("iconSource").toString()
                  == QLatin1String(":/images/geerror.ico"),
              !bUp);
}

bool answered(CMainWindowFixture &oFixture)
{
    return oFixture.poWindow->isRemoteServiceRunning() || oFixture.lstBoxes.contains(kServiceBox);
}

} // namespace

// The service watch through the service manager's own command: a stand-in "systemctl" on
// PATH says whether the unit is active, or hangs until the query's bound ends it.
TEST(FirstView, RemoteConnectorServiceUpDownAndHung)
{
    setFirstRun(false);
    CServiceManagerStandIn oSystemctl;
    const struct {
        const char *pszName;
        const char *pszThen;
        int nBoundMs;
        bool bUp;
    } aRows[] = {
        {"up", "exit 0", 600000, true},
        {"down", "exit 3", 600000, false},
        {"hung, ended at the bound", "exec sleep 600", 200, false},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        oSystemctl.set(oRow.pszThen);
        const vdsxtest::CScopedEdgeSettings oEdge;
        CMainWindowFixture oFixture;
        oFixture.services().askServiceRunning = SMainWindowServices::standard().askServiceRunning;
        oFixture.services().nServiceQueryTimeoutMs = oRow.nBoundMs;
        oFixture.build({QStringLiteral("-remote")});
        ASSERT_TRUE(ranFirstView(oFixture));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return answered(oFixture); }));
        expectServiceShown(oFixture, oRow.bUp);
        // The service manager was asked once, and is gone, the hung one too (one ended at the
        // bound before it noted its start leaves nothing to look for).
        const QList<qint64> lstStarts = oSystemctl.starts();
        ASSERT_LE(lstStarts.size(), 1);
        for (const qint64 nPid : lstStarts)
            EXPECT_TRUE(vdsxtest::waitFor([&] { return !platform::isProcessAlive(nPid); }));
    }
}

// While the service manager does not answer, the window goes on (its timers tick, its periodic
// checks ask no second time), and what it answers in the end is shown.
TEST(FirstView, AHungServiceManagerLeavesTheWindowLive)
{
    setFirstRun(false);
    CServiceManagerStandIn oSystemctl;
    oSystemctl.set("exec sleep 600");
    const vdsxtest::CScopedEdgeSettings oEdge;
    CMainWindowFixture oFixture;
    oFixture.services().askServiceRunning = SMainWindowServices::standard().askServiceRunning;
    oFixture.services().nServiceQueryTimeoutMs = 600000;
    oFixture.services().nRemoteServiceCheckMs = 10;
    oFixture.build({QStringLiteral("-remote")});
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oSystemctl.starts().isEmpty(); }));
    const qint64 nPid = oSystemctl.starts().at(0);

    // A window-thread timer of the test's, and the window's own periodic check, run meanwhile.
    int nTicks = 0;
    QTimer oTick;
    QObject::connect(&oTick, &QTimer::timeout, [&] { ++nTicks; });
    oTick.start(10);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nTicks >= 20; }));
    EXPECT_TRUE(platform::isProcessAlive(nPid)) << "the window waited for the service manager";
    EXPECT_EQ(oSystemctl.starts().size(), 1);
    EXPECT_FALSE(answered(oFixture));

    // The service manager fails: the service does not run, as the window then shows.
    ASSERT_TRUE(platform::killProcessById(nPid));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return answered(oFixture); }));
    expectServiceShown(oFixture, false);
    // The next periodic check asks again.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oSystemctl.starts().size() >= 2; }));
}

TEST(FirstView, RemoteSurveyInfoAppearingLoadsOnce)
{
    setFirstRun(false);
    const vdsxtest::CScopedEdgeSettings oEdge;
    CMainWindowFixture oFixture;
    oFixture.poRuntime->mapFolders.insert(QStringLiteral("V1"), QStringLiteral("/data/V1/Survey7"));
    oFixture.poRuntime->mapFolders.insert(QStringLiteral("V2"), QStringLiteral("/data/V2/.."));
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    CDSXProxy *poProxy = CDSXProxy::instance();
    ASSERT_NE(poProxy, nullptr);
    poProxy->setVesselPathName(QStringLiteral("Survey7"), QStringLiteral("VesselOne"));
    auto loads = [&] {
        return poWindow->shellCalls().filter(QStringLiteral("onLoadRealtimeSurveyGrid")).size();
    };
    // What an earlier run of this test left is gone.
    for (const char *pszFolder : {"grids", "Survey7"})
        QDir(QDir(platform::getDataRootDir()).filePath(QLatin1String(pszFolder)))
            .removeRecursively();
    QTimer oTimer;
    oTimer.start(60000);
    poWindow->checkRemoteSurveyGrid(QStringLiteral("V1"), &oTimer);
    QCoreApplication::processEvents();
    EXPECT_EQ(loads(), 0);
    EXPECT_TRUE(oTimer.isActive());

    const QString strInfo = QDir(platform::getDataRootDir())
                                .filePath(QStringLiteral("grids/VesselOne/Survey7/Terrain"));
    ASSERT_TRUE(QDir().mkpath(strInfo));
    vdsxtest::writeBytes(strInfo + QStringLiteral("/surveyinfo.json"), "{}");
    poWindow->checkRemoteSurveyGrid(QStringLiteral("V1"), &oTimer);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return loads() == 1; }));
    EXPECT_FALSE(oTimer.isActive());
    EXPECT_EQ(poWindow->shellCalls().filter(QStringLiteral("onLoadRealtimeSurveyGrid")),
              QStringList(QStringLiteral("onLoadRealtimeSurveyGrid VesselOne")));

    // Names that would leave the grids folder load nothing, even where the file they lead to
    // exists.
    const QDir oRoot(platform::getDataRootDir());
    for (const char *pszEscape :
         {"Survey7/Terrain", "grids/a/b/Survey7/Terrain", "grids/Terrain"}) {
        ASSERT_TRUE(QDir().mkpath(oRoot.filePath(QLatin1String(pszEscape))));
        vdsxtest::writeBytes(
            oRoot.filePath(QLatin1String(pszEscape)) + QStringLiteral("/surveyinfo.json"), "{}");
    }
    QTimer oOther;
    oOther.start(60000);
    poProxy->setVesselPathName(QStringLiteral(".."), QStringLiteral("VesselOne"));
    poWindow->checkRemoteSurveyGrid(QStringLiteral("V2"), &oOther);
    poProxy->setVesselPathName(QStringLiteral("Survey7"), QStringLiteral(".."));
    poWindow->checkRemoteSurveyGrid(QStringLiteral("V1"), &oOther);
    poProxy->setVesselPathName(QStringLiteral("Survey7"), QStringLiteral("a/b"));
    poWindow->checkRemoteSurveyGrid(QStringLiteral("V1"), &oOther);
    QCoreApplication::processEvents();
    EXPECT_TRUE(oOther.isActive());
    EXPECT_EQ(loads(), 1);
}

TEST(FirstView, ViewerLoggingToggleSendsTheSounderOfTheLastSetUp)
{
    setFirstRun(false);
    COrvidViewer oViewer;
    COrvidViewer::setInstance(&oViewer);
    {
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        poWindow->onHandleMxMsg(451,
                                QStringLiteral("10.0.0.5%mx;0;6000;6001;1:9;10.0.0.5:7000:-1;"));
        // The unit tells the sounder's log state first: a state it never told offers no toggle.
        poWindow->onHandleMxMsg(454, QStringLiteral("mx;7;1"));
        Q_EMIT oViewer.sigTogLog();
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            return !oFixture.runtimeCalls().filter(QStringLiteral("request 454")).isEmpty();
        }));
        EXPECT_EQ(oFixture.runtimeCalls().filter(QStringLiteral("request 454")),
                  QStringList(QStringLiteral("request 454 [10.0.0.5%mx]")));
        QToolButton *poLog = nullptr;
        for (QToolButton *poButton : poWindow->findChildren<QToolButton *>())
            if (poButton->toolTip() == QStringLiteral("Press to toggle Logging on/off (F2)"))
                poLog = poButton;
        ASSERT_NE(poLog, nullptr);
        EXPECT_FALSE(poLog->isEnabled());
    }
    COrvidViewer::setInstance(nullptr);
}

// The window watched for cursor changes takes the keyboard on each one, but not from a box or a
// menu that is up: the operator's Return must reach the box, where the window, blocked by it,
// would drop the key.
TEST(FirstView, ACursorChangeLeavesTheKeyboardWithAnOpenBox)
{
    setFirstRun(false);
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    // As the station does with the window that is active half a second after its start.
    poWindow->installEventFilter(poWindow);
    poWindow->QMainWindow::show();
    poWindow->activateWindow();
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return QGuiApplication::focusWindow() == poWindow->windowHandle(); }));

    QDialog oBox;
    oBox.setWindowTitle(QStringLiteral("Storage Location"));
    auto *poButtons = new QDialogButtonBox(QDialogButtonBox::Ok, &oBox);
    (new QVBoxLayout(&oBox))->addWidget(poButtons);
    QObject::connect(poButtons, &QDialogButtonBox::accepted, &oBox, &QDialog::accept);
    oBox.setWindowModality(Qt::ApplicationModal);
    oBox.show();
    oBox.activateWindow();
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return QGuiApplication::focusWindow() == oBox.windowHandle(); }));

    // A busy cursor while the box waits, and the operator's Return where the keyboard is.
    poWindow->setCursor(Qt::BusyCursor);
    QCoreApplication::processEvents();
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return !oBox.isVisible(); }))
        << "the box still waits; the keyboard is on "
        << qPrintable(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title()
                                                     : QStringLiteral("no window"));
    EXPECT_EQ(oBox.result(), int(QDialog::Accepted));
    // Once the box has gone, a cursor change gives the window the keyboard again.
    poWindow->unsetCursor();
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return QGuiApplication::focusWindow() == poWindow->windowHandle(); }));
}
