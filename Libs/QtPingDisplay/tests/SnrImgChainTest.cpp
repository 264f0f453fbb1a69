/*
 * Drives the seabed image chain over loopback UDP: configure sentences go out to a sink socket,
 * sonar image datagrams come in and reach the display. The fixture replaces the timer with one
 * that only records the delay, so a delayed sentence goes out when the test fires the expiry
 * itself, not by the clock. The state machine opens sockets and handles signals asynchronously, so
 * the tests wait on its state or counters before they assert. The last two tests do without the
 * fixture: one uses the manager singleton, the other a bare state machine with no socket.
 */
#include "KeepingBuffer.h"
#include "PingTestPorts.h"
#include "PingTestUtil.h"
#include "PingWait.h"
#include "RtdDgmBuilder.h"

#include "QtPingDisplay/PingDgmSignal.h"
#include "QtPingDisplay/QtSnrImgDispFsm.h"
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

using namespace rtdtest;

namespace {

// The seabed chain on loopback: an interface whose configure sentences go to a UDP sink.
struct SnrImgChain : ::testing::Test {
    CQtSnrImgDispIntrfac oChain{nullptr, 0};
    uint16_t nRecv = pingtest::freePort();
    uint16_t nSink = pingtest::freePort();
    std::atomic<int> nTimers{0};
    // Stays -1 until a timer has been asked for, so no real delay can be mistaken for the start
    // value.
    std::atomic<int> nLastDelay{-1};

    SnrImgChain()
    {
        // No clock runs behind this starter. It notes the delay and returns, so a delayed request
        // stays pending until fireTimer().
        oChain.fsm()->setTimerStarter([this](int, int nDelayMs) {
            nLastDelay = nDelayMs;
            ++nTimers;
        });
    }
    SSnrImgDispSetup setup(int nModel = 7100, int nSerial = 12) const
    {
        SSnrImgDispSetup o;
        o.nModel = nModel;
        o.nSerial = nSerial;
        o.nRecvPort = nRecv;
        // The sink's port travels in nSetup; this is where the configure sentences arrive.
        o.nSetup = nSink;
        return o;
    }
    bool openActive()
    {
        // setSetup() alone already opens the sockets, as the idle test below shows. start() is
        // what makes the machine active, and without it a due sentence is dropped.
        oChain.setSetup(setup());
        oChain.start();
        // Signals run in order: a request posted after this sees the machine active.
        return pingtest::waitUntil([&] { return oChain.fsm()->socketsOpen(); });
    }
    // The timer's expiry: a send request without payload.
    void fireTimer()
    {
        oChain.fsm()->postSignal(new CFsmSignal(CQtSnrImgDispFsm::SigSendRequest), oChain.fsm());
    }
};

// Cuts a datagram at its first zero byte to get the text without the padding. With no zero in it,
// find() gives npos and the whole string comes back.
std::string sentence(const std::string &s) { return s.substr(0, s.find('\0')); }

} // namespace

TEST_F(SnrImgChain, ConfigureSentenceIsOneZeroPaddedDatagram)
{
    ASSERT_TRUE(openActive());
    // The sink has to be bound before the request, as a datagram to an unbound port is lost.
    pingtest::CUdpReceiver oSink(nSink);
    CRtdSonarImageDisplay &d = *oChain.getDisplay(false);
    d.setAmplMax(-12);
    d.setAmplMin(-47);
    d.m_nAcrossMin = -150;
    d.m_nAcrossMax = 250;
    struct SCase {
        const char *szName;
        uint32_t nColumns;
        bool bActive;
        const char *szText;
    };
    // The field before the column count is 0 for an active display and 1 for an inactive one. The
    // amplitude limits come lower first, so -47 stands before -12 although the maximum is set
    // first above.
    const SCase aCases[] = {
        {"100 columns", 100, true, "$VTDSX,27,0,0,100,-150,250,0,-47,-12,0\r\n"},
        {"5000 columns are held at 3000", 5000, true,
         "$VTDSX,27,0,0,3000,-150,250,0,-47,-12,0\r\n"},
        {"inactive", 100, false, "$VTDSX,27,0,1,100,-150,250,0,-47,-12,0\r\n"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        oChain.decoder()->resize(10, c.nColumns);
        if (c.bActive)
            d.setActive();
        else
            d.setInactive();
        oChain.sendConfigure(0);
        const std::string s = oSink.receive();
        // The datagram keeps one fixed size whatever the text. The first row's text takes 40
        // bytes, and the rest up to kSentenceSize must be zeros.
        ASSERT_EQ(CQtSnrImgDispIntrfac::kSentenceSize, s.size());
        EXPECT_EQ(c.szText, sentence(s));
        EXPECT_EQ(std::string(s.size() - sentence(s).size(), '\0'), s.substr(sentence(s).size()));
    }
}

// A resize or a settings page that changes nothing the sentence says sends nothing; a change
// does, and so does a request that asks for the sentence whatever it says (the sounder's
// start). The unit sees each sentence that goes, in its order.
TEST_F(SnrImgChain, AnUnchangedSentenceGoesOnlyWhenAskedFor)
{
    ASSERT_TRUE(openActive());
    pingtest::CUdpReceiver oSink(nSink);
    struct SStep {
        const char *szName;
        std::function<void()> fnDo;
        const char *szColumns; // what the unit receives, by its column field; null: nothing
    } const aSteps[] = {
        {"the first", [&] { oChain.sendConfigureIfChanged(0); }, ",0,0,111,"},
        {"the same again", [&] { oChain.sendConfigureIfChanged(0); }, nullptr},
        {"other columns",
         [&] {
             oChain.decoder()->resize(10, 222);
             oChain.sendConfigureIfChanged(0);
         },
         ",0,0,222,"},
        {"the same, asked for", [&] { oChain.sendConfigure(0); }, ",0,0,222,"},
        {"the same again after that", [&] { oChain.sendConfigureIfChanged(0); }, nullptr},
    };
    // Columns and active state are set before the first step, so its sentence reads ",0,0,111,".
    oChain.decoder()->resize(10, 111);
    oChain.getDisplay(false)->setActive();
    for (const SStep &c : aSteps) {
        SCOPED_TRACE(c.szName);
        c.fnDo();
        if (!c.szColumns)
            continue;
        // Steps that should send nothing are not checked on the spot, which would need a timeout.
        // A sentence sent by mistake is the next one read here: were the second step to send, the
        // third would read 111 where it expects 222.
        const std::string s = sentence(oSink.receive());
        EXPECT_NE(std::string::npos, s.find(c.szColumns)) << s;
    }
    // A sentence that did go would arrive before this one.
    oChain.decoder()->resize(10, 333);
    oChain.sendConfigureIfChanged(0);
    const std::string s = sentence(oSink.receive());
    EXPECT_NE(std::string::npos, s.find(",0,0,333,")) << s;
}

TEST_F(SnrImgChain, DelayedRequestWaitsForItsTimerAndTheLastOneWins)
{
    ASSERT_TRUE(openActive());
    pingtest::CUdpReceiver oSink(nSink);
    CRtdSonarImageDisplay &d = *oChain.getDisplay(false);
    oChain.decoder()->resize(10, 111);
    oChain.sendConfigure(300);
    // The columns change between the two requests, so the text that arrives tells which request
    // was kept.
    oChain.decoder()->resize(10, 222);
    oChain.sendConfigure(300);
    EXPECT_EQ(2, nTimers.load());
    EXPECT_EQ(300, nLastDelay.load());
    // There is one pending slot. The second request takes it over and the first counts as dropped
    // at once, before any timer expires.
    EXPECT_EQ(1u, oChain.fsm()->droppedSends()) << "the first request was replaced";
    (void)d;
    // One expiry is enough although two timers were started, since only one request is left.
    fireTimer();
    const std::string s = oSink.receive();
    EXPECT_NE(std::string::npos, sentence(s).find(",222,")) << sentence(s);
    EXPECT_FALSE(oChain.fsm()->hasPendingSend());
}

TEST_F(SnrImgChain, DelayedRequestWhileIdleIsDropped)
{
    // start() is left out here, so the sockets open while the machine stays idle.
    oChain.setSetup(setup());
    ASSERT_TRUE(pingtest::waitUntil([&] { return oChain.fsm()->socketsOpen(); }));
    oChain.sendConfigure(300);
    ASSERT_TRUE(oChain.fsm()->hasPendingSend());
    // The request is accepted and held while idle; it is the expiry that finds the machine not
    // active and drops it, giving one dropped and none sent.
    fireTimer();
    EXPECT_TRUE(pingtest::waitUntil([&] { return oChain.fsm()->droppedSends() == 1u; }));
    EXPECT_FALSE(oChain.fsm()->hasPendingSend());
    EXPECT_EQ(0u, oChain.fsm()->sentCount());
}

// The receive port taken by another program: the receiver does not open, and a configure
// sentence is not counted as sent but as dropped.
TEST_F(SnrImgChain, SentenceWithoutAnOpenReceiverIsDroppedNotSent)
{
    // The blocker does not set SO_REUSEADDR. Linux lets two UDP sockets share a port only if both
    // set it, so the chain's bind fails whatever options it uses.
    const int nBlocker = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(nBlocker, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(nRecv);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(0, ::bind(nBlocker, reinterpret_cast<sockaddr *>(&a), sizeof a));
    oChain.setSetup(setup());
    oChain.start();
    // The socket object exists even when its receiver could not open, so the test waits for the
    // object. Waiting for socketsOpen() would only run into the timeout.
    ASSERT_TRUE(pingtest::waitUntil([&] { return oChain.fsm()->currentSocket() != nullptr; }));
    EXPECT_FALSE(oChain.fsm()->socketsOpen());
    oChain.sendConfigure(0);
    EXPECT_TRUE(pingtest::waitUntil([&] { return oChain.fsm()->droppedSends() == 1u; }));
    EXPECT_EQ(0u, oChain.fsm()->sentCount());
    ::close(nBlocker);
}

TEST_F(SnrImgChain, SonarImageFramesReachTheDisplay)
{
    ASSERT_TRUE(openActive());
    CRtdSonarImageDisplay &d = *oChain.getDisplay(false);
    d.setWindowRegion(0u, 0u, 120u, 40u);
    pingtest::CUdpSender oSender;
    SSonarImageLine a;
    a.aCells.assign(120, -10);
    // Model and serial match those of setup(), so the lines belong to the sounder the chain was
    // set up for.
    a.h.nModel = 7100;
    a.h.nSerial = 12;
    for (uint16_t n = 1; n <= 3; ++n) {
        a.h.nCounter = n;
        oSender.send(nRecv, buildSonarImage(a));
    }
    // Frames are stored on another thread. Updating the display before all three are in could find
    // fewer of them.
    ASSERT_TRUE(pingtest::waitUntil([&] { return oChain.fsm()->storedCount() >= 3u; }));
    EXPECT_TRUE(d.update(false));
    EXPECT_EQ(3u, oChain.buffer()->getCount());
}

TEST(SnrImgManager, SameSounderTwiceDoesNothingUnlessForcedAndPortZeroIsTheDefault)
{
    // Starts from a fresh manager, so a sounder set up earlier in the process cannot make the
    // first call below count as a repeat.
    CQtSnrImgDisplayManager::deleteInstance();
    CQtSnrImgDisplayManager *poManager = CQtSnrImgDisplayManager::instance();
    CQtSnrImgDispFsm *poFsm = poManager->getInterface()->fsm();
    SSnrImgDispSetup o;
    o.nModel = 7100;
    o.nSerial = 5;
    o.nRecvPort = 0;
    o.nSetup = pingtest::freePort();
    poManager->setupDisplay(&o);
    ASSERT_TRUE(pingtest::waitUntil([&] { return poFsm->currentSocket() != nullptr; }));
    CSocketInterf *poFirst = poFsm->currentSocket();
    EXPECT_EQ(CQtSnrImgDispFsm::kDefaultRecvPort, poFirst->receivePort());
    EXPECT_EQ(2, poFirst->queueNumber());
    o.nRecvPort = pingtest::freePort();
    poManager->setupDisplay(&o); // same model, serial and kind: nothing
    // The stored port is still 0, although the second call brought another one: a changed port
    // alone does not restart the chain.
    EXPECT_EQ(0, poManager->getInterface()->setup().nRecvPort);
    poManager->setupDisplay(&o, true);
    // The forced setup may replace the socket object, so it is fetched again on each try, may be
    // null in between, and poFirst is not used any more.
    EXPECT_TRUE(pingtest::waitUntil([&] {
        CSocketInterf *po = poFsm->currentSocket();
        return po && po->receivePort() == o.nRecvPort;
    }));
    CQtSnrImgDisplayManager::deleteInstance();
}

// Two records under one id that both keep a frame would otherwise free the same bytes twice.
TEST(SnrImgFsm, KeptBytesHaveOneOwnerEach)
{
    CQtSnrImgDispFsm oFsm;
    oFsm.setupFsm("SID_TEST", CQtSnrImgDispFsm::StateIdle, nullptr, 0);
    pingtest::CKeepingBuffer oFirst(true), oSecond(false);
    oFsm.registerBuffer(&oFirst, CQtSnrImgDispFsm::SigSonarImage);
    oFsm.registerBuffer(&oSecond, CQtSnrImgDispFsm::SigSonarImage);
    const std::string strFrame(48, 's');
    CPingDgmSignal oSignal(CQtSnrImgDispFsm::SigSonarImage, nullptr,
                           copyPingDgm(strFrame.data(), strFrame.size()), strFrame.size());
    // Calling the handler directly keeps the test on one thread, so both stores are done when it
    // returns.
    oFsm.JobReceiveSignal(&oSignal);
    ASSERT_EQ(oFirst.m_apKept.size(), 1u);
    ASSERT_EQ(oSecond.m_apKept.size(), 1u) << "a throwing dump does not stop the other stores";
    EXPECT_NE(oFirst.m_apKept[0], oSecond.m_apKept[0]) << "the second keeper gets a copy";
    EXPECT_EQ(oSecond.m_astrKept[0], strFrame);
    // Each buffer frees its own bytes; the sanitizer build checks it.
}
