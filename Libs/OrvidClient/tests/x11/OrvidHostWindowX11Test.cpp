// The host window on a real X server: the viewer stand-in makes its window(s) below the
// host's native window, and the host wraps the only one in a container. Runs on the xcb
// platform when DISPLAY names a server (scripts/test.sh starts one), and is skipped without.
#include "OrvidClient/LetGoWindows.h"
#include "OrvidClient/MessageClient.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/OrvidSchema.h"
#include "Platform/X11Windows.h"
#include "StandInProcess.h"
#include "StderrCapture.h"
#include "X11HostRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <csignal>
#include <chrono>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
using std::chrono::milliseconds;

using orvidtest::fastOpen;
using orvidtest::kHostWaits;
using orvidtest::kShortWaits;
using orvidtest::SShownHost;

namespace {

constexpr QRgb kStandInColour = 0xff3366cc;

// What the server says about one window, through a connection of the test's own.
class CX11Query
{
public:
    CX11Query() : m_poConnection(xcb_connect(nullptr, nullptr)) {}
    ~CX11Query() { xcb_disconnect(m_poConnection); }
    CX11Query(const CX11Query &) = delete;
    CX11Query &operator=(const CX11Query &) = delete;

    uint32_t parentOf(uint32_t nWindow) const
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> ptr(
            xcb_query_tree_reply(m_poConnection, xcb_query_tree(m_poConnection, nWindow), nullptr),
            &std::free);
        return ptr ? ptr->parent : 0;
    }
    bool isAncestor(uint32_t nAncestor, uint32_t nWindow) const
    {
        for (uint32_t n = parentOf(nWindow); n != 0; n = parentOf(n))
            if (n == nAncestor)
                return true;
        return false;
    }
    bool isViewable(uint32_t nWindow) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> ptr(
            xcb_get_window_attributes_reply(
                m_poConnection, xcb_get_window_attributes(m_poConnection, nWindow), nullptr),
            &std::free);
        return ptr && ptr->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool exists(uint32_t nWindow) const
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> ptr(
            xcb_get_window_attributes_reply(
                m_poConnection, xcb_get_window_attributes(m_poConnection, nWindow), nullptr),
            &std::free);
        return ptr != nullptr;
    }
    QSize size(uint32_t nWindow) const
    {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> ptr(
            xcb_get_geometry_reply(m_poConnection, xcb_get_geometry(m_poConnection, nWindow),
                                   nullptr),
            &std::free);
        return ptr ? QSize(ptr->width, ptr->height) : QSize();
    }

private:
    xcb_connection_t *m_poConnection;
};

// Runs the event loop until fnDone holds, for at most four seconds.
bool processEventsUntil(const std::function<bool()> &fnDone)
{
    QElapsedTimer oTimer;
    oTimer.start();
    while (!fnDone() && oTimer.elapsed() < vdsxtest::scaledMs(4000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return fnDone();
}

template <class T>
std::vector<T> logged(const orvidtest::CStandInProcess &oStandIn)
{
    std::vector<T> vec;
    for (const auto &vecBytes : oStandIn.loggedBytes(QString::fromStdString(wireTypeName<T>()))) {
        Vorn::Orvid::Codec::CCompactReader oReader(vecBytes.data(), vecBytes.size());
        Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        vec.push_back(Vorn::Orvid::Codec::read<T>(oReader));
    }
    return vec;
}

} // namespace

TEST(X11WindowWalk, FindsEveryNativeDescendantParentFirst)
{
    SKIP_WITHOUT_X11();
    QWidget oTop;
    auto *poChild = new QWidget(&oTop);
    poChild->setAttribute(Qt::WA_NativeWindow);
    auto *poGrandChild = new QWidget(poChild);
    poGrandChild->setAttribute(Qt::WA_NativeWindow);
    oTop.show();
    const QList<quint32> lst = platform::findDescendantWindows(oTop.winId());
    const int nChild = lst.indexOf(static_cast<quint32>(poChild->winId()));
    const int nGrandChild = lst.indexOf(static_cast<quint32>(poGrandChild->winId()));
    EXPECT_GE(nChild, 0);
    EXPECT_GT(nGrandChild, nChild);
    EXPECT_TRUE(platform::findDescendantWindows(poGrandChild->winId()).isEmpty());
    EXPECT_TRUE(platform::findDescendantWindows(0).isEmpty());
    EXPECT_TRUE(platform::findDescendantWindows(0x1fffffff).isEmpty()) << "no such window";
}

TEST(OrvidHostWindowX11, EmbedsTheViewersOnlyWindowFollowsResizesAndDestroysOnDeletion)
{
    SKIP_WITHOUT_X11();
    const orvidtest::CXErrors oXErrors;
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN, "DestroyViewer delay 300\n",
                                        {"--x11-children=1"});
    auto ptrClient = std::make_shared<MessageClient>(oStandIn.pipeName(), fastOpen(), kShortWaits);
    ASSERT_TRUE(ptrClient->dispatcher());
    SShownHost oShown(QSize(400, 300));
    OrvidHostWindow *poHost = oShown.poHost;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&oShown.oTop, int(vdsxtest::scaledMs(5000))));
    poHost->init(ptrClient, {});

    ASSERT_EQ(logged<CreateViewerMessage>(oStandIn).size(), 1u);
    EXPECT_EQ(logged<CreateViewerMessage>(oStandIn).at(0).WindowHandle,
              static_cast<int64_t>(poHost->winId()));
    const std::vector<uint32_t> vecChildren = oStandIn.loggedChildWindows();
    ASSERT_EQ(vecChildren.size(), 1u);
    const uint32_t nViewerWindow = vecChildren.front();
    QWidget *poContainer = poHost->container();
    ASSERT_NE(poContainer, nullptr);
    EXPECT_EQ(poContainer->parentWidget(), poHost);

    CX11Query oX11;
    ASSERT_TRUE(processEventsUntil([&] {
        return oX11.parentOf(nViewerWindow) == static_cast<uint32_t>(poContainer->winId())
               && oX11.isViewable(nViewerWindow);
    })) << "the container's window holds the viewer's, shown";
    EXPECT_TRUE(oX11.isAncestor(static_cast<uint32_t>(oShown.oTop.winId()), nViewerWindow));

    oShown.oTop.resize(520, 410);
    const auto fnFollowed = [&] {
        const auto vec = logged<ResizeViewerMessage>(oStandIn);
        return poHost->size() == QSize(520, 410) && oX11.size(nViewerWindow) == poContainer->size()
               && !vec.empty() && vec.back().X == 520 && vec.back().Y == 410;
    };
    EXPECT_TRUE(processEventsUntil(fnFollowed))
        << "viewer window " << oX11.size(nViewerWindow).width() << " x "
        << oX11.size(nViewerWindow).height() << ", container " << poContainer->width() << " x "
        << poContainer->height();

    // What the screen shows inside the container is the viewer's window.
    const auto fnColourShown = [&] {
        const QPoint oCentre = poContainer->mapTo(&oShown.oTop, poContainer->rect().center());
        const QImage oImage = QGuiApplication::primaryScreen()
                                  ->grabWindow(oShown.oTop.winId(), oCentre.x(), oCentre.y(), 1, 1)
                                  .toImage();
        return !oImage.isNull() && oImage.pixel(0, 0) == kStandInColour;
    };
    EXPECT_TRUE(processEventsUntil(fnColourShown));

    // The stand-in answers the destruction only after 300 ms: deletion waits for it.
    QElapsedTimer oClock;
    oClock.start();
    delete poHost;
    EXPECT_GE(oClock.elapsed(), 300);
    ASSERT_EQ(logged<DestroyViewerMessage>(oStandIn).size(), 1u);
    // The viewer's window went with the viewer; nothing of ours touched it after.
    EXPECT_EQ(oXErrors.seen().join(QLatin1Char('\n')).toStdString(), "");
}

TEST(OrvidHostWindowX11, TwoViewerWindowsAreLeftUnwrapped)
{
    SKIP_WITHOUT_X11();
    orvidtest::SEmbeddedStandIn oRig(VDSX_VIEWER_STAND_IN, 2, QSize(300, 200));
    ASSERT_TRUE(oRig.embed());
    const SShownHost &oShown = oRig.oShown;
    const std::vector<uint32_t> &vecChildren = oRig.vecChildren;
    ASSERT_EQ(vecChildren.size(), 2u);
    EXPECT_EQ(oShown.poHost->container(), nullptr);
    CX11Query oX11;
    for (const uint32_t nWindow : vecChildren)
        EXPECT_EQ(oX11.parentOf(nWindow), static_cast<uint32_t>(oShown.poHost->winId()));
}

namespace {

// Windows that were there and have gone, made and destroyed through a connection of the
// test's own; it stays open, so the server gives their ids to nobody else meanwhile.
class CGoneWindows
{
public:
    explicit CGoneWindows(int nCount) : m_poConnection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t *poScreen = xcb_setup_roots_iterator(xcb_get_setup(m_poConnection)).data;
        for (int n = 0; n < nCount; ++n) {
            const uint32_t nWindow = xcb_generate_id(m_poConnection);
            xcb_create_window(m_poConnection, XCB_COPY_FROM_PARENT, nWindow, poScreen->root, 0, 0,
                              1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, poScreen->root_visual, 0,
                              nullptr);
            xcb_destroy_window(m_poConnection, nWindow);
            vecIds.push_back(nWindow);
        }
        std::free(xcb_get_input_focus_reply(m_poConnection, xcb_get_input_focus(m_poConnection),
                                            nullptr));
    }
    ~CGoneWindows() { xcb_disconnect(m_poConnection); }
    CGoneWindows(const CGoneWindows &) = delete;
    CGoneWindows &operator=(const CGoneWindows &) = delete;

    std::vector<uint32_t> vecIds;

private:
    xcb_connection_t *m_poConnection;
};

// Whether Qt reports the server's refusal of its requests about that window: it wraps the
// window, shows it and lets it go, as the host window does with a viewer's.
bool refusalReported(uint32_t nWindow)
{
    const orvidtest::CXErrors oXErrors;
    std::unique_ptr<QWindow> ptrWindow(QWindow::fromWinId(static_cast<WId>(nWindow)));
    ptrWindow->show();
    ptrWindow.reset();
    const QString strId = QStringLiteral("resource id: %1,").arg(nWindow);
    const QStringList lstSeen = oXErrors.seen();
    return std::any_of(lstSeen.begin(), lstSeen.end(), [&](const QString &strError) {
        return strError.contains(QLatin1String("BadWindow")) && strError.contains(strId);
    });
}

} // namespace

// The filter keeps the windows let go last, a bounded few: an older one's refusals are errors
// Qt reports again.
TEST(OrvidHostWindowX11, RefusalsAreQuietOnlyForTheLastWindowsLetGo)
{
    SKIP_WITHOUT_X11();
    CLetGoWindows &oFilter = CLetGoWindows::instance();
    const int nCount = CLetGoWindows::kMaxWindows + 3;
    CGoneWindows oGone(nCount + 1);
    const std::vector<uint32_t> &vecIds = oGone.vecIds;
    for (int n = 0; n < nCount; ++n)
        oFilter.letGo(vecIds[size_t(n)]);
    EXPECT_EQ(oFilter.count(), CLetGoWindows::kMaxWindows);
    for (int n = 0; n < nCount; ++n) {
        const bool bKept = n >= nCount - CLetGoWindows::kMaxWindows;
        SCOPED_TRACE("window let go as number " + std::to_string(n + 1) + " of "
                     + std::to_string(nCount));
        EXPECT_EQ(oFilter.isLetGo(vecIds[size_t(n)]), bKept);
        EXPECT_EQ(refusalReported(vecIds[size_t(n)]), !bKept);
    }
    // The same window let go twice is kept once.
    oFilter.letGo(vecIds[size_t(nCount)]);
    oFilter.letGo(vecIds[size_t(nCount)]);
    EXPECT_EQ(oFilter.count(), CLetGoWindows::kMaxWindows);
    EXPECT_FALSE(refusalReported(vecIds[size_t(nCount)]));
}

// The viewer dies and its window goes with it, while the station still wraps it; then the
// station closes: its window hides and the host window goes. Nothing of that reaches standard
// error as an X error, and the wrapper is let go, whether the server's refusal of a request
// about the window told it first or the owner did (it learnt of the death another way). The
// owner's row goes first: the second viewer's window commonly gets the id of the first, let go
// by then, as a restarted viewer's does.
TEST(OrvidHostWindowX11, AWindowWhoseViewerDiedIsLetGoAndTheCloseIsQuiet)
{
    SKIP_WITHOUT_X11();
    for (const bool bOwnerTells : {true, false}) {
        SCOPED_TRACE(bOwnerTells ? "the owner tells" : "the server tells");
        vdsxtest::CStderrCapture oStderr;
        orvidtest::SEmbeddedStandIn oRig(VDSX_VIEWER_STAND_IN, 1, QSize(300, 200));
        ASSERT_TRUE(oRig.embed());
        OrvidHostWindow *poHost = oRig.oShown.poHost;
        ASSERT_NE(poHost->container(), nullptr);
        ASSERT_EQ(oRig.vecChildren.size(), 1u);
        const uint32_t nWindow = oRig.vecChildren.front();
        ASSERT_EQ(::kill(static_cast<pid_t>(oRig.oStandIn.processId()), SIGKILL), 0);
        CX11Query oX11;
        ASSERT_TRUE(processEventsUntil([&] { return !oX11.exists(nWindow); }));
        // Qt may already have asked something of the window that went and had the server's
        // refusal, which lets the wrapper go by itself; the owner's word must do it at once.
        if (bOwnerTells) {
            poHost->letGoViewerWindow();
            EXPECT_EQ(poHost->container(), nullptr);
        }

        oRig.oShown.oTop.hide();
        EXPECT_TRUE(processEventsUntil([&] { return poHost->container() == nullptr; }))
            << "the wrapper of the window that went is let go";
        delete poHost;
        // Everything the server said about the close has come in once a window shown now is
        // exposed.
        QWidget oProbe;
        oProbe.resize(20, 20);
        oProbe.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&oProbe, int(vdsxtest::scaledMs(5000))));
        const std::string strError = oStderr.text();
        EXPECT_EQ(strError.find("XCB error"), std::string::npos) << strError;
    }
}
