/*
 * Checks how the attitude buffer decodes both datagram layouts, refuses short ones, follows the
 * axis convention in gui.ini and tracks changes for its consumers. Most tests build a datagram,
 * hand it over with storeCopy and look at the newest record, the counters or the captured log. The
 * convention lives in a settings file that all tests share, so those that switch it to NWU put NED
 * back at the end. Timing tests replace the buffer's clock and watch file opens, which makes reads
 * of gui.ini countable without real waiting.
 */
#include "Platform/GuiIni.h"
#include "Platform/HeldCounts.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "FileEventCounter.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdTestUtil.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace rtdtest;

namespace {

// Writes the axis convention to gui.ini, or removes the key when szValue is null.
void setConvention(const char *szValue)
{
    QSettings oIni(platform::getGuiIniPath(), QSettings::IniFormat);
    if (szValue)
        oIni.setValue(QStringLiteral("PARAMSETUP/PresentCoord"), QString::fromLatin1(szValue));
    else
        oIni.remove(QStringLiteral("PARAMSETUP/PresentCoord"));
    // Puts the change on disk before returning, so a buffer that reads the file next finds it.
    oIni.sync();
}

// Opens of gui.ini, as the kernel saw them.
class CGuiIniOpens
{
public:
    // The directory is watched and not the file, because QSettings may replace gui.ini with a new
    // file, which a watch on the old one would miss; take() then filters by name.
    CGuiIniOpens() : m_oEvents(QFileInfo(platform::getGuiIniPath()).absolutePath(), IN_OPEN) {}
    bool valid() const { return m_oEvents.valid(); }
    int take()
    {
        return m_oEvents.take(
            [](const char *szName) { return std::strcmp(szName, "gui.ini") == 0; });
    }

private:
    vdsxtest::CFileEventCounter m_oEvents;
};

// Sets only the header's whole seconds; the samples carry their own times, and a test that needs
// header nanoseconds adds them afterwards.
SSkm skm(uint32_t nSeconds, std::vector<SSkmSample> aSamples, uint8_t nStatus = 0x01)
{
    SSkm a;
    a.h.nSeconds = nSeconds;
    a.nStatus = nStatus;
    a.aSamples = std::move(aSamples);
    return a;
}

} // namespace

TEST(AttitudeBuffer, MissingConventionIsWrittenBackAsNed)
{
    setConvention(nullptr);
    // Constructing the buffer is enough to write the default back; no datagram is stored.
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0x10, 1);
    EXPECT_EQ(b.getAxisConvention(), QStringLiteral("NED"));
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("PARAMSETUP"), QStringLiteral("PresentCoord"))
                  .toString(),
              QStringLiteral("NED"));
}

TEST(AttitudeBuffer, LegacySamplesAreCappedAndTheDescriptorStillRead)
{
    setConvention("NED");
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0x10, 0);
    SAttitudeLegacy a;
    // 200 samples exceed the 150 a record keeps. The descriptor follows the samples in the
    // datagram, so reading 0x0B correctly shows that the surplus 50 were stepped over and not
    // taken for it.
    a.aSamples.resize(200);
    // Angles are in hundredths of a degree and the time offset in milliseconds: 150 gives 1.5,
    // -250 gives -2.5, 9000 gives 90 and 5 gives 0.005 s.
    a.aSamples[0] = {5, 3, 150, -250, 30, 9000};
    a.nDescriptor = 0x0B;
    storeCopy(b, buildAttitudeLegacy(a));
    ASSERT_EQ(b.getCount(), 1u);
    const CRtdAttitudeRecord &r = *b.getNewest();
    EXPECT_EQ(r.m_nNumSamples, 150);
    EXPECT_EQ(r.m_nDescriptor, 0x0B);
    EXPECT_FLOAT_EQ(r.m_afRoll[0], 1.5f);
    EXPECT_FLOAT_EQ(r.m_afPitch[0], -2.5f);
    EXPECT_FLOAT_EQ(r.m_afHeading[0], 90.0f);
    EXPECT_FLOAT_EQ(r.m_afTimeOffsetSec[0], 0.005f);
    EXPECT_EQ(b.getLastTime(), a.h.nTime);
    EXPECT_EQ(b.getStoreCount(), 0u) << "the attitude buffer does not count its stores";
    // 0x0B: bit 0 set, bit 1 set, bit 2 clear, bit 3 set.
    EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::eQuantity0, CRtdAttitudeBuffer::eState0), 1u);
    // Bit 0 works the other way round from the rest: set, it counts as eState0, while a set bit 1
    // or 3 counts as eState1.
    EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::eQuantity1, CRtdAttitudeBuffer::eState1), 1u);
    EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::eQuantity2, CRtdAttitudeBuffer::eState0), 1u);
    EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::eQuantity3, CRtdAttitudeBuffer::eState1), 1u);
}

TEST(AttitudeBuffer, LegacyLengthThresholds)
{
    CRtdCapturingLogger oLog;
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", &oLog, 0x10, 0);
    SAttitudeLegacy a;
    a.aSamples.resize(1);
    Bytes d = buildAttitudeLegacy(a); // 16 + 2 + 12 + 1 + 3 = 34 bytes
    // 31 is 16 + 2 + 12 + 1, so the last 3 bytes may be absent. At 30 the byte after the sample is
    // gone too and the datagram is refused, leaving the count at 1.
    d.resize(31);
    storeCopy(b, d);
    EXPECT_EQ(b.getCount(), 1u) << "31 bytes hold one sample";
    d.resize(30);
    storeCopy(b, d);
    EXPECT_EQ(b.getCount(), 1u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_ATT_BUF", kBadFormat));
}

// A peer that sends broken datagrams without end: each reason is refused in ten blocks, the
// rest counted, the count told once the flood is over, or when the buffer goes with its
// interface.
TEST(AttitudeBuffer, AFloodOfBrokenDatagramsIsALineAndACount)
{
    const Bytes oShort = [] {
        Bytes d = buildSkm(skm(1710504000, {}));
        d.resize(39);
        return d;
    }();
    std::string tenBlocks;
    for (int i = 0; i < 10; ++i)
        tenBlocks += refusalText("PD0_ATT_BUF", kBadFormat);
    for (const bool bQuiet : {true, false}) {
        SCOPED_TRACE(bQuiet ? "flood then quiet" : "flood then the buffer goes");
        CRtdCapturingLogger oLog;
        {
            // The inner scope destroys the buffer before the final check, while the logger
            // declared outside it is still there to take the count.
            CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", &oLog, 0x10, 1);
            for (int i = 0; i < 5000; ++i)
                storeCopy(b, oShort);
            EXPECT_EQ(b.getCount(), 0u);
            EXPECT_EQ(oLog.text(), tenBlocks);
            // A time 60 s ahead makes the flood count as over without waiting. In the other round
            // nothing is told here, and the buffer's end brings out the same line.
            if (bQuiet)
                CHeldCounts::tellQuiet(CHeldCounts::nowMs() + 60000);
        }
        // 5000 stores less the ten reported in full leave 4990.
        EXPECT_EQ(oLog.text(),
                  tenBlocks + refusalText("PD0_ATT_BUF", kBadFormat) + " (4990 times)");
    }
}

TEST(AttitudeBuffer, ShortTaggedDatagramIsBadFormat)
{
    CRtdCapturingLogger oLog;
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", &oLog, 0x10, 1);
    Bytes d = buildSkm(skm(1710504000, {}));
    d.resize(39);
    storeCopy(b, d);
    EXPECT_EQ(b.getCount(), 0u);
    // A refused datagram must not move the last time either.
    EXPECT_EQ(b.getLastTime(), 0u);
    EXPECT_EQ(oLog.text(), refusalText("PD0_ATT_BUF", kBadFormat));
    d = buildSkm(skm(1710504000, {}));
    // One byte more is the shortest accepted length, and a record is stored even though it carries
    // no samples.
    d.resize(40);
    storeCopy(b, d);
    EXPECT_EQ(b.getCount(), 1u);
}

TEST(AttitudeBuffer, TaggedSamplesFollowTheAxisConvention)
{
    setConvention("NWU");
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0x10, 1);
    SSkmSample s;
    s.nSeconds = 1710504000;
    s.nNanoSeconds = 250000000;
    s.fRoll = 1.0f;
    s.fPitch = 2.5f;
    s.fHeave = -0.3f;
    s.fHeading = 45.0f;
    SSkm a = skm(1710504000, {s, s});
    // Almost a full second in the header, to show that the record's time drops the fraction and
    // does not round up.
    a.h.nNanoSeconds = 999999999;
    storeCopy(b, buildSkm(a));
    const CRtdAttitudeRecord &r = *b.getNewest();
    EXPECT_EQ(r.m_nNumSamples, 2);
    // NWU flips the sign of pitch and heave; roll and heading pass unchanged.
    EXPECT_FLOAT_EQ(r.m_afPitch[0], -2.5f);
    EXPECT_FLOAT_EQ(r.m_afHeave[0], 0.3f);
    EXPECT_FLOAT_EQ(r.m_afRoll[0], 1.0f);
    EXPECT_FLOAT_EQ(r.m_afHeading[0], 45.0f);
    // Sample times are milliseconds since 1970: 1710504000 s times 1000, plus 250 ms from the
    // nanoseconds.
    EXPECT_EQ(r.m_anSampleTime[0], 1710504000250ull);
    // 1710504000 is 12:00:00 UTC on 15 March 2024, and 12 hours are 43200000 ms.
    EXPECT_EQ(r.m_nTime, 43200000u) << "whole seconds only";
    EXPECT_EQ(r.m_nDate, 20240315u);
    EXPECT_EQ(uint16_t(r.m_anStatus[0]), 37008);
    setConvention("NED");
}

TEST(AttitudeBuffer, ConventionIsReadAgainAfterSixtySeconds)
{
    setConvention("NED");
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0, 1);
    qint64 nNowMs = 0;
    b.setConventionClock([&] { return nNowMs; });
    SSkmSample s;
    s.fPitch = 1.0f;
    // The clock moves a full second before each store, so the limit of one look a second never
    // holds a check back and only the datagram times decide.
    nNowMs += 1000;
    storeCopy(b, buildSkm(skm(1000, {s})));
    setConvention("NWU");
    nNowMs += 1000;
    // 1059 is 59 s after the first datagram, so NED still applies although the file already says
    // NWU; 1060 makes the 60 s full and the pitch turns negative.
    storeCopy(b, buildSkm(skm(1059, {s})));
    EXPECT_FLOAT_EQ(b.getNewest()->m_afPitch[0], 1.0f);
    nNowMs += 1000;
    storeCopy(b, buildSkm(skm(1060, {s})));
    EXPECT_FLOAT_EQ(b.getNewest()->m_afPitch[0], -1.0f);
    setConvention("NED");
}

// A peer whose datagrams' times jump back makes a check due with each of them; gui.ini is
// still read only when it changed, and at most once a second of the clock, however many
// datagrams come in that second. Each read is seen as the kernel's open of the file.
TEST(AttitudeBuffer, JumbledTimesReadTheConventionOnlyWhenChangedAndOnceASecond)
{
    setConvention("NED");
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0, 1);
    std::atomic<qint64> nNowMs{5000};
    b.setConventionClock([&] { return nNowMs.load(); });
    CGuiIniOpens oOpens;
    ASSERT_TRUE(oOpens.valid());
    SSkmSample s;
    s.fPitch = 1.0f;
    // Each datagram 100 s before the one before: every one of them makes a check due. The
    // datagrams during whose store gui.ini was opened are counted.
    uint32_t nSeconds = 1710504000;
    const auto feed = [&](int nDatagrams) {
        int nOpened = 0;
        for (int i = 0; i < nDatagrams; ++i, nSeconds -= 100) {
            storeCopy(b, buildSkm(skm(nSeconds, {s})));
            // Counts datagrams that caused an open, not opens, since one read may open the file
            // more than once.
            nOpened += oOpens.take() > 0;
        }
        return nOpened;
    };
    // The steps build on each other. The clock starts at 5000 and the look at 6000 finds no
    // change; the file changes at 6010, 6999 is still too early, and at 7000 one of the 200
    // datagrams reads it.
    const struct {
        const char *szStep;
        const char *szWrite; // written to gui.ini before the step, when not null
        qint64 nAdvanceMs;
        int nOpened; // datagrams during whose store gui.ini was opened
        float fPitch;
    } aSteps[] = {
        {"within the first second", nullptr, 0, 0, 1.0f},
        {"a second on, the file as it was", nullptr, 1000, 0, 1.0f},
        {"changed, in the same second", "NWU", 10, 0, 1.0f},
        {"changed, 999 ms after the last look", nullptr, 989, 0, 1.0f},
        {"changed, a second after the last look", nullptr, 1, 1, -1.0f},
        {"read, the file as it was since", nullptr, 5000, 0, -1.0f},
    };
    for (const auto &oStep : aSteps) {
        SCOPED_TRACE(oStep.szStep);
        if (oStep.szWrite)
            setConvention(oStep.szWrite);
        nNowMs += oStep.nAdvanceMs;
        // Discards the opens that setConvention itself caused, so only those made by the stores
        // are counted.
        oOpens.take();
        EXPECT_EQ(feed(200), oStep.nOpened);
        EXPECT_FLOAT_EQ(b.getNewest()->m_afPitch[0], oStep.fPitch);
    }
    setConvention("NED");
}

// Readers of the records (the displays' decoders) hold the buffer's lock for a whole decode;
// the convention's read is no reason for them to wait, nor they for it.
TEST(AttitudeBuffer, ConventionIsReadWithoutTheBuffersLock)
{
    setConvention("NED");
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0, 1);
    // Atomic because the storing thread reads the clock while the test's thread owns it.
    std::atomic<qint64> nNowMs{0};
    b.setConventionClock([&] { return nNowMs.load(); });
    setConvention("NWU");
    nNowMs = 1000;
    // Created after the file was written, so the write's own open is not mistaken for the buffer's
    // read.
    CGuiIniOpens oOpens;
    ASSERT_TRUE(oOpens.valid());
    SSkmSample s;
    s.fPitch = 1.0f;
    b.lock();
    // The store has to read gui.ini first and then block on the lock held here, which is why the
    // count is still 0 once the open has been seen.
    std::thread oStore([&] { storeCopy(b, buildSkm(skm(1710504000, {s}))); });
    int nOpens = 0;
    // The result is kept and checked only after the join: a fatal assertion here would return with
    // the lock held and the thread still running.
    const bool bRead = vdsxtest::waitFor([&] { return (nOpens += oOpens.take()) > 0; });
    EXPECT_EQ(b.getCount(), 0u);
    b.unlock();
    oStore.join();
    EXPECT_TRUE(bRead) << "gui.ini was not read while a reader held the buffer";
    ASSERT_EQ(b.getCount(), 1u);
    EXPECT_FLOAT_EQ(b.getNewest()->m_afPitch[0], -1.0f);
    setConvention("NED");
}

TEST(AttitudeBuffer, TaggedStatusCounters)
{
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0, 1);
    storeCopy(b, buildSkm(skm(1000, {SSkmSample{}}, 0x01)));
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::EType(q), CRtdAttitudeBuffer::eState0), 1u)
            << q;
    // 0x03 and 0x00 both count as eState1 for all four quantities, so two stores bring each
    // counter to 2.
    storeCopy(b, buildSkm(skm(1000, {SSkmSample{}}, 0x03)));
    storeCopy(b, buildSkm(skm(1000, {SSkmSample{}}, 0x00)));
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::EType(q), CRtdAttitudeBuffer::eState1), 2u)
            << q;
    // 30 is binary 11110: bit 0 clear and bits 1 to 4 set, which is the eState1 pattern in the
    // legacy descriptor's terms.
    EXPECT_EQ(b.getNewest()->m_nDescriptor, 30);
    // The last argument is the count the caller saw before: 1 is behind the current 2, while 2 is
    // up to date.
    EXPECT_TRUE(b.isDirty(CRtdAttitudeBuffer::eQuantity0, CRtdAttitudeBuffer::eState1, 1));
    EXPECT_FALSE(b.isDirty(CRtdAttitudeBuffer::eQuantity0, CRtdAttitudeBuffer::eState1, 2));
    b.clear();
    EXPECT_EQ(b.getStatusCount(CRtdAttitudeBuffer::eQuantity0, CRtdAttitudeBuffer::eState1), 0u);
}

TEST(AttitudeBuffer, ConsumerBitsAndEvictionDetectChange)
{
    CRtdAttitudeBuffer b(2, "PD0_ATT_BUF", nullptr, 0, 1);
    EXPECT_FALSE(b.isDirty(0x100u));
    storeCopy(b, buildSkm(skm(1000, {SSkmSample{}})));
    storeCopy(b, buildSkm(skm(1001, {SSkmSample{}})));
    EXPECT_TRUE(b.isDirty(0x100u));
    for (uint32_t i = 0; i < b.getCount(); ++i)
        b.getAt(i)->m_nConsumerBits |= 0x100;
    EXPECT_FALSE(b.isDirty(0x100u));
    // 0x180 also asks for bit 0x80, which no record carries, so having one bit of a mask is not
    // enough.
    EXPECT_TRUE(b.isDirty(0x180u));
    // The buffer holds two, so this evicts the oldest. The count stays the same, and the change
    // shows only because the new record arrives without consumer bits.
    storeCopy(b, buildSkm(skm(1002, {SSkmSample{}})));
    EXPECT_TRUE(b.isDirty(0x100u));
    EXPECT_EQ(b.getCount(), 2u);
    EXPECT_EQ(b.getOldest()->m_nTime % 1000u, 0u);
    EXPECT_EQ(b.getNewest()->m_nConsumerBits, 0u);
}

TEST(AttitudeBuffer, RangesOverRecordsAndEmptyBuffer)
{
    CRtdAttitudeBuffer b(4, "PD0_ATT_BUF", nullptr, 0, 1);
    float fMin = 7, fMax = 8;
    b.getRangeRoll(fMin, fMax);
    // An empty buffer leaves the caller's values alone; once records exist, 7 and 8 are
    // overwritten and not merged into the range.
    EXPECT_EQ(fMin, 7);
    EXPECT_EQ(fMax, 8);
    SSkmSample s1, s2;
    s1.fRoll = -3;
    s2.fRoll = 4;
    storeCopy(b, buildSkm(skm(1000, {s1})));
    storeCopy(b, buildSkm(skm(1000, {s2, s2})));
    b.getRangeRoll(fMin, fMax);
    EXPECT_EQ(fMin, -3);
    EXPECT_EQ(fMax, 4);
    // Samples are counted across records: one in the first and two in the second.
    EXPECT_EQ(b.getNumSamples(), 3u);
}

TEST(AttitudeBuffer, EitherLayoutStaysInsideAnyDatagram)
{
    // The framing flag, not the datagram, picks the layout: a tagged buffer reads a legacy
    // datagram as tagged and a legacy buffer a tagged one as legacy. Counts in the wrong
    // layout are large; nothing may be read past the datagram.
    SAttitudeLegacy a;
    a.aSamples.resize(3);
    SSkm t = skm(1000, {SSkmSample{}, SSkmSample{}});
    // A stride of 65535 bytes points far past the end of the datagram from the second sample on.
    t.nBytesPerSample = 0xFFFF;
    CRtdAttitudeBuffer oTagged(4, "T", nullptr, 0, 1);
    CRtdAttitudeBuffer oLegacy(4, "L", nullptr, 0, 0);
    for (const Bytes &d : {buildAttitudeLegacy(a), buildSkm(t)}) {
        storeCopy(oTagged, d);
        storeCopy(oLegacy, d);
    }
    // An upper bound, because how many samples a misread datagram yields is not fixed; the legacy
    // buffer must still store one record for each of the two datagrams.
    EXPECT_LE(oTagged.getNumSamples(), 2u);
    EXPECT_EQ(oLegacy.getCount(), 2u);
}
