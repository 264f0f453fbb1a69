// The viewer base and the host window against the viewer stand-in (offscreen: the handle
// is sent, nothing is embedded), and the host window's signal delivery on its own.
#include "OrvidClient/MessageClient.h"
#include "OrvidClient/ObjectIdAllocator.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/OrvidSchema.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"
#include "TransportFakes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaType>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <thread>
#include <type_traits>

#include <unistd.h>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using std::chrono::milliseconds;

namespace {

const SShutdownWaits kHostShortWaits{milliseconds(200), milliseconds(200)};
// With these numbers a viewer that never confirms its destruction costs ten waits of 20 ms, about
// 200 ms. The silent viewer test checks the first and last number: ten pump calls, each with the
// argument 1.
const SDestroyWaits kShortDestroy{10, milliseconds(20), 1};
// For tests in which the creation is never rightly confirmed: init gives up after 300 ms, so the
// expected failure comes quickly.
const SHostWindowWaits kShortHostWaits{milliseconds(300), kShortDestroy};
// Where the viewer confirms: the wait ends at its answer, however late a busy machine makes it.
const SHostWindowWaits kAnsweredHostWaits{milliseconds(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)),
                                          kShortDestroy};

// Decodes the whole log for T afresh on each call and keeps the logged order, which lets the tests
// compare by index and use front and back. The result is a snapshot and may still lack messages
// that the other process has yet to write.
template <class T>
std::vector<T> logged(const orvidtest::CStandInProcess &oStandIn)
{
    std::vector<T> vec;
    for (const auto &vecBytes : oStandIn.loggedBytes(QString::fromStdString(wireTypeName<T>()))) {
        Vorn::Orvid::Codec::CCompactReader oReader(vecBytes.data(), vecBytes.size());
        // The header stands before the record in the logged bytes. It has to be read, though its
        // value is dropped, so that the reader stands at the start of T.
        Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        vec.push_back(Vorn::Orvid::Codec::read<T>(oReader));
    }
    return vec;
}

// The client comes back even when the connection failed. Callers therefore assert that
// dispatcher() is set before they use it.
std::shared_ptr<MessageClient> connectTo(const orvidtest::CStandInProcess &oStandIn)
{
    return std::make_shared<MessageClient>(
        oStandIn.pipeName(), orvidtest::standInOpen(vdsxtest::scaledMs(2000), milliseconds(1000)),
        kHostShortWaits);
}

// Waits (bounded) until the stand-in logged a message of type T.
template <class T>
bool waitForLogged(const orvidtest::CStandInProcess &oStandIn, size_t nCount = 1)
{
    QElapsedTimer oTimer;
    oTimer.start();
    while (logged<T>(oStandIn).size() < nCount && oTimer.elapsed() < vdsxtest::scaledMs(4000))
        std::this_thread::sleep_for(milliseconds(5)); // another process writes the log
    // Reads the log once more after the loop, so a message that came during the last sleep still
    // counts even if the time has run out.
    return logged<T>(oStandIn).size() >= nCount;
}

// Builds a message as the reader would hand it over. The id is ignored for types that are not
// viewer messages: if constexpr drops the assignment for them, so they need no ViewerId member.
template <class T>
std::shared_ptr<const IMessage> incoming(int32_t nViewerId = 0)
{
    T oRecord;
    if constexpr (std::is_base_of<::Vantrel::Vorn::Orvid::ViewerMessage, T>::value)
        oRecord.ViewerId = nViewerId;
    return std::make_shared<Vorn::Orvid::QtClient::Message<T>>(oRecord);
}

// Records what the window emits, in order, as "<signal> <viewer id or type name>".
struct SignalLog {
    std::vector<std::string> vec;
    // The connections write through this object's address, so a copy of the log would receive
    // nothing. The lambdas have no receiver object and run directly in the emitting thread. They
    // turn the record into text at once and keep no pointer to it.
    explicit SignalLog(OrvidHostWindow &oWindow)
    {
        QObject::connect(&oWindow, &OrvidHostWindow::MouseMovedMessageReceived,
                         [this](const MouseMovedMessage *po) {
                             vec.push_back("MouseMoved " + std::to_string(po->ViewerId));
                         });
        QObject::connect(
            &oWindow, &OrvidHostWindow::ErrorMessageReceived,
            [this](const ErrorMessage *po) { vec.push_back("Error " + std::to_string(po->Code)); });
        QObject::connect(
            &oWindow, &OrvidHostWindow::UnknownMessageReceived,
            [this](const IMessage *po) { vec.push_back("Unknown " + po->typeName()); });
    }
};

} // namespace

TEST(OrvidViewerBase, IdsComeInTurnAndEveryPropertyChangeSendsTheWholeMap)
{
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN);
    auto ptrClient = connectTo(oStandIn);
    ASSERT_TRUE(ptrClient->dispatcher());
    // Ids start at 0, and a released one is held back until five more have been released.
    ObjectIdAllocator oIds(0, 5);
    {
        AbstractOrvidViewer oFirst(oIds, kShortDestroy);
        AbstractOrvidViewer oSecond(oIds, kShortDestroy);
        // Construction takes no id. Until init the viewer reports -1 and has no dispatcher.
        EXPECT_EQ(oFirst.viewerId(), -1);
        EXPECT_FALSE(oFirst.dispatcher());
        oFirst.init(ptrClient, {{"a", "1"}});
        oSecond.init(ptrClient, {});
        EXPECT_EQ(oFirst.viewerId(), 0);
        EXPECT_EQ(oSecond.viewerId(), 1);
        EXPECT_EQ(oFirst.dispatcher(), ptrClient->dispatcher());
        oFirst.setProperty("b", "2");
        oFirst.setProperty("a", "3");
        // Removing a key that is not there still sends the map, unchanged. That is why the second
        // and third expected maps are equal.
        oFirst.removeProperty("absent");
        oFirst.removeProperty("a");
    }
    // Both earlier viewers are gone by now, which makes two releases. That is short of the five
    // needed, so neither 0 nor 1 may come back and the next new id is 2.
    AbstractOrvidViewer oThird(oIds, kShortDestroy);
    oThird.init(ptrClient, {});
    EXPECT_EQ(oThird.viewerId(), 2) << "a released id must wait for five more releases";

    ASSERT_TRUE(waitForLogged<UpdateConfigurationMessage>(oStandIn, 4));
    const auto vecUpdates = logged<UpdateConfigurationMessage>(oStandIn);
    // One map for each of the four property calls. The starting map {a: 1} is not among them,
    // because init sends no update of its own. It shows up merged into the first: setting b gives
    // {a: 1, b: 2}.
    const std::vector<StringMap> vecExpected{
        {{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "2"}}, {{"a", "3"}, {"b", "2"}}, {{"b", "2"}}};
    ASSERT_EQ(vecUpdates.size(), vecExpected.size());
    for (size_t i = 0; i < vecUpdates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vecUpdates[i].Configuration, vecExpected[i]);
        EXPECT_EQ(vecUpdates[i].ViewerId, 0);
        EXPECT_EQ(vecUpdates[i].Confirmation, 1);
    }
    // The third viewer is still alive, so two destroy messages are due. Locals are destroyed in
    // reverse order of declaration, which puts id 1 before id 0.
    ASSERT_TRUE(waitForLogged<DestroyViewerMessage>(oStandIn, 2));
    const auto vecDestroys = logged<DestroyViewerMessage>(oStandIn);
    EXPECT_EQ(vecDestroys[0].ViewerId, 1);
    EXPECT_EQ(vecDestroys[1].ViewerId, 0);
}

TEST(OrvidViewerBase,
     ASilentViewerProcessCostsTheWaitsWithThePumpBetweenThemAndAnUninitialisedOneNothing)
{
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN, "DestroyViewer silent\n");
    auto ptrClient = connectTo(oStandIn);
    ASSERT_TRUE(ptrClient->dispatcher());
    ObjectIdAllocator oIds(0, 5);
    int nPumps = 0;
    {
        // Without init there is no id to give back and no process to tell, so the destructor must
        // neither wait nor call the pump.
        AbstractOrvidViewer oNever(oIds, kShortDestroy);
        oNever.setEventPump([&nPumps](uint32_t) { ++nPumps; });
    }
    EXPECT_EQ(nPumps, 0);
    std::vector<uint32_t> vecPumpArgs;
    {
        AbstractOrvidViewer oViewer(oIds, kShortDestroy);
        oViewer.setEventPump([&vecPumpArgs](uint32_t n) { vecPumpArgs.push_back(n); });
        oViewer.init(ptrClient, {});
    }
    // The count and the argument are the first and last values of kShortDestroy. A change there
    // has to be followed here.
    EXPECT_EQ(vecPumpArgs, std::vector<uint32_t>(10, 1u));
    ASSERT_TRUE(waitForLogged<DestroyViewerMessage>(oStandIn));
    EXPECT_EQ(logged<DestroyViewerMessage>(oStandIn).size(), 1u);
    // The id went back even without the confirmation.
    EXPECT_THROW(oIds.release(0), std::invalid_argument);
}

TEST(OrvidHostWindow, InitSendsTheHandleAndTheSizeInDevicePixelsAndEmbedsNothingOffscreen)
{
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN);
    auto ptrClient = connectTo(oStandIn);
    ASSERT_TRUE(ptrClient->dispatcher());
    OrvidHostWindow oWindow(nullptr, kAnsweredHostWaits);
    // A fixed ratio makes the expected sizes independent of the screen the test runs on.
    oWindow.setPixelRatioSource([] { return 1.5; });
    // There is no client yet, so this sends nothing. Init sends the size later as 400 x 1.5 = 600
    // by 300 x 1.5 = 450, the first resize checked below.
    oWindow.resize(400, 300);
    oWindow.init(ptrClient, {{"k", "v"}});
    EXPECT_FALSE(oWindow.container());
    ASSERT_TRUE(waitForLogged<CreateViewerMessage>(oStandIn));
    const auto oCreate = logged<CreateViewerMessage>(oStandIn).at(0);
    EXPECT_EQ(oCreate.WindowHandle, static_cast<int64_t>(oWindow.winId()));
    EXPECT_EQ(oCreate.ViewerId, oWindow.viewerId());
    EXPECT_EQ(oCreate.Configuration, (StringMap{{"k", "v"}}));
    EXPECT_FALSE(oCreate.WaitHandleName.has_value());

    oWindow.setPixelRatioSource([] { return 1.25; });
    oWindow.show();
    // 301 x 1.25 is 376.25 and is sent as 376, while 300 x 1.25 is exactly 375. The odd width is
    // there to cover a product that is not whole.
    oWindow.resize(301, 300);
    QCoreApplication::processEvents();
    // Showing may send a size of its own first; the last one sent is the 301 x 300 one.
    const auto fnLastIs = [&oStandIn](int32_t nX, int32_t nY) {
        const auto vec = logged<ResizeViewerMessage>(oStandIn);
        return !vec.empty() && vec.back().X == nX && vec.back().Y == nY;
    };
    QElapsedTimer oTimer;
    oTimer.start();
    // Waits for the last size and not for a number of messages, since how many sizes go out on
    // showing is not fixed.
    while (!fnLastIs(376, 375) && oTimer.elapsed() < vdsxtest::scaledMs(4000))
        std::this_thread::sleep_for(milliseconds(5)); // another process writes the log
    const auto vecResizes = logged<ResizeViewerMessage>(oStandIn);
    ASSERT_FALSE(vecResizes.empty());
    EXPECT_EQ(vecResizes.front().X, 600);
    EXPECT_EQ(vecResizes.front().Y, 450);
    EXPECT_TRUE(fnLastIs(376, 375))
        << "last sent: " << vecResizes.back().X << " x " << vecResizes.back().Y;
}

TEST(OrvidHostWindow, InitWithoutTheRightConfirmationFailsButDestructionStillDestroysTheViewer)
{
    const struct {
        const char *pszName;
        const char *pszScript;
    } aRows[] = {{"no answer", "CreateViewer silent\n"},
                 {"an answer for another viewer", "CreateViewer id 4242\n"}};
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN, oRow.pszScript);
        auto ptrClient = connectTo(oStandIn);
        ASSERT_TRUE(ptrClient->dispatcher());
        int32_t nId = -1;
        {
            OrvidHostWindow oWindow(nullptr, kShortHostWaits);
            try {
                oWindow.init(ptrClient, {});
                ADD_FAILURE() << "init returned";
            } catch (const std::logic_error &e) {
                EXPECT_STREQ(e.what(), "No response from server marking viewer created");
            }
            // Read while the window still exists. A failed init leaves the id in place, and the
            // destructor needs it to tell the viewer process which viewer to drop.
            nId = oWindow.viewerId();
            EXPECT_FALSE(oWindow.container());
        }
        ASSERT_TRUE(waitForLogged<DestroyViewerMessage>(oStandIn));
        EXPECT_EQ(logged<DestroyViewerMessage>(oStandIn).at(0).ViewerId, nId);
        // Init throws before it sends the size. The destroy message goes out last and has been
        // logged by now, so a resize sent earlier would already be in the log.
        EXPECT_TRUE(logged<ResizeViewerMessage>(oStandIn).empty());
    }
}

TEST(OrvidHostWindow, HeldMessagesComeOutInOrderAtTheOutermostEndAndUntypedOnesAsUnknown)
{
    OrvidHostWindow oWindow;
    SignalLog oLog(oWindow);
    oWindow.beginDelayServerMessages();
    // The calls nest: the depth is now 2, the first end brings it to 1 and releases nothing, and
    // the second brings it to 0 and emits the three held messages in order of arrival.
    oWindow.beginDelayServerMessages();
    oWindow.onMessageReceived(incoming<MouseMovedMessage>(1));
    // The window has no signal of its own for this type, so it comes out through the unknown
    // signal, in its place among the typed ones.
    oWindow.onMessageReceived(incoming<ExtensionLoadedMessage>());
    oWindow.endDelayServerMessages();
    EXPECT_TRUE(oLog.vec.empty()) << "still held at depth 1";
    oWindow.onMessageReceived(incoming<Quarn::SurveyExtentUpdatedMessage>());
    oWindow.endDelayServerMessages();
    EXPECT_EQ(oLog.vec,
              (std::vector<std::string>{
                  "MouseMoved 1", "Unknown Vantrel.Vorn.Orvid.ExtensionLoadedMessage",
                  "Unknown Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyExtentUpdatedMessage"}));

    oLog.vec.clear();
    try {
        // One end too many must throw and leave the depth at 0. If it went below, the next begin
        // would no longer hold messages back.
        oWindow.endDelayServerMessages();
        ADD_FAILURE() << "no error at depth 0";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "Too many endDelayServerMessages");
    }
    EXPECT_TRUE(oLog.vec.empty());
    oWindow.onMessageReceived(incoming<MouseMovedMessage>(2));
    EXPECT_EQ(oLog.vec, std::vector<std::string>{"MouseMoved 2"})
        << "depth stays 0 after the error";
}

TEST(OrvidHostWindow, MessagesFromTheReaderThreadArriveQueuedAndAWriteFailureAsError999)
{
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN,
                                        "UpdateConfiguration send MouseMoved 0\n");
    auto ptrClient = connectTo(oStandIn);
    ASSERT_TRUE(ptrClient->dispatcher());
    OrvidHostWindow oWindow(nullptr, kAnsweredHostWaits);
    SignalLog oLog(oWindow);
    oWindow.init(ptrClient, {});
    oWindow.attachReader(true);
    // Attaching twice must not register the window twice, or the single report would be emitted
    // two times.
    oWindow.attachReader(true);
    oWindow.setProperty("ask", "for a report");
    QElapsedTimer oTimer;
    oTimer.start();
    // The report is read on another thread and queued for the window, so nothing is emitted until
    // this thread processes its events.
    while (oLog.vec.empty() && oTimer.elapsed() < vdsxtest::scaledMs(4000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(oLog.vec, std::vector<std::string>{"MouseMoved 0"}) << "registered once";

    oLog.vec.clear();
    // With the other end gone, the next property change cannot be written. The failure reaches the
    // window as an error message with code 999.
    oStandIn.stop();
    oWindow.setProperty("after", "gone");
    oTimer.restart();
    while (oLog.vec.empty() && oTimer.elapsed() < vdsxtest::scaledMs(4000))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(oLog.vec.empty());
    // How many errors arrive is left open, as more than one write may fail. What matters is that
    // nothing else comes.
    for (const std::string &str : oLog.vec)
        EXPECT_EQ(str, "Error 999");
}

TEST(OrvidHostWindow, DeletingTheWindowDropsDeliveriesStillQueuedForIt)
{
    // The confirmation comes late, so the destruction waits while deliveries for the window
    // are still queued: none may reach it, then or later.
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN, "DestroyViewer delay 100\n");
    auto ptrClient = connectTo(oStandIn);
    ASSERT_TRUE(ptrClient->dispatcher());
    // Made with new so that the test chooses when the destruction runs, with the queue still full.
    auto *poWindow = new OrvidHostWindow(nullptr, kAnsweredHostWaits);
    poWindow->init(ptrClient, {});
    poWindow->attachReader(true);
    int nDelivered = 0;
    QObject::connect(poWindow, &OrvidHostWindow::MouseMovedMessageReceived,
                     [&nDelivered](const MouseMovedMessage *) { ++nDelivered; });
    std::thread oFlood([poWindow] {
        for (int i = 0; i < 2000; ++i)
            poWindow->messageReceived(incoming<MouseMovedMessage>(i));
    });
    // All 2000 calls are over before the delete, and this thread has processed no events since, so
    // whatever they queued is still waiting.
    oFlood.join();
    delete poWindow;
    // A delivery that outlived the window would run here and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(nDelivered, 0);
    ASSERT_TRUE(waitForLogged<DestroyViewerMessage>(oStandIn));
}

// A window goes as the child of others that are being taken apart (the main window's at
// close): the wait for a viewer that says goodbye late runs none of the thread's events, a
// timer due or a call queued for another object, which would reach objects half destroyed.
// They run once the thread's own loop runs again.
TEST(OrvidHostWindow, TheWaitForALateGoodbyeRunsNoEvents)
{
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN, "DestroyViewer delay 100\n");
    auto ptrClient = connectTo(oStandIn);
    ASSERT_TRUE(ptrClient->dispatcher());
    auto *poWindow = new OrvidHostWindow(nullptr, kAnsweredHostWaits);
    poWindow->init(ptrClient, {});
    // Receiver of both the timer and the queued call. It outlives the window, so deleting the
    // window does not cancel them.
    QObject oOther;
    QStringList lstRan;
    QTimer::singleShot(0, &oOther, [&lstRan] { lstRan << QStringLiteral("timer"); });
    QMetaObject::invokeMethod(
        &oOther, [&lstRan] { lstRan << QStringLiteral("queued call"); }, Qt::QueuedConnection);
    // The timer is due at once and the call is already queued, so both would run during the wait
    // of about 100 ms if it processed events.
    delete poWindow;
    EXPECT_TRUE(lstRan.isEmpty()) << lstRan.join(',').toStdString();
    ASSERT_TRUE(waitForLogged<DestroyViewerMessage>(oStandIn));
    // Both must still run afterwards: the wait may put events off but not lose them.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        QCoreApplication::processEvents();
        return lstRan.size() == 2;
    }));
}

TEST(OrvidHostWindow, InitWithAnUnconnectedClientRaisesInsteadOfUsingAMissingReader)
{
    // The process id in the name keeps a parallel run from serving this pipe by chance, and the
    // small timings make the failed connection short.
    auto ptrClient
        = std::make_shared<MessageClient>("nobody-serves-" + std::to_string(::getpid()),
                                          SPipeTimings{2, milliseconds(10), milliseconds(100)});
    ASSERT_FALSE(ptrClient->reader());
    OrvidHostWindow oWindow(nullptr, kShortHostWaits);
    try {
        oWindow.init(ptrClient, {});
        ADD_FAILURE() << "init returned";
    } catch (const std::logic_error &e) {
        EXPECT_STREQ(e.what(), "OrvidHostWindow::init needs a connected client");
    }
    // Attaching needs the reader too, so it must throw as init does and not go on with a null one.
    EXPECT_THROW(oWindow.attachReader(true), std::logic_error);
    oWindow.resize(10, 10); // no dispatcher: nothing to send, no crash
}

// The record pointer of every typed signal is a meta-type named after the wire type: a plain
// pointer of eight bytes, movable, without a meta-object, copied as given.
TEST(OrvidHostWindow, EveryTypedRecordPointerIsAMetaTypeOfItsWireName)
{
    OrvidHostWindow oWindow;
    const char *const aszTyped[] = {
        "ErrorMessage",
        "HandshakeMessage",
        "KeyboardEventMessage",
        "ListObjectsResponseMessage",
        "MeasurementMessage",
        "MouseEventMessage",
        "MouseMovedMessage",
        "QueryNavigationStateResponseMessage",
        "ObjectPickedMessage",
        "QueryObjectDistanceResponseMessage",
        "QueryInteractionActionsResponseMessage",
        "QueryProjectedCoordinatesResponseMessage",
        "QueryTerrainColorsResponseMessage",
        "QueryTerrainElevationsResponseMessage",
        "RasterCreatedMessage",
        "ShowContextMenuMessage",
        "TerminatedMessage",
        "ViewerCreatedMessage",
        "ViewerDestroyedMessage",
    };
    for (const char *szStruct : aszTyped) {
        const std::string strName = std::string("Vantrel.Vorn.Orvid.") + szStruct + "*";
        SCOPED_TRACE(strName);
        // The lookup goes by name at run time and gives UnknownType for a name that was never
        // registered.
        const int nType = QMetaType::type(strName.c_str());
        ASSERT_NE(nType, int(QMetaType::UnknownType));
        EXPECT_EQ(QMetaType::sizeOf(nType), 8);
        EXPECT_TRUE(QMetaType::typeFlags(nType) & QMetaType::MovableType);
        EXPECT_EQ(QMetaType::metaObjectForType(nType), nullptr);
        // Any address would do as the sample value. The window's is at hand, and it is compared
        // but never followed.
        const void *pvRecord = &oWindow;
        // Create takes the address of the value to copy, and the value here is itself a pointer,
        // hence the address of pvRecord.
        void *pvCopy = QMetaType::create(nType, &pvRecord);
        ASSERT_NE(pvCopy, nullptr);
        EXPECT_EQ(*static_cast<const void **>(pvCopy), pvRecord);
        // Frees the copied pointer and not what it points to, so the window is untouched.
        QMetaType::destroy(nType, pvCopy);
    }
}
