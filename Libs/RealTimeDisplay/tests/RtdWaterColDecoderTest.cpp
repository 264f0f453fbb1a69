/*
 * Checks how the water column decoder turns stored sounder datagrams into an image for each head.
 * The fixture connects a decoder to its buffers; a test builds a ping, changes the fields it cares
 * about, stores it with a following ping, calls decode and reads cells, extents and detections
 * from getData. Two tests hand decode a record and a list of extra detections instead of going
 * through the buffers. The images and the NOWCSKIP flag belong to the process, so expectations
 * must also hold after other tests have run.
 */
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdDecoderFixture.h"
#include "RtdLogCapture.h"
#include "RtdPingDgmBuilder.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>

using namespace rtdtest;

namespace {

constexpr uint32_t kBit = RTD_CONSUMER_WATER_COLUMN;

// The buffers stand before the decoder, so they are destroyed after it and its raw pointers to
// them stay valid for its whole life.
struct WaterColDecoder : RtdDepthFixture {
    CRtdWaterColDoubleBuffer oWc{8, "PD0_WCD_BUF", &oLog, 0x10};
    CRtdInstallParamBuffer oInstall{4, "PD0_IIP_BUF", &oLog, 0x10, 1};
    CRtdWaterColDecoder oDec{"WCD0_DECODER", &oLog, 0x10, 0, 0};
    // Steps by two for each stored ping: ping 1 is followed by publisher 2, and the next ping gets
    // 3, so it does not collide with the publisher.
    uint16_t nNextPing = 1;

    WaterColDecoder()
    {
        oDec.m_poWaterColBuffer = &oWc;
        oDec.m_poInstallBuffer = &oInstall;
        oDec.m_poDepthBuffer = &oDepth;
        oDec.reset();
    }
    void setHeads(unsigned nHeads)
    {
        CRtdSonarConfig oConfig;
        oConfig.m_nModel = 2040;
        oConfig.m_nSerial = 1;
        oConfig.m_nSerial2 = uint16_t(nHeads); // a change, so the halves take it
        oConfig.m_nHeadCount = nHeads;
        oWc.setSonarConfig(oConfig);
    }
    // Stores the pings' parts, then the next ping's first part so readers see them.
    void storeAndPublish(const std::vector<SMwc> &aoHeads, unsigned nParts = 1)
    {
        // The publisher's number comes from the first head, so the list must not be empty and the
        // heads of one ping share a counter.
        for (const SMwc &a : aoHeads)
            for (const Bytes &d : buildMwcParts(a, nParts))
                storeCopy(oWc, d);
        const auto nPublisher = uint16_t(aoHeads.front().nPingCounter + 1);
        storeCopy(oWc, buildMwc(makeMwcPing(2, 2, nPublisher)));
        nNextPing = uint16_t(nPublisher + 1);
    }
    // Does not advance nNextPing: until the ping is stored, a second call gives the same number.
    SMwc ping(unsigned nBeams, unsigned nSamples)
    {
        SMwc a = makeMwcPing(nBeams, nSamples, nNextPing);
        return a;
    }
    void storeInstall(const char *szText)
    {
        SInstallNdf a;
        a.strText = szText;
        storeCopy(oInstall, buildIip(a));
    }
};

const char *const kTwoHeadInstall = "TRAI_RX1:X=0.0;Y=-1.0;Z=0.5;R=0.0;,TRAI_RX2:X=0.0;Y=1.0;Z=0.5;"
                                    "R=0.0;,MXXI:A=0;SWLZ=0.25;,";

} // namespace

// A decode grows the image to hold the longest beam, up to 15000 rows: 20000 samples fill 15000
// rows, while getSampleCount still reports 20000.
TEST_F(WaterColDecoder, ImageRowsGrowWithTheLongestBeam)
{
    struct SCase {
        const char *szName;
        unsigned nSamples;
        uint32_t nRows;
        uint32_t nAdded;
    };
    // The images are process-wide and only grow, so the rows go up from case to case.
    const SCase aCases[] = {
        {"fits", 800, 1000, 800},
        {"1200 samples", 1200, 2000, 1200},
        {"20000 samples", 20000, 15000, 15000},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        storeAndPublish({ping(2, c.nSamples)});
        ASSERT_TRUE(oDec.isDirty(kBit, 0));
        ASSERT_TRUE(oDec.decode(kBit, 0));
        const CRtdWaterColData &d = *oDec.getData(1);
        EXPECT_EQ(c.nRows, d.m_nRows);
        EXPECT_EQ(800u, d.m_nCols);
        EXPECT_EQ(c.nAdded, d.m_nRowsAdded);
        EXPECT_EQ(c.nSamples, d.getSampleCount(1));
        EXPECT_FALSE(oDec.isDirty(kBit, 0));
    }
}

// A sample frequency of 0 (or one that is no number) gives no distance per sample: nothing
// is drawn.
TEST_F(WaterColDecoder, SampleFrequencyZeroDrawsNothing)
{
    // 0.5 is refused like 0 and NaN, so the lowest usable frequency lies above zero itself.
    for (float fFreq : {0.0f, std::nanf(""), 0.5f}) {
        SCOPED_TRACE(fFreq);
        SMwc a = ping(4, 50);
        a.fSampleFreq = fFreq;
        a.fHeave = std::nanf("");
        storeAndPublish({a});
        EXPECT_FALSE(oDec.decode(kBit, 0));
        const CRtdWaterColData &d = *oDec.getData(1);
        // The image is shared with earlier decodes, so zero rows also means that an old picture is
        // gone. A minimum depth of 100000 is what stands when no sample has lowered it.
        EXPECT_EQ(0u, d.m_nRowsAdded);
        EXPECT_EQ(100000.0f, d.m_fMinDepth);
    }
}

TEST_F(WaterColDecoder, SamplesLieAlongTheirBeamsAndInvertFlipsTheDepth)
{
    // One sample is 1500 / 30000 = 0.05 m, so sample 40 lies at 2 + 1.5 = 3.5 m and the detection
    // at sample 75 lies at 3.75 + 1.5 = 5.25 m.
    SMwc a = ping(3, 100);
    a.fHeave = -1.5f; // the depth offset is its magnitude
    storeAndPublish({a});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    const CRtdWaterColData &d = *oDec.getData(1);
    // Beam 1 points straight down: sample u lies at u * 1500 / 30000 m plus the offset.
    const CRtdWaterColData::SGridCell *c = d.getCell(40, 1);
    ASSERT_NE(nullptr, c);
    EXPECT_NEAR(0.0f, c->across, 1e-4f);
    EXPECT_NEAR(40 * 0.05f + 1.5f, c->depth, 1e-4f);
    EXPECT_EQ(255, c->alpha);
    EXPECT_NEAR(75 * 0.05f + 1.5f, d.m_oDetections.at(1).y, 1e-4f);
    EXPECT_EQ(CRtdWaterColData::kShown, d.m_oDetections.at(1).z);
    // Copied because d refers to the image itself, which the second decode redraws in place.
    const float fMaxDepth = d.m_fMaxDepth;

    oDec.m_bInvertDepth = 1;
    // The first decode has consumed the ping; marking it dirty lets the same data be drawn again
    // with the new setting.
    oDec.makeDirty(kBit, 0);
    ASSERT_TRUE(oDec.isDirty(kBit, 0));
    ASSERT_TRUE(oDec.decode(kBit, 0));
    EXPECT_NEAR(-(40 * 0.05f + 1.5f), d.getCell(40, 1)->depth, 1e-4f);
    EXPECT_NEAR(-(75 * 0.05f + 1.5f), d.m_oDetections.at(1).y, 1e-4f);
    EXPECT_NEAR(-fMaxDepth, d.m_fMinDepth, 1e-4f);
}

TEST_F(WaterColDecoder, InstallationArrivingBetweenDecodesMovesTheHeads)
{
    storeAndPublish({ping(3, 20)});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    EXPECT_EQ(0.0f, oDec.m_afHeadY[0]);
    storeInstall(kTwoHeadInstall);
    setHeads(1);
    storeAndPublish({ping(3, 20)});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    EXPECT_EQ(-1.0f, oDec.m_afHeadY[0]);
    EXPECT_EQ(1.0f, oDec.m_afHeadY[1]);
    EXPECT_EQ(0.5f, oDec.m_afHeadZ[0]);
    EXPECT_EQ(0.25f, oDec.m_fWaterlineZ);
    // Beam 1 points straight down, so its across position is the head's offset alone, -1.
    EXPECT_NEAR(-1.0f, oDec.getData(1)->getCell(10, 1)->across, 1e-4f);
    storeAndPublish({ping(3, 20)});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    EXPECT_EQ(-1.0f, oDec.m_afHeadY[0]) << "no new installation, the offsets stay";
}

// Both heads get the same fan from places 2 m apart, so the fans overlap. The crossing m_fCrossX
// divides the picture: cells of head 0, the port head, may not lie beyond it to the right, and
// cells of head 1 may not lie beyond it to the left.
TEST_F(WaterColDecoder, CutModeKeepsEachHeadOnItsSideOfTheCrossing)
{
    storeInstall(kTwoHeadInstall);
    setHeads(2);
    oDec.m_oSettings.m_nOverlapMode = CRtdWaterColSettings::kCutAtCrossing;
    SMwc a1 = ping(20, 200);
    // The mark of 2 announces a ping of two heads; the copy differs from the first only in its
    // head index.
    a1.nHeadMark = 2;
    SMwc a2 = a1;
    a2.nHeadIndex = 1;
    storeAndPublish({a1, a2});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    ASSERT_TRUE(oDec.m_bHeadHasBeams[0] && oDec.m_bHeadHasBeams[1]);
    EXPECT_EQ(0u, oDec.m_nPortHead);
    EXPECT_TRUE(std::isfinite(oDec.m_fCrossX));
    const CRtdWaterColData *apImage[2] = {oDec.getData(1), oDec.getData(2)};
    int nCut = 0;
    for (unsigned h = 0; h < 2; ++h)
        for (uint32_t u = 0; u < apImage[h]->m_nRowsAdded; ++u)
            for (uint32_t i = 0; i < 20; ++i) {
                // Cells with alpha 0 are checked too: a cut cell still needs a position on its own
                // head's side of the crossing.
                const CRtdWaterColData::SGridCell *c = apImage[h]->getCell(u, i);
                ASSERT_NE(nullptr, c);
                if (h == 0)
                    ASSERT_LE(c->across, oDec.m_fCrossX) << "port head, row " << u << " beam " << i;
                else
                    ASSERT_GE(c->across, oDec.m_fCrossX) << "starboard head, row " << u;
                nCut += c->alpha == 0;
            }
    EXPECT_GT(nCut, 0) << "the overlap was cut away";

    oDec.m_oSettings.m_nOverlapMode = CRtdWaterColSettings::kOverlapBlended;
    // Only the setting has changed, so the stored pings are marked dirty and decoded again;
    // blending gives this cell an alpha of 216.
    oDec.makeDirty(kBit, 0);
    ASSERT_TRUE(oDec.decode(kBit, 0));
    EXPECT_EQ(216, apImage[0]->getCell(5, 5)->alpha);

    setHeads(1);
    storeAndPublish({ping(20, 200)});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    // The image object itself remains, so the pointer may still be used; only its storage is
    // released.
    EXPECT_FALSE(apImage[1]->m_bAllocated) << "a one-head half frees the second image";
}

TEST_F(WaterColDecoder, DatagramTooMuchNewerThanTheDepthRecordStopsTheDecode)
{
    SMpdPing p = makeMpdPing(10, 1);
    p.nNumExtra = 1;
    p.aBeams.push_back(SMpdBeam{1, 1, 0, 0.5f, -20.0f, 40.0f, 1.0f, 300, 5.0f});
    store(p);
    SMwc a = ping(3, 20);
    a.h.nSeconds = p.h.nSeconds + 101;
    storeAndPublish({a});
    ::unsetenv("NOWCSKIP");
    // The flag outlasts the decoder that set it, so a repeated run within one process can no
    // longer test the refusal.
    if (CRtdWaterColDecoder::isSkipCheckOff())
        GTEST_SKIP() << "an earlier decoder of this process saw NOWCSKIP";
    EXPECT_FALSE(oDec.decode(kBit, 0));
    EXPECT_TRUE(oDec.isDirty(kBit, 0)) << "the records stay unread";

    ::setenv("NOWCSKIP", "1", 1);
    // The variable needs to be set only while this constructor runs: it is removed right after,
    // and the flag stays on.
    CRtdWaterColDecoder oSkipping("WCD0_DECODER", &oLog, 0x10, 0, 0);
    ::unsetenv("NOWCSKIP");
    oSkipping.m_poWaterColBuffer = &oWc;
    oSkipping.m_poDepthBuffer = &oDepth;
    EXPECT_TRUE(CRtdWaterColDecoder::isSkipCheckOff());
    EXPECT_TRUE(oSkipping.decode(kBit, 0));
    EXPECT_TRUE(oDec.decode(kBit | 0x800, 0)) << "the flag holds for the whole process";
}

TEST_F(WaterColDecoder, ExtraDetectionsOfTheNewestPingJoinTheImage)
{
    SMpdPing p = makeMpdPing(10, 1);
    p.nNumExtra = 1;
    p.aBeams.push_back(SMpdBeam{1, 1, 0, 0.5f, -20.0f, 4.0f, 0.0f, 60, 0.0f});
    store(p);
    storeAndPublish({ping(3, 200)});
    ASSERT_TRUE(oDec.decode(kBit, 0));
    const CRtdWaterColData &d = *oDec.getData(1);
    // The depth comes from the detection's sample number, 60 * 0.05 = 3 m, and not from the other
    // values of its beam.
    EXPECT_NEAR(60 * 1500.0f / 30000.0f, d.m_oExtraDetections.at(0).y, 1e-4f);
}

TEST_F(WaterColDecoder, RecordPathReadsAWorkersViewOfItsBytes)
{
    const Bytes d = buildMwc(makeMwcPing(4, 30, 77));
    CRtdWaterColRecordNDF oRecord;
    oRecord.setView(d.data(), unsigned(d.size()));
    EXPECT_TRUE(oRecord.isView());
    EXPECT_TRUE(oRecord.hasData());
    // The first entry belongs to ping 77 and is deep enough, the second is of another ping, and
    // the third has a depth of only 0.1.
    std::vector<SRtdWcExtraDetection> aoExtras
        = {{77, 0, 2.0f, 3.0f}, {78, 0, 2.0f, 3.0f}, {77, 0, 1.0f, 0.1f}};
    // Without a first record decode fails and must leave the list alone, since the next call still
    // needs the entry of ping 77.
    EXPECT_FALSE(oDec.decode(nullptr, nullptr, nullptr, &aoExtras));
    ASSERT_TRUE(oDec.decode(&oRecord, nullptr, nullptr, &aoExtras));
    EXPECT_EQ(kBit, oRecord.m_nConsumerBits);
    const CRtdWaterColData &oImage = *CRtdWaterColDecoder::getHeadData(1);
    EXPECT_EQ(30u, oImage.m_nRowsAdded);
    EXPECT_EQ(3.0f, oImage.m_oExtraDetections.at(0).y);
    // Taken entries are removed from the caller's list and the others keep their order, so ping 78
    // moves up to the front.
    ASSERT_EQ(2u, aoExtras.size()) << "only the matching entry deep enough is taken";
    EXPECT_EQ(78, aoExtras[0].nPingCounter);
    oRecord.reset();
    EXPECT_FALSE(oRecord.isView());
    EXPECT_FALSE(oRecord.hasData());

    SMwc a = makeMwcPing(4, 30, 79);
    // The mark asks for two heads but only one record is passed, so decode fails rather than
    // drawing half a ping.
    a.nHeadMark = 2;
    const Bytes d2 = buildMwc(a);
    oRecord.setView(d2.data(), unsigned(d2.size()));
    EXPECT_FALSE(oDec.decode(&oRecord, nullptr, nullptr, nullptr)) << "the second head is missing";
}

// Several extra detections of the ping each keep their own slot in the image, in list order.
TEST_F(WaterColDecoder, RecordPathKeepsEveryExtraDetectionOfThePing)
{
    const Bytes d = buildMwc(makeMwcPing(4, 30, 90));
    CRtdWaterColRecordNDF oRecord;
    oRecord.setView(d.data(), unsigned(d.size()));
    // Entries 0, 2 and 4 qualify and land in slots 0, 1 and 2: a slot counts the detections taken,
    // not the position in the list, so a skipped entry leaves no gap.
    std::vector<SRtdWcExtraDetection> aoExtras = {{90, 0, 1.0f, 3.0f},
                                                  {91, 0, 9.0f, 9.0f},
                                                  {90, 0, 2.0f, 4.0f},
                                                  {90, 0, 5.0f, 0.1f},
                                                  {90, 0, -3.0f, 6.0f}};
    ASSERT_TRUE(oDec.decode(&oRecord, nullptr, nullptr, &aoExtras));
    const CRtdWaterColData &oImage = *CRtdWaterColDecoder::getHeadData(1);
    struct SRow {
        const char *szName;
        unsigned nSlot;
        float fX, fY;
    } const aRows[]
        = {{"first", 0, 1.0f, 3.0f}, {"second", 1, 2.0f, 4.0f}, {"third", 2, -3.0f, 6.0f}};
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        EXPECT_EQ(r.fX, oImage.m_oExtraDetections.at(r.nSlot).x);
        EXPECT_EQ(r.fY, oImage.m_oExtraDetections.at(r.nSlot).y);
    }
    ASSERT_EQ(2u, aoExtras.size()) << "the other ping's entry and the shallow one stay";
    oRecord.reset();
}

// In a datagram with missing parts, a beam the sounder aborted (0x8080 in its mark or its
// sample count) ends the walk as an abort, not as a datagram whose beams run past its end.
TEST_F(WaterColDecoder, AbortedBeamOfAnIncompleteDatagramIsNoBrokenDatagram)
{
    struct SRow {
        const char *szName;
        uint16_t nMark;
        int nNumSamples;
    } const aRows[] = {{"sample count 0x8080", 0, 0x8080}, {"mark 0x8080", 0x8080, -1}};
    oDec.setDebugFlags(0x10);
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        CRtdLogCapture oCapture("RTDPINGDISP_DEC");
        // oLog keeps the text of earlier rows, so the search starts where this row begins.
        const size_t nLogBefore = oLog.text().size();
        SMwc a = ping(4, 50);
        a.nMissingParts = CRtdWaterColDecoder::kMissingPartsMark;
        a.aBeams[2].nMark = r.nMark;
        a.aBeams[2].nNumSamples = r.nNumSamples;
        storeAndPublish({a});
        ASSERT_TRUE(oDec.decode(kBit, 0));
        EXPECT_EQ(1, oCapture.count("DEBUG", "Aborting decoding at beam 2"));
        EXPECT_EQ(std::string::npos, oLog.text().find("INVALID POINTER", nLogBefore));
        EXPECT_EQ(2u, oDec.getData(1)->m_nMaxCells) << "the beams before the aborted one";
    }
}

TEST_F(WaterColDecoder, BeamsRunningPastTheDatagramStopAtTheLastWholeBeam)
{
    // Stored by hand instead of with storeAndPublish, because the bytes are shortened after they
    // are built. The second datagram is the publisher that lets readers see the cut ping.
    Bytes d = buildMwc(ping(4, 50));
    d.resize(d.size() - 30); // beam 4's samples are cut short
    storeCopy(oWc, d);
    storeCopy(oWc, buildMwc(makeMwcPing(2, 2, uint16_t(nNextPing + 1))));
    oDec.setDebugFlags(0x10);
    ASSERT_TRUE(oDec.decode(kBit, 0));
    const CRtdWaterColData &oImage = *oDec.getData(1);
    EXPECT_EQ(3u, oImage.m_nMaxCells);
    EXPECT_EQ(50u, oImage.getSampleCount(2));
    EXPECT_EQ(0u, oImage.getSampleCount(3));
    EXPECT_NE(std::string::npos, oLog.text().find("\n INVALID POINTER: Decode Aborted."));
}

TEST_F(WaterColDecoder, CsvDumpGoesToTheTemporaryFolder)
{
    // The dump needs a decoder built with the flag 0x80, which the fixture's own decoder does not
    // get.
    CRtdWaterColDecoder oDumping("WCD0_DECODER", &oLog, 0x80, 0, 0);
    oDumping.m_poWaterColBuffer = &oWc;
    storeAndPublish({makeMwcPing(2, 3, 24601)});
    ASSERT_TRUE(oDumping.decode(kBit, 0));
    QFile oFile(QDir(QDir::tempPath()).filePath(QStringLiteral("CRtdWaterColDecoder_24601.csv")));
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> aLines = oFile.readAll().split('\n');
    ASSERT_GE(aLines.size(), 7);
    EXPECT_EQ("Pingnum;Sample;Beam;Amp;RawAmp;X;Y", aLines[0]);
    EXPECT_TRUE(aLines[1].startsWith("24601;0;0;-25.000000;-50;")) << aLines[1].constData();
    // split leaves an empty piece after the final line break: the 8 pieces are 1 header, 2 beams *
    // 3 samples = 6 lines and that remainder.
    EXPECT_EQ(1 + 2 * 3, aLines.size() - 1) << "one line per drawn sample";
}
