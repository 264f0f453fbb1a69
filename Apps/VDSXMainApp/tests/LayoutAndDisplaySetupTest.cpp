// Layout files, the sentences that announce them, and the ping-display set-up of the
// current sounder.

#include "QtPingDisplay/PingDisplayDock.h"
#include "EdgeSettingsFile.h"
#include "BadInputs.h"
#include "MainWindowFixture.h"
#include "RelayFakes.h"

#include "VDSXMainApp/SettingsApplication.h"

#include "Graphics/GfxDockWidget.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "RealTimeDisplay/RtdPipeTracker.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/RegularFile.h"
#include "QtAppFramework/AppDockWidget.h"
#include "QtAppFramework/GeneralStore.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

QByteArray readFileBytes(const QString &strPath)
{
    QFile oFile(strPath);
    return oFile.open(QIODevice::ReadOnly) ? oFile.readAll() : QByteArray();
}

void writeAll(const QString &strPath, const QByteArray &baContent)
{
    QFile oFile(strPath);
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    oFile.write(baContent);
}

// The local receiver of "$SAVE_SETTINGS," and "$LOAD_SETTINGS,".
class CSettingsSink
{
public:
    CSettingsSink() { m_oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    quint16 port() const { return m_oSocket.localPort(); }
    // Datagrams that arrived so far; with nExpected, waits (bounded) until that many came.
    QStringList received(int nExpected = 0)
    {
        vdsxtest::waitFor(
            [&] {
                while (m_oSocket.hasPendingDatagrams())
                    m_lstReceived << QString::fromLocal8Bit(m_oSocket.receiveDatagram().data());
                return m_lstReceived.size() >= nExpected;
            },
            2000);
        while (m_oSocket.hasPendingDatagrams())
            m_lstReceived << QString::fromLocal8Bit(m_oSocket.receiveDatagram().data());
        return m_lstReceived;
    }

private:
    QUdpSocket m_oSocket;
    QStringList m_lstReceived;
};

QByteArray markedLayout(const QByteArray &baGeometry, qint32 nStateLength,
                        const QByteArray &baState)
{
    QByteArray baLength;
    QDataStream(&baLength, QIODevice::WriteOnly) << nStateLength;
    return QByteArray(1, 'N') + char(baGeometry.size()) + baGeometry + baLength + baState;
}

} // namespace

TEST(LayoutDisplay, SocketModeFollowsTheTokensAndTheFirstAddress)
{
    struct SRow {
        const char *pszName;
        int nPuTcp, nWcolTcp, nWcolDist;
        const char *pszAddress;
        int nMode;
    };
    const SRow aRows[] = {
        {"all udp, short address", 0, 0, 0, "h:1", 1},
        {"pu tcp, not distributed", 1, 0, 0, "", 2},
        {"wcol tcp, distributed", 0, 1, 1, "", 0},
        {"both tcp, distributed", 1, 1, 1, "h:1", 0},
        {"other values", 2, 2, 0, "", 0},
        {"-1 not distributed", 1, 1, 0, "h:1:-1", 10},
        {"-1 distributed", 0, 0, 1, "h:1:-1", 100},
        {"0 with nothing over tcp", 0, 0, 0, "h:1:0", 0},
        {"0 with one over tcp", 1, 0, 0, "h:1:0", 10},
        {"0 with one over tcp, distributed", 0, 1, 1, "h:1:0", 100},
        {"0 with both over tcp keeps the mode", 1, 1, 0, "h:1:0", 2},
        {"other third part keeps the mode", 0, 0, 0, "h:1:5", 1},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        EXPECT_EQ(CMainWindow::socketMode(oRow.nPuTcp, oRow.nWcolTcp, oRow.nWcolDist,
                                          QString::fromLatin1(oRow.pszAddress)),
                  oRow.nMode);
    }
}

// Save and load: the name gets its extension, gui.ini names the layout, the sentences carry
// the base name, and a saved layout reads back.
TEST(LayoutDisplay, SaveAndLoadRoundTrip)
{
    CSettingsSink oSink;
    CMainWindowFixture oFixture;
    oFixture.services().nSaveSettingsPort = oSink.port();
    CMainWindow *poWindow = oFixture.build();
    // The first view announces the start's own layout when gui.ini names one that exists.
    const int nBefore = oSink.received().size();
    const QString strName = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("mine"));
    QFile::remove(strName + QStringLiteral(".dsx5"));
    oFixture.strFileAnswer = strName;
    poWindow->onActionLayoutSave();
    EXPECT_TRUE(QFile::exists(strName + QStringLiteral(".dsx5")));
    EXPECT_EQ(readFileBytes(strName + QStringLiteral(".dsx5")).left(1), QByteArray("N"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                  .toString(),
              QStringLiteral("mine.dsx5"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("PingDispFile"))
                  .toString(),
              QStringLiteral("mine_ping.ini"));
    EXPECT_EQ(CGfxDockWidget::getDisplaySettingsFileName(), QStringLiteral("mine_ping.ini"));
    EXPECT_TRUE(QFile::exists(
        QDir(platform::getProgramDataDir()).filePath(QStringLiteral("mine_ping.ini"))));

    oFixture.strFileAnswer = strName + QStringLiteral(".dsx5");
    poWindow->onActionLayoutLoad();
    EXPECT_TRUE(oFixture.lstBoxes.isEmpty())
        << oFixture.lstBoxes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(oSink.received(nBefore + 2).mid(nBefore),
              (QStringList{QStringLiteral("$SAVE_SETTINGS,mine"),
                           QStringLiteral("$LOAD_SETTINGS,mine")}));
}

// Load Preferences of a file just saved, and the next start, put the window where it was
// saved: also at the very top of the screen, where a restored geometry keeps room for a title
// bar that no window manager draws (the offscreen platform draws a frame of 2 pixels), and a
// window saved on a larger screen, or past this one's edge, comes back on this screen, whole,
// as large as it was where it fits (the frame of a window as large as the screen goes past it).
TEST(LayoutDisplay, WindowComesBackWhereItWasSaved)
{
    struct SRow {
        const char *pszName;
        QSize oSavedOn;
        QRect oSaved; // the window's inside
        QSize oLoadedOn;
        bool bFits;
    };
    const SRow aRows[] = {
        {"the whole screen from its top", {1280, 800}, {2, 2, 1276, 796}, {1280, 800}, true},
        {"inside the screen", {1280, 800}, {100, 60, 1000, 640}, {1280, 800}, true},
        {"from a larger screen", {1600, 1200}, {100, 100, 1500, 1000}, {1280, 800}, false},
        {"past the right edge of this one", {1600, 1200}, {1000, 50, 900, 700}, {1280, 800}, false},
    };
    const QString strName = QStringLiteral("placed.dsx5");
    const QString strPath = QDir(platform::getProgramDataDir()).filePath(strName);
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        const QRect oScreen(QPoint(0, 0), oRow.oLoadedOn);
        auto expectPlaced = [&](CMainWindow *poWindow, const char *pszWhen) {
            const QRect oNow = poWindow->geometry();
            if (oRow.bFits) {
                EXPECT_EQ(oNow, oRow.oSaved) << pszWhen;
            }
            // Its frame on the screen; one as large as the screen has its frame's corner there.
            const QRect oFrame = poWindow->frameGeometry();
            EXPECT_TRUE(oScreen.contains(oFrame)
                        || (oNow.size() == oScreen.size() && oFrame.topLeft() == oScreen.topLeft()))
                << pszWhen << ": " << oNow.x() << "," << oNow.y() << " " << oNow.width() << "x"
                << oNow.height();
            // What fits of it: its width and height, up to the screen's.
            EXPECT_GE(oNow.width(), std::min(oRow.oSaved.width(), oScreen.width() - 4)) << pszWhen;
            EXPECT_GE(oNow.height(), std::min(oRow.oSaved.height(), oScreen.height() - 4))
                << pszWhen;
        };
        {
            CMainWindowFixture oFixture;
            oFixture.oScreenSize = oRow.oSavedOn;
            CMainWindow *poWindow = oFixture.build();
            poWindow->setGeometry(oRow.oSaved);
            poWindow->show();
            QCoreApplication::processEvents();
            ASSERT_EQ(poWindow->geometry(), oRow.oSaved);
            ASSERT_EQ(poWindow->layoutSave(strPath), QString());
            // Moved meanwhile, and loaded on this screen.
            poWindow->setGeometry(30, 40, 700, 500);
            oFixture.oScreenSize = oRow.oLoadedOn;
            ASSERT_EQ(poWindow->layoutLoad(strPath), QString());
            QCoreApplication::processEvents();
            expectPlaced(poWindow, "Load Preferences");
        }
        // The next start reads the layout gui.ini names; before the window shows, its frame is
        // not known, so only a place that fits is looked at.
        if (oRow.bFits) {
            platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"),
                                     strName);
            CMainWindowFixture oFixture;
            oFixture.oScreenSize = oRow.oLoadedOn;
            CMainWindow *poWindow = oFixture.build();
            poWindow->show();
            QCoreApplication::processEvents();
            expectPlaced(poWindow, "the next start");
        }
        QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
            .remove(QStringLiteral("RUNTIME/LayoutFile"));
        QFile::remove(strPath);
    }
}

// A layout that cannot be read restores nothing, says so once, announces nothing and leaves
// gui.ini as it was.
TEST(LayoutDisplay, UnreadableLayoutsRestoreNothing)
{
    CSettingsSink oSink;
    CMainWindowFixture oFixture;
    oFixture.services().nSaveSettingsPort = oSink.port();
    CMainWindow *poWindow = oFixture.build();
    const QString strGood = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("good"));
    ASSERT_TRUE(poWindow->layoutSave(strGood).isNull());
    const QByteArray baGood = readFileBytes(strGood + QStringLiteral(".dsx5"));
    const int nGeometry = quint8(baGood.at(1));
    const QByteArray baGeometry = baGood.mid(2, nGeometry);
    const QByteArray baState = baGood.mid(6 + nGeometry);

    struct SRow {
        const char *pszName;
        QByteArray baFile;
        bool bReadable;
        bool bAnnounced;
    };
    const SRow aRows[] = {
        {"marked form", baGood, true, true},
        {"older form", char(nGeometry) + baGeometry + baState, true, false},
        {"empty", QByteArray(), false, false},
        {"cut inside the geometry", baGood.left(10), false, false},
        {"cut inside the state", baGood.left(baGood.size() - 3), false, false},
        {"huge state length", markedLayout(baGeometry, 0x7fffffff, baState), false, false},
        {"negative state length", markedLayout(baGeometry, -1, baState), false, false},
        {"marked form again", baGood, true, true},
    };
    const QString strPath = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("t.dsx5"));
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        writeAll(strPath, oRow.baFile);
        oFixture.lstBoxes.clear();
        const int nSentBefore = oSink.received().size();
        const QString strError = poWindow->layoutLoad(strPath);
        EXPECT_EQ(strError.isNull(), oRow.bReadable) << strError.toStdString();
        EXPECT_EQ(oFixture.lstBoxes.size(), oRow.bReadable ? 0 : 1);
        if (oRow.bAnnounced)
            EXPECT_EQ(oSink.received(nSentBefore + 1).size() - nSentBefore, 1);
        else
            EXPECT_EQ(oSink.received().size(), nSentBefore);
    }
    // A stray sentence of an unreadable file would arrive before the last good one's.
    // (The first view may have announced the start's own layout before.)
    EXPECT_EQ(
        oSink.received(2).filter(QStringLiteral("$LOAD_SETTINGS,t")),
        (QStringList{QStringLiteral("$LOAD_SETTINGS,t"), QStringLiteral("$LOAD_SETTINGS,t")}));
}

// A whole layout whose geometry or state this window refuses still says "Error reading", and
// the processing unit still hears which layout was loaded.
TEST(LayoutDisplay, WholeLayoutTheWindowRefusesIsStillAnnounced)
{
    CSettingsSink oSink;
    CMainWindowFixture oFixture;
    oFixture.services().nSaveSettingsPort = oSink.port();
    CMainWindow *poWindow = oFixture.build();
    const QString strGood = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("good"));
    ASSERT_TRUE(poWindow->layoutSave(strGood).isNull());
    const QByteArray baGood = readFileBytes(strGood + QStringLiteral(".dsx5"));
    const int nGeometry = quint8(baGood.at(1));
    const QByteArray baGeometry = baGood.mid(2, nGeometry);
    const QByteArray baState = baGood.mid(6 + nGeometry);
    const QByteArray baJunk(12, 'x');

    struct SRow {
        const char *pszName;
        QByteArray baFile;
    };
    const SRow aRows[] = {
        {"refused geometry", markedLayout(baJunk, baState.size(), baState)},
        {"refused state", markedLayout(baGeometry, baJunk.size(), baJunk)},
    };
    const QString strPath
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("refused.dsx5"));
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        writeAll(strPath, oRow.baFile);
        oFixture.lstBoxes.clear();
        const int nSentBefore = oSink.received().size();
        const QString strError = poWindow->layoutLoad(strPath);
        EXPECT_EQ(strError, QStringLiteral("Error reading %1").arg(strPath));
        EXPECT_EQ(oFixture.lstBoxes.size(), 1);
        EXPECT_EQ(oSink.received(nSentBefore + 1).mid(nSentBefore),
                  QStringList{QStringLiteral("$LOAD_SETTINGS,refused")});
    }
}

// A layout's place taken by what is no layout: loading it fails with a box at once (a FIFO
// never holds the window), restores nothing, and a save there writes nothing through it.
TEST(LayoutDisplay, WhatIsNoLayoutFileIsRefusedWithoutBlockingTheWindow)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    const QDir oDir(platform::getProgramDataDir());
    const QString strGood = oDir.filePath(QStringLiteral("good"));
    ASSERT_TRUE(poWindow->layoutSave(strGood).isNull());
    const QByteArray baGood = readFileBytes(strGood + QStringLiteral(".dsx5"));
    const QString strPath = oDir.filePath(QStringLiteral("bad.dsx5"));
    for (const vdsxtest::SBadInput &oInput :
         vdsxtest::badInputs(CRegularFile::kMaxLayoutBytes + 1)) {
        SCOPED_TRACE(oInput.pszName);
        QFile::remove(strPath);
        ASSERT_TRUE(oInput.fnMake(strPath, baGood));
        oFixture.lstBoxes.clear();
        QString strError;
        EXPECT_TRUE(vdsxtest::finishesHereWithoutBlocking(
            strPath, [&] { strError = poWindow->layoutLoad(strPath); }));
        EXPECT_FALSE(strError.isNull());
        EXPECT_EQ(oFixture.lstBoxes.size(), 1);
        const QString strSaveError = poWindow->layoutSave(strPath);
        EXPECT_EQ(strSaveError.isNull(), !oInput.bNeverRead) << strSaveError.toStdString();
        EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/zero")).isFile());
    }
}

TEST(LayoutDisplay, LoadLooksUpTheNameItWasGiven)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    const QDir oDir(platform::getProgramDataDir());
    ASSERT_TRUE(poWindow->layoutSave(oDir.filePath(QStringLiteral("plain"))).isNull());
    ASSERT_TRUE(QFile::copy(oDir.filePath(QStringLiteral("plain.dsx5")),
                            oDir.filePath(QStringLiteral("other.sqa")))
                || QFile::exists(oDir.filePath(QStringLiteral("other.sqa"))));
    EXPECT_TRUE(poWindow->layoutLoad(oDir.filePath(QStringLiteral("plain"))).isNull());
    EXPECT_TRUE(poWindow->layoutLoad(oDir.filePath(QStringLiteral("other.sqa"))).isNull());
    // Missing: the default layout of the working folder, which the tests do not have.
    const QString strError = poWindow->layoutLoad(oDir.filePath(QStringLiteral("absent")));
    EXPECT_TRUE(strError.startsWith(QStringLiteral("Failed to open rarevazid.default.layout.dsx5")))
        << strError.toStdString();
}

// A save that cannot be written reports it and leaves gui.ini naming the last good layout.
TEST(LayoutDisplay, FailedSaveKeepsGuiIni)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"),
                             QStringLiteral("last.dsx5"));
    oFixture.strFileAnswer
        = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("no-such-folder/inside/x"));
    poWindow->onActionLayoutSave();
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("LayoutFile"))
                  .toString(),
              QStringLiteral("last.dsx5"));
}

// A Save Preferences whose layout could not be written asks the unit to save nothing: the
// next save that is written is the first and only one the unit hears of.
TEST(LayoutDisplay, FailedSaveAsksTheUnitToSaveNothing)
{
    CSettingsSink oSink;
    CMainWindowFixture oFixture;
    oFixture.services().nSaveSettingsPort = oSink.port();
    CMainWindow *poWindow = oFixture.build();
    const int nBefore = oSink.received().size();
    const QDir oData(platform::getProgramDataDir());
    oFixture.strFileAnswer = oData.filePath(QStringLiteral("no-such-folder/inside/lost"));
    poWindow->onActionLayoutSave();
    oFixture.strFileAnswer = oData.filePath(QStringLiteral("kept"));
    poWindow->onActionLayoutSave();
    EXPECT_TRUE(QFile::exists(oData.filePath(QStringLiteral("kept.dsx5"))));
    EXPECT_EQ(oSink.received(nBefore + 1).mid(nBefore).join(QLatin1Char('|')).toStdString(),
              "$SAVE_SETTINGS,kept");
}

// A close that saves the layout asks the unit to save its settings under that name only when
// the layout was written: a name the unit heard of would otherwise have no layout behind it.
TEST(LayoutDisplay, CloseAsksTheUnitToSaveOnlyAWrittenLayout)
{
    struct SRow {
        const char *pszName;
        const char *pszLayout; // below the configuration folder
        bool bHeard;
    } const aRows[] = {
        {"written", "closed.dsx5", true},
        {"folder missing", "no-such-folder/inside/closed.dsx5", false},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CSettingsSink oSink;
        CMainWindowFixture oFixture;
        oFixture.services().nSaveSettingsPort = oSink.port();
        CMainWindow *poWindow = oFixture.build();
        CSettingsManager::instance()->setValue(CSettingsGroup::Application,
                                               CSettingsApplication::ExitConfirm, false, true);
        CSettingsManager::instance()->setValue(CSettingsGroup::Application,
                                               CSettingsApplication::SaveOnClose, true, true);
        const QString strLayout
            = QDir(platform::getProgramDataDir()).filePath(QString::fromLatin1(oRow.pszLayout));
        poWindow->setLayoutFilePath(strLayout);
        poWindow->close();
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
        oFixture.settle();
        EXPECT_EQ(QFile::exists(strLayout), oRow.bHeard);
        const QStringList lstSaves
            = oSink.received(oRow.bHeard ? 1 : 0).filter(QStringLiteral("$SAVE_SETTINGS,"));
        EXPECT_EQ(lstSaves.join(QLatin1Char('|')).toStdString(),
                  oRow.bHeard ? "$SAVE_SETTINGS,closed" : "");
    }
}

// Load Preferences of a settings store that holds values beyond what the options pages
// offer (a depth tail of two billion points, say): the window takes the pages' nearest values.
TEST(LayoutDisplay, LoadedPreferencesStayWithinWhatThePagesOffer)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    struct SRow {
        const char *pszName;
        const char *pszGroup;
        const char *pszKey;
        int nGroupId, nSettingId;
        int nStored, nTaken;
    } const aRows[] = {
        {"depth tail points", "MapViewer", "DepthTailCount", 16, 20, 2000000000, 1000000},
        {"depth tail point size", "MapViewer", "DepthTailPointSize", 16, 19, -3, 1},
        {"course vector minutes", "MapViewer", "CogVectorLength", 16, 25, 100000, 20},
        {"lock-on distance", "Application", "LockDist", 2, 37, 1, 5},
    };
    {
        CGeneralStore oStore;
        for (const SRow &r : aRows) {
            oStore.beginGroup(QString::fromLatin1(r.pszGroup));
            oStore.setValue(QString::fromLatin1(r.pszKey), r.nStored);
            oStore.endGroup();
        }
        ASSERT_TRUE(oStore.sync());
    }
    // No file chosen: the preferences are read again all the same.
    oFixture.strFileAnswer.clear();
    poWindow->onActionLayoutLoad();
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.pszName);
        QVariant vValue;
        CSettingsManager::instance()->getValue(r.nGroupId, r.nSettingId, vValue);
        EXPECT_EQ(r.nTaken, vValue.toInt());
    }
}

// The set-up record of a sounder set by 451 reaches the ping-display manager whole.
TEST(LayoutDisplay, SetupRecordReachesThePingDisplays)
{
    ASSERT_TRUE(setTokens(
        {{"DALCOM_PU_TCP", 2, "1"}, {"DALCOM_WCOL_TCP", 2, "0"}, {"DALCOM_WCOL_DIST", 2, "1"}}));
    CMainWindowFixture oFixture;
    oFixture.poRuntime->setActiveSounder(QStringLiteral("7100_12"));
    oFixture.poRuntime->lstMapped << QStringLiteral("10.0.0.5%mx");
    CMainWindow *poWindow = oFixture.build();
    CQtPingDisplayManager::deleteInstance();
    const QString strLong(200, QLatin1Char('x'));
    poWindow->onHandleMxMsg(451, QStringLiteral("10.0.0.5%mx;0;6000;6001;1:9;10.0.0.5:7000:-1;")
                                     + strLong);
    const SPingDispSetup &oSetup = CQtPingDisplayManager::instance()->getInterface()->setup();
    EXPECT_EQ(oSetup.nModel, 7100);
    EXPECT_EQ(oSetup.nSerial, 12);
    EXPECT_EQ(oSetup.nRecvPort, 6001);
    EXPECT_EQ(oSetup.nWcSockMode, 100);
    EXPECT_EQ(oSetup.nNumHeads, 2);
    EXPECT_STREQ(oSetup.szStationHost, "10.0.0.5");
    EXPECT_STREQ(oSetup.szWcAddress1, "10.0.0.5:7000:-1");
    EXPECT_EQ(std::string(oSetup.szWcAddress2), std::string(127, 'x'));
    EXPECT_EQ(g_nActiveSounderModel, 7100);
    EXPECT_EQ(g_nActiveSounderSerial, 12);
    EXPECT_EQ(CQtSnrImgDisplayManager::instance()->getInterface()->setup().nRecvPort, 6000);
    EXPECT_EQ(CQtSnrImgDisplayManager::instance()->getInterface()->setup().nSetup, 9);
    ASSERT_TRUE(setTokens(
        {{"DALCOM_PU_TCP", 2, "0"}, {"DALCOM_WCOL_TCP", 2, "0"}, {"DALCOM_WCOL_DIST", 2, "0"}}));
}

// Data requests follow the docks that are shown; a hidden water-column dock asks for none.
TEST(LayoutDisplay, StartingTheDisplaysAsksForTheShownDocksOnly)
{
    struct SRow {
        const char *pszName;
        bool bShowWcol;
        bool bShowStave;
        QStringList lstRequests;
    };
    const SRow aRows[] = {
        {"nothing shown", false, false, {}},
        {"water column shown", true, false, {QStringLiteral("request 465 [1]")}},
        {"both shown",
         true,
         true,
         {QStringLiteral("request 465 [1]"), QStringLiteral("request 466 [1]")}},
    };
    for (const SRow &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        poWindow->show();
        for (QDockWidget *poDock : poWindow->findChildren<QDockWidget *>())
            if (poDock->objectName() == QLatin1String("waterClmnDockWidget"))
                poDock->setVisible(oRow.bShowWcol);
            else if (poDock->objectName() == QLatin1String("staveDockWidget"))
                poDock->setVisible(oRow.bShowStave);
        const int nBefore = oFixture.runtimeCalls().size();
        poWindow->startRealTimeDispays(QStringLiteral("s"));
        // A marker request behind them shows that everything queued before it has arrived.
        QMetaObject::invokeMethod(poWindow->runtimeLink(), "sendRequestToMxexec",
                                  Qt::QueuedConnection, Q_ARG(int, 1), Q_ARG(QString, QString()));
        ASSERT_TRUE(vdsxtest::waitFor(
            [&] { return oFixture.runtimeCalls().contains(QStringLiteral("request 1 []")); }));
        QStringList lstNew = oFixture.runtimeCalls().mid(nBefore);
        lstNew.removeAll(QStringLiteral("request 1 []"));
        EXPECT_EQ(lstNew, oRow.lstRequests);
    }
}

// In remote-operator mode the port is read once; a second set-up only clears the displays.
TEST(LayoutDisplay, RemoteOperatorSetsUpOnce)
{
    platform::setGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("PingDispPort"),
                             7777);
    const vdsxtest::CScopedEdgeSettings oEdgeSettings;
    CMainWindowFixture oFixture;
    oFixture.bWithRuntime = false;
    CMainWindow *poWindow = oFixture.build({QStringLiteral("-remote")});
    ASSERT_EQ(poWindow->mode(), 1);
    const SPingDispSetup &oSetup = CQtPingDisplayManager::instance()->getInterface()->setup();
    EXPECT_EQ(oSetup.nRecvPort, 7777);
    EXPECT_EQ(oSetup.nModel, 7100);
    EXPECT_EQ(oSetup.nSerial, 666);
    platform::setGuiIniValue(QStringLiteral("REMOTESETTINGS"), QStringLiteral("PingDispPort"),
                             8888);
    poWindow->pingDisplaySetup();
    EXPECT_EQ(oSetup.nRecvPort, 7777);
}

// On a laptop screen every dock the window shows keeps room for its content and its title,
// on the first start (the built layout) and on the second (the layout the first one saved):
// no display is squeezed to a sliver, no title is cut, and the window still fits the screen.
namespace {

constexpr int kMinContentPx = 40;

// "name: width x height" of every docked dock shown whose content is under the minimum, and
// "name: title cut at width" of every one too narrow for its title.
QStringList squeezedDocks(CMainWindow *poWindow)
{
    QStringList lst;
    for (CAppDockWidget *poDock : poWindow->findChildren<CAppDockWidget *>()) {
        if (!poDock->isVisible() || poDock->isFloating() || !poDock->widget())
            continue;
        const QSize oContent = poDock->widget()->size();
        if (oContent.width() < kMinContentPx || oContent.height() < kMinContentPx)
            lst << QStringLiteral("%1: %2 x %3")
                       .arg(poDock->windowTitle())
                       .arg(oContent.width())
                       .arg(oContent.height());
        if (poDock->width() < poDock->titleWidth())
            lst << QStringLiteral("%1: title cut at %2 of %3")
                       .arg(poDock->windowTitle())
                       .arg(poDock->width())
                       .arg(poDock->titleWidth());
    }
    return lst;
}

void showAt(CMainWindow *poWindow, const QSize &oScreen)
{
    poWindow->resize(oScreen);
    poWindow->show();
    QCoreApplication::processEvents();
}

} // namespace

TEST(DockRoom, EveryDockKeepsItsContentOnLaptopScreensOnTheFirstAndSecondStart)
{
    for (const QSize &oScreen : {QSize(1280, 800), QSize(1366, 768)}) {
        const std::string strScreen
            = QStringLiteral("%1x%2").arg(oScreen.width()).arg(oScreen.height()).toStdString();
        SCOPED_TRACE(strScreen);
        const QString strLayout
            = QDir(platform::getProgramDataDir()).filePath(QStringLiteral("laptop.dsx5"));
        QFile::remove(strLayout);
        {
            CMainWindowFixture oFixture;
            oFixture.oScreenSize = oScreen;
            CMainWindow *poWindow = oFixture.build();
            showAt(poWindow, oScreen);
            EXPECT_EQ(squeezedDocks(poWindow).join(QLatin1Char('\n')).toStdString(), "")
                << "first start";
            EXPECT_EQ(poWindow->size(), oScreen) << "the docks' minimums fit the screen";
            ASSERT_EQ(poWindow->layoutSave(strLayout), QString());
        }
        CMainWindowFixture oFixture;
        oFixture.oScreenSize = oScreen;
        CMainWindow *poWindow = oFixture.build();
        showAt(poWindow, oScreen);
        ASSERT_EQ(poWindow->layoutLoad(strLayout), QString());
        QCoreApplication::processEvents();
        EXPECT_EQ(squeezedDocks(poWindow).join(QLatin1Char('\n')).toStdString(), "")
            << "second start";
        EXPECT_EQ(poWindow->size(), oScreen);
        QFile::remove(strLayout);
    }
}
