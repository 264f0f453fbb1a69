/*
 * Builds synthetic water column datagrams, changes or cuts them at chosen bytes, and checks what
 * the record, its layout and the buffer make of them. The expected offsets are worked out by hand
 * from the sizes put into the datagram: a fixed part of 48 bytes, the transmit sectors, the
 * receive block, then the beams. The layout tests step from beam to beam through the next offset,
 * the walk tests let the buffer do this in one call, and the last test reads back the text files a
 * buffer writes as pings are stored.
 */
#include "RealTimeDisplay/RtdWaterColBuffer.h"
#include "RealTimeDisplay/RtdWaterColLayout.h"
#include "RtdCapturingLogger.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace rtdtest;

namespace {

// A record that keeps a pooled copy of d, as the double buffer hands it over.
struct SRecord {
    explicit SRecord(const Bytes &d) { r.set(poolCopy(d), unsigned(d.size())); }
    CRtdWaterColRecordNDF r;
};

// The sector count and size are changed before the datagram is built, so the blocks behind the
// sectors move with them while the beams keep the content makeMwcPing gave them.
SMwc ping(unsigned nSectors, uint16_t nSectorBytes, unsigned nBeams, unsigned nSamples)
{
    SMwc a = makeMwcPing(nBeams, nSamples);
    a.aTxSectors.resize(nSectors);
    a.nBytesPerTxSector = nSectorBytes;
    return a;
}

} // namespace

TEST(WaterColLayout, FindsTheBlocksWithTheDatagramsOwnSizes)
{
    struct {
        unsigned nSectors;
        uint16_t nSectorBytes;
        uint16_t nRxBytes;
        uint8_t nHeaderBytes;
        uint8_t nPhaseFlag;
    } aCases[] = {
        {0, 16, 16, 16, 0}, {1, 16, 16, 16, 1}, {2, 20, 16, 16, 0},
        {3, 24, 32, 20, 2}, {9, 16, 20, 12, 1},
    };
    for (const auto &c : aCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&c - aCases));
        SMwc a = ping(c.nSectors, c.nSectorBytes, 3, 5);
        a.nRxBytes = c.nRxBytes;
        a.nBeamHeaderBytes = c.nHeaderBytes;
        a.nPhaseFlag = c.nPhaseFlag;
        // One beam of 7 samples between beams of 5 makes a walk with a constant step fail at the
        // third beam.
        a.aBeams[1].aSamples.resize(7);
        const SRecord o(buildMwc(a));
        // In the row {3, 24, 32, 20, 2} the receive block starts at 48 + 3 * 24 = 120 and the
        // first beam at 120 + 32 = 152.
        const size_t nRx = 48 + size_t(c.nSectors) * c.nSectorBytes;
        const uint8_t *p = o.r.getBytes();
        // None of the rows uses 0xFF as its flag, so the check below passes only if getBeamData
        // has written the value.
        uint8_t nPhase = 0xFF;
        EXPECT_EQ(o.r.getRxInfo(), p + nRx) << c.nSectors;
        EXPECT_EQ(o.r.getBeamData(nPhase), p + nRx + c.nRxBytes) << c.nSectors;
        EXPECT_EQ(nPhase, c.nPhaseFlag);

        // Each beam steps over its header, its samples and the phase bytes the flag announces.
        const CRtdWaterColLayout oLayout = o.r.layout();
        // Flag 1 adds one phase byte per sample and flag 2 adds two. With flag 2 and a header of
        // 20 bytes, the beam of 7 samples takes 20 + 7 * 3 = 41 bytes.
        const size_t nPerSample = 1 + (c.nPhaseFlag == 1 ? 1 : c.nPhaseFlag == 2 ? 2 : 0);
        size_t nAt = oLayout.getFirstBeamOffset();
        for (unsigned j = 0; j < 3; ++j) {
            SRtdWcBeam b;
            ASSERT_TRUE(oLayout.readBeam(nAt, b)) << c.nSectors << " beam " << j;
            EXPECT_EQ(b.nNumSamples, j == 1 ? 7 : 5);
            EXPECT_EQ(b.nSamplesOffset, nAt + c.nHeaderBytes);
            EXPECT_EQ(b.nNextOffset, b.nSamplesOffset + b.nNumSamples * nPerSample);
            EXPECT_EQ(int8_t(p[b.nSamplesOffset]), a.aBeams[j].aSamples[0]);
            nAt = b.nNextOffset;
        }
        EXPECT_EQ(nAt, o.r.getSize() - 4) << "the beams end where the trailing length begins";
        EXPECT_EQ(oLayout.getRxInfo().nNumBeams, 3);
    }
}

TEST(WaterColLayout, RefusesBlocksThatDoNotLieInsideTheDatagram)
{
    const Bytes d = buildMwc(ping(2, 20, 2, 4));
    // Two sectors of 20 bytes put the receive block at byte 88, and its 16 bytes end at 104. A
    // length of 103 therefore yields neither block, 104 the receive block alone, and 105 also a
    // beam pointer, although that beam's header is not complete: a beam pointer does not promise a
    // readable beam.
    const size_t nRx = 48 + 40;
    struct {
        const char *szWhat;
        size_t nKeep;
        bool bRx, bBeams;
    } aCases[] = {
        {"fixed part only", 48, false, false},
        {"receive block cut", nRx + 15, false, false},
        {"receive block whole, no beam", nRx + 16, true, false},
        {"first beam header begins", nRx + 17, true, true},
    };
    for (const auto &c : aCases) {
        const SRecord o(Bytes(d.begin(), d.begin() + long(c.nKeep)));
        uint8_t nPhase = 0;
        EXPECT_EQ(o.r.getRxInfo() != nullptr, c.bRx) << c.szWhat;
        EXPECT_EQ(o.r.getBeamData(nPhase) != nullptr, c.bBeams) << c.szWhat;
    }

    // Sector count and size at their largest put the receive block far past any datagram.
    Bytes oHuge = d;
    // With both 16-bit fields at 65535 the sectors would take 65535 * 65535 = 4294836225 bytes,
    // more than a signed 32-bit offset can hold, so the offset must be worked out in a wider type
    // or as unsigned.
    oHuge[38] = oHuge[39] = oHuge[40] = oHuge[41] = 0xFF;
    const SRecord oFar(oHuge);
    uint8_t nPhase = 0;
    EXPECT_EQ(oFar.r.getRxInfo(), nullptr);
    EXPECT_EQ(oFar.r.getBeamData(nPhase), nullptr);

    // A beam header too short for the beam's own fields, or a receive block shorter than
    // its fields, yields no beams.
    SMwc a = ping(1, 16, 2, 4);
    a.nBeamHeaderBytes = 10;
    const SRecord oShortHeader(buildMwc(a));
    SRtdWcBeam b;
    const CRtdWaterColLayout oLayout = oShortHeader.r.layout();
    EXPECT_FALSE(oLayout.readBeam(oLayout.getFirstBeamOffset(), b));
    // The ping is built anew so that the receive block size is its one odd value and the short
    // beam header plays no part.
    a = ping(1, 16, 2, 4);
    a.nRxBytes = 8;
    EXPECT_EQ(SRecord(buildMwc(a)).r.getBeamData(nPhase), nullptr);

    // A record that was never given a datagram must answer with null as well.
    const CRtdWaterColRecordNDF oEmpty;
    EXPECT_EQ(oEmpty.getRxInfo(), nullptr);
    EXPECT_EQ(oEmpty.getBeamData(nPhase), nullptr);
}

TEST(WaterColBeamWalk, KeepsEightHundredBeamsAndCountsTheLargestOfAll)
{
    CRtdWaterColBuffer b(2, 1, true, "PD0_WCD_BUF_A", nullptr, 0x10);
    SMwc a = ping(1, 16, 900, 3);
    // Beam 850 lies behind the 800 the table keeps. Its 40 samples can reach the maximum only if
    // the walk goes on after the table is full.
    a.aBeams[850].aSamples.resize(40);
    const SRecord o(buildMwc(a));
    uint16_t nMax = 0, nBeams = 0;
    b.parseBeams(o.r, nMax, nBeams);
    EXPECT_EQ(nBeams, 800);
    EXPECT_EQ(nMax, 40) << "beams past the table still count";
    ASSERT_EQ(b.getBeamTable().size(), 800u);
    const CRtdWaterColBuffer::SBeamEntry &e = b.getBeamTable()[799];
    EXPECT_EQ(e.nNumSamples, 3);
    EXPECT_EQ(int8_t(e.aBytes[16]), a.aBeams[799].aSamples[0]) << "header then the first samples";
}

TEST(WaterColBeamWalk, StopsAtTheFirstBeamThatReachesPastTheEnd)
{
    CRtdCapturingLogger oLog;
    CRtdWaterColBuffer b(2, 1, true, "PD0_WCD_BUF_A", &oLog, 0x10);
    // Each beam takes 16 + 10 = 26 bytes and the first starts at 80. The cut at 80 + 52 + 20 = 152
    // leaves the third beam its header and 4 of its 10 samples, so two beams count.
    const Bytes d = buildMwc(ping(1, 16, 4, 10));
    // Cut inside the samples of the third beam: header 16 + 10 samples per beam.
    const size_t nFirst = 48 + 16 + 16;
    const SRecord o(Bytes(d.begin(), d.begin() + long(nFirst + 2 * 26 + 20)));
    // Both outputs start at 7, a value neither result has, to show that an aborted walk still
    // reports the beams it found.
    uint16_t nMax = 7, nBeams = 7;
    b.parseBeams(o.r, nMax, nBeams);
    EXPECT_EQ(nBeams, 2);
    EXPECT_EQ(nMax, 10);
    EXPECT_EQ(oLog.text(), "\n\n*RTD: PD0_WCD_BUF_A: Decoder\n\n INVALID POINTER: Decode Aborted.");

    // A beam ending exactly at the datagram's end is whole.
    oLog.clear();
    const SRecord oExact(Bytes(d.begin(), d.begin() + long(nFirst + 4 * 26)));
    // At 80 + 4 * 26 = 184 bytes the trailing length is gone and the fourth beam's next offset
    // equals the record size, which must not count as past the end.
    b.parseBeams(oExact.r, nMax, nBeams);
    EXPECT_EQ(nBeams, 4);
    EXPECT_EQ(oLog.text(), "");

    // Without a receive block the outputs stay as they were.
    const SRecord oNone(Bytes(d.begin(), d.begin() + 60));
    // With one sector of 16 bytes the receive block would start at 64, behind the 60 bytes kept. A
    // caller must therefore set the outputs itself before the call.
    nMax = 7;
    nBeams = 9;
    b.parseBeams(oNone.r, nMax, nBeams);
    EXPECT_EQ(nMax, 7);
    EXPECT_EQ(nBeams, 9);
}

TEST(WaterColCsvDump, WritesOneFilePerPingOfTheWindowIntoTheTemporaryFolder)
{
    const QString strTemp = vdsxtest::sandboxDir() + "/tmp";
    ASSERT_TRUE(QDir().mkpath(strTemp));
    ::setenv("TMPDIR", strTemp.toLocal8Bit().constData(), 1);

    CRtdWaterColBuffer b(4, 1, true, "PD0_WCD_BUF_B", nullptr, 0x80);
    // The window includes both its ends: 24601 and 24609 get a file, their neighbours 24600 and
    // 24610 do not.
    for (uint16_t nPing : {24600, 24601, 24609, 24610}) {
        SMwc a = ping(1, 16, 2, 3);
        a.nPingCounter = nPing;
        a.nAmpOffset = 10;
        // Two samples against three in beam 0 leave the last sample row with beam 0 alone. The odd
        // raw value 7 gives 7 / 2 - 10 = -6.5, which would lose its half in integer division.
        a.aBeams[1].aSamples = {-20, 7};
        storeCopy(b, buildMwc(a));
    }
    // The list is compared whole, so the folder must hold no other files when the test starts.
    const QStringList astrFiles = QDir(strTemp).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(astrFiles,
              QStringList({"CRtdWaterColBuffer_24601.csv", "CRtdWaterColBuffer_24609.csv"}));

    QFile oFile(strTemp + "/CRtdWaterColBuffer_24601.csv");
    ASSERT_TRUE(oFile.open(QIODevice::ReadOnly | QIODevice::Text));
    // Sample by sample across the beams; a beam out of samples is skipped.
    // Beam 0 samples: (0 + k) % 100 - 50 = -50, -49, -48; amp = raw / 2 - 10.
    EXPECT_EQ(QString::fromLatin1(oFile.readAll()),
              QStringLiteral("Pingnum;Sample;Beam;Amp;RawAmp\n"
                             "24601;0;0;-35;-50\n"
                             "24601;0;1;-20;-20\n"
                             "24601;1;0;-34.5;-49\n"
                             "24601;1;1;-6.5;7\n"
                             "24601;2;0;-34;-48\n"));
}
