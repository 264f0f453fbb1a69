// What the window's construction leaves on the screen and wires to the viewer.
#include "MainWindowFixture.h"

#include "OrvidViewer/OrvidViewer.h"
#include "VDSXMainApp/StationMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSplashScreen>

#include <gtest/gtest.h>

namespace {

int splashScreens()
{
    int nCount = 0;
    for (QWidget *poWidget : QApplication::topLevelWidgets())
        nCount += qobject_cast<QSplashScreen *>(poWidget) ? 1 : 0;
    return nCount;
}

// Installs a viewer object for the life of the guard.
struct SStartViewerGuard {
    explicit SStartViewerGuard(COrvidViewer *poViewer) { COrvidViewer::setInstance(poViewer); }
    ~SStartViewerGuard() { COrvidViewer::setInstance(nullptr); }
};

} // namespace

// Without a saved geometry the window asks for 1280x1024; on a smaller screen it takes the
// screen's available geometry instead of running off its edges.
TEST(MainWindowConstruction, FirstSizeFitsASmallerScreen)
{
    const QScreen *poScreen = QGuiApplication::primaryScreen();
    ASSERT_NE(poScreen, nullptr);
    const QRect oAvailable = poScreen->availableGeometry();
    if (oAvailable.width() >= 1280 && oAvailable.height() >= 1024)
        GTEST_SKIP() << "the screen (" << oAvailable.width() << "x" << oAvailable.height()
                     << ") holds 1280x1024; the offscreen platform's is smaller";
    CMainWindowFixture oFixture;
    oFixture.bWithRuntime = false;
    CMainWindow *poWindow = oFixture.build();
    EXPECT_TRUE(oAvailable.contains(poWindow->geometry()))
        << poWindow->width() << "x" << poWindow->height() << "+" << poWindow->x() << "+"
        << poWindow->y() << " on " << oAvailable.width() << "x" << oAvailable.height();
    EXPECT_EQ(poWindow->size(), QSize(1280, 1024).boundedTo(oAvailable.size()));
}

// Only the full station prepares a first view; a lite one just takes the splash screen away.
void runFirstViewRows(int nFirstRow, int nLastRow)
{
    struct SRow {
        const char *pszName;
        int nLite;
        bool bSplashStays;
    };
    const SRow aRows[] = {
        {"full", 0, true},
        {"lite 1", 1, false},
        {"lite 2", 2, false},
    };
    for (int nRow = nFirstRow; nRow <= nLastRow; ++nRow) {
        const SRow &oRow = aRows[nRow];
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        oFixture.bWithRuntime = false;
        // The first view would come long after the test.
        oFixture.services().nFirstViewDelayMs = 60000;
        const int nBefore = splashScreens();
        g_nLiteLevel = oRow.nLite;
        CMainWindow *poWindow
            = oFixture.build({QStringLiteral("-dsxlite"), QString::number(oRow.nLite)});
        EXPECT_EQ(splashScreens() - nBefore, oRow.bSplashStays ? 1 : 0);
        // The close takes a splash screen still up away.
        poWindow->closeWithoutConfirmation();
        oFixture.settle();
        EXPECT_EQ(splashScreens(), nBefore);
    }
}

TEST(MainWindowConstruction, FirstViewTimerAtFullLevel) { runFirstViewRows(0, 0); }

TEST(MainWindowConstruction, LiteLevelsOnlyTakeTheSplashScreenAway) { runFirstViewRows(1, 2); }

// The viewer's logging toggle asks for request 454 with the name the last sounder set-up gave.
TEST(MainWindowConstruction, ViewerLoggingToggleNamesTheCurrentSounder)
{
    COrvidViewer oViewer;
    const SStartViewerGuard oGuard(&oViewer);
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    poWindow->onHandleMxMsg(451, QStringLiteral("10.1.2.3%MX7100_41;0;5002;5001;0"));
    ASSERT_EQ(poWindow->sounderHost(), QStringLiteral("10.1.2.3"));
    // The unit tells the sounder's log state first: a state it never told offers no toggle.
    poWindow->onHandleMxMsg(454, QStringLiteral("MX7100_41;7;1"));
    Q_EMIT oViewer.sigTogLog();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return !oFixture.requestsAfterFirstView().isEmpty(); }));
    EXPECT_EQ(oFixture.requestsAfterFirstView(),
              QStringList{QStringLiteral("request 454 [10.1.2.3%MX7100_41]")});
}

// The viewer beside the installation is found from the program's own folder: a station started
// in a shared folder never runs a program somebody put in "../Orvid" from there.
TEST(StationEntry, DefaultViewerIsBesideTheProgramNotTheWorkingFolder)
{
    const QString strShared = vdsxtest::sandboxDir() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(strShared + QStringLiteral("/work")));
    ASSERT_TRUE(QDir().mkpath(strShared + QStringLiteral("/Orvid")));
    QFile oPlanted(strShared + QStringLiteral("/Orvid/Vantrel.Vorn.Orvid.exe"));
    ASSERT_TRUE(oPlanted.open(QIODevice::WriteOnly));
    oPlanted.close();
    const QString strBefore = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(strShared + QStringLiteral("/work")));
    const QString strPath = defaultViewerPath();
    QDir::setCurrent(strBefore);
    EXPECT_EQ(strPath, QDir::cleanPath(QCoreApplication::applicationDirPath()
                                       + QStringLiteral("/../Orvid/Vantrel.Vorn.Orvid.exe")));
    EXPECT_TRUE(QFileInfo(strPath).isAbsolute());
    EXPECT_FALSE(strPath.startsWith(strShared));
}

// The platform Qt is built on: one that can embed the viewer's X11 window, and the choice of a
// test or an operator who asked for another kept.
TEST(StationEntry, PlatformIsOneTheViewerCanBeEmbeddedIn)
{
    const struct {
        const char *pszName;
        const char *pszBefore; // nullptr: unset
        const char *pszAfter;
    } aRows[] = {
        {"unset", nullptr, "xcb"},
        {"empty", "", "xcb"},
        {"wayland", "wayland", "xcb"},
        {"wayland egl", "wayland-egl", "xcb"},
        {"wayland before xcb", "wayland;xcb", "xcb"},
        {"xcb", "xcb", "xcb"},
        {"offscreen", "offscreen", "offscreen"},
        {"xcb before wayland", "xcb;wayland", "xcb;wayland"},
    };
    const bool bWasSet = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const QByteArray baWas = qgetenv("QT_QPA_PLATFORM");
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        if (oRow.pszBefore)
            qputenv("QT_QPA_PLATFORM", oRow.pszBefore);
        else
            qunsetenv("QT_QPA_PLATFORM");
        chooseEmbeddablePlatform();
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM").toStdString(), oRow.pszAfter);
    }
    if (bWasSet)
        qputenv("QT_QPA_PLATFORM", baWas);
    else
        qunsetenv("QT_QPA_PLATFORM");
}
