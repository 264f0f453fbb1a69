/*
 * Feeds built datagrams to CQtPingDisplayFsm and checks what it filters, stores, relays, drops and
 * passes to the tail sink. Some tests call its receive job directly on the test thread, so the
 * counters can be read at once. Others start the machine and post signals, then wait on a barrier:
 * a profile datagram posted last, whose command counts a run once the machine has worked through
 * what came before. The PingFsm fixture holds the buffers, the barrier command and the sink, and
 * opens a set-up for model 2040 before each test. The last tests go through real UDP sockets.
 */
#include "KeepingBuffer.h"
#include "PingBytes.h"
#include "PingTestUtil.h"
#include "RecordingTailSink.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTailDgmBuilder.h"
#include "TestEnvironment.h"

#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmQueue.h"
#include "QtPingDisplay/QtCmndConfigure.h"
#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace rtdtest;

namespace {

// Counts its runs and what the depth buffer had stored when it ran.
class CCountingCommand : public CRtdCommand
{
public:
    // Without a buffer to watch, execute() only counts and m_nStoresSeen keeps its -1.
    explicit CCountingCommand(CRtdBuffer *poWatch = nullptr) : m_poWatch(poWatch) {}
    void execute() override
    {
        // The store count is sampled before the run is counted, so a test that waits for m_nRuns
        // then reads the sample belonging to that run.
        if (m_poWatch)
            m_nStoresSeen = int(m_poWatch->getStoreCount());
        ++m_nRuns;
    }
    // Atomic because a started machine runs the command on its own thread while the test thread
    // polls the counters.
    std::atomic<int> m_nRuns{0};
    std::atomic<int> m_nStoresSeen{-1};

private:
    // Borrowed, not owned: the watched buffer has to outlive the runs of the command.
    CRtdBuffer *m_poWatch;
};

// The default port 0 gives a set-up that opens no socket, so such a test depends on no network
// state.
SPingDispSetup setupFor(int nModel, int nSerial, bool bNewFormat, uint16_t nPort = 0)
{
    SPingDispSetup s;
    s.nModel = nModel;
    s.nSerial = nSerial;
    s.nNumHeads = 1;
    s.nRecvPort = nPort;
    s.nNewFormat = bNewFormat ? 1 : 0;
    return s;
}

Bytes taggedOf(uint16_t nModel)
{
    SMpdPing p = makeMpdPing(4);
    p.h.nModel = nModel;
    return buildMpd(p);
}

// The legacy filter compares the serial as well as the model, so both go into the header here,
// whereas taggedOf() varies the model alone.
Bytes legacyOf(uint16_t nModel, uint16_t nSerial)
{
    SHeight h;
    h.h.nModel = nModel;
    h.h.nSerial = nSerial;
    return buildHeight(h);
}

// Runs the receive job in the caller's thread, with no start() needed, so its effects are there on
// return. The signal gets a copy of the bytes, and b stays the caller's. The id is taken as given
// and not derived from the bytes.
void receive(CQtPingDisplayFsm &oFsm, int nId, const Bytes &b)
{
    CPingDgmSignal oSignal(nId, nullptr, copyPingDgm(b.data(), b.size()), b.size());
    oFsm.JobReceiveSignal(&oSignal);
}

// Queues the datagram for the machine's own thread. The signal is made on the heap because it must
// outlive this call, and its id comes from classifying the bytes, as for a received datagram.
void post(CQtPingDisplayFsm &oFsm, const Bytes &b)
{
    const int nId = classifyPingDgm(b.data(), b.size()).nId;
    oFsm.post(new CPingDgmSignal(nId, nullptr, copyPingDgm(b.data(), b.size()), b.size()), true);
}

// The buffers the ping-display interface registers, with a barrier command.
class PingFsm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This and the next call are static: they set state shared by the whole process, so it is
        // put back to a known start before each test, whatever an earlier one left behind.
        CQtPingDisplayFsm::setTailDecision(1);
        CQtPingDepthTail::resetProcessState();
        m_oFsm.setupFsm("PD0_FSM", nullptr, 0);
        m_oFsm.registerBuffer(&m_oAttitude, PingDgmSKM);
        m_oFsm.registerBuffer(&m_oDepth, PingDgmMPD);
        m_oFsm.registerBuffer(&m_oInstall, PingDgmIIP);
        // The same installation buffer serves two datagram ids.
        m_oFsm.registerBuffer(&m_oInstall, 52026);
        m_oFsm.registerBuffer(&m_oSvp, PingDgmSVP);
        m_oFsm.registerDoubleBuffer(&m_oStave, PingDgmMST);
        m_oFsm.registerDoubleBuffer(&m_oWaterCol, PingDgmMWC);
        // Registered for the profile id, which makes the arrival of a profile datagram observable
        // through m_nRuns.
        m_oFsm.registerCommand(&m_oBarrier, PingDgmSVP);
        m_oFsm.setTailSink(&m_oSink);
        // Before the start the set-up is taken and the open signal dropped: a tagged sounder
        // without sockets, so that the barrier's profile datagram always passes.
        SPingDispSetup s = setupFor(2040, 0, true);
        m_oFsm.open(&s);
    }
    void TearDown() override { m_oFsm.setTailSink(nullptr); }

    // Waits until everything posted before has run.
    bool barrier()
    {
        // The target is fixed before posting. Read afterwards, the count might already include
        // this run, and the wait would be for one that never comes. The machine must be active,
        // since IDLE discards the profile datagram and the wait would then time out and give
        // false.
        const int n = m_oBarrier.m_nRuns + 1;
        post(m_oFsm, buildSvpNdf(SSvpNdf{}));
        return vdsxtest::waitFor([&] { return m_oBarrier.m_nRuns >= n; }, 4000);
    }

    CRtdAttitudeBuffer m_oAttitude{100, "PD0_ATT", nullptr, 0x10, 1};
    CRtdDepthBuffer m_oDepth{20, "PD0_DEPTH", nullptr, 0x10, 1};
    CRtdInstallParamBuffer m_oInstall{5, "PD0_INST", nullptr, 0x10, 1};
    CRtdSVPBuffer m_oSvp{5, "PD0_SVP", nullptr, 0x10, 1};
    CRtdStaveDoubleBuffer m_oStave{20, "PD0_STV", nullptr, 0x10};
    CRtdWaterColDoubleBuffer m_oWaterCol{20, "PD0_WC", nullptr, 0x10};
    CCountingCommand m_oBarrier;
    pingtest::CRecordingTailSink m_oSink;
    // Declared last so that it is destroyed first, while the buffers, the command and the sink
    // registered with it still exist.
    CQtPingDisplayFsm m_oFsm;
};

} // namespace

// Each row opens its own set-up, passes in one datagram and reads the verdict from the filter
// counter: unchanged means passed. For example, set-up 7300 takes a tagged 7308, but set-up 7301
// with serial 0 refuses a tagged 7305 and takes it only with serial -1.
TEST_F(PingFsm, SounderFilter)
{
    CRtdSonarConfig oConfig;
    // Gives the second head a serial of its own. A legacy 7100 datagram with serial 202 then
    // passes although the set-up asks for 101, while the same pair of serials under 2040 is
    // refused.
    oConfig.m_nSerial2 = 202;
    m_oFsm.setSonarConfig(oConfig);
    struct SCase {
        const char *szName;
        int M, S;
        bool bNew;
        Bytes oDgm;
        bool bPass;
    } aCases[] = {
        {"tagged, same model", 2040, 0, true, taggedOf(2040), true},
        {"tagged, other model", 2040, 0, true, taggedOf(2045), false},
        {"tagged 7300 family under 7300", 7300, 0, true, taggedOf(7308), true},
        {"tagged 7300 family under 7301", 7301, 0, true, taggedOf(7305), false},
        {"tagged family with serial -1", 7301, -1, true, taggedOf(7305), true},
        {"tagged, serial 666 takes any sounder", 2040, 666, true, taggedOf(9999), true},
        {"legacy 666 means nothing", 2040, 666, false, legacyOf(2040, 101), false},
        {"legacy model and serial", 2040, 101, false, legacyOf(2040, 101), true},
        {"legacy other serial", 2040, 101, false, legacyOf(2040, 102), false},
        {"legacy serial -1", 2040, -1, false, legacyOf(2040, 555), true},
        {"legacy 7300 family needs the serial", 7300, 101, false, legacyOf(7303, 102), false},
        {"legacy 7300 family with serial", 7300, 101, false, legacyOf(7303, 101), true},
        {"legacy family, -1 under 7300", 7300, -1, false, legacyOf(7307, 9), true},
        {"legacy second-head serial", 7100, 101, false, legacyOf(7100, 202), true},
        {"legacy second-head serial, other model", 2040, 101, false, legacyOf(2040, 202), false},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SPingDispSetup s = setupFor(c.M, c.S, c.bNew);
        m_oFsm.open(&s); // not started: the set-up is taken, the signal dropped
        // The counter runs on over the rows, so only the difference made by this datagram counts.
        const uint64_t nBefore = m_oFsm.filteredCount();
        receive(m_oFsm, classifyPingDgm(c.oDgm.data(), c.oDgm.size()).nId, c.oDgm);
        EXPECT_EQ(m_oFsm.filteredCount() == nBefore, c.bPass);
    }
    // The second-head rule is for legacy frames only.
    SPingDispSetup s = setupFor(7100, 101, true);
    m_oFsm.open(&s);
    const uint64_t nBefore = m_oFsm.filteredCount();
    receive(m_oFsm, PingDgmMPD, taggedOf(7102));
    EXPECT_EQ(m_oFsm.filteredCount(), nBefore + 1);
}

// With the set-up at 2040, a profile of model 9999 still reaches its buffer and command, while an
// attitude datagram of that model is not relayed. The single barrier run comes from the direct
// receive() call; barrier() is not used here.
TEST_F(PingFsm, OtherSoundersInstallationAndProfileAreStoredButFeedNothingElse)
{
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    SSvpNdf oSvp;
    oSvp.h.nModel = 9999;
    receive(m_oFsm, PingDgmSVP, buildSvpNdf(oSvp));
    EXPECT_EQ(m_oSvp.getStoreCount(), 1u);
    EXPECT_EQ(m_oBarrier.m_nRuns, 1) << "commands run for it";
    SSkm oSkm;
    oSkm.h.nModel = 9999;
    oSkm.aSamples.resize(2);
    receive(m_oFsm, PingDgmSKM, buildSkm(oSkm));
    EXPECT_EQ(m_oFsm.skmRelayed(), 0u);
}

TEST_F(PingFsm, IdleDiscardsActiveStoresCommandsRunAfterStores)
{
    ASSERT_TRUE(m_oFsm.start(QThread::NormalPriority));
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    CCountingCommand oAfterDepth(&m_oDepth);
    m_oFsm.registerCommand(&oAfterDepth, PingDgmMPD);
    const Bytes mpd = buildMpd(makeMpdPing(8));
    // Posted ahead of activate(), so the machine meets this datagram while still in IDLE. The
    // barrier comes after activate() because its own datagram would be discarded in IDLE too.
    post(m_oFsm, mpd);
    m_oFsm.activate();
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_oDepth.getStoreCount(), 0u) << "IDLE discards datagrams";
    EXPECT_EQ(oAfterDepth.m_nRuns, 0);

    post(m_oFsm, mpd);
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_oDepth.getStoreCount(), 1u);
    EXPECT_EQ(oAfterDepth.m_nRuns, 1);
    // A command run ahead of the store would have sampled 0.
    EXPECT_EQ(oAfterDepth.m_nStoresSeen, 1) << "the command runs after the store";

    m_oFsm.deactivate();
    // The three requests are handled in order, so this datagram falls into the idle gap and the
    // store count stays at 1.
    post(m_oFsm, mpd);
    m_oFsm.activate();
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_oDepth.getStoreCount(), 1u);
    // Stopped before oAfterDepth, a local still registered with the machine, goes out of scope.
    EXPECT_TRUE(m_oFsm.stop());
}

TEST_F(PingFsm, SkmIsRelayedByteEqualBeforeStoring)
{
    const uint16_t nRelay = pingtest::freePort();
    // The receiver exists before the datagram is relayed, since UDP keeps nothing for a port that
    // nobody has bound.
    pingtest::CUdpReceiver oReceiver(nRelay);
    m_oFsm.setPorts(SPingInputPorts(), CQtPingDisplayFsm::kSendPort, nRelay);
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    SSkm oSkm;
    oSkm.aSamples.resize(3);
    oSkm.aSamples[1].fRoll = 1.5f;
    const Bytes skm = buildSkm(oSkm);
    receive(m_oFsm, PingDgmSKM, skm);
    EXPECT_EQ(oReceiver.receive(), str(skm));
    EXPECT_EQ(m_oFsm.storedCount(PingDgmSKM), 1u);
}

// Two buffers that hold on to their bytes share one id. If both were handed the same pointer, both
// would free it, so the pointers must differ while the contents match. The first buffer also
// throws when dumping, which must be logged and must not keep the second from its store.
TEST_F(PingFsm, KeptBytesHaveOneOwnerEach)
{
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    pingtest::CKeepingBuffer oFirst(true), oSecond(false);
    m_oFsm.registerBuffer(&oFirst, 52017);
    m_oFsm.registerBuffer(&oSecond, 52017);
    m_oFsm.registerBuffer(&oSecond, 52017); // the same pair twice counts once
    SSpo oSpo;
    const Bytes spo = buildSpo(oSpo);
    pingtest::CLogCapture oLog("PingDispFSM");
    receive(m_oFsm, PingDgmSPO, spo);
    ASSERT_EQ(oFirst.m_apKept.size(), 1u);
    ASSERT_EQ(oSecond.m_apKept.size(), 1u) << "a throwing dump does not stop the other stores";
    EXPECT_NE(oFirst.m_apKept[0], oSecond.m_apKept[0]) << "the second keeper gets a copy";
    EXPECT_EQ(oFirst.m_astrKept[0], str(spo));
    EXPECT_EQ(oSecond.m_astrKept[0], str(spo));
    EXPECT_TRUE(oLog.contains("***EXCEPTION***"));
    // Each buffer frees its own bytes with the records' rule; the sanitizer build checks it.
}

TEST_F(PingFsm, ZeroPortOpensNothingAndConnectReportsIt)
{
    ASSERT_TRUE(m_oFsm.start(QThread::NormalPriority));
    SPingDispSetup s = setupFor(2040, 0, true, 0);
    m_oFsm.open(&s);
    m_oFsm.requestTcpConnect();
    m_oFsm.activate();
    // The barrier proves that open, connect request and activation have been handled, so the zeros
    // below are a result and not just an early look. It works without a socket because post() goes
    // straight to the machine.
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_oFsm.socketCount(), 0);
    EXPECT_EQ(m_oFsm.currentSocket(), nullptr);
    EXPECT_EQ(m_oFsm.tcpState(), 0);
}

TEST_F(PingFsm, DirectTailFromEachDepthDatagram)
{
    m_oFsm.setDirectTail(true);
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    SMpdFan f = makeMpdFan(4, 1, 0, 1);
    receive(m_oFsm, PingDgmMPD, buildMpdFan(f));
    EXPECT_EQ(m_oSink.count(), 1u);
    receive(m_oFsm, PingDgmSPO, buildSpo(SSpo{}));
    EXPECT_EQ(m_oFsm.tail().positionEntries(), 0u) << "direct mode keeps no positions";
}

TEST_F(PingFsm, InterpolatedTailWaitsForPositions)
{
    m_oFsm.setDirectTail(false);
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    SMpdFan f = makeMpdFan(4, 1, 0, 1);
    // Places the ping half a second into its second, between two positions whose seconds differ by
    // one. The first position leaves it waiting, and the second lets the tail record be
    // interpolated and sent.
    f.ping.h.nNanoSeconds = 500000000;
    receive(m_oFsm, PingDgmMPD, buildMpdFan(f));
    EXPECT_EQ(m_oFsm.tail().depthEntries(), 1u);
    SSpo p1, p2;
    p2.h.nSeconds = p1.h.nSeconds + 1;
    receive(m_oFsm, PingDgmSPO, buildSpo(p1));
    EXPECT_EQ(m_oSink.count(), 0u);
    receive(m_oFsm, PingDgmSPO, buildSpo(p2));
    EXPECT_EQ(m_oSink.count(), 1u);
    f.nPositionState = 1;
    receive(m_oFsm, PingDgmMPD, buildMpdFan(f));
    EXPECT_EQ(m_oFsm.tail().depthEntries(), 0u) << "a ping with a position makes no record here";
}

// A peer that floods the machine while a display's reader holds a buffer: the machine holds at
// most its bound of datagrams and drops the rest, and tells of the drops at their first and
// then once a minute, with their count.
TEST_F(PingFsm, AFloodWhileAReaderHoldsABufferIsBoundedAndToldOnceAMinute)
{
    const uint16_t nRelay = pingtest::freePort();
    pingtest::CUdpReceiver oReceiver(nRelay);
    m_oFsm.setPorts(SPingInputPorts(), CQtPingDisplayFsm::kSendPort, nRelay);
    // The test sets this clock itself, so a minute passes without waiting.
    std::atomic<qint64> nNowMs{0};
    SFsmPeerBound oBound;
    oBound.nMaxSignals = 16;
    oBound.fnNowMs = [&] { return nNowMs.load(); };
    m_oFsm.setPeerBound(oBound);
    pingtest::CLogCapture oLog("QtAppFamework");
    const auto dropLines = [&] {
        std::vector<std::string> aLines;
        for (const std::string &strLine : oLog.lines())
            if (strLine.find("input queue full") != std::string::npos)
                aLines.push_back(strLine);
        return aLines;
    };
    // Builds the expected log line. Only the datagram count is bounded by the test; the size in
    // the text is the bound's default.
    const auto line = [](int nSince, int nAll) {
        return "*F: PD0_FSM: input queue full (16 datagrams or 256.0 MB waiting): "
               + std::to_string(nSince) + " dropped since the last line, " + std::to_string(nAll)
               + " in all";
    };
    ASSERT_TRUE(m_oFsm.start(QThread::NormalPriority));
    SPingDispSetup s = setupFor(2040, 0, true);
    m_oFsm.open(&s);
    m_oFsm.activate();
    ASSERT_TRUE(barrier());
    SSkm oSkm;
    oSkm.aSamples.resize(2);
    const Bytes skm = buildSkm(oSkm);

    // Held by the test thread, this lock stalls the machine inside its store, so that whatever is
    // posted next piles up in the queue.
    m_oAttitude.lock();
    post(m_oFsm, skm);
    // Relayed before it is stored: the machine's job now waits for the buffer.
    ASSERT_EQ(oReceiver.receive(), str(skm));
    // The first datagram has left the queue by now, so of these 26 the queue takes 16 and 10 are
    // dropped. Without the wait for the relayed copy, the first might still fill a place and the
    // count would vary.
    for (int i = 0; i < 26; ++i)
        post(m_oFsm, skm);
    EXPECT_EQ(m_oFsm.droppedPeerSignals(), 10u);
    EXPECT_EQ(dropLines(), std::vector<std::string>({line(1, 1)}));
    nNowMs = 59999;
    post(m_oFsm, skm);
    EXPECT_EQ(dropLines().size(), 1u) << "no second line within the minute";
    // Exactly one minute after the first line the next drop is told: 12 in all, less the 1 already
    // reported, makes 11 since then.
    nNowMs = 60000;
    post(m_oFsm, skm);
    EXPECT_EQ(dropLines(), std::vector<std::string>({line(1, 1), line(11, 12)}));
    m_oAttitude.unlock();

    // One datagram in work plus 16 queued gives 17. The barrier is posted only after these are
    // stored, because a full queue could drop its datagram as well.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oFsm.storedCount(PingDgmSKM) == 17u; }));
    ASSERT_TRUE(barrier());
    EXPECT_EQ(m_oFsm.storedCount(PingDgmSKM), 17u);
    EXPECT_EQ(m_oAttitude.getCount(), 17u);
    EXPECT_EQ(m_oFsm.peerQueuePeak(), 16);
    EXPECT_EQ(m_oFsm.droppedPeerSignals(), 12u);
    EXPECT_TRUE(m_oFsm.stop());
}

TEST_F(PingFsm, DatagramsOverRealSockets)
{
    ASSERT_TRUE(m_oFsm.start(QThread::NormalPriority));
    const uint16_t nPort = pingtest::freePort();
    SPingDispSetup s = setupFor(2040, 0, true, nPort);
    m_oFsm.open(&s);
    m_oFsm.activate();
    // The socket must be open before anything is sent, or the first datagrams would be lost.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oFsm.currentSocket() != nullptr; }, 4000));
    ASSERT_TRUE(m_oFsm.currentSocket()->waitOpened(4000));
    pingtest::CUdpSender oSender;
    oSender.send(nPort, buildMpd(makeMpdPing(16)));
    for (const Bytes &b : buildMwcParts(makeMwcPing(16, 64, 3), 2))
        oSender.send(nPort, b);
    SSkm oSkm;
    oSkm.aSamples.resize(2);
    oSender.send(nPort, buildSkm(oSkm));
    // Sent last through the same socket, so its command shows that the earlier datagrams have been
    // handled. barrier() would not do, as it bypasses the network.
    oSender.send(nPort, buildSvpNdf(SSvpNdf{}));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oBarrier.m_nRuns >= 1; }, 4000));
    EXPECT_EQ(m_oDepth.getStoreCount(), 1u);
    EXPECT_EQ(m_oFsm.storedCount(PingDgmSKM), 1u);
    EXPECT_EQ(m_oFsm.storedCount(PingDgmMWC), 2u);
    m_oFsm.close();
    EXPECT_EQ(m_oFsm.socketCount(), 0);
    EXPECT_TRUE(m_oFsm.stop());
}

namespace {

// Linux lists each thread of the process as a directory here, so the number of entries is the
// number of threads.
int threadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST_F(PingFsm, OpenCloseCyclesUnderTraffic)
{
    ASSERT_TRUE(m_oFsm.start(QThread::NormalPriority));
    m_oFsm.activate();
    // The sonar-image chain's socket thread runs throughout, with its queue-2 consumer.
    pingtest::CRecordingOwner oSonarOwner;
    const uint16_t nSonarPort = pingtest::freePort();
    CSocketInterf oSonar(&oSonarOwner, "", nSonarPort, "localhost", 0, CPingDgmQueue::SonarImage, 0,
                         nullptr);
    oSonar.start();
    ASSERT_TRUE(oSonar.waitOpened(4000));
    ASSERT_TRUE(barrier());
    // Counted with the machine and the sonar socket already running but before the traffic thread
    // starts, so that only threads left over from the cycles can raise the number.
    const int nBaseline = threadCount();

    const uint16_t nPort = pingtest::freePort();
    std::atomic<bool> bSending{true};
    std::thread oTraffic([&] {
        pingtest::CUdpSender oSender;
        const Bytes mpd = buildMpd(makeMpdPing(32));
        while (bSending)
            oSender.send(nPort, mpd);
    });
    SPingDispSetup s = setupFor(2040, 0, true, nPort);
    // Waiting for the socket makes sure each cycle really opens one under traffic. The count must
    // be 0 as soon as close() returns, with no wait.
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        m_oFsm.open(&s);
        ASSERT_TRUE(vdsxtest::waitFor([&] { return m_oFsm.socketCount() == 1; }, 4000));
        m_oFsm.close();
        EXPECT_EQ(m_oFsm.socketCount(), 0);
    }
    // The traffic thread has to be gone before the threads are counted again.
    bSending = false;
    oTraffic.join();
    ASSERT_TRUE(barrier());
    // No more than before: a thread that an earlier test ended may still have been leaving
    // when the baseline was counted.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return threadCount() <= nBaseline; }, 4000))
        << threadCount() << " threads, " << nBaseline << " before";

    pingtest::CUdpSender oSender;
    Bytes mpd = buildMpd(makeMpdPing(4));
    oSender.send(nSonarPort, mpd);
    EXPECT_TRUE(oSonarOwner.waitFor(1)) << "the queue-2 consumer still runs";
    EXPECT_EQ(oSonar.runningConsumers(), 1);
    EXPECT_TRUE(oSonar.stop());
    EXPECT_TRUE(m_oFsm.stop());
}
