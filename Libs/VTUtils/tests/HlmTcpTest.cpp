#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpClient.h"
#include "VTUtils/HlmTcpServer.h"

#include "TestEnvironment.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace qv::hlmsocktcp;

namespace {

std::string makeFrame(const std::string &oPayload, framing eFraming)
{
    const auto nLength
        = static_cast<std::uint32_t>(oPayload.size() + (eFraming == framing::inclusive ? 4 : 0));
    std::string oFrame(4, '\0');
    for (int i = 0; i < 4; ++i)
        oFrame[i] = static_cast<char>((nLength >> (8 * i)) & 0xFF);
    return oFrame + oPayload;
}

std::string lengthOnly(std::int32_t nLength)
{
    std::string oFrame(4, '\0');
    for (int i = 0; i < 4; ++i)
        oFrame[i] = static_cast<char>((static_cast<std::uint32_t>(nLength) >> (8 * i)) & 0xFF);
    return oFrame;
}

std::string patterned(std::size_t nSize, char cSeed)
{
    std::string oData(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        oData[i] = static_cast<char>(cSeed + i * 31 + (i >> 9));
    return oData;
}

int threadCount()
{
    int nCount = 0;
    if (DIR *pDir = opendir("/proc/self/task")) {
        while (dirent *pEntry = readdir(pDir))
            if (pEntry->d_name[0] != '.')
                ++nCount;
        closedir(pDir);
    }
    return nCount;
}

// Thread-safe record of what a callback received.
template <typename T>
class Recorder
{
public:
    void add(T oValue)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_oValues.push_back(std::move(oValue));
    }
    std::vector<T> values() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_oValues;
    }
    std::size_t size() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_oValues.size();
    }

private:
    mutable std::mutex m_oMutex;
    std::vector<T> m_oValues;
};

class LogRecorder : public Recorder<std::string>
{
public:
    std::size_t count(const std::string &strStart) const
    {
        std::size_t n = 0;
        for (const auto &strText : values())
            n += strText.rfind(strStart, 0) == 0;
        return n;
    }
    std::function<void(std::string)> callback()
    {
        return [this](std::string strText) { add(std::move(strText)); };
    }
};

// The station waits 5 s between connect and listen attempts; the tests wait far less.
SHlmTiming shortTiming()
{
    SHlmTiming oTiming;
    oTiming.nReconnectMs = 300;
    oTiming.nListenRetryMs = 300;
    return oTiming;
}

// A client together with what it received and logged.
struct TestClient {
    TestClient(boost::asio::io_context &oIo, framing eFraming)
        : oClient(oIo, eFraming, shortTiming())
    {
        oClient.setDataCallback([this](std::string oFrame) { oFrames.add(std::move(oFrame)); });
        oClient.setLogCallback(oLog.callback());
    }
    Recorder<std::string> oFrames;
    LogRecorder oLog;
    client oClient;
};

// A clock the test moves by hand, so that a stall limit never races real time.
class ManualClock
{
public:
    stall_policy policy(std::chrono::milliseconds oLimit)
    {
        return {oLimit, [this] {
                    return std::chrono::steady_clock::time_point(
                        std::chrono::milliseconds(m_nMs.load()));
                }};
    }
    void advance(std::chrono::milliseconds oStep) { m_nMs += oStep.count(); }

private:
    std::atomic<std::int64_t> m_nMs{1000000};
};

// A peer that reads nothing, with a receive buffer kept small so that the server's bytes
// soon wait for it.
void connectStalled(boost::asio::ip::tcp::socket &oStalled, unsigned short nPort)
{
    oStalled.open(boost::asio::ip::tcp::v4());
    oStalled.set_option(boost::asio::socket_base::receive_buffer_size(4096));
    oStalled.connect({boost::asio::ip::make_address("127.0.0.1"), nPort});
}

std::size_t totalQueued(const server &oServer)
{
    std::size_t nTotal = 0;
    for (const auto &oPeer : oServer.queuedBytes())
        nTotal += oPeer.second;
    return nTotal;
}

class HlmTcp : public ::testing::Test
{
protected:
    void SetUp() override { m_oIo.start(); }

    std::unique_ptr<server> makeServer(const std::string &strAddress = "127.0.0.1:0",
                                       stall_policy oStall = {})
    {
        auto pServer = std::make_unique<server>(m_oIo.context(), shortTiming());
        pServer->setClientListCallback(
            [this](const std::vector<std::string> &oList) { m_oLists.add(oList); });
        pServer->setLogCallback(m_oServerLog.callback());
        pServer->setStallPolicy(std::move(oStall));
        pServer->start(strAddress);
        return pServer;
    }

    std::unique_ptr<TestClient> makeClient(unsigned short nPort,
                                           framing eFraming = framing::exclusive)
    {
        auto pClient = std::make_unique<TestClient>(m_oIo.context(), eFraming);
        pClient->oClient.connect("127.0.0.1:" + std::to_string(nPort));
        return pClient;
    }

    std::size_t lastListSize() const
    {
        const auto oLists = m_oLists.values();
        return oLists.empty() ? 0 : oLists.back().size();
    }

    io_thread m_oIo;
    Recorder<std::vector<std::string>> m_oLists;
    LogRecorder m_oServerLog;
};

class HlmTcpFraming : public HlmTcp, public ::testing::WithParamInterface<framing>
{};

} // namespace

TEST_P(HlmTcpFraming, EveryClientReceivesEveryFrameInOrder)
{
    const framing eFraming = GetParam();
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    std::vector<std::unique_ptr<TestClient>> oClients;
    for (int i = 0; i < 3; ++i) {
        oClients.push_back(makeClient(pServer->localPort(), eFraming));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == std::size_t(i + 1); }));
    }
    // One report per accepted peer, each listing "127.0.0.1:<port>".
    const auto oLists = m_oLists.values();
    ASSERT_EQ(oLists.size(), 3u);
    for (std::size_t i = 0; i < oLists.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "list " << i);
        EXPECT_EQ(oLists[i].size(), i + 1);
        for (const auto &strPeer : oLists[i])
            EXPECT_EQ(strPeer.rfind("127.0.0.1:", 0), 0u) << strPeer;
    }

    std::vector<std::string> oFrames;
    for (std::size_t nSize :
         {std::size_t(0), std::size_t(1), std::size_t(70000), std::size_t(3 << 20)})
        oFrames.push_back(makeFrame(patterned(nSize, char('a' + oFrames.size())), eFraming));
    for (const auto &oFrame : oFrames)
        pServer->write(oFrame);

    std::vector<std::string> oExpected;
    for (const auto &oFrame : oFrames)
        oExpected.push_back(eFraming == framing::exclusive ? oFrame.substr(4) : oFrame);
    for (const auto &pClient : oClients) {
        SCOPED_TRACE(testing::Message() << "client " << (&pClient - oClients.data()));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pClient->oFrames.size() == oFrames.size(); }));
        EXPECT_TRUE(pClient->oFrames.values() == oExpected);
        EXPECT_EQ(pClient->oLog.count("Client: Connected to 127.0.0.1:"), 1u);
    }
    EXPECT_EQ(m_oServerLog.count("Server listening on: 127.0.0.1:0"), 1u);
}

// Frames written faster than the socket takes them leave together: small ones copied one
// after another, large ones shared, in runs that cross the sizes where the transport
// changes how it holds a frame. Every peer gets every frame whole and in order, and nothing
// stays counted as queued.
TEST_F(HlmTcp, FramesQueuedDuringAWriteArriveWholeAndInOrder)
{
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    std::vector<std::unique_ptr<TestClient>> oClients;
    for (int i = 0; i < 2; ++i) {
        oClients.push_back(makeClient(pServer->localPort(), framing::exclusive));
        ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == std::size_t(i + 1); }));
    }
    const std::size_t aSizes[] = {1, 1020, 65532, 65531, 65533, 200000, 17, 300000, 3};
    std::vector<std::string> oExpected;
    for (int nRound = 0; nRound < 4; ++nRound)
        for (std::size_t nSize : aSizes) {
            oExpected.push_back(patterned(nSize, char('a' + oExpected.size() % 26)));
            pServer->write(makeFrame(oExpected.back(), framing::exclusive));
        }
    for (const auto &pClient : oClients) {
        SCOPED_TRACE(testing::Message() << "client " << (&pClient - oClients.data()));
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return pClient->oFrames.size() == oExpected.size(); }, 20000));
        const auto oGot = pClient->oFrames.values();
        for (std::size_t i = 0; i < oExpected.size(); ++i)
            ASSERT_TRUE(oGot[i] == oExpected[i]) << "frame " << i << " of " << oGot[i].size()
                                                 << " bytes, " << oExpected[i].size() << " sent";
    }
    EXPECT_TRUE(vdsxtest::waitFor([&] { return totalQueued(*pServer) == 0; }));
}

INSTANTIATE_TEST_SUITE_P(BothFramings, HlmTcpFraming,
                         ::testing::Values(framing::exclusive, framing::inclusive),
                         [](const ::testing::TestParamInfo<framing> &oInfo) {
                             return std::string(oInfo.param == framing::exclusive ? "Exclusive"
                                                                                  : "Inclusive");
                         });

TEST_F(HlmTcp, VanishedPeerIsRemovedOnWriteWithoutKillingTheProcess)
{
    // Default SIGPIPE disposition, so a write to a reset peer would end the process if the
    // transport let the signal through; whatever an earlier test set comes back after.
    const auto pfnPrevious = std::signal(SIGPIPE, SIG_DFL);
    ASSERT_NE(pfnPrevious, SIG_ERR);
    struct SRestore {
        void (*pfnHandler)(int);
        ~SRestore() { std::signal(SIGPIPE, pfnHandler); }
    } const oRestore{pfnPrevious};
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pStaying = makeClient(pServer->localPort());
    auto pLeaving = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));
    pLeaving.reset();

    const std::string oFrame = makeFrame(patterned(100000, 'v'), framing::exclusive);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        pServer->write(oFrame);
        return lastListSize() == 1;
    }));
    // Seen when it left, or at the latest at the write.
    EXPECT_EQ(m_oServerLog.count("Error in interface write: ") + m_oServerLog.count("Peer "), 1u);
    EXPECT_EQ(m_oLists.size(), 3u); // added, added, removed once
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pStaying->oFrames.size() >= 1; }));

    pStaying.reset();
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        pServer->write(oFrame);
        return m_oLists.size() == 4;
    }));
    EXPECT_EQ(lastListSize(), 0u);
}

TEST_F(HlmTcp, StalledPeerIsDroppedWhileOthersKeepReceiving)
{
    ManualClock oClock;
    auto pServer = makeServer("127.0.0.1:0", oClock.policy(std::chrono::seconds(10)));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pHealthy = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));
    // Connects and never reads.
    boost::asio::io_context oOther;
    boost::asio::ip::tcp::socket oStalled(oOther);
    oStalled.connect({boost::asio::ip::make_address("127.0.0.1"), pServer->localPort()});
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));

    const std::string oFrame = makeFrame(patterned(1 << 20, 's'), framing::exclusive);
    // Far more than the socket buffers of the stalled peer hold, with a second per frame.
    const std::size_t nLimit = 200;
    std::size_t nWritten = 0;
    while (lastListSize() == 2 && nWritten < nLimit) {
        oClock.advance(std::chrono::seconds(1));
        pServer->write(oFrame);
        ++nWritten;
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pHealthy->oFrames.size() == nWritten; }))
            << "the healthy client stopped receiving after " << nWritten << " frames; peers "
            << lastListSize() << ", server log: " << testing::PrintToString(m_oServerLog.values());
    }
    ASSERT_EQ(lastListSize(), 1u) << "the stalled peer was never dropped";
    EXPECT_EQ(m_oServerLog.count("Error in interface write: "), 1u);
    EXPECT_EQ(m_oLists.size(), 3u);

    // An idle peer is no stalled peer, however long the pause.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return totalQueued(*pServer) == 0; }));
    oClock.advance(std::chrono::hours(1));
    for (int i = 0; i < 5; ++i)
        pServer->write(oFrame);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return pHealthy->oFrames.size() == nWritten + 5; }));
    EXPECT_EQ(m_oLists.size(), 3u);
}

// A peer that stopped reading is dropped once its bytes have waited for the stall limit,
// though nothing more is written to anyone: the sender's check finds it, the log and the
// list of peers tell it, and the peer that reads stays.
TEST_F(HlmTcp, StalledPeerIsDroppedWithoutAFurtherWrite)
{
    ManualClock oClock;
    auto pServer = makeServer("127.0.0.1:0", oClock.policy(std::chrono::seconds(10)));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pReader = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->peers().size() == 1; }));
    const std::uint64_t nReader = pServer->peers().front().nId;
    boost::asio::io_context oOther;
    boost::asio::ip::tcp::socket oStalled(oOther);
    connectStalled(oStalled, pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));

    // More than the stalled peer's socket buffers take, however large the system lets them.
    const std::string oFrame = makeFrame(patterned(1 << 20, 'd'), framing::exclusive);
    const std::size_t nFrames = 80;
    for (std::size_t i = 0; i < nFrames; ++i)
        pServer->write(oFrame);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pReader->oFrames.size() == nFrames; }));
    // The reader's last write has completed too: nothing of it waits.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        for (const peer_state &oPeer : pServer->peers())
            if (oPeer.nId == nReader)
                return oPeer.nQueued == 0;
        return false;
    }));
    EXPECT_TRUE(pServer->dropStalled().empty()) << "dropped before the limit";
    // The clock goes on until the stalled peer's socket has taken its last byte and the
    // limit has passed since.
    std::vector<std::string> vecDropped;
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        oClock.advance(std::chrono::seconds(11));
        vecDropped = pServer->dropStalled();
        return !vecDropped.empty();
    }));
    ASSERT_EQ(vecDropped.size(), 1u);
    EXPECT_EQ(lastListSize(), 1u);
    EXPECT_EQ(m_oServerLog.count("Peer 127.0.0.1:"), 1u);
    EXPECT_NE(vecDropped.front().find(" dropped: it took none of its "), std::string::npos)
        << vecDropped.front();
    // Its end sees the connection closed once it reads what had reached it.
    boost::system::error_code ec;
    std::string oDrain(1 << 20, '\0');
    while (!ec)
        oStalled.read_some(boost::asio::buffer(&oDrain[0], oDrain.size()), ec);
    EXPECT_TRUE(ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
        << ec.message();
    pServer->write(oFrame);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return pReader->oFrames.size() == nFrames + 1; }));
}

// A peer's backlog has a bound: a frame that would take it beyond drops that peer, while the
// others get every frame.
TEST_F(HlmTcp, BacklogBeyondTheBoundDropsThePeer)
{
    ManualClock oClock;
    stall_policy oPolicy = oClock.policy(std::chrono::hours(1));
    oPolicy.nMaxQueued = std::size_t(4) << 20;
    auto pServer = makeServer("127.0.0.1:0", oPolicy);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pReader = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));
    boost::asio::io_context oOther;
    boost::asio::ip::tcp::socket oStalled(oOther);
    connectStalled(oStalled, pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));

    const std::string oFrame = makeFrame(patterned(1 << 20, 'b'), framing::exclusive);
    std::size_t nWritten = 0;
    std::size_t nLargest = 0;
    while (lastListSize() == 2 && nWritten < 200) {
        pServer->write(oFrame);
        ++nWritten;
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pReader->oFrames.size() == nWritten; }));
        for (const auto &oPeer : pServer->queuedBytes())
            nLargest = std::max(nLargest, oPeer.second);
    }
    ASSERT_EQ(lastListSize(), 1u) << "the peer that reads nothing was never dropped";
    EXPECT_LE(nLargest, oPolicy.nMaxQueued);
    const auto vecLog = m_oServerLog.values();
    EXPECT_EQ(std::count_if(vecLog.begin(), vecLog.end(),
                            [](const std::string &strText) {
                                return strText.rfind("Peer 127.0.0.1:", 0) == 0
                                       && strText.find(" would take it beyond the bound\n")
                                              != std::string::npos;
                            }),
              1)
        << testing::PrintToString(vecLog);
}

// The server holds a bounded number of peers, whoever connects: one more is closed as it
// comes, the log says so once while the places stay taken, and the peers there go on; a place
// let go is taken again. Before, every connection was taken and held.
TEST_F(HlmTcp, PeersOverTheCapAreClosedAndToldOnce)
{
    auto pServer = makeServer();
    pServer->setMaxPeers(2);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pFirst = makeClient(pServer->localPort());
    auto pSecond = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));

    boost::asio::io_context oOther;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> vecOver;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        vecOver.push_back(std::make_unique<boost::asio::ip::tcp::socket>(oOther));
        boost::asio::ip::tcp::socket &oOver = *vecOver.back();
        oOver.connect({boost::asio::ip::make_address("127.0.0.1"), pServer->localPort()});
        oOver.non_blocking(true);
        boost::system::error_code ec;
        ASSERT_TRUE(vdsxtest::waitFor([&] {
            char c = 0;
            oOver.read_some(boost::asio::buffer(&c, 1), ec);
            return ec && ec != boost::asio::error::would_block;
        })) << "a connection over the cap stayed open";
        EXPECT_TRUE(ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset)
            << ec.message();
    }
    EXPECT_EQ(pServer->peers().size(), 2u);
    EXPECT_EQ(m_oServerLog.count("Peer 127.0.0.1:"), 1u)
        << testing::PrintToString(m_oServerLog.values());
    const std::string oFrame = makeFrame("still here", framing::exclusive);
    pServer->write(oFrame);
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] { return pFirst->oFrames.size() == 1 && pSecond->oFrames.size() == 1; }));

    pFirst.reset();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));
    auto pThird = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));
    pServer->write(oFrame);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return pThird->oFrames.size() == 1; }));
}

// Frames written to named peers reach those only; an id is never given again, not even to a
// peer that comes back.
TEST_F(HlmTcp, FramesForNamedPeersReachThoseOnly)
{
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pA = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->peers().size() == 1; }));
    const std::uint64_t nA = pServer->peers().front().nId;
    auto pB = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->peers().size() == 2; }));
    std::uint64_t nB = 0;
    for (const peer_state &oPeer : pServer->peers())
        if (oPeer.nId != nA)
            nB = oPeer.nId;
    ASSERT_NE(nB, 0u);

    const std::string oSmall = makeFrame("to A", framing::exclusive);
    const std::string oLarge = makeFrame(patterned(200000, 'l'), framing::exclusive);
    pServer->writeTo({nA}, std::make_shared<const std::string>(oSmall));
    pServer->writeTo({nB, 12345}, std::make_shared<const std::string>(oLarge));
    pServer->writeTo({}, std::make_shared<const std::string>(oSmall));
    pServer->write(makeFrame("all", framing::exclusive));
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return pA->oFrames.size() == 2 && pB->oFrames.size() == 2; }));
    EXPECT_EQ(pA->oFrames.values(), std::vector<std::string>({"to A", "all"}));
    EXPECT_EQ(pB->oFrames.values(), std::vector<std::string>({oLarge.substr(4), "all"}));

    pA.reset();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->peers().size() == 1; }));
    auto pAgain = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->peers().size() == 2; }));
    for (const peer_state &oPeer : pServer->peers())
        EXPECT_TRUE(oPeer.nId == nB || oPeer.nId > std::max(nA, nB)) << oPeer.strName;
}

TEST_F(HlmTcp, SlowPeerKeepsABacklogBeyondTheSocketBuffers)
{
    // The clock never moves: the peer reads late but is never stalled.
    ManualClock oClock;
    auto pServer = makeServer("127.0.0.1:0", oClock.policy(std::chrono::seconds(1)));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    boost::asio::io_context oOther;
    boost::asio::ip::tcp::socket oSlow(oOther);
    oSlow.connect({boost::asio::ip::make_address("127.0.0.1"), pServer->localPort()});
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));
    EXPECT_TRUE(pServer->queuedBytes().size() == 1 && totalQueued(*pServer) == 0);

    // 80 MiB while the peer reads nothing: well beyond what its socket buffers take.
    const std::size_t nFrames = 10;
    // A cheap payload with a mark on every page, so a page out of place shows.
    std::string oPayload(8 << 20, 'w');
    for (std::size_t i = 0; i < oPayload.size(); i += 4096)
        oPayload[i] = char(i >> 12);
    const std::string oFrame = makeFrame(oPayload, framing::exclusive);
    for (std::size_t i = 0; i < nFrames; ++i)
        pServer->write(oFrame);
    EXPECT_EQ(lastListSize(), 1u);
    const std::size_t nBacklog = totalQueued(*pServer);
    EXPECT_GT(nBacklog, std::size_t(64) << 20);
    EXPECT_EQ(m_oServerLog.count("Error in interface write: "), 0u);

    // The peer takes its first frame whole; the backlog shrinks and the peer stays.
    std::string oReceived(oFrame.size(), '\0');
    boost::system::error_code ec;
    boost::asio::read(oSlow, boost::asio::buffer(&oReceived[0], oReceived.size()), ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(oReceived == oFrame);
    EXPECT_TRUE(vdsxtest::waitFor([&] { return totalQueued(*pServer) < nBacklog; }));
    EXPECT_EQ(lastListSize(), 1u);
}

// A peer that reads steadily but slowly, a few kB at a time, is never stalled, however long
// its backlog lasts: every byte it takes is progress. Before, only a write the socket took
// counted, and the socket takes new bytes only once a third of its buffer is free: a peer
// reading 4 kB a second was dropped as having "took none of its bytes".
TEST_F(HlmTcp, PeerReadingSlowlyIsNeverStalled)
{
    ManualClock oClock;
    auto pServer = makeServer("127.0.0.1:0", oClock.policy(std::chrono::seconds(10)));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    boost::asio::io_context oOther;
    boost::asio::ip::tcp::socket oSlow(oOther);
    connectStalled(oSlow, pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));
    oSlow.non_blocking(true);

    const std::string oFrame = makeFrame(patterned(1 << 20, 'r'), framing::exclusive);
    // Far more than the peer reads in the steps below.
    for (int i = 0; i < 32; ++i)
        pServer->write(oFrame);
    // The kernel's buffers are full: bytes wait on the server's side.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return totalQueued(*pServer) > 0; }));
    std::string oBuffer(1 << 16, '\0');
    std::size_t nRead = 0;
    for (int nStep = 0; nStep < 6; ++nStep) {
        SCOPED_TRACE(nStep);
        ASSERT_GT(totalQueued(*pServer), 0u) << "nothing waits: no peer to stall";
        // Two thirds of the limit pass with the peer taking what has reached it, and the
        // server's kernel sends it more.
        oClock.advance(std::chrono::milliseconds(6666));
        boost::system::error_code ec;
        for (std::size_t n = 1; n > 0 && !ec;) {
            n = oSlow.read_some(boost::asio::buffer(&oBuffer[0], oBuffer.size()), ec);
            nRead += ec ? 0 : n;
        }
        ASSERT_EQ(ec, boost::asio::error::would_block) << ec.message();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return oSlow.available() > 0; }));
        EXPECT_TRUE(pServer->dropStalled().empty())
            << "dropped after " << nRead << " bytes read over " << (nStep + 1) * 6666 << " ms";
        ASSERT_EQ(pServer->peers().size(), 1u);
    }
}

TEST_F(HlmTcp, ClientListCallbackMayWriteToAllPeers)
{
    // The callback runs on the io thread until the server is gone, the clients' departures
    // included: what it reads must outlive the server.
    const std::string oGreeting = makeFrame("survey files", framing::exclusive);
    auto pServer = std::make_unique<server>(m_oIo.context());
    server *pRaw = pServer.get();
    pServer->setClientListCallback([&](const std::vector<std::string> &oList) {
        m_oLists.add(oList);
        for (std::size_t i = 0; i < oList.size(); ++i)
            pRaw->write(oGreeting);
    });
    pServer->start("127.0.0.1:0");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pFirst = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pFirst->oFrames.size() == 1; }));
    auto pSecond = makeClient(pServer->localPort());
    // The second report sends once per listed peer, each time to both.
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return pFirst->oFrames.size() == 3 && pSecond->oFrames.size() == 2; }));
    EXPECT_EQ(pSecond->oFrames.values().front(), "survey files");
}

TEST_F(HlmTcp, WriteRulesWithoutPeers)
{
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    const std::size_t nLogged = m_oServerLog.size();
    pServer->write(makeFrame("nobody listens", framing::exclusive));
    EXPECT_EQ(m_oServerLog.size(), nLogged);
    try {
        pServer->write(std::string());
        FAIL() << "an empty frame was accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Invalid datagram in client_connection::write()");
    }
}

TEST_F(HlmTcp, BadAddressesAreReported)
{
    auto pServer = makeServer("no colon here");
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oServerLog.size() == 1; }));
    EXPECT_EQ(m_oServerLog.values().front(), "Server try to listen: invalid vector subscript");

    client oClient(m_oIo.context());
    EXPECT_THROW(oClient.connect("127.0.0.1"), std::out_of_range);
    try {
        oClient.connect("host.invalid:16655");
        FAIL() << "an unresolvable host was accepted";
    } catch (const boost::system::system_error &e) {
        EXPECT_EQ(std::string(e.what()).rfind("resolve", 0), 0u) << e.what();
    }
}

TEST_F(HlmTcp, ServerRetriesListeningUntilThePortIsFree)
{
    auto pFirst = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pFirst->localPort() != 0; }));
    const unsigned short nPort = pFirst->localPort();
    const std::string strAddress = "127.0.0.1:" + std::to_string(nPort);
    auto pSecond = makeServer(strAddress);
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return m_oServerLog.count("Server try to listen: bind: ") == 1; }));
    pFirst.reset();
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return m_oServerLog.count("Server listening on: " + strAddress) == 1; }));
    EXPECT_EQ(pSecond->localPort(), nPort);
    auto pClient = makeClient(nPort);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));
}

TEST_F(HlmTcp, ClientFollowsTheServerThroughRestarts)
{
    unsigned short nPort = 0;
    {
        // A port that nothing listens on yet.
        auto pProbe = makeServer();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pProbe->localPort() != 0; }));
        nPort = pProbe->localPort();
    }
    const std::string strPort = std::to_string(nPort);
    auto pClient = makeClient(nPort);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return pClient->oLog.count("Client: Failed to connect to 127.0.0.1:" + strPort) == 1;
    }));
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return pClient->oLog.count("Reconnecting to server: 127.0.0.1:" + strPort) >= 1; }));

    auto pServer = makeServer("127.0.0.1:" + strPort);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return pClient->oLog.count("Client: Connected to 127.0.0.1:" + strPort) == 1; }));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));

    pServer.reset();
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return pClient->oLog.count("Client: Error in do_read_header ") == 1; }));
    EXPECT_EQ(pClient->oLog.count("Client: Error in do_read_header End of file"), 1u);

    // The list the first server reported last still names the client: only a list of the
    // new server tells that it has taken the client on.
    const std::size_t nListsBefore = m_oLists.size();
    pServer = makeServer("127.0.0.1:" + strPort);
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] { return pClient->oLog.count("Client: Connected to 127.0.0.1:" + strPort) == 2; }));
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return m_oLists.size() > nListsBefore && lastListSize() == 1; }));
    pServer->write(makeFrame("after restart", framing::exclusive));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pClient->oFrames.size() == 1; }));
    EXPECT_EQ(pClient->oFrames.values().front(), "after restart");
}

namespace {
struct BadLength {
    framing eFraming;
    std::int32_t nLength;
};

class HlmTcpBadLength : public HlmTcp, public ::testing::WithParamInterface<BadLength>
{};
} // namespace

TEST_P(HlmTcpBadLength, ClientDropsTheConnectionAndReconnects)
{
    const BadLength oCase = GetParam();
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pClient = makeClient(pServer->localPort(), oCase.eFraming);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 1; }));

    // A header that announces far more than it carries: the client must refuse it at once.
    pServer->write(lengthOnly(oCase.nLength) + "junk");
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return pClient->oLog.count("Decode header failed") == 1; }));
    EXPECT_TRUE(pClient->oFrames.values().empty());
    // The server learns of the closed peer on a later write; the client is back on the
    // next reconnect tick.
    ASSERT_TRUE(
        vdsxtest::waitFor([&] { return pClient->oLog.count("Client: Connected to ") == 2; }));
    EXPECT_EQ(pClient->oLog.count("Reconnecting to server: 127.0.0.1:"
                                  + std::to_string(pServer->localPort())),
              1u);
    const std::string oGood = makeFrame("good", oCase.eFraming);
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        pServer->write(oGood);
        return !pClient->oFrames.values().empty();
    }));
    EXPECT_EQ(pClient->oFrames.values().front(),
              oCase.eFraming == framing::exclusive ? "good" : oGood);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, HlmTcpBadLength,
    ::testing::Values(BadLength{framing::exclusive, 10485761}, BadLength{framing::exclusive, -1},
                      BadLength{framing::inclusive, 0}, BadLength{framing::inclusive, 3},
                      BadLength{framing::inclusive, 16777217}),
    [](const ::testing::TestParamInfo<BadLength> &oInfo) {
        const std::string strLength
            = oInfo.param.nLength < 0 ? "Minus" + std::to_string(-std::int64_t(oInfo.param.nLength))
                                      : std::to_string(oInfo.param.nLength);
        return (oInfo.param.eFraming == framing::exclusive ? "Exclusive" : "Inclusive") + strLength;
    });

namespace {
// Connections of this local port that the peer closed and the server did not ("CLOSE_WAIT").
int closeWaitSockets(unsigned short nPort)
{
    std::ifstream oTable("/proc/net/tcp");
    std::string strLine;
    std::getline(oTable, strLine);
    int nCount = 0;
    while (std::getline(oTable, strLine)) {
        std::istringstream oFields(strLine);
        std::string strSlot, strLocal, strRemote, strState;
        oFields >> strSlot >> strLocal >> strRemote >> strState;
        const auto nColon = strLocal.rfind(':');
        if (nColon != std::string::npos
            && std::stoul(strLocal.substr(nColon + 1), nullptr, 16) == nPort && strState == "08")
            ++nCount;
    }
    return nCount;
}
} // namespace

// Peers that connect and close again without ever being written to are let go at once: no
// socket stays half-closed and the list the server reports ends empty.
TEST_F(HlmTcp, PeersThatCloseAreLetGoWithoutAWrite)
{
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    const unsigned short nPort = pServer->localPort();
    boost::asio::io_context oIo;
    for (int i = 0; i < 300; ++i) {
        boost::asio::ip::tcp::socket oSocket(oIo);
        oSocket.connect({boost::asio::ip::make_address("127.0.0.1"), nPort});
        if (i % 2 == 0)
            oSocket.send(boost::asio::buffer("hello", 5)); // what a peer sends is dropped
        oSocket.close();
    }
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return pServer->queuedBytes().empty() && closeWaitSockets(nPort) == 0;
    })) << pServer->queuedBytes().size()
        << " peers, " << closeWaitSockets(nPort) << " sockets in CLOSE_WAIT";
    EXPECT_EQ(lastListSize(), 0u);
    EXPECT_NO_THROW(pServer->write(makeFrame("late", framing::exclusive)));
}

TEST_F(HlmTcp, StopClosesEveryPeerAndReportsTheEmptyList)
{
    auto pServer = makeServer();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
    auto pA = makeClient(pServer->localPort());
    auto pB = makeClient(pServer->localPort());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return lastListSize() == 2; }));
    pServer->stop();
    EXPECT_EQ(m_oLists.size(), 3u);
    EXPECT_EQ(lastListSize(), 0u);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oServerLog.count("Server: Stopped") == 1; }));
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        return pA->oLog.count("Client: Error in do_read_header ") == 1
               && pB->oLog.count("Client: Error in do_read_header ") == 1;
    }));
    EXPECT_NO_THROW(pServer->write(makeFrame("late", framing::exclusive)));
    EXPECT_EQ(m_oLists.size(), 3u);
}

TEST(HlmTcpShutdown, NoThreadAndNoCallbackOutliveTheirOwners)
{
    const int nThreadsBefore = threadCount();
    {
        io_thread oIo;
        oIo.start();
        EXPECT_EQ(threadCount(), nThreadsBefore + 1);
        auto pCalls = std::make_shared<Recorder<std::string>>();
        std::atomic<bool> bDestroyed{false};
        auto fnLog = [pCalls, &bDestroyed](std::string strText) {
            EXPECT_FALSE(bDestroyed) << "callback after destruction: " << strText;
            pCalls->add(std::move(strText));
        };
        auto pServer = std::make_unique<server>(oIo.context());
        pServer->setLogCallback(fnLog);
        pServer->setClientListCallback(
            [fnLog](const std::vector<std::string> &) { fnLog("list"); });
        pServer->start("127.0.0.1:0");
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pServer->localPort() != 0; }));
        std::vector<std::unique_ptr<client>> oClients;
        for (int i = 0; i < 4; ++i) {
            oClients.push_back(std::make_unique<client>(oIo.context()));
            oClients.back()->setLogCallback(fnLog);
            oClients.back()->setDataCallback([fnLog](std::string) { fnLog("frame"); });
            oClients.back()->connect("127.0.0.1:" + std::to_string(pServer->localPort()));
        }
        const std::string oFrame = makeFrame(patterned(1 << 20, 'z'), framing::exclusive);
        for (int i = 0; i < 8; ++i)
            pServer->write(oFrame);
        // Torn down while frames are still in flight and the I/O thread still runs.
        oClients.clear();
        pServer.reset();
        bDestroyed = true;
        oIo.stop();
    }
    EXPECT_EQ(threadCount(), nThreadsBefore);
}
