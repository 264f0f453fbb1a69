/*
 * Runs decoders on the main thread while a second thread fills their shared buffers and a third
 * decodes records of its own. The datagrams are all built beforehand, so the writer does little
 * but store. The main thread plays the display: it polls the decoders and decodes when they report
 * news, until the writer raises a flag. Both threads are then joined, and a last decode checks
 * that the newest ping got through. Under a thread checker the interleaving matters more than the
 * few values compared at the end.
 */
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace rtdtest;

namespace {

constexpr uint16_t kConcurrentPings = 20;

// Built complete before the threads start and read without a lock afterwards; that holds as long
// as nobody changes it while they run.
struct SInputs {
    std::vector<Bytes> aDepth, aAttitude, aHeight, aSingle;
    std::vector<std::vector<Bytes>> aaWaterCol;
    SInputs()
    {
        for (uint16_t n = 1; n <= kConcurrentPings; ++n) {
            SMpdPing p = makeMpdPing(64, n);
            // Pings are 200 ms apart: n = 7 gets 7 / 5 = 1 extra second and 7 % 5 = 2 steps, 400
            // ms. The split keeps the nanoseconds below one second.
            p.h.nNanoSeconds = 200000000u * (n % 5);
            p.h.nSeconds += n / 5;
            aDepth.push_back(buildMpd(p));
            SAttitudeLegacy a;
            a.h.nTime = 43200000u + 1000u * n;
            // The descriptor alternates between odd and even pings, so the decoder meets both
            // values during one run.
            a.nDescriptor = uint8_t(n % 2 ? 0x0E : 0x00);
            for (uint16_t i = 0; i < 10; ++i)
                a.aSamples.push_back(SAttitudeSample{uint16_t(i * 100), 0, 1, 2, 3, 0});
            aAttitude.push_back(buildAttitudeLegacy(a));
            SHeight h;
            // Height and single-beam depth reuse the attitude time, so the three records of a ping
            // carry the same stamp.
            h.h.nTime = a.h.nTime;
            aHeight.push_back(buildHeight(h));
            SSingleDepth d;
            d.h.nTime = a.h.nTime;
            aSingle.push_back(buildSingleDepth(d));
            // Each water column ping is split into two datagrams, so the display may poll while
            // half a ping has been stored.
            aaWaterCol.push_back(buildMwcParts(makeMwcPing(16, 40, n), 2));
        }
    }
};

} // namespace

// The input thread stores depth, attitude, height, single-beam depth and water column as
// fast as it can while the display thread decodes (the time series under its four locks)
// and a worker decodes its own copies on the record paths. Run under the thread checker,
// this shows the locks and the process-wide flags; here it shows that nothing tears.
TEST(RtdDecoderConcurrency, DecodersRunBesideAWriterAtFullSpeed)
{
    const SInputs oIn;
    // The buffers are declared before the decoders that keep raw pointers to them, so they are
    // destroyed later. With 20 pings and room for 10, old depth records are overwritten while the
    // display reads.
    CRtdDepthBuffer oDepth(10, "PD0_DPT_BUF", nullptr, 0x10, 1);
    CRtdAttitudeBuffer oAttitude(10, "PD0_ATT_BUF", nullptr, 0x10, 0);
    CRtdHeightBuffer oHeight(10, "PD0_HGT_BUF", nullptr, 0x10);
    CRtdSingleDepthBuffer oSingle(10, "PD0_SBD_BUF", nullptr, 0x10);
    CRtdWaterColDoubleBuffer oWc(8, "PD0_WCD_BUF", nullptr, 0x10);

    CRtdTimeSeriesDecoder oSeries("TSD0_DECODER", nullptr, 0x10);
    oSeries.m_poDepthBuffer = &oDepth;
    oSeries.m_poAttitudeBuffer = &oAttitude;
    oSeries.m_poHeightBuffer = &oHeight;
    oSeries.m_poSingleDepthBuffer = &oSingle;
    CRtdCrossTrackDecoder oCross("CTD0_DECODER", nullptr, 0x10);
    oCross.m_poDepthBuffer = &oDepth;
    CRtdWaterfallDecoder oWaterfall("WFD0_DECODER", nullptr, 0x10);
    oWaterfall.m_poDepthBuffer = &oDepth;
    CRtdWaterColDecoder oWaterCol("WCD0_DECODER", nullptr, 0x10, 0, 0);
    oWaterCol.m_poWaterColBuffer = &oWc;
    // Four decoders share oDepth with the writer, which makes its lock the most contested one
    // here.
    oWaterCol.m_poDepthBuffer = &oDepth;

    // Atomic, because the writer sets it while the display loop reads it without a lock.
    std::atomic<bool> bDone{false};
    std::thread oWriter([&] {
        for (size_t i = 0; i < oIn.aDepth.size(); ++i) {
            storeCopy(oDepth, oIn.aDepth[i]);
            storeCopy(oAttitude, oIn.aAttitude[i]);
            storeCopy(oHeight, oIn.aHeight[i]);
            storeCopy(oSingle, oIn.aSingle[i]);
            for (const Bytes &d : oIn.aaWaterCol[i])
                storeCopy(oWc, d);
        }
        bDone = true;
    });
    // The ping-image worker: decoders of its own over copies of its own.
    std::thread oWorker([&] {
        CRtdWaterfallDecoder oWfWorker("WFW", nullptr, 0x10);
        CRtdBeamIntensityDecoder oBiWorker("BIW", nullptr, 0x10);
        CRtdWaterColDecoder oWcWorker("WCW", nullptr, 0x10, 0, 0);
        // Refers to bytes inside oIn, which outlives the worker, so the view set on the record
        // below stays valid.
        const Bytes &d = oIn.aaWaterCol.front().front();
        CRtdWaterColRecordNDF oRecord;
        oRecord.setView(d.data(), unsigned(d.size()));
        for (int i = 0; i < 10; ++i) {
            CRtdDepthRecord oPing;
            // The record is built by hand: marking it as not empty and giving it a beam count is
            // what makes it a ping to decode.
            oPing.head(0).bEmpty = 0;
            oPing.head(0).nNumBeams = 50;
            // Passing the ping takes the record path; this decoder was given no depth buffer to
            // read from.
            oWfWorker.decode(RTD_CONSUMER_WATERFALL, 0, &oPing);
            oBiWorker.decodeRecord(&oPing);
            oWcWorker.decode(&oRecord, nullptr, nullptr, nullptr);
        }
    });
    // The writer may finish between two polls, so the loop can end with the last ping still
    // undecoded. The decodes after the joins make up for that.
    while (!bDone) {
        if (oSeries.isSeriesUpdated(9) || oSeries.isSeriesUpdated(17))
            oSeries.decode(RTD_CONSUMER_TIME_SERIES, 0xFFFFFFFF);
        if (oCross.isDirty(RTD_CONSUMER_CROSS_TRACK, 0))
            oCross.decode(RTD_CONSUMER_CROSS_TRACK, 0);
        if (oWaterfall.isDirty(RTD_CONSUMER_WATERFALL, 0))
            oWaterfall.decode(RTD_CONSUMER_WATERFALL, 0, nullptr);
        if (oWaterCol.isDirty(RTD_CONSUMER_WATER_COLUMN, 0))
            oWaterCol.decode(RTD_CONSUMER_WATER_COLUMN, 0);
        // Gives the other threads a turn when there are fewer cores than threads.
        std::this_thread::yield();
    }
    oWriter.join();
    oWorker.join();

    // Once the writer is done, the display catches up with the last ping.
    ASSERT_TRUE(oCross.decode(RTD_CONSUMER_CROSS_TRACK, 0));
    // getData is static, so the result is not tied to oCross. The decode before it answers true
    // even if the loop had already taken the last ping, since a cross-track decoder accepts a
    // repeated decode.
    EXPECT_EQ(64u, CRtdCrossTrackDecoder::getData()->getNumBeams());
    // The answer is not checked, as this decoder's decode returns false even after new records;
    // the update flags below tell whether it caught up.
    oSeries.decode(RTD_CONSUMER_TIME_SERIES, 0xFFFFFFFF);
    EXPECT_FALSE(oSeries.isSeriesUpdated(9));
    EXPECT_FALSE(oSeries.isSeriesUpdated(19));
    const CRtdCoordsS2F &oSeries9 = *CRtdTimeSeriesDecoder::getSeries(9);
    ASSERT_GT(oSeries9.getCount(), 0u);
    // The newest point sits at index count - 1. The assertion before it keeps that unsigned
    // subtraction from wrapping on an empty series.
    EXPECT_FLOAT_EQ(50.24f - 0.5f, oSeries9.at(oSeries9.getCount() - 1).y);
}
