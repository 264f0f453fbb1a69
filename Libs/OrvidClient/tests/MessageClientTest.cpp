// A connection built from a pipe name, against the viewer stand-in as a child process.
#include "OrvidClient/MessageClient.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "Platform/Fifo.h"
#include "StandInProcess.h"
#include "TestEnvironment.h"
#include "TransportFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace Vorn::Orvid::QtClient;
using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

// The first argument is passed through scaledMs and the second is a fixed second.
SPipeTimings clientFastOpen()
{
    return orvidtest::standInOpen(vdsxtest::scaledMs(2000), milliseconds(1000));
}
// Bounds what the client's destructor can spend on the shutdown exchange when no reply comes, as
// with the command-only pipe below.
const SShutdownWaits kClientShortWaits{milliseconds(200), milliseconds(200)};

// Polls the condition every 5 ms until it holds or the scaled four seconds are over. The condition
// is asked once more after the loop, so a change during the last sleep still counts as success.
bool waitUntil(const std::function<bool()> &fnDone)
{
    const auto deadline = Clock::now() + milliseconds(vdsxtest::scaledMs(4000));
    while (!fnDone() && Clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5)); // the reader thread sets it
    return fnDone();
}

} // namespace

TEST(MessageClient, NoViewerLeavesTheWriterClosedAndNoReaderOrDispatcher)
{
    // The ten attempts 200 ms apart of the real pipe timings: about two seconds.
    const auto start = Clock::now();
    // The process id keeps the pipe name apart from that of another test run at the same time. No
    // timings are passed, so the default ones are measured here.
    MessageClient oClient("no-viewer-" + std::to_string(::getpid()));
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(oClient.writer());
    EXPECT_FALSE(oClient.writer()->isOpen());
    EXPECT_FALSE(oClient.dispatcher());
    EXPECT_FALSE(oClient.reader());
    // Ten attempts have nine pauses between them, and 9 * 200 ms gives the 1800 ms. A lower figure
    // would mean the client gave up early.
    EXPECT_GE(elapsed, milliseconds(1800));
    // Registering needs the connection's parts, which were not created, so the call has to throw
    // instead of passing over the missing viewer.
    EXPECT_THROW(registerQuarnFactories(oClient), std::logic_error);
}

TEST(MessageClient, ConnectsSendsTheVersionFirstAndShutsDownInOrder)
{
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN);
    {
        // The inner scope ends the client before the log is examined, because its destruction is
        // what sends the last two messages.
        MessageClient oClient(oStandIn.pipeName(), clientFastOpen(), kClientShortWaits);
        ASSERT_TRUE(oClient.writer()->isOpen());
        ASSERT_TRUE(oClient.dispatcher());
        ASSERT_TRUE(oClient.reader());
    }
    ASSERT_TRUE(oStandIn.waitForLogged(3));
    EXPECT_EQ(oStandIn.loggedTypes(), (QStringList{"Vantrel.Vorn.Orvid.OrvidVersionMessage",
                                                   "Vantrel.Vorn.Orvid.TerminateMessage",
                                                   "Vantrel.Vorn.Orvid.TerminatedMessage"}));
}

TEST(MessageClient, WithoutTheReplyPipeItCountsAsConnectedAndItsReaderStops)
{
    const std::string strName = "command-only-" + std::to_string(::getpid());
    // Just the command pipe is created. The reply pipe, the same name with "Out" added, is removed
    // in case an earlier run left one behind.
    const std::string strPath = platform::fifoPath(strName);
    std::string strError;
    ASSERT_TRUE(platform::createFifo(strPath, strError)) << strError;
    ::unlink(platform::fifoPath(strName + "Out").c_str());
    // Someone must read the command pipe for its write end to open.
    const int nReadEnd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK);
    // O_NONBLOCK lets the read end open at once although no writer exists yet. The descriptor must
    // stay open while the client lives, or its command pipe would have no reader.
    ASSERT_GE(nReadEnd, 0);
    {
        MessageClient oClient(strName, SPipeTimings{3, milliseconds(10), milliseconds(200)},
                              kClientShortWaits);
        // Being connected is judged by the command pipe alone, so the missing reply pipe shows in
        // the reader and not here.
        EXPECT_TRUE(oClient.writer()->isOpen());
        ASSERT_TRUE(oClient.dispatcher());
        ASSERT_TRUE(oClient.reader());
        EXPECT_TRUE(waitUntil([&] { return oClient.reader()->hasStopped(); }))
            << "the reader's first read should fail at once";
    }
    ::close(nReadEnd);
    ::unlink(strPath.c_str());
}

TEST(MessageClient, ASurveyReportRightAfterTheExtensionRequestReachesTheReceivers)
{
    // The stand-in answers the request and reports a survey in the same breath: the
    // factories must be in place before the request leaves.
    orvidtest::CStandInProcess oStandIn(VDSX_VIEWER_STAND_IN,
                                        "LoadExtension send SurveyExtentUpdated\n");
    MessageClient oClient(oStandIn.pipeName(), clientFastOpen(), kClientShortWaits);
    ASSERT_TRUE(oClient.reader());
    orvidtest::CRecordingReceiver oMessages;
    orvidtest::CRecordingReceiver oErrors;
    // Both receivers are added before the factories are registered, since that call also sends the
    // request and the answers could otherwise arrive with nobody listening.
    oClient.reader()->addMessageReceiver(&oMessages);
    oClient.reader()->addErrorReceiver(&oErrors);
    registerQuarnFactories(oClient);
    ASSERT_TRUE(oMessages.waitForCount(2, milliseconds(vdsxtest::scaledMs(4000))));
    std::vector<std::string> vecTypes = oMessages.typeNames();
    // Sorting makes the comparison independent of the order in which the two messages were
    // recorded.
    std::sort(vecTypes.begin(), vecTypes.end());
    EXPECT_EQ(vecTypes, (std::vector<std::string>{
                            "Vantrel.Vorn.Orvid.ExtensionLoadedMessage",
                            "Vantrel.Vorn.Orvid.Extensions.Quarn.SurveyExtentUpdatedMessage"}));
    EXPECT_TRUE(oErrors.messages().empty());
    EXPECT_FALSE(oClient.reader()->hasStopped());
    ASSERT_TRUE(oStandIn.waitForLogged(2));
    // Entry 0 is the version message sent on connecting, so the extension request is entry 1.
    // value() yields an empty string instead of failing if the entry is missing.
    EXPECT_EQ(oStandIn.loggedTypes().value(1), "Vantrel.Vorn.Orvid.LoadExtensionMessage");
    // The receivers are declared after the client and so are destroyed before it. They must be
    // taken off while the reader still runs, or it would hold pointers to dead objects.
    oClient.reader()->removeMessageReceiver(&oMessages);
    oClient.reader()->removeErrorReceiver(&oErrors);
}
