/*
 * Drives the ping display generator from outside: a test appends raw fan pings or depth records to
 * a queue, calls the matching trigger, waits for the worker threads and then checks signals, job
 * counts and stored results. The jobs run on threads of their own, so results are read after
 * allJobsDone() has returned true. Fake input comes from two builders, one for raw fan datagrams
 * and one for decoded depth records with optional extra detections. The cases cover triggers
 * during a busy job, empty queues, destruction with jobs still running, and the list of extra
 * detections shared with a worker.
 */
#include "PingBytes.h"
#include "PingTestUtil.h"
#include "PingWait.h"
#include "RtdPingDgmBuilder.h"
#include "ThreadState.h"

#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/WaterColumnLegacy.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

using namespace pingtest;
using namespace rtdtest;

namespace {

// The water-column, nadir and seabed queues all accept this same datagram, so one builder feeds
// the three kinds of job.
QByteArray fanPing(unsigned nBeams = 32, unsigned nSamples = 64)
{
    return toQt(buildMwc(makeMwcPing(nBeams, nSamples)));
}

// A one-head record of nBeams normal detections followed by the given extra detections
// (range in samples, angle in degrees), all on head slot nHead.
struct SExtra {
    uint32_t nRange;
    float fAngle;
};
std::shared_ptr<CRtdDepthRecord> depthRecord(unsigned nBeams, std::vector<SExtra> aExtras = {},
                                             unsigned nHead = 0, uint16_t nPing = 7)
{
    auto p = std::make_shared<CRtdDepthRecord>(64, 64);
    SRtdDepthHead &h = p->head(nHead);
    h.bEmpty = 0;
    h.nPingCounter = nPing;
    h.nSerial = 101;
    h.nNumBeams = nBeams;
    h.nNumValidBeams = nBeams;
    h.nNumExtraDetections = uint32_t(aExtras.size());
    // With 0.5 m per sample a range of 100 samples means 50 m, which the position check on extra
    // detections relies on.
    h.fMetersPerSample = 0.5f;
    for (unsigned j = 0; j < nBeams; ++j)
        p->setBeam(nHead, j, {0.5f, -20.0f, 50.0f, float(j) - nBeams / 2.0f, 100, 0.0f, 1, 1});
    // Extra detections follow directly after the normal ones: with 8 beams and two extras they
    // take indexes 8 and 9. They carry type 3 instead of 1 and are not counted in nNumBeams.
    for (unsigned k = 0; k < aExtras.size(); ++k)
        p->setBeam(nHead, nBeams + k,
                   {0.5f, -20.0f, 40.0f, 1.0f, aExtras[k].nRange, aExtras[k].fAngle, 3, 1});
    return p;
}

// Waits until every job the generator started has ended and its busy flags are clear.
bool allJobsDone(CPingDispGenerator &g)
{
    // The busy flags matter as much as the thread count: a trigger during a busy job starts
    // nothing, so a test that triggers a second time needs the flags clear, not just the threads
    // gone.
    return waitUntil([&] {
        return g.runningThreads() == 0 && !g.isWcBusy() && !g.isMpdBusy() && !g.isNadirBusy()
               && !g.isSeabedBusy();
    });
}

} // namespace

// Nothing is waited for between the two triggers, so the first job still counts as busy when the
// second one comes.
TEST(PingDispGenerator, SecondWaterColumnTriggerOnlyEmptiesTheQueue)
{
    CPingDispGenerator g;
    QSignalSpy oImages(&g, &CPingDispGenerator::signalWaterColumnImage);
    QSignalSpy oDone(&g, &CPingDispGenerator::waterColumnFinished);
    g.appendWcHead1(fanPing());
    g.triggerWcGeneration();
    g.appendWcHead1(fanPing());
    g.triggerWcGeneration();
    EXPECT_EQ(g.jobsStarted(), 1);
    ASSERT_TRUE(allJobsDone(g));
    EXPECT_EQ(oDone.count(), 1);
    ASSERT_EQ(oImages.count(), 1);
    const QImage oImage = oImages.at(0).at(0).value<QImage>();
    EXPECT_EQ(oImage.size(), QSize(800, 240));
    // The second ping was dropped, not kept for later.
    g.triggerWcGeneration();
    // The count covers the generator's whole life; a ping kept in the queue would have raised it
    // to 2 here.
    EXPECT_EQ(g.jobsStarted(), 1);
}

TEST(PingDispGenerator, LegacyJobNeedsAnEntryInBothHeadQueues)
{
    CPingDispGenerator g;
    QSignalSpy oImages(&g, &CPingDispGenerator::signalWaterColumnImageLeg);
    QSignalSpy oDone(&g, &CPingDispGenerator::waterColumnFinishedLeg);
    g.appendWcHead1(fanPing());
    g.triggerWcGenerationLeg();
    EXPECT_EQ(g.jobsStarted(), 0);
    // A one-head ping comes with an empty second entry: head 1 alone is decoded.
    g.appendWcHead1(fanPing());
    g.appendWcHead2(QByteArray());
    g.triggerWcGenerationLeg();
    EXPECT_EQ(g.jobsStarted(), 1);
    ASSERT_TRUE(allJobsDone(g));
    EXPECT_EQ(oDone.count(), 1);
    ASSERT_EQ(oImages.count(), 1);
    // The legacy signal carries the address of the shared decoder rather than an image, so a
    // receiver has to fetch the result from that decoder.
    EXPECT_EQ(oImages.at(0).at(0).value<void *>(),
              static_cast<void *>(CWaterColumnLegacy::decoder()));
}

TEST(PingDispGenerator, DepthJobEndsWithTheLastOfItsThreeWorkers)
{
    CPingDispGenerator g;
    QSignalSpy oBeam(&g, &CPingDispGenerator::signalBeamIntImg);
    QSignalSpy oCross(&g, &CPingDispGenerator::signalCrossImg);
    QSignalSpy oFall(&g, &CPingDispGenerator::signalWaterfallImg);
    QSignalSpy oFinished(&g, &CPingDispGenerator::beamIntFinished);
    g.appendDepth(depthRecord(16));
    g.triggerMPDGeneration();
    g.appendDepth(depthRecord(16));
    g.triggerMPDGeneration();
    EXPECT_EQ(g.jobsStarted(), 1) << "two triggers, one job";
    ASSERT_TRUE(allJobsDone(g));
    // The finished signal counts workers while jobsStarted() counts jobs, hence 3 for this job and
    // 6 after the next one.
    EXPECT_EQ(oFinished.count(), 3);
    EXPECT_EQ(oBeam.count(), 1);
    EXPECT_EQ(oCross.count(), 1);
    EXPECT_EQ(oFall.count(), 1);
    EXPECT_EQ(oCross.at(0).at(0).value<void *>(), static_cast<void *>(CCrossTrack::decoder()));
    // The decoded data is reached through a static call, not through the generator, so it has to
    // be checked before the 8-beam job below replaces it.
    EXPECT_EQ(CRtdCrossTrackDecoder::getRecordData()->getNumBeams(), 16u);

    g.appendDepth(depthRecord(8));
    g.triggerMPDGeneration();
    EXPECT_EQ(g.jobsStarted(), 2);
    ASSERT_TRUE(allJobsDone(g));
    EXPECT_EQ(oFinished.count(), 6);
}

TEST(PingDispGenerator, EmptyQueuesStartNothing)
{
    CPingDispGenerator g;
    g.triggerMPDGeneration();
    g.triggerWcGeneration();
    g.triggerWcGenerationLeg();
    g.triggerNadirGeneration();
    g.triggerSeabedGeneration();
    EXPECT_EQ(g.jobsStarted(), 0);
    EXPECT_EQ(g.runningThreads(), 0);
}

TEST(PingDispGenerator, DestructionWaitsForRunningJobs)
{
    // Nothing may outlive the generator: its destructor waits for the threads.
    const int nThreadsBefore = vdsxtest::threadCount();
    for (int i = 0; i < 5; ++i) {
        auto g = std::make_unique<CPingDispGenerator>();
        g->appendWcHead1(fanPing(128, 256));
        g->triggerWcGeneration();
        g->appendDepth(depthRecord(32));
        g->triggerMPDGeneration();
        ASSERT_GT(g->jobsStarted(), 0);
        // No wait comes before this: the destructor has to cope with water-column and depth jobs
        // that may still be running.
        g.reset();
    }
    // Every worker the generators started has ended with them: none of the process's threads
    // is left beyond the test's own. A joined thread may still be leaving the kernel's list
    // for a moment after its last line ran, so the count is awaited, not read once.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return vdsxtest::threadCount() <= nThreadsBefore; }))
        << vdsxtest::threadCount() << " threads, " << nThreadsBefore << " before";
}

TEST(PingDispGenerator, CrossTrackWorkerCollectsExtraDetectionsOfHeadSlotZero)
{
    struct SCase {
        const char *szName;
        std::shared_ptr<CRtdDepthRecord> pRecord;
        size_t nBefore;
        size_t nAfter;
    };
    // The limit is tested before the new entries are added, and 1024 itself is still within it:
    // 1025 old entries are cleared and one is added, giving 1, while 1024 are kept and become
    // 1025.
    const SCase aCases[] = {
        {"no extra detections", depthRecord(8), 3, 3},
        {"two extra detections", depthRecord(8, {{100, 30.0f}, {40, -10.0f}}), 3, 5},
        {"extras only on head slot 1", depthRecord(8, {{100, 30.0f}}, 1), 3, 3},
        {"list past 1024 emptied first", depthRecord(8, {{100, 30.0f}}), 1025, 1},
        {"list at 1024 kept", depthRecord(8, {{100, 30.0f}}), 1024, 1025},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CPingDispGenerator g;
        {
            // The inner braces give the mutex back before the job starts; holding it through the
            // wait could block the worker that has to add to this list.
            const std::lock_guard<std::mutex> oLock(g.extraDetections().oMutex);
            g.extraDetections().aEntries.assign(c.nBefore, SRtdWcExtraDetection{});
        }
        g.appendDepth(c.pRecord);
        g.triggerMPDGeneration();
        ASSERT_TRUE(allJobsDone(g));
        const std::lock_guard<std::mutex> oLock(g.extraDetections().oMutex);
        EXPECT_EQ(g.extraDetections().aEntries.size(), c.nAfter);
    }
    // The positions: x across (port negative for a positive angle), y down, in metres.
    CPingDispGenerator g;
    g.appendDepth(depthRecord(4, {{100, 30.0f}}));
    g.triggerMPDGeneration();
    ASSERT_TRUE(allJobsDone(g));
    const std::lock_guard<std::mutex> oLock(g.extraDetections().oMutex);
    ASSERT_EQ(g.extraDetections().aEntries.size(), 1u);
    const SRtdWcExtraDetection &e = g.extraDetections().aEntries[0];
    EXPECT_EQ(e.nPingCounter, 7);
    EXPECT_EQ(e.nWord, 101);
    // The position comes from range and angle, not from the stored depth of 40 and across distance
    // of 1: 100 samples of 0.5 m are 50 m, which at 30 degrees gives x = -25 and y = 43.3.
    EXPECT_NEAR(e.fX, -50.0 * std::sin(30.0 * M_PI / 180.0), 1e-4);
    EXPECT_NEAR(e.fY, 50.0 * std::cos(30.0 * M_PI / 180.0), 1e-4);
}

TEST(PingDispGenerator, NadirAndSeabedJobsKeepTheirImages)
{
    CPingDispGenerator g;
    QSignalSpy oNadir(&g, &CPingDispGenerator::signalNadirImage);
    g.appendNadir(fanPing());
    g.triggerNadirGeneration();
    ASSERT_TRUE(allJobsDone(g));
    // Without a fixed width a null image stays null: every column lies left of it.
    ASSERT_EQ(oNadir.count(), 1);
    EXPECT_TRUE(g.nadirImage().isNull());

    // The capture has to exist before the trigger, since the message is logged while the job runs.
    CLogCapture oLog("CPingDispGenerator");
    g.appendSeabed(fanPing());
    g.triggerSeabedGeneration();
    ASSERT_TRUE(allJobsDone(g));
    EXPECT_TRUE(oLog.contains("CSeabed::process error"));
    // Without a height the seabed job above ended in an error; with 50 set, the same kind of ping
    // yields an image of that height.
    g.setSeabedHeight(50);
    g.appendSeabed(fanPing());
    g.triggerSeabedGeneration();
    ASSERT_TRUE(allJobsDone(g));
    EXPECT_EQ(g.seabedImage().size(), QSize(1000, 50));
}
