/*
 * Drives ten decoders through the polling sequence of a display and compares each answer with a
 * table of expected behaviour. A harness hides the concrete buffer and decoder types behind five
 * functions, so one test body can store, ask isDirty, decode, reset and request a redraw for all
 * of them. allDecoders gives a factory per decoder and expectFor gives its expected answers, the
 * two joined by the row's name. Two further tests check the text that logData and dump send to a
 * capturing logger.
 */
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RtdCapturingLogger.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"
#include "RtdTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace rtdtest;

namespace {

// One decoder on its real input buffer, driven the way a display drives it.
struct SHarness {
    // Type-erased owner of the logger, buffer and decoder. The functions below hold raw access to
    // them through the same shared object.
    std::shared_ptr<void> poKeep;
    std::function<void()> fStore;
    std::function<bool()> fDecode;
    std::function<bool()> fIsDirty;
    std::function<void()> fReset;
    std::function<void()> fMakeDirty;
};

// The member order matters: destruction runs backwards, so the decoder goes before the buffer it
// points to, and both go before the logger whose address they were given.
template <typename B, typename D>
struct SParts {
    CRtdCapturingLogger oLog;
    std::unique_ptr<B> poBuf;
    std::unique_ptr<D> poDec;
};

// Wires a decoder of type D to buffer b; fStore stores one new datagram (or ping).
template <typename B, typename D>
SHarness harness(std::function<B *(gcn::ILogger *)> fMakeBuffer,
                 std::function<D *(gcn::ILogger *)> fMakeDecoder,
                 std::function<void(B &, D &)> fWire, std::function<void(B &)> fStore,
                 uint32_t nBit)
{
    // The parts live on the heap and are never moved, so the pointer to oLog handed to the
    // factories stays valid.
    auto p = std::make_shared<SParts<B, D>>();
    p->poBuf.reset(fMakeBuffer(&p->oLog));
    p->poDec.reset(fMakeDecoder(&p->oLog));
    fWire(*p->poBuf, *p->poDec);
    SHarness h;
    h.poKeep = p;
    // The lambdas capture the shared pointer by value, which keeps the parts alive after this
    // function returns.
    h.fStore = [p, fStore] { fStore(*p->poBuf); };
    // The consumer bit says which display is asking. decode and isDirty must get the same bit, or
    // the dirty answer would concern another consumer.
    h.fDecode = [p, nBit] { return p->poDec->decode(nBit, 0xFFFFFFFF); };
    h.fIsDirty = [p, nBit] { return p->poDec->isDirty(nBit, 0xFFFFFFFF); };
    h.fReset = [p] { p->poDec->reset(); };
    h.fMakeDirty = [p] { p->poDec->makeDirty(); };
    return h;
}

// Returns a raw pointer that the harness takes over in its unique_ptr.
CRtdDepthBuffer *depthBuffer(gcn::ILogger *l)
{
    return new CRtdDepthBuffer(10, "PD0_DPT_BUF", l, 0x10, 1);
}
void storeDepth(CRtdDepthBuffer &b)
{
    // The counter is shared by all depth harnesses and keeps rising, so each store brings a ping
    // number not used before by this function.
    static uint16_t s_nPing = 1;
    storeCopy(b, buildMpd(makeMpdPing(20, s_nPing++)));
}

// For the decoders that read the depth buffer, just the class, name and consumer bit differ.
// szName is captured as a pointer, so it must outlive the harness, as a string literal does.
template <typename D>
SHarness depthHarness(const char *szName, uint32_t nBit)
{
    return harness<CRtdDepthBuffer, D>(
        depthBuffer, [szName](gcn::ILogger *l) { return new D(szName, l, 0x10); },
        [](CRtdDepthBuffer &b, D &d) { d.m_poDepthBuffer = &b; }, storeDepth, nBit);
}

// The harness calls decode with two arguments, while the waterfall decoder's own form takes a ping
// as the third. Passing null makes it read from its buffer instead of a given ping.
struct SWaterfallAsDecoder : CRtdWaterfallDecoder {
    using CRtdWaterfallDecoder::CRtdWaterfallDecoder;
    bool decode(uint32_t nBit, uint32_t nSelect) override
    {
        return CRtdWaterfallDecoder::decode(nBit, nSelect, nullptr);
    }
};

// The rows hold factories, not finished harnesses, so each decoder is built when its turn comes
// and starts with an empty buffer.
std::vector<std::pair<const char *, std::function<SHarness()>>> allDecoders()
{
    return {
        {"beam intensity",
         [] { return depthHarness<CRtdBeamIntensityDecoder>("BID0_DECODER", 0x1); }},
        {"CCD", [] { return depthHarness<CRtdCCDDecoder>("CCD0_DECODER", 0x2); }},
        {"cross-track", [] { return depthHarness<CRtdCrossTrackDecoder>("CTD0_DECODER", 0x4); }},
        {"waterfall", [] { return depthHarness<SWaterfallAsDecoder>("WFD0_DECODER", 0x200); }},
        {"time series", [] { return depthHarness<CRtdTimeSeriesDecoder>("TSD0_DECODER", 0x100); }},
        {"scope",
         [] {
             return harness<CRtdScopeBuffer, CRtdScopeDecoder>(
                 [](gcn::ILogger *l) { return new CRtdScopeBuffer(4, "PD0_SCP_BUF", l, 0x10); },
                 [](gcn::ILogger *l) { return new CRtdScopeDecoder("SCD0_DECODER", l, 0x10); },
                 [](CRtdScopeBuffer &b, CRtdScopeDecoder &d) { d.m_poScopeBuffer = &b; },
                 [](CRtdScopeBuffer &b) {
                     SScopeLegacy a;
                     a.aSamples.resize(30);
                     storeCopy(b, buildScopeLegacy(a));
                 },
                 0x10);
         }},
        {"sound-velocity profile",
         [] {
             return harness<CRtdSVPBuffer, CRtdSVPDecoder>(
                 [](gcn::ILogger *l) { return new CRtdSVPBuffer(4, "PD0_SVP_BUF", l, 0x10, 0); },
                 [](gcn::ILogger *l) { return new CRtdSVPDecoder("SVD0_DECODER", l, 0x10); },
                 [](CRtdSVPBuffer &b, CRtdSVPDecoder &d) { d.m_poSVPBuffer = &b; },
                 [](CRtdSVPBuffer &b) {
                     SSvpLegacy a;
                     a.aSamples.resize(10);
                     storeCopy(b, buildSvpLegacy(a));
                 },
                 0x80);
         }},
        {"sonar image",
         [] {
             return harness<CRtdSonarImageBuffer, CRtdSonarImageDecoder>(
                 [](gcn::ILogger *l) {
                     return new CRtdSonarImageBuffer(10, "SI0_IMG_BUF", l, 0x10);
                 },
                 [](gcn::ILogger *l) { return new CRtdSonarImageDecoder("SID0_DEC", l, 0x10); },
                 [](CRtdSonarImageBuffer &b, CRtdSonarImageDecoder &d) { d.m_poSonarBuffer = &b; },
                 [](CRtdSonarImageBuffer &b) {
                     // The time advances by 1000 for each line stored, so successive lines do not
                     // share a time stamp.
                     static uint32_t s_nTime = 0;
                     SSonarImageLine a;
                     a.h.nDate = 20350101;
                     a.h.nTime = s_nTime += 1000;
                     a.aCells.assign(100, -40);
                     storeCopy(b, buildSonarImage(a));
                 },
                 0x40);
         }},
        {"stave",
         [] {
             return harness<CRtdStaveDoubleBuffer, CRtdStaveDecoder>(
                 [](gcn::ILogger *l) {
                     return new CRtdStaveDoubleBuffer(4, "PD0_STV_BUF", l, 0x10);
                 },
                 [](gcn::ILogger *l) { return new CRtdStaveDecoder("STV0_DECODER", l, 0x10); },
                 [](CRtdStaveDoubleBuffer &b, CRtdStaveDecoder &d) { d.m_poStaveBuffer = &b; },
                 [](CRtdStaveDoubleBuffer &b) {
                     // Each call stores pings n and n + 1 but advances the counter by one: the
                     // first call stores 1 and 2, the next 2 and 3. A call therefore always brings
                     // one ping number that was not stored before.
                     static uint16_t s_nPing = 1;
                     storeCopy(b, buildMst(makeMstPing(64, 10, s_nPing++)));
                     storeCopy(b, buildMst(makeMstPing(64, 10, s_nPing)));
                 },
                 0x20);
         }},
        {"water column",
         [] {
             return harness<CRtdWaterColDoubleBuffer, CRtdWaterColDecoder>(
                 [](gcn::ILogger *l) {
                     return new CRtdWaterColDoubleBuffer(4, "PD0_WCD_BUF", l, 0x10);
                 },
                 [](gcn::ILogger *l) {
                     return new CRtdWaterColDecoder("WCD0_DECODER", l, 0x10, 0, 0);
                 },
                 [](CRtdWaterColDoubleBuffer &b, CRtdWaterColDecoder &d) {
                     d.m_poWaterColBuffer = &b;
                 },
                 [](CRtdWaterColDoubleBuffer &b) {
                     // The numbering overlaps as for the stave pings: the second ping of one call
                     // has the number of the first ping of the next.
                     static uint16_t s_nPing = 1;
                     storeCopy(b, buildMwc(makeMwcPing(4, 10, s_nPing++)));
                     storeCopy(b, buildMwc(makeMwcPing(4, 10, s_nPing)));
                 },
                 0x400);
         }},
    };
}

// One row of expected answers; the fields mark where decoders differ within the same polling
// sequence.
struct SExpect {
    bool bResetPending; // reset makes the next decode true once
    bool bSecondDecode; // a second decode without a store
    bool bDecodes;      // a decode of a new record answers true
    bool bHasDirty;     // isDirty follows the stores
    // makeDirty raises isDirty and makes the next decode answer true.
    bool bMakeDirtyRedraws;
};

// Maps a row name from allDecoders to its answers. A name that matches no branch gets the last
// row, so a new decoder or a misspelt name is held to that behaviour without any warning.
SExpect expectFor(const std::string &strName)
{
    // The time series decoder answers false throughout this protocol; in the concurrency test its
    // progress is read through isSeriesUpdated instead.
    if (strName == "time series")
        return {false, false, false, false, false};
    // A reset leaves nothing pending for these two, but makeDirty does bring a redraw.
    if (strName == "stave" || strName == "water column")
        return {false, false, true, true, true};
    // These differ from the last row in one point: a repeated decode without a new record answers
    // false.
    if (strName == "CCD" || strName == "sonar image")
        return {true, false, true, true, false};
    return {true, true, true, true, false};
}

} // namespace

TEST(DecodeProtocol, EveryDecoderFollowsTheDisplaysPollingProtocol)
{
    for (auto &oRow : allDecoders()) {
        SCOPED_TRACE(oRow.first);
        const SExpect e = expectFor(oRow.first);
        SHarness h = oRow.second();

        EXPECT_FALSE(h.fIsDirty()) << "empty buffer";
        EXPECT_FALSE(h.fDecode()) << "empty buffer";
        // The buffer is still empty, so a true answer from the next decode can come from the reset
        // alone. The decode after that must be false even for decoders that accept a repeat, as
        // there is no record to repeat.
        h.fReset();
        EXPECT_EQ(e.bResetPending, h.fDecode()) << "after reset";
        EXPECT_FALSE(h.fDecode()) << "a reset is reported once";

        h.fStore();
        EXPECT_EQ(e.bHasDirty, h.fIsDirty()) << "after a store";
        EXPECT_EQ(e.bDecodes, h.fDecode()) << "new record";
        // A decode must clear the dirty state for its consumer, or a polling display would redraw
        // without end.
        EXPECT_FALSE(h.fIsDirty()) << "right after the decode";
        EXPECT_EQ(e.bSecondDecode, h.fDecode()) << "second decode without a store";

        h.fMakeDirty();
        EXPECT_EQ(e.bMakeDirtyRedraws, h.fIsDirty()) << "after makeDirty";
        // True for either of two reasons. Stave redraws because makeDirty asked for it;
        // cross-track ignores makeDirty but decodes the same record again; CCD does neither and
        // answers false.
        EXPECT_EQ(e.bMakeDirtyRedraws || e.bSecondDecode, h.fDecode()) << "after makeDirty";
        EXPECT_FALSE(h.fIsDirty()) << "the redraw consumed the request";

        h.fStore();
        // Shows that the earlier decodes and makeDirty have not left the decoder deaf to new
        // records.
        EXPECT_EQ(e.bHasDirty, h.fIsDirty()) << "after the next store";
    }
}

// A logData line longer than its buffer is cut, not written past its end.
TEST(DecodeProtocol, LogDataLinesAreCutAtTheirBuffer)
{
    CRtdCapturingLogger oLog;
    // Flag 0x01 turns logData on; the later switch to 0x10 leaves that bit out and silences it.
    CRtdCCDDecoder oDec("CCD0_DECODER", &oLog, 0x01);
    const std::string strLong(5000, 'x');
    oDec.logData("%s", strLong.c_str());
    oDec.logData("short %d", 7);
    const auto aLines = oLog.lines();
    ASSERT_EQ(2u, aLines.size());
    // One byte of the buffer goes to the terminating zero, so the longest line is kLogLineSize - 1
    // characters, prefix included.
    EXPECT_EQ(CRtdDecoder::kLogLineSize - 1, aLines[0].size());
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix.
    EXPECT_EQ(0u, aLines[0].rfind("\n*RTD: CCD0_DECODER::logData(): xxx", 0));
    EXPECT_EQ("\n*RTD: CCD0_DECODER::logData(): short 7", aLines[1]);
    oDec.setDebugFlags(0x10);
    oDec.logData("silent");
    EXPECT_EQ(2u, oLog.lines().size());
}

TEST(DecodeProtocol, DumpWritesTheTitleAndValueLines)
{
    CRtdCapturingLogger oLog;
    // The name is longer than 12 characters on purpose: the title line is expected to show just
    // the first 12, CTD0_DECODER.
    CRtdCrossTrackDecoder oDec("CTD0_DECODER_LONG", &oLog, 0x10);
    oDec.dump();
    EXPECT_TRUE(oLog.lines().empty()) << "flag 0x02 is off";
    oDec.setDebugFlags(0x02);
    oDec.dump();
    const auto aLines = oLog.lines();
    // The count must be asserted before indexing, since a shorter dump would make aLines[3] read
    // past the end.
    ASSERT_EQ(10u, aLines.size());
    EXPECT_EQ("\n*RTD: CTD0_DECODER: Cross Track Data", aLines[1]);
    EXPECT_EQ("\n Num Beams Max:         1200", aLines[3]);
    EXPECT_EQ("\n", aLines.back());
}
