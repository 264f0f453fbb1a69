/*
 * Runs stored pings through the cross-track, beam intensity, waterfall and CCD decoders and checks
 * the picture data they produce. A test stores datagrams in the depth buffer, connects the buffer
 * to a decoder and calls decode(), which takes published records and writes to a data object
 * reached through a static getter. That data is shared by the tests of the process, so a test that
 * depends on its size or old contents sets them first. Decoding also sets the consumer's bit in
 * the record, which the CCD decoder uses to tell new pings from old ones.
 */
#include "RealTimeDisplay/RtdBeamIntensityData.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RtdDecoderFixture.h"

#include <cmath>
#include <limits>

using namespace rtdtest;

namespace {

// The log and the depth buffer belong to the base class, so they exist before the decoder that
// points to them and outlive it.
struct CrossTrackDecoder : RtdDepthFixture {
    CRtdCrossTrackDecoder oDec{"CTD0_DECODER", &oLog, 0x10};
    CrossTrackDecoder() { oDec.m_poDepthBuffer = &oDepth; }
};

} // namespace

TEST_F(CrossTrackDecoder, BeamsThenExtraDetectionsFillTheSlot)
{
    SMpdPing p = makeMpdPing(400, 1);
    // The extra detections are appended to the same beam array, so the counts tell them apart:
    // entries 0 to 399 are beams and 400 to 402 are extra detections.
    p.nNumBeams = 400;
    p.nNumExtra = 3;
    p.aBeams[5].nMethod = 0; // no detection
    for (int i = 0; i < 3; ++i) {
        SMpdBeam b;
        b.nType = 1;
        b.fDepth = 60.0f + i;
        b.fAcross = 10.0f * i;
        p.aBeams.push_back(b);
    }
    store(p);
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_CROSS_TRACK, 0xFFFFFFFF));

    const CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getData();
    EXPECT_EQ(1u, d.m_nNumHeads);
    EXPECT_EQ(403u, d.getNumEntries(0));
    EXPECT_EQ(400u, d.getNumBeams());
    EXPECT_EQ(CRtdCrossTrackData::kPhase, d.m_aanClass[0][0]);
    EXPECT_EQ(CRtdCrossTrackData::kAmplitude, d.m_aanClass[0][1]);
    EXPECT_EQ(CRtdCrossTrackData::kNone, d.m_aanClass[0][5]);
    // The beam without a detection gets zeros instead of the depth and across distance it was
    // built with.
    EXPECT_EQ(0.0f, d.m_aafDepth[0][5]);
    EXPECT_EQ(0.0f, d.m_aafAcross[0][5]);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CRtdCrossTrackData::kExtra, d.m_aanClass[0][400 + i]);
        EXPECT_FLOAT_EQ(60.0f + i - p.fRefOffset, d.m_aafDepth[0][400 + i]);
    }
    EXPECT_EQ(CRtdCrossTrackData::kNone, d.m_aanClass[0][403]);
    EXPECT_FLOAT_EQ(p.fTxDepth, oDec.m_fTxDepth);
    // The least depth comes from the beams built at 50. The zero written for beam 5 must not
    // count, or the minimum would lie far too high.
    EXPECT_FLOAT_EQ(50.0f - p.fRefOffset - p.fTxDepth, oDec.m_fMinDepthBelowTx);
    EXPECT_EQ(0.0f, d.m_fPingValue) << "no ping information stored";
    // Decoding sets this consumer's bit and no other.
    EXPECT_EQ(RTD_CONSUMER_CROSS_TRACK, oDepth.getNewest()->m_nConsumerBits);
}

TEST_F(CrossTrackDecoder, HeadTwoAloneFillsSlotZero)
{
    // Only receiver 1 of this ping is sent. The picture data packs the heads that are present, so
    // its 6 beams go to slot 0, and the transducer depth must come from that same head.
    SMpdPing p = headPingOf(7, 1, 2, 6);
    p.fTxDepth = 4.25f;
    store(p);
    store(headPingOf(8, 0, 2, 4)); // publishes ping 7
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_CROSS_TRACK, 0));
    const CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getData();
    EXPECT_EQ(1u, d.m_nNumHeads);
    EXPECT_EQ(6u, d.m_anNumBeams[0]);
    EXPECT_EQ(0u, d.m_anNumBeams[1]);
    EXPECT_EQ(4.25f, oDec.m_fTxDepth);
}

// A record of no present head must read slot 0's header, not one before the first slot.
TEST_F(CrossTrackDecoder, PingWithNoHeadReadsSlotZerosTransducerDepth)
{
    // A new record has no head marked as present; the two depths differ so that the test can tell
    // which header was read.
    CRtdDepthRecord oRecord;
    oRecord.head(0).fTxDepth = 4.5f;
    oRecord.head(1).fTxDepth = 9.0f;
    ASSERT_TRUE(oDec.decode(&oRecord));
    EXPECT_EQ(4.5f, oDec.m_fTxDepth);
    // The result of decoding a given record is read through getRecordData(), not through
    // getData().
    EXPECT_EQ(0u, CRtdCrossTrackDecoder::getRecordData()->m_nNumHeads);
    // A ping without heads still counts as decoded, so it is marked like any other.
    EXPECT_EQ(RTD_CONSUMER_CROSS_TRACK, oRecord.m_nConsumerBits);
    EXPECT_FALSE(oDec.decode(static_cast<CRtdDepthRecord *>(nullptr)));
}

TEST_F(CrossTrackDecoder, PingValueComesFromTheConnectedSoundersInformation)
{
    CRtdPingInfoBuffer oInfo(4, "PD0_PIN_BUF", &oLog, 0x10);
    // Model and serial number equal those of the datagram stored below, so its ping value is the
    // one that applies to this sounder.
    oInfo.m_oSonarConfig.m_nModel = 2040;
    oInfo.m_oSonarConfig.m_nSerial = 101;
    oDec.m_poPingInfoBuffer = &oInfo;
    storeCopy(oInfo, buildPingInfo(SPingInfo{2040, 101, 3.5f}));
    storePing(1, 10);
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_CROSS_TRACK, 0));
    EXPECT_EQ(3.5f, CRtdCrossTrackDecoder::getData()->m_fPingValue);
    EXPECT_EQ(RTD_CONSUMER_CROSS_TRACK, oInfo.getRecord()->m_nConsumerBits);
    EXPECT_TRUE(oDec.decode(RTD_CONSUMER_CROSS_TRACK, 0)) << "the newest ping is decoded again";
}

TEST_F(RtdDepthFixture, BeamIntensityOfADualHeadPingFillsEveryEntry)
{
    CRtdBeamIntensityDecoder oDec("BID0_DECODER", &oLog, 0x10);
    oDec.m_poDepthBuffer = &oDepth;
    // 1200 beams is the full capacity of a head, so both heads together use all 2400 entries.
    storeDualPing(1, 1200, 1200);
    storePing(2, 10); // publishes ping 1, then ping 2
    storeDualPing(3, 1200, 1200);
    // Ping 3 is still pending after its two heads; this head of ping 4 publishes it and makes it
    // the newest.
    store(headPingOf(4, 0, 2, 4));
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_BEAM_INTENSITY, 0));
    const CRtdBeamIntensityData &d = *CRtdBeamIntensityDecoder::getData();
    EXPECT_EQ(2400u, d.m_nNumBeams);
    EXPECT_EQ(2, d.m_anDetection[0]) << "beam 0 is a phase detection";
    EXPECT_EQ(1, d.m_anDetection[2399]);
    // The second head follows the first, so entry 1200 is its beam 0, a phase detection again, and
    // entry 2399 is its beam 1199, an amplitude detection.
    EXPECT_EQ(2, d.m_anDetection[1200]);
    EXPECT_EQ(-20.0f, d.m_afReflectivity[2399]);
    EXPECT_EQ(0.5f, d.m_afIfremerQuality[1800]);

    CRtdDepthRecord oRecord;
    EXPECT_FALSE(oDec.decodeRecord(nullptr));
    // An empty record decodes successfully to zero beams; only a null record fails.
    EXPECT_TRUE(oDec.decodeRecord(&oRecord));
    EXPECT_EQ(RTD_CONSUMER_BEAM_INTENSITY, oRecord.m_nConsumerBits);
    EXPECT_EQ(0u, CRtdBeamIntensityDecoder::getRecordData()->m_nNumBeams);
}

// A detection with one value that is not finite is drawn as a beam without a detection, and
// no bar of the picture stands on a NaN: not its intensity, not its quality, not the range.
TEST_F(RtdDepthFixture, BeamIntensityDrawsAMalformedBeamAsNoDetection)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    CRtdBeamIntensityDecoder oDec("BID0_DECODER", &oLog, 0x10);
    oDec.m_poDepthBuffer = &oDepth;
    struct SCase {
        const char *szName;
        // Each case breaks a single field, which shows that one bad value is enough to lose the
        // detection.
        void (*fnBreak)(SMpdBeam &b, float fValue);
    } const aCases[] = {
        {"reflectivity", [](SMpdBeam &b, float f) { b.fReflectivity = f; }},
        {"quality factor", [](SMpdBeam &b, float f) { b.fQualityFactor = f; }},
        {"depth", [](SMpdBeam &b, float f) { b.fDepth = f; }},
        {"across distance", [](SMpdBeam &b, float f) { b.fAcross = f; }},
        {"beam angle", [](SMpdBeam &b, float f) { b.fBeamAngle = f; }},
    };
    // The number runs on through the cases, so each one stores a ping of its own.
    uint16_t nPing = 1;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SMpdPing p = headPingOf(nPing++, 0, 1, 10);
        c.fnBreak(p.aBeams[4], kNaN);
        store(p);
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_BEAM_INTENSITY, 0));
        const CRtdBeamIntensityData &d = *CRtdBeamIntensityDecoder::getData();
        ASSERT_EQ(10u, d.m_nNumBeams);
        EXPECT_EQ(0, d.m_anDetection[4]);
        EXPECT_NE(0, d.m_anDetection[3]) << "its neighbour is a detection";
        EXPECT_TRUE(std::isfinite(d.m_afIfremerQuality[4]));
        float fMin = 0, fMax = 0;
        d.getReflectivityRange(fMin, fMax);
        // The beams are built with -20, so both ends of the range are -20. A 0 counted for beam 4
        // would raise the maximum to 0.
        EXPECT_EQ(-20.0f, fMin);
        EXPECT_EQ(-20.0f, fMax);
    }
}

TEST_F(RtdDepthFixture, WaterfallJoinsOrSeparatesTheSwathsByAcrossUnits)
{
    struct SCase {
        const char *szName;
        int nUnits;
        // Beam 400 is the first beam of the second head. An index of -1 breaks the strip between
        // the swaths; otherwise the index is row * columns + beam, here 49 * 2400 + 400 = 118000.
        int32_t nBeam400;
    };
    const SCase aCases[] = {{"across mode", 1, -1}, {"depth-only mode", 0, 49 * 2400 + 400}};
    // The waterfall is program-wide: start from the size the station lays out, whatever an
    // earlier test left.
    CRtdWaterfallDecoder::getData(false)->setSize(50, 2400);
    uint16_t nPing = 1;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        CRtdWaterfallDecoder oDec("WFD0_DECODER", &oLog, 0x10);
        oDec.m_poDepthBuffer = &oDepth;
        oDec.setAcrossUnits(c.nUnits);
        storeDualPing(nPing, 400, 400);
        store(headPingOf(uint16_t(nPing + 1), 0, 2, 4));
        // The head of the next ping stays pending and is published once the second case stores its
        // own ping. Row 49 still shows the newest ping, so the checks are not disturbed.
        nPing = uint16_t(nPing + 2);
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_WATERFALL, 0, nullptr));
        const CRtdWaterfallData &d = *CRtdWaterfallDecoder::getData(false);
        EXPECT_EQ(c.nBeam400, d.index(49, 400));
        EXPECT_EQ(49 * 2400 + 399, d.index(49, 399));
        EXPECT_EQ(-1, d.index(49, 800)) << "past the ping's beams";
    }
}

TEST_F(RtdDepthFixture, WaterfallPushesEveryNewPingOrOnlyTheNewest)
{
    for (uint8_t bAll : {1, 0}) {
        SCOPED_TRACE(int(bAll));
        CRtdWaterfallDecoder oDec("WFD0_DECODER", &oLog, 0x10);
        oDec.m_poDepthBuffer = &oDepth;
        oDec.m_bDecodeAll = bAll;
        CRtdWaterfallData &d = *CRtdWaterfallDecoder::getData(false);
        // Setting the size must empty the rows even when it does not change, because the second
        // round expects zeros where the first one left depths.
        d.setSize(50, 100);
        for (uint16_t n = 1; n <= 3; ++n) {
            SMpdPing p = headPingOf(n, 0, 1, 100);
            for (SMpdBeam &b : p.aBeams)
                b.fDepth = 10.0f * n;
            store(p);
        }
        ASSERT_TRUE(oDec.decode(RTD_CONSUMER_WATERFALL, 0, nullptr));
        // Rows that were pushed hold the depths (minus the reference offset) in cm.
        EXPECT_EQ(2950, d.m_aoCells[49 * 100 + 7].oMeasured.z);
        // Row 49 is the newest: ping 3 at 30 m less 0.5 m gives 2950. Decoding all pings puts ping
        // 2 in row 48 and ping 1 in row 47; otherwise those rows stay at 0.
        EXPECT_EQ(bAll ? 1950 : 0, d.m_aoCells[48 * 100 + 7].oMeasured.z);
        EXPECT_EQ(bAll ? 950 : 0, d.m_aoCells[47 * 100 + 7].oMeasured.z);
        // The second round uses the ping numbers 1 to 3 again and must not find the records of the
        // first.
        oDepth.clear();
    }
}

// A grid of one row or one beam has no spacing between its lines; laying it out must not
// divide by zero.
TEST(RtdWaterfallData, OneRowOrOneBeamLaysOutOnTheStart)
{
    for (auto oSize : {std::pair<uint32_t, uint32_t>{1, 5}, {5, 1}, {1, 1}}) {
        SCOPED_TRACE(std::to_string(oSize.first) + "x" + std::to_string(oSize.second));
        CRtdWaterfallData d(oSize.first, oSize.second);
        EXPECT_EQ(-12500, d.m_aoCells[0].oGrid.x);
        EXPECT_EQ(-14000, d.m_aoCells[0].oGrid.y);
        const auto &oLast = d.m_aoCells.back();
        // Five beams reach from -12500 to 12500. With one beam the last cell is also the first and
        // stays at the start; the same holds for rows and y.
        EXPECT_EQ(oSize.second == 1 ? -12500 : 12500, oLast.oGrid.x);
        EXPECT_EQ(oSize.first == 1 ? -14000 : 14000, oLast.oGrid.y);
        const uint8_t aValid[5] = {1, 0, 1, 1, 1};
        const int32_t aDepth[5] = {1, 2, 3, 4, 5};
        d.pushRowDepthOnly(aValid, aDepth);
        // The new row goes in at the end, so its first cell has the index (rows - 1) * columns.
        EXPECT_EQ(1, d.m_aoCells[(oSize.first - 1) * oSize.second].oMeasured.z);
    }
}

TEST(RtdWaterfallData, PushesScrollAndForgetTheOldestRow)
{
    CRtdWaterfallData d(50, 3);
    const uint8_t aValid[3] = {1, 0, 1};
    const int32_t aDepth[3] = {100, 200, 300};
    const int32_t aAcross[3] = {-5, 0, 5};
    d.pushRow(aValid, aDepth, aAcross);
    // A beam that is not valid has no cell to draw, so its index is -1.
    EXPECT_EQ(-1, d.index(49, 1));
    EXPECT_EQ(49 * 3 + 2, d.index(49, 2));
    d.pushRow(aValid, aDepth, aAcross);
    EXPECT_EQ(48 * 3 + 2, d.index(48, 2)) << "an index moves down with its row";
    // With the two pushes above this makes 50, so the very first row has now reached row 0.
    for (int i = 0; i < 48; ++i)
        d.pushRow(aValid, aDepth, aAcross);
    EXPECT_EQ(0 * 3 + 2, d.index(0, 2));
    d.pushRow(aValid, aDepth, aAcross);
    // The 51st push drops the oldest row, and row 0 takes the index of the row after it: 5 - 3 =
    // 2. Lowering the old index 2 instead would give -1, the mark of a gap.
    EXPECT_EQ(0 * 3 + 2, d.index(0, 2));
    EXPECT_EQ(-5, d.m_aoCells[0].oMeasured.x);
}

TEST_F(RtdDepthFixture, CcdGrowsToTheBeamCountAndMarksBeamsWithoutDetection)
{
    CRtdCCDDecoder oDec("CCD0_DECODER", &oLog, 0x10);
    oDec.m_poDepthBuffer = &oDepth;
    CRtdCCDData &d = *CRtdCCDDecoder::getData();
    for (uint16_t n = 1; n <= 3; ++n)
        storePing(n, 127);
    // One call draws all three waiting pings, not just the newest.
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_CCD, 0));
    EXPECT_EQ(127u, d.m_nCols);
    EXPECT_NE(CRtdGridData::kEmptyValue, d.getCell(99, 0)->value);
    EXPECT_NE(CRtdGridData::kEmptyValue, d.getCell(97, 0)->value) << "three pings, three rows";
    EXPECT_EQ(CRtdGridData::kEmptyValue, d.getCell(96, 0)->value);
    EXPECT_FALSE(oDec.decode(RTD_CONSUMER_CCD, 0)) << "every record carries the bit";

    // 256 beams do not fit in 127 columns, so the grid is resized, which empties it; the number of
    // rows stays at 100.
    SMpdPing p = headPingOf(4, 0, 1, 256);
    p.aBeams[10].nMethod = 0;
    store(p);
    ASSERT_TRUE(oDec.decode(RTD_CONSUMER_CCD, 0));
    EXPECT_EQ(256u, d.m_nCols);
    EXPECT_EQ(100u, d.m_nRows);
    // Row 98 would show ping 3 if the earlier rows had been kept.
    EXPECT_EQ(CRtdGridData::kEmptyValue, d.getCell(98, 0)->value) << "the resize cleared it";
    const CRtdGridData::SGridCell *c = d.getCell(99, 10);
    EXPECT_EQ(CRtdGridData::kEmptyValue, c->value);
    EXPECT_EQ(0.0f, c->r + c->g + c->b) << "empty cells take the empty colour";
    EXPECT_NE(0.0f, d.getCell(99, 11)->r + d.getCell(99, 11)->g + d.getCell(99, 11)->b);
}
