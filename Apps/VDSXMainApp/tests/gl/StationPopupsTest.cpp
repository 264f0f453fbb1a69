// The station's pop-ups on an X server as the surveyor sees them: the View menu and a box of
// the running station's window show their text, read back from the server's pixels, from
// the pop-up's own window and from a screenshot of the whole screen as the screenshot tools
// take it (the root window's image). The window holds the OpenGL displays, and a pop-up that shows
// as one flat colour (a black rectangle) tells the surveyor nothing. Without a window manager a box
// of the processing unit opens on top of the window.
#include "../StationRun.h"
#include "../XWindowPixels.h"
#include "../Xdotool.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

#include <xcb/xcb.h>

namespace {

// The visible windows of the process whose name matches the pattern.
QStringList visibleWindows(const QString &strXdotool, qint64 nPid, const QString &strName)
{
    QString strOut;
    runXdotool(strXdotool,
               {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(nPid), QStringLiteral("--name"), strName},
               &strOut);
    return strOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// How a pop-up reads: the pixels that stand out from its most common colour (its ground)
// are its text, frame and marks.
struct SPopupPixels {
    QRgb nGround = 0;
    int nMarks = 0;
    int nPixels = 0;
};

SPopupPixels readPopup(const QImage &oImage)
{
    SPopupPixels o;
    std::map<QRgb, int> oCounts;
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x)
            ++oCounts[oImage.pixel(x, y) & 0xFFFFFF];
    int nMost = 0;
    for (const auto &oCount : oCounts)
        if (oCount.second > nMost) {
            nMost = oCount.second;
            o.nGround = oCount.first;
        }
    const auto apart = [](int a, int b) { return std::abs(a - b) > 96; };
    for (int y = 0; y < oImage.height(); ++y)
        for (int x = 0; x < oImage.width(); ++x) {
            const QRgb n = oImage.pixel(x, y);
            o.nMarks += apart(qRed(n), qRed(o.nGround)) || apart(qGreen(n), qGreen(o.nGround))
                        || apart(qBlue(n), qBlue(o.nGround));
        }
    o.nPixels = oImage.width() * oImage.height();
    return o;
}

// Text is a small part of a pop-up, but never none of it.
bool showsText(const SPopupPixels &o) { return o.nPixels > 0 && o.nMarks * 100 >= o.nPixels; }

class CStationPopups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server (DISPLAY is not set); run under scripts/test.sh or Xvfb";
        m_strXdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_strXdotool.isEmpty())
            GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it): no "
                            "menu can be opened in the running station";
        m_poConn.reset(xcb_connect(nullptr, nullptr));
        ASSERT_EQ(xcb_connection_has_error(m_poConn.get()), 0) << "cannot connect to the X server";
    }

    xcb_window_t rootWindow() const
    {
        return xcb_setup_roots_iterator(xcb_get_setup(m_poConn.get())).data->root;
    }

    // The server's focus events of the station's window, from here on: its activation as
    // every client of the server sees it.
    void watchFocus()
    {
        const uint32_t nMask = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(m_poConn.get(), m_strWindow.toUInt(), XCB_CW_EVENT_MASK,
                                     &nMask);
        xcb_flush(m_poConn.get());
    }

    // Whether the keyboard is the window's, after the focus events that came: a focus that
    // went to one of its own windows (an embedded viewer's) stays its; a menu's or a box's
    // grab of the keyboard is no change of the focus.
    bool windowHasKeyboard()
    {
        const xcb_window_t nWindow = m_strWindow.toUInt();
        while (xcb_generic_event_t *poEvent = xcb_poll_for_event(m_poConn.get())) {
            const uint8_t nType = poEvent->response_type & 0x7f;
            const auto *poFocus = reinterpret_cast<const xcb_focus_in_event_t *>(poEvent);
            if ((nType == XCB_FOCUS_IN || nType == XCB_FOCUS_OUT) && poFocus->event == nWindow
                && poFocus->mode != XCB_NOTIFY_MODE_GRAB && poFocus->mode != XCB_NOTIFY_MODE_UNGRAB
                && poFocus->detail != XCB_NOTIFY_DETAIL_POINTER
                && poFocus->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT
                && poFocus->detail != XCB_NOTIFY_DETAIL_NONE
                && !(nType == XCB_FOCUS_OUT && poFocus->detail == XCB_NOTIFY_DETAIL_INFERIOR))
                m_bKeyboard = nType == XCB_FOCUS_IN;
            std::free(poEvent);
        }
        return m_bKeyboard;
    }

    // Where the keyboard is and which of the station's windows show, for a failed wait: a
    // box still open, or the keyboard on the screen or another window, tell different faults.
    QString keyboardNow()
    {
        const xcb_get_input_focus_cookie_t oCookie = xcb_get_input_focus(m_poConn.get());
        xcb_get_input_focus_reply_t *poFocus
            = xcb_get_input_focus_reply(m_poConn.get(), oCookie, nullptr);
        const xcb_window_t nFocus = poFocus ? poFocus->focus : XCB_NONE;
        std::free(poFocus);
        QStringList lstShown;
        for (const QString &strId :
             visibleWindows(m_strXdotool, m_nStation, QStringLiteral(".*"))) {
            QString strName;
            runXdotool(m_strXdotool, {QStringLiteral("getwindowname"), strId}, &strName);
            lstShown << strId + QStringLiteral(" \"") + strName + QLatin1Char('"');
        }
        return QStringLiteral("the keyboard is on %1 (the station's window is %2, the screen %3); "
                              "the station shows %4\n")
            .arg(nFocus)
            .arg(m_strWindow)
            .arg(rootWindow())
            .arg(lstShown.join(QLatin1String(", ")));
    }

    // The pop-up of the station that the keys open in the station's window (a new visible
    // window of the station's whose name matches; without keys, one that is open already),
    // read back from the server once it shows more than its ground; closed with a key.
    void expectTextIn(const QString &strWhat, const QStringList &lstKeys, const QString &strName,
                      const QString &strCloseKey = QStringLiteral("Escape"))
    {
        SCOPED_TRACE(qPrintable(strWhat));
        QStringList lstBefore;
        if (!lstKeys.isEmpty()) {
            lstBefore = visibleWindows(m_strXdotool, m_nStation, strName);
            // The keys go where the keyboard is: they are pressed once the window has it, as a
            // surveyor presses them once the window shows it has. Nothing here hands it over:
            // after a box the station's window takes the keyboard back itself.
            ASSERT_TRUE(stationWait(
                *m_poRun, [&] { return windowHasKeyboard(); }, kStationStepMs,
                "the station's window to take the keyboard"))
                << qPrintable(keyboardNow()) << qPrintable(m_poRun->progress());
        }
        for (const QString &strKey : lstKeys)
            ASSERT_TRUE(runXdotool(
                m_strXdotool, {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), strKey}));
        QString strShown;
        QImage oImage;
        SPopupPixels oPixels;
        SPopupPixels oCaptured;
        const bool bRead = stationWait(
            *m_poRun,
            [&] {
                for (const QString &strPopup : visibleWindows(m_strXdotool, m_nStation, strName)) {
                    if (lstBefore.contains(strPopup) || strPopup == m_strWindow)
                        continue;
                    oImage = vdsxtest::grabXWindow(m_poConn.get(), strPopup.toUInt());
                    if (oImage.isNull())
                        continue;
                    oPixels = readPopup(oImage);
                    strShown = strPopup;
                    if (!showsText(oPixels))
                        continue;
                    // The screenshot holds the same text where the pop-up lies.
                    const QRect oOnScreen
                        = vdsxtest::rootGeometry(m_poConn.get(), strPopup.toUInt());
                    oCaptured
                        = readPopup(vdsxtest::grabXRect(m_poConn.get(), rootWindow(), oOnScreen));
                    if (showsText(oCaptured))
                        return true;
                }
                return false;
            },
            kStationStepMs, "pop-up with text");
        EXPECT_TRUE(bRead) << "pop-up " << oImage.width() << "x" << oImage.height() << ", ground "
                           << std::hex << oPixels.nGround << std::dec << ", " << oPixels.nMarks
                           << " of " << oPixels.nPixels
                           << " pixels stand out from it; on the screenshot: ground " << std::hex
                           << oCaptured.nGround << std::dec << ", " << oCaptured.nMarks << " of "
                           << oCaptured.nPixels;
        // A box is answered where it has the keyboard; a menu holds the keyboard while it is
        // open, and the focus stays with the window it belongs to.
        if (!strShown.isEmpty() && lstKeys.isEmpty()) {
            ASSERT_TRUE(runXdotool(
                m_strXdotool, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), strShown}));
        }
        ASSERT_TRUE(runXdotool(m_strXdotool, {QStringLiteral("key"), strCloseKey}));
        // The answered box goes: one that stays lost its key to another window.
        if (!strShown.isEmpty() && lstKeys.isEmpty()) {
            ASSERT_TRUE(stationWait(
                *m_poRun,
                [&] {
                    return !visibleWindows(m_strXdotool, m_nStation, strName).contains(strShown);
                },
                kStationStepMs, "the answered box to close"))
                << qPrintable(keyboardNow()) << qPrintable(m_poRun->progress());
        }
    }

    // Starts the station program on the X server with boxes that wait for the operator, and
    // reads and answers each box of its start until its window is up.
    // bFirstRun false: the station has started on this machine before, so its first view
    // asks nothing.
    void startStation(bool bFirstRun = true)
    {
        m_poTurn = std::make_unique<CViewerPipeTurn>();
        // A folder of the test's own.
        m_poRun = std::make_unique<CStationRun>(
            QStringLiteral("popups-")
            + QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        if (!bFirstRun) {
            ASSERT_TRUE(QDir().mkpath(m_poRun->configDir()));
            QFile oGuiIni(m_poRun->configDir() + QStringLiteral("/gui.ini"));
            ASSERT_TRUE(oGuiIni.open(QIODevice::WriteOnly));
            oGuiIni.write("[RUNTIME]\nFirstRun=false\n");
        }
        m_poRun->mapViewerToStandIn({QStringLiteral("--x11-children=1")});
        QProcessEnvironment oEnv = m_poRun->environment();
        oEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Boxes wait for the operator, as on the surveyor's screen.
        oEnv.remove(QStringLiteral("VDSX_UNATTENDED"));
        m_oStation.setProcessEnvironment(oEnv);
        m_oStation.setProcessChannelMode(QProcess::ForwardedChannels);
        m_oStation.start(QStringLiteral(VDSX_STATION_BINARY), QStringList());
        ASSERT_TRUE(m_oStation.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
        m_poGuard = std::make_unique<CScriptGuard>(m_oStation);
        m_nStation = m_oStation.processId();

        // Boxes of the start (the test's settings database cannot be reached, helpers are not
        // there) wait for the operator: each is read and answered with its default button until
        // the window is up once the start is done. Its displays are OpenGL widgets.
        static const QRegularExpression reBox(
            QStringLiteral("Box \"([^\"]*)\" waits for the operator"));
        QStringList lstBoxes;
        for (int nAnswered = 0;; ++nAnswered) {
            ASSERT_LT(nAnswered, 10) << qPrintable(lstBoxes.join(QLatin1String(" | ")));
            ASSERT_TRUE(stationWait(
                *m_poRun,
                [&] {
                    lstBoxes.clear();
                    const QString strLog = m_poRun->readFile(m_poRun->logFile());
                    for (auto it = reBox.globalMatch(strLog); it.hasNext();)
                        lstBoxes << it.next().captured(1);
                    m_strWindow
                        = visibleWindows(m_strXdotool, m_nStation, QStringLiteral("^DSX - Version"))
                              .value(0);
                    return lstBoxes.size() > nAnswered
                           || (!m_strWindow.isEmpty()
                               && strLog.contains(QLatin1String("Const done")));
                },
                kStationStartMs, "a box or the station's window"))
                << qPrintable(m_poRun->readFile(m_poRun->logFile()).right(2000));
            if (!m_strWindow.isEmpty() && !m_bWatched) {
                watchFocus();
                m_bWatched = true;
            }
            if (lstBoxes.size() == nAnswered)
                break;
            const QString strBox = lstBoxes.at(nAnswered);
            expectTextIn(QStringLiteral("box \"%1\" of the start").arg(strBox), {},
                         QLatin1Char('^') + QRegularExpression::escape(strBox),
                         QStringLiteral("Return"));
        }
        ASSERT_FALSE(lstBoxes.isEmpty()) << "the start showed no box to read";
    }

    // The first view raises and activates the window, which closes an open menu.
    void waitForFirstView()
    {
        ASSERT_TRUE(stationWait(
            *m_poRun,
            [&] {
                return m_poRun->readFile(m_poRun->logFile())
                    .contains(QLatin1String("CMainWindow::initView done"));
            },
            kStationStepMs, "the first view"))
            << qPrintable(m_poRun->progress());
    }

    void endStation()
    {
        m_oStation.terminate();
        ASSERT_TRUE(stationExit(*m_poRun, m_oStation))
            << qPrintable(m_poRun->readFile(m_poRun->logFile()));
        EXPECT_EQ(m_oStation.exitCode(), 0);
    }

    QString m_strXdotool;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_poConn{nullptr, &xcb_disconnect};
    std::unique_ptr<CViewerPipeTurn> m_poTurn;
    std::unique_ptr<CStationRun> m_poRun;
    QProcess m_oStation;
    // Kills what is left of the station before the process object goes.
    std::unique_ptr<CScriptGuard> m_poGuard;
    qint64 m_nStation = 0;
    QString m_strWindow;
    bool m_bWatched = false;
    bool m_bKeyboard = false;
};

} // namespace

TEST_F(CStationPopups, BoxesAndMenusShowTheirText)
{
    startStation();
    if (HasFatalFailure())
        return;

    waitForFirstView();
    if (HasFatalFailure())
        return;
    // The first view of the station's first start asks where the surveys are stored.
    expectTextIn(QStringLiteral("box of the first view"), {}, QStringLiteral("^Storage Location$"));
    expectTextIn(QStringLiteral("View menu"), {QStringLiteral("alt+v")}, QStringLiteral(".*"));
    // "About DSX" of the Help menu: the menu closes with the item's key.
    expectTextIn(QStringLiteral("Help menu"), {QStringLiteral("alt+h")}, QStringLiteral(".*"),
                 QStringLiteral("a"));
    expectTextIn(QStringLiteral("About box"), {}, QStringLiteral("^About DSX"));

    endStation();
}

// Without a window manager nothing but the station puts a box above its window: the box of a
// processing-unit message shows its own pixels on the screen where it lies.
TEST_F(CStationPopups, UnitBoxOpensOnTopOfTheWindow)
{
    // On a first start the first view asks where the surveys are stored, and a unit's box
    // that comes after that question rightly waits for its answer; on a loaded machine the
    // box may come either side of it.
    startStation(false);
    if (HasFatalFailure())
        return;
    // As the processing unit sends it, to the station's control port.
    constexpr quint16 kStationControlPort = 25035;
    const QByteArray baSentence("$VTDSX,470,301,0,11,DSX Message,Transducer temperature is "
                                "high. Check the cooling water.");
    QUdpSocket oUnit;
    ASSERT_EQ(
        oUnit.writeDatagram(baSentence, QHostAddress(QHostAddress::LocalHost), kStationControlPort),
        baSentence.size());

    // The box comes before the window's first view is made, which raises the window: the box
    // is still above it afterwards.
    waitForFirstView();
    if (HasFatalFailure())
        return;

    const xcb_window_t nRoot = xcb_setup_roots_iterator(xcb_get_setup(m_poConn.get())).data->root;
    QString strBox;
    QRect oAt;
    SPopupPixels oOwn;
    int nSame = 0;
    const bool bOnTop = stationWait(
        *m_poRun,
        [&] {
            strBox = visibleWindows(m_strXdotool, m_nStation, QStringLiteral("^DSX Message$"))
                         .value(0);
            if (strBox.isEmpty())
                return false;
            oAt = vdsxtest::rootGeometry(m_poConn.get(), strBox.toUInt());
            const QImage oImage = vdsxtest::grabXWindow(m_poConn.get(), strBox.toUInt());
            const QImage oScreen = vdsxtest::grabXRect(m_poConn.get(), nRoot, oAt);
            if (oImage.isNull() || oScreen.size() != oImage.size())
                return false;
            oOwn = readPopup(oImage);
            nSame = 0;
            for (int y = 0; y < oImage.height(); ++y)
                for (int x = 0; x < oImage.width(); ++x)
                    nSame += (oImage.pixel(x, y) & 0xFFFFFF) == (oScreen.pixel(x, y) & 0xFFFFFF);
            // All of it: a corner of the window above it would hide a word.
            return showsText(oOwn) && nSame == oOwn.nPixels;
        },
        kStationStepMs, "the unit's box on top");
    EXPECT_TRUE(bOnTop) << "box " << qPrintable(strBox) << " at " << oAt.x() << "," << oAt.y()
                        << " " << oAt.width() << "x" << oAt.height() << ": " << oOwn.nMarks
                        << " of " << oOwn.nPixels << " pixels stand out, " << nSame
                        << " of them on the screen as in the box";
    // Also on a screenshot of the screen.
    if (!strBox.isEmpty())
        expectTextIn(QStringLiteral("the unit's box"), {}, QStringLiteral("^DSX Message$"),
                     QStringLiteral("Return"));
    // The answered box gives the keyboard back to the window: a menu key works at once.
    expectTextIn(QStringLiteral("View menu after the unit's box"), {QStringLiteral("alt+v")},
                 QStringLiteral(".*"));
    endStation();
}

// Without a window manager nothing but the station keeps a floating dock over its window: a
// page dock the unit floats (its sound-velocity editor) stays above the window after a box of
// the unit was answered, where the operator finds it as the View menu says it is shown.
TEST_F(CStationPopups, FloatingPageDockStaysAboveTheWindowAfterABox)
{
    startStation(false);
    if (HasFatalFailure())
        return;
    waitForFirstView();
    if (HasFatalFailure())
        return;
    constexpr quint16 kStationControlPort = 25035;
    QUdpSocket oUnit;
    auto send = [&](const QByteArray &baSentence) {
        ASSERT_EQ(oUnit.writeDatagram(baSentence, QHostAddress(QHostAddress::LocalHost),
                                      kStationControlPort),
                  baSentence.size());
    };
    // Stacked lowest first: the station's windows are the screen's own children here.
    const xcb_window_t nWindow = m_strWindow.toUInt();
    auto levelOf = [&](xcb_window_t nOf) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> poTree(
            xcb_query_tree_reply(m_poConn.get(), xcb_query_tree(m_poConn.get(), rootWindow()),
                                 nullptr),
            &std::free);
        if (!poTree)
            return -1;
        const xcb_window_t *pnChildren = xcb_query_tree_children(poTree.get());
        for (int i = 0; i < xcb_query_tree_children_length(poTree.get()); ++i)
            if (pnChildren[i] == nOf)
                return i;
        return -1;
    };
    QString strDock;
    auto dockAbove = [&] {
        strDock = visibleWindows(m_strXdotool, m_nStation, QStringLiteral("^SVP Editor$")).value(0);
        return !strDock.isEmpty() && levelOf(strDock.toUInt()) > levelOf(nWindow)
               && levelOf(nWindow) >= 0;
    };
    // The unit's reply that opens its editor: the page dock floats over the window.
    send("$VTDSX,450,486");
    ASSERT_TRUE(
        stationWait(*m_poRun, dockAbove, kStationStepMs, "the editor's dock over the window"))
        << qPrintable(keyboardNow()) << qPrintable(m_poRun->progress());

    send("$VTDSX,470,301,0,11,DSX Message,Transducer temperature is high. Check the cooling "
         "water.");
    expectTextIn(QStringLiteral("the unit's box"), {}, QStringLiteral("^DSX Message$"),
                 QStringLiteral("Return"));
    if (HasFatalFailure())
        return;
    // The window takes the keyboard back once it has been raised, after the box went.
    ASSERT_TRUE(stationWait(
        *m_poRun, [&] { return windowHasKeyboard(); }, kStationStepMs,
        "the station's window to take the keyboard"))
        << qPrintable(keyboardNow());
    EXPECT_TRUE(stationWait(*m_poRun, dockAbove, kStationStepMs,
                            "the editor's dock over the window after the box"))
        << "dock " << qPrintable(strDock) << " at level " << levelOf(strDock.toUInt())
        << ", the window " << qPrintable(m_strWindow) << " at " << levelOf(nWindow) << "\n"
        << qPrintable(keyboardNow());
    endStation();
}
