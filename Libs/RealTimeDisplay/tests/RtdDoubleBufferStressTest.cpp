#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace rtdtest;

namespace {

constexpr unsigned kParts = 4;
constexpr unsigned kBeamsPerPart = 16;
constexpr unsigned kSamples = 64;
constexpr unsigned kPings = 400;
constexpr unsigned kReaders = 3;

// What a reader found in half A.
struct SSeen {
    unsigned nReads = 0;
    unsigned nFullPings = 0;
    unsigned nMixedPings = 0;   // records of more than one ping in A
    unsigned nPartialPings = 0; // a ping in A with fewer parts than were sent
    unsigned nBadBeams = 0;     // a beam that could not be walked
};

// The parts of one ping, the ping counter patched in.
std::vector<Bytes> partsOf(const std::vector<Bytes> &aTemplate, uint16_t nPing)
{
    std::vector<Bytes> a = aTemplate;
    for (Bytes &d : a) {
        d[26] = uint8_t(nPing);
        d[27] = uint8_t(nPing >> 8);
    }
    return a;
}

// Decodes half A the way the water-column image does: every beam of every record, and
// marks the records.
void readHalfA(CRtdWaterColDoubleBuffer &b, SSeen &o)
{
    CRtdWaterColDoubleBuffer::CReadLock oLock(b);
    CRtdWaterColBuffer *poHalf = oLock.getHalf(CRtdDoubleBuffer::eBufferA);
    int nPing = -1;
    unsigned nRecords = 0;
    for (unsigned h = 0; h < poHalf->getNumHeads(); ++h) {
        for (unsigned i = 0; CRtdWaterColRecordNDF *r = poHalf->getRecord(h, i); ++i) {
            const CRtdWaterColLayout oLayout = r->layout();
            const int nThisPing = oLayout.reader().u16(26);
            if (nPing != -1 && nThisPing != nPing)
                ++o.nMixedPings;
            nPing = nThisPing;
            size_t nAt = oLayout.getFirstBeamOffset();
            long nSum = 0;
            for (unsigned j = 0; j < oLayout.getRxInfo().nNumBeams; ++j) {
                SRtdWcBeam oBeam;
                if (!oLayout.readBeam(nAt, oBeam)) {
                    ++o.nBadBeams;
                    break;
                }
                for (unsigned k = 0; k < oBeam.nNumSamples; ++k)
                    nSum += oLayout.reader().i8(oBeam.nSamplesOffset + k);
                nAt = oBeam.nNextOffset;
            }
            r->m_nConsumerBits |= 0x400u | unsigned(nSum & 1);
            ++nRecords;
        }
    }
    ++o.nReads;
    if (nRecords == kParts)
        ++o.nFullPings;
    else if (nRecords != 0)
        ++o.nPartialPings;
}

struct SRun {
    unsigned nStoresKept = 0;
    std::vector<SSeen> aSeen = std::vector<SSeen>(kReaders);
    bool bAllReadWhileWriting = false;
};

// Halfway through, the writer waits (bounded) until every reader has read a whole ping, so
// that the readers are proved to have read while pings were being stored however the
// threads happen to be scheduled.
bool waitForReaders(const std::atomic<unsigned> &nReadersWithFull)
{
    const auto end
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(vdsxtest::scaledMs(4000));
    while (nReadersWithFull.load() < kReaders) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A writer storing pings at full speed, readers decoding half A the whole time and,
// when bConfigChanges, a thread switching the sounder between one and two heads.
SRun run(bool bConfigChanges)
{
    CRtdWaterColDoubleBuffer b(150, "PD0_WCD_BUF", nullptr, 0x10);
    const std::vector<Bytes> aTemplate
        = buildMwcParts(makeMwcPing(kParts * kBeamsPerPart, kSamples), kParts);
    std::atomic<bool> bWriting{true};
    std::atomic<unsigned> nReadersWithFull{0};
    SRun oRun;

    std::thread oWriter([&] {
        for (unsigned p = 0; p < kPings; ++p) {
            // Head changes may leave half A empty for as long as they go on: only the run
            // without them can wait for whole pings.
            if (p == kPings / 2 && !bConfigChanges)
                oRun.bAllReadWhileWriting = waitForReaders(nReadersWithFull);
            for (const Bytes &d : partsOf(aTemplate, uint16_t(p)))
                if (!storeCopy(b, d))
                    ++oRun.nStoresKept;
        }
        bWriting = false;
    });
    std::vector<std::thread> aReaders;
    for (unsigned i = 0; i < kReaders; ++i)
        aReaders.emplace_back([&, i] {
            // Yielding between reads keeps the writer going: the lock is not fair, and a
            // reader that relocks at once could hold it off for long.
            SSeen &o = oRun.aSeen[i];
            do {
                const unsigned nFullBefore = o.nFullPings;
                readHalfA(b, o);
                if (nFullBefore == 0 && o.nFullPings == 1)
                    ++nReadersWithFull;
                std::this_thread::yield();
            } while (bWriting);
        });
    std::thread oConfig;
    if (bConfigChanges)
        oConfig = std::thread([&] {
            for (unsigned n = 0; bWriting; ++n) {
                CRtdSonarConfig o;
                o.m_nHeadCount = 1 + n % 2;
                o.m_nSerial2 = uint16_t(n);
                b.setSonarConfig(o);
                std::this_thread::yield();
            }
        });

    oWriter.join();
    for (std::thread &t : aReaders)
        t.join();
    if (oConfig.joinable())
        oConfig.join();
    return oRun;
}

} // namespace

TEST(DoubleBufferStress, ReadersSeeOnlyWholePingsWhileTheWriterStoresAtFullSpeed)
{
    const SRun o = run(false);
    EXPECT_EQ(o.nStoresKept, kPings * kParts) << "every part was kept by a record";
    EXPECT_TRUE(o.bAllReadWhileWriting) << "every reader read a whole ping while the writer stored";
    for (const SSeen &s : o.aSeen) {
        SCOPED_TRACE(testing::Message() << "reader " << (&s - o.aSeen.data()));
        EXPECT_GT(s.nFullPings, 0u);
        EXPECT_EQ(s.nMixedPings, 0u);
        EXPECT_EQ(s.nPartialPings, 0u) << "half A only ever holds a finished ping";
        EXPECT_EQ(s.nBadBeams, 0u);
    }
}

TEST(DoubleBufferStress, HeadChangesRebuildRingsOnlyOutsideTheReaders)
{
    const SRun o = run(true);
    for (const SSeen &s : o.aSeen) {
        SCOPED_TRACE(testing::Message() << "reader " << (&s - o.aSeen.data()));
        EXPECT_GT(s.nReads, 0u);
        EXPECT_EQ(s.nMixedPings, 0u);
        EXPECT_EQ(s.nBadBeams, 0u);
    }
}
