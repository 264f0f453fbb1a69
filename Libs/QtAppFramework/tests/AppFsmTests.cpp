#include "CaptureLogger.h"
#include "QtAppFramework/AppFsm.h"
#include "QtAppFramework/FsmInput.h"
#include "QtAppFramework/FsmTimer.h"
#include "TestEnvironment.h"

#include <QSemaphore>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

enum ESignal {
    SigStart = 1,
    SigStep,
    SigBlock,
    SigWait,
    SigStopSelf,
    SigDefer,
    SigTimers,
    SigRestartSelf,
    TmFirst = 100
};

// A sample machine: Idle and Active; jobs record what ran and can block, wait for a stop
// request, stop their own machine, defer a signal or start timers.
class CSampleFsm : public CAppFsm
{
public:
    enum { Idle = 1, Active };

    CSampleFsm(gcn::ILogger *poLogger = nullptr, uint8_t nTrace = 0)
    {
        buildTables();
        setup(s_aTable, "SampleFsm", Idle, s_aNames, poLogger, nTrace);
    }
    ~CSampleFsm() override { stop(); }

    void jobRecord(CFsmSignal *poSignal)
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_aRan.push_back(poSignal->getId());
    }
    void jobBlock(CFsmSignal *poSignal)
    {
        jobRecord(poSignal);
        m_oEntered.release();
        m_oRelease.acquire();
    }
    void jobWait(CFsmSignal *poSignal)
    {
        jobRecord(poSignal);
        m_oEntered.release();
        m_bWaitEndedByStop = waitForStopRequest(60000);
    }
    void jobStopSelf(CFsmSignal *poSignal)
    {
        jobRecord(poSignal);
        m_bSelfStopEnded = stop();
    }
    void jobRestartSelf(CFsmSignal *poSignal)
    {
        jobRecord(poSignal);
        m_bSelfRestartStarted = start(QThread::NormalPriority);
        m_oEntered.release();
    }
    void jobDefer(CFsmSignal *poSignal)
    {
        jobRecord(poSignal);
        deferSignal(new CAppSignal(poSignal->getId() + 1000));
    }
    void jobTimers(CFsmSignal *poSignal)
    {
        jobRecord(poSignal);
        // Started in the order they expire: the timer thread may tick between two starts,
        // and a 250 ms timer started one tick before a 100 ms one expires on the same tick
        // (ahead of it, being first in the list).
        startTimer(TmFirst, 0, nullptr, 0);
        startTimer(TmFirst + 1, 100, nullptr, 0);
        startTimer(TmFirst + 3, 100, nullptr, 0);
        startTimer(TmFirst + 2, 250, nullptr, 0);
    }

    std::vector<int> ran()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_aRan;
    }

    QSemaphore m_oEntered, m_oRelease;
    std::atomic<bool> m_bWaitEndedByStop{false};
    std::atomic<bool> m_bSelfStopEnded{false};
    std::atomic<bool> m_bSelfRestartStarted{true};

private:
    static void buildTables()
    {
        static auto &s_oFactory = CAppFunctorFactory<CSampleFsm>::shared();
        static bool s_bBuilt = false;
        if (s_bBuilt)
            return;
        s_bBuilt = true;
        for (SFsmTransition *paBlock : {s_aIdle, s_aActive}) {
            for (int n = 0; n <= paBlock[0].nSignalId; ++n) {
                const int nId = n == 0 ? 0 : paBlock[n].nSignalId;
                auto pfnJob = nId == SigBlock         ? &CSampleFsm::jobBlock
                              : nId == SigWait        ? &CSampleFsm::jobWait
                              : nId == SigStopSelf    ? &CSampleFsm::jobStopSelf
                              : nId == SigDefer       ? &CSampleFsm::jobDefer
                              : nId == SigTimers      ? &CSampleFsm::jobTimers
                              : nId == SigRestartSelf ? &CSampleFsm::jobRestartSelf
                                                      : &CSampleFsm::jobRecord;
                paBlock[n].poJob = s_oFactory.getFunctor(pfnJob);
            }
        }
    }

    std::mutex m_oMutex;
    std::vector<int> m_aRan;
    static SFsmTransition s_aIdle[8], s_aActive[4];
    static SFsmStateDef s_aTable[2];
    static const SFsmSignalName s_aNames[6];
};

SFsmTransition CSampleFsm::s_aIdle[8]
    = {{7, Idle, nullptr},         {SigStart, Active, nullptr},    {SigBlock, Idle, nullptr},
       {SigWait, Idle, nullptr},   {SigStopSelf, Idle, nullptr},   {SigDefer, Idle, nullptr},
       {SigTimers, Idle, nullptr}, {SigRestartSelf, Idle, nullptr}};
SFsmTransition CSampleFsm::s_aActive[4] = {{3, Active, nullptr},
                                           {SigStep, Idle, nullptr},
                                           {SigBlock, Active, nullptr},
                                           {SigWait, Active, nullptr}};
SFsmStateDef CSampleFsm::s_aTable[2] = {{s_aIdle, "IDLE"}, {s_aActive, "ACTIVE"}};
const SFsmSignalName CSampleFsm::s_aNames[6] = {{TmFirst, "TM_ZERO"},
                                                {TmFirst + 1, "TM_HUNDRED"},
                                                {TmFirst + 2, "TM_250"},
                                                {SigStart, "START"},
                                                {0, nullptr}};

// Counts its own deletions, to see signals dropped unprocessed.
struct SCountedSignal : CAppSignal {
    explicit SCountedSignal(int nId, std::atomic<int> &rDeleted)
        : CAppSignal(nId), m_rDeleted(rDeleted)
    {}
    ~SCountedSignal() override { ++m_rDeleted; }
    std::atomic<int> &m_rDeleted;
};

// A signal as a peer's datagram makes it, of nBytes.
struct SPeerSignal : SCountedSignal {
    SPeerSignal(int nId, std::atomic<int> &rDeleted, std::size_t nBytes = 0)
        : SCountedSignal(nId, rDeleted), m_nBytes(nBytes)
    {}
    bool fromPeer() const override { return true; }
    std::size_t byteCount() const override { return m_nBytes; }
    std::size_t m_nBytes;
};

} // namespace

TEST(AppFsm, SignalsPostedBeforeStartAreDroppedAndWakeUpsNeverRun)
{
    std::atomic<int> nDeleted{0};
    CSampleFsm oFsm;
    oFsm.post(new SCountedSignal(SigStart, nDeleted), true);
    oFsm.postSignal(new SCountedSignal(SigStart, nDeleted), nullptr);
    oFsm.startTimer(TmFirst, 0, nullptr, 0);
    EXPECT_EQ(nDeleted.load(), 2);

    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(CFsmSignal::WakeUp), true);
    oFsm.postSignal(new SCountedSignal(SigStart, nDeleted), &oFsm);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nDeleted.load() == 3; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.ran(), std::vector<int>({SigStart}));
    EXPECT_EQ(oFsm.getCurrentState(), CSampleFsm::Active);
}

TEST(AppFsm, FrontPostsOvertakeTheQueue)
{
    CSampleFsm oFsm;
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigBlock), true);
    ASSERT_TRUE(oFsm.m_oEntered.tryAcquire(1, int(vdsxtest::scaledMs(5000))));
    oFsm.post(new CAppSignal(SigStep), true);
    oFsm.post(new CAppSignal(SigStep), true);
    oFsm.post(new CAppSignal(SigStart), false);
    oFsm.m_oRelease.release();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 4; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.ran(), std::vector<int>({SigBlock, SigStart, SigStep, SigStep}));
    EXPECT_EQ(oFsm.getCurrentState(), CSampleFsm::Idle);
}

// While a job holds the machine, signals from peers beyond the bound are dropped unprocessed;
// the station's own signals are queued whatever the number waiting, in their order.
TEST(AppFsm, PeerSignalsBeyondTheBoundAreDroppedAndTheStationsOwnAreAlwaysQueued)
{
    std::atomic<int> nDeleted{0};
    CSampleFsm oFsm;
    SFsmPeerBound oBound;
    oBound.nMaxSignals = 3;
    oFsm.setPeerBound(oBound);
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigBlock), true);
    ASSERT_TRUE(oFsm.m_oEntered.tryAcquire(1, int(vdsxtest::scaledMs(5000))));
    for (int i = 0; i < 5; ++i)
        oFsm.post(new SPeerSignal(SigStep, nDeleted), true);
    oFsm.post(new SCountedSignal(SigStart, nDeleted), true);
    oFsm.post(new SPeerSignal(SigStep, nDeleted), true);
    oFsm.post(new SCountedSignal(SigStart, nDeleted), false);
    EXPECT_EQ(nDeleted.load(), 3) << "the peers' signals past the third are dropped at once";
    EXPECT_EQ(oFsm.droppedPeerSignals(), 3u);
    oFsm.m_oRelease.release();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nDeleted.load() == 8; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.ran(),
              std::vector<int>({SigBlock, SigStart, SigStep, SigStep, SigStep, SigStart}));
    EXPECT_EQ(oFsm.peerQueuePeak(), 3);
}

// Datagrams of a stream are larger than a UDP datagram: what they hold together is bounded too.
TEST(AppFsm, PeerSignalsBeyondTheByteBoundAreDropped)
{
    std::atomic<int> nDeleted{0};
    CSampleFsm oFsm;
    SFsmPeerBound oBound;
    oBound.nMaxBytes = 10;
    oFsm.setPeerBound(oBound);
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigBlock), true);
    ASSERT_TRUE(oFsm.m_oEntered.tryAcquire(1, int(vdsxtest::scaledMs(5000))));
    for (int i = 0; i < 3; ++i)
        oFsm.post(new SPeerSignal(SigStep, nDeleted, 4), true);
    EXPECT_EQ(oFsm.droppedPeerSignals(), 1u) << "a third of 4 bytes would make 12";
    oFsm.m_oRelease.release();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nDeleted.load() == 3; }));
    // Taken off the queue, their bytes no longer count.
    oFsm.post(new CAppSignal(SigBlock), true);
    ASSERT_TRUE(oFsm.m_oEntered.tryAcquire(1, int(vdsxtest::scaledMs(5000))));
    for (int i = 0; i < 3; ++i)
        oFsm.post(new SPeerSignal(SigStep, nDeleted, 4), true);
    EXPECT_EQ(oFsm.droppedPeerSignals(), 2u);
    oFsm.m_oRelease.release();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return nDeleted.load() == 6; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.ran(),
              std::vector<int>({SigBlock, SigStep, SigStep, SigBlock, SigStep, SigStep}));
}

TEST(AppFsm, DeferredSignalsRunAfterTheNextChangeOfState)
{
    CSampleFsm oFsm;
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigDefer), true); // defers 1006, stays Idle
    oFsm.post(new CAppSignal(SigStart), true); // Idle -> Active releases 1006 (default in Active)
    oFsm.post(new CAppSignal(SigStep), true);  // Active -> Idle
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 4; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.ran(), std::vector<int>({SigDefer, SigStart, SigDefer + 1000, SigStep}));
}

TEST(AppFsm, TimersExpireOnTheirTicksInOrder)
{
    CSampleFsm oMachine;
    CFsmInput oInput(&oMachine);
    CFsmTimer oTimer(&oInput);
    const struct {
        int nTimerId;
        int nDelay;
    } aTimers[] = {{3, 250}, {1, 0}, {2, 100}, {4, 100}, {5, 99}};
    for (const auto &oEntry : aTimers)
        oTimer.addTimer(new CFsmTimeSignal(CFsmSignal::PendingTimer, oEntry.nTimerId, oEntry.nDelay,
                                           nullptr, 0));
    oTimer.tick();
    EXPECT_EQ(oInput.internalIds(), QList<int>({1, 5}));
    oTimer.tick();
    EXPECT_EQ(oInput.internalIds(), QList<int>({1, 5, 2, 4}));
    oTimer.tick();
    EXPECT_EQ(oInput.internalIds(), QList<int>({1, 5, 2, 4, 3}));
    oTimer.tick();
    EXPECT_EQ(oInput.internalIds().size(), 5);
}

TEST(AppFsm, RunningTimersReachTheMachineAndAreTraced)
{
    CCaptureLogger oLogger;
    CSampleFsm oFsm(&oLogger, CFsm::TraceTimer);
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigTimers), true);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 5; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.ran(),
              std::vector<int>({SigTimers, TmFirst, TmFirst + 1, TmFirst + 3, TmFirst + 2}));

    std::vector<std::string> aTimerLines;
    for (const std::string &strLine : oLogger.lines())
        if (strLine.find("Tm+:") != std::string::npos)
            aTimerLines.push_back(strLine);
    const auto line = [](const std::string &strName, const char *szDelay) {
        return "\n*F: SampleFsm   " + std::string(22, ' ') + "Tm+: " + strName
               + std::string(17 - strName.size(), ' ') + "   Delay: " + szDelay;
    };
    EXPECT_EQ(aTimerLines,
              std::vector<std::string>({line("TM_ZERO", "0"), line("TM_HUNDRED", "100"),
                                        line("103", "100"), line("TM_250", "250")}));
}

TEST(AppFsm, StopEndsAWaitingJobAndStartContinuesFromTheState)
{
    CSampleFsm oFsm;
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigStart), true);
    oFsm.post(new CAppSignal(SigWait), true);
    ASSERT_TRUE(oFsm.m_oEntered.tryAcquire(1, int(vdsxtest::scaledMs(5000))));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_TRUE(oFsm.m_bWaitEndedByStop.load());
    EXPECT_EQ(oFsm.getCurrentState(), CSampleFsm::Active);

    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    EXPECT_FALSE(oFsm.stopRequested());
    oFsm.post(new CAppSignal(SigStep), true);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 3; }));

    // A job may stop its own machine: it does not wait for itself.
    oFsm.post(new CAppSignal(SigStopSelf), true);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 4; }));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.stopRequested(); }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_TRUE(oFsm.m_bSelfStopEnded.load());
    EXPECT_EQ(oFsm.ran(), std::vector<int>({SigStart, SigWait, SigStep, SigStopSelf}));
    EXPECT_EQ(oFsm.getCurrentState(), CSampleFsm::Idle);
}

// A machine whose owner is never deleted (a display manager, say) still runs jobs while the
// process destroys its statics at exit; the jobs its tables name must still be there. The
// handler is registered before the machine's tables are built, so it runs after anything
// they set up at that time has been torn down.
TEST(AppFsmDeathTest, JobsStillRunWhileTheProcessDestroysItsStatics)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CSampleFsm *s_poFsm = nullptr;
            std::atexit([] {
                s_poFsm->m_oRelease.release();
                s_poFsm->post(new CAppSignal(SigBlock), true);
                s_poFsm->m_oEntered.acquire();
                std::fputs("the job ran at exit\n", stderr);
            });
            s_poFsm = new CSampleFsm;
            if (!s_poFsm->start(QThread::NormalPriority))
                std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "the job ran at exit");
}

TEST(AppFsm, ManyPostersFeedOneMachine)
{
    CSampleFsm oFsm;
    ASSERT_TRUE(oFsm.start(QThread::HighPriority));
    std::vector<std::thread> aThreads;
    for (int nThread = 0; nThread < 4; ++nThread)
        aThreads.emplace_back([&oFsm] {
            for (int n = 0; n < 250; ++n)
                oFsm.post(new CAppSignal(n % 2 ? SigStart : SigStep), true);
        });
    for (std::thread &oThread : aThreads)
        oThread.join();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 1000; }));
    EXPECT_TRUE(oFsm.stop());
}

// Restarting replaces the input thread, which would have to wait for the very job that asked:
// the request is refused and the machine runs on.
TEST(AppFsm, StartFromItsOwnJobIsRefusedAndTheMachineRunsOn)
{
    CSampleFsm oFsm;
    ASSERT_TRUE(oFsm.start(QThread::NormalPriority));
    oFsm.post(new CAppSignal(SigRestartSelf), true);
    ASSERT_TRUE(oFsm.m_oEntered.tryAcquire(1, int(vdsxtest::scaledMs(5000))))
        << "the job never returned from start";
    EXPECT_FALSE(oFsm.m_bSelfRestartStarted.load());
    oFsm.post(new CAppSignal(SigStart), true);
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oFsm.ran().size() == 2; }));
    EXPECT_TRUE(oFsm.stop());
    EXPECT_EQ(oFsm.getCurrentState(), CSampleFsm::Active);
}

namespace {
// A loop that only waits for its stop request.
class CIdleThread : public CFsmThread
{
protected:
    void loop() override
    {
        while (!stopRequested())
            sleepUnlessStopped(1000);
    }
};
} // namespace

// The toolkit refuses to create a thread with a stack this small, as the system would refuse
// one when out of resources: the start is reported and no wait hangs on a loop that never ran.
TEST(FsmThread, AThreadThatCannotBeCreatedIsReportedAndNotWaitedFor)
{
    CIdleThread oThread;
    oThread.setStackSize(1);
    EXPECT_FALSE(oThread.startLoop(QThread::NormalPriority));
    EXPECT_TRUE(oThread.waitForEnd(1000));

    oThread.setStackSize(0);
    ASSERT_TRUE(oThread.startLoop(QThread::NormalPriority));
    EXPECT_FALSE(oThread.waitForEnd(50));
    oThread.requestStop();
    EXPECT_TRUE(oThread.waitForEnd(5000));
}
