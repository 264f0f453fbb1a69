/*
 * Checks the cross-track profile from the sorted points up to the finished display: lines, axes,
 * depth figures, legend, colours, zoom and mouse picks. Most cases write a profile into the
 * decoder's record or store built pings, run an update and read the result back from the scene
 * nodes. The record and the decoded data are process-wide, so the fixture clears them before it
 * creates a display. Depth figures and picks need a decoder attached, while a forced update draws
 * the record without one.
 */
#include "Graphics/GclColorScale.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxVwPixelOverlay.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdCrossTrackLegendEntry.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdDepthText.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdDecoderFixture.h"
#include "RtdLogCapture.h"
#include "RtdSceneTestUtil.h"

#include <Inventor/nodes/SoText2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using namespace rtdtest;
using P = CRtdCrossTrackPoints;

namespace {

// A profile written straight into a data object: per head the classes and depths; across
// distances are -10, -9, ... by index.
void fillData(CRtdCrossTrackData &d, const std::vector<std::vector<int>> &aanClasses,
              unsigned nExtraFirst = 0)
{
    // Clears first, so values left by a longer profile cannot show through. The list of the first
    // head ends with its extra detections, so nExtraFirst must not exceed that list's length, or
    // the unsigned subtraction below wraps.
    d.clear();
    d.m_nNumHeads = unsigned(aanClasses.size());
    for (unsigned h = 0; h < aanClasses.size(); ++h) {
        const auto &an = aanClasses[h];
        d.m_anNumExtra[h] = h == 0 ? nExtraFirst : 0;
        // Extra detections are counted apart from the beams: five classes with one extra give 4
        // beams, and the extra is index 4 with depth 24 and across distance -6.
        d.m_anNumBeams[h] = unsigned(an.size()) - d.m_anNumExtra[h];
        for (unsigned i = 0; i < an.size(); ++i) {
            d.m_aanClass[h][i] = an[i];
            d.m_aafDepth[h][i] = 20.0f + float(i);
            d.m_aafAcross[h][i] = -10.0f + float(i);
        }
    }
}

// Gives each case a new display of 400 x 300 pixels over emptied decoder data. Expected positions
// below are worked out from that size less the margins.
class RtdCrossTrackDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
    void SetUp() override
    {
        // These two objects belong to the decoder class and outlive a case. They are cleared
        // before the display is made, so that it does not start from the profile of the case
        // before.
        CRtdCrossTrackDecoder::getRecordData()->clear();
        CRtdCrossTrackDecoder::getData()->clear();
        m_po.reset(new CRtdCrossTrackDisplay(nullptr));
        m_po->setWindowRegion(0u, 0u, 400u, 300u);
    }
    // The count is read from the scene node and the points from the display's point store, so a
    // case that uses the count checks what has reached the node to be drawn.
    const SRtdCrossTrackPoint *points(int nKind, unsigned h, int &n) const
    {
        CRtdCrossTrackSo *poNode = m_po->getShape(nKind, h)->getShapeNode();
        n = poNode->getNumPoints();
        return m_po->getPoints().points(nKind, int(h));
    }
    std::unique_ptr<CRtdCrossTrackDisplay> m_po;
};

} // namespace

// The two lines hold the same points and differ in z: line A has amplitude beams at 0 and phase
// beams at -1, and line B the reverse, so each brings its own kind to the front. A beam without
// detection stays in both lines as a point at z -10000, which marks the break.
TEST(RtdCrossTrackPoints, FillTable)
{
    CRtdCrossTrackData d(2, 1200);
    // Beams: amplitude, phase, none, amplitude; then one extra detection.
    fillData(d, {{0, 1, 3, 0, 2}}, 1);
    CRtdCrossTrackPoints p;
    // With n = 4 beams the break lies at n / (n + 1) * i = 0.8 * 2 = 1.6 in x. It does not use the
    // across distance of the missing beam.
    ASSERT_EQ(1u, p.fill(d, 1, true));
    struct SRow {
        const char *szName;
        int nKind;
        std::vector<float> afX;
        std::vector<float> afZ;
    } const aRows[] = {
        {"line A", P::kLineA, {-10, -9, 0.8f * 2, -7}, {0, -1, -10000, 0}},
        {"line B", P::kLineB, {-10, -9, 0.8f * 2, -7}, {-1, 0, -10000, -1}},
        {"amplitude points", P::kAmplitude, {-10, -7}, {0, 0}},
        {"phase points", P::kPhase, {-9}, {0}},
        {"extra detections, never in a line", P::kExtra, {-6}, {0}},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        ASSERT_EQ(int(r.afX.size()), p.count(r.nKind, 0));
        for (size_t i = 0; i < r.afX.size(); ++i) {
            EXPECT_FLOAT_EQ(r.afX[i], p.points(r.nKind, 0)[i].x) << i;
            EXPECT_FLOAT_EQ(r.afZ[i], p.points(r.nKind, 0)[i].z) << i;
        }
    }
    // The break's y is the head's depth sum over n: (20 + 21 + 23 + 24) / 4.
    EXPECT_FLOAT_EQ(22.0f, p.points(P::kLineA, 0)[2].y);

    // Beam units, two heads of 3 and 2 beams: head 2 beam i lies at n/(n+1) x (3 + i).
    fillData(d, {{0, 0, 0}, {1, 1}});
    // The false selects beam units. There are n = 3 + 2 = 5 beams, so the two phase beams of the
    // second head lie at 5 / 6 * 3 = 2.5 and 5 / 6 * 4 = 3.33, after the beams of the first.
    p.fill(d, 2, false);
    ASSERT_EQ(2, p.count(P::kPhase, 1));
    EXPECT_FLOAT_EQ(5.0f / 6.0f * 3.0f, p.points(P::kPhase, 1)[0].x);
    EXPECT_FLOAT_EQ(5.0f / 6.0f * 4.0f, p.points(P::kPhase, 1)[1].x);
    // A head the display has but the data lacks gets nothing.
    fillData(d, {{0, 0, 0}});
    p.fill(d, 2, false);
    EXPECT_EQ(0, p.count(P::kLineA, 1));

    // A NaN or infinite sounding breaks the line instead of reaching a vertex.
    fillData(d, {{0, 0, 0}});
    // One bad value in either coordinate is enough to lose the sounding. Index 0 remains as the
    // one amplitude point, and the two bad ones keep their places in the line as breaks.
    d.m_aafDepth[0][1] = std::numeric_limits<float>::quiet_NaN();
    d.m_aafAcross[0][2] = std::numeric_limits<float>::infinity();
    p.fill(d, 1, true);
    EXPECT_EQ(1, p.count(P::kAmplitude, 0));
    EXPECT_EQ(-10000.0f, p.points(P::kLineA, 0)[1].z);
    EXPECT_EQ(-10000.0f, p.points(P::kLineA, 0)[2].z);
}

TEST(RtdCrossTrackDepthText, Formats)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Reference 0 takes the first depth and reference 1 the second. Below 10 there is one decimal
    // and from 10 on none, decided before rounding, so 9.96 reads 10.0 while 10.4 reads 10. An
    // unknown reference, a value out of range or one that is not finite gives the mark -99999.9,
    // and a missing decoder gives an empty text.
    struct SCase {
        bool bDecoder;
        int nRef;
        float fWaterLine, fTransducer;
        const char *szText;
    } const aCases[] = {
        {true, 0, 9.96f, 0, "10.0"},
        {true, 0, 10.4f, 0, "10"},
        {true, 0, 12001.0f, 0, "-99999.9"},
        {true, 0, -10.5f, 0, "-99999.9"},
        {true, 0, -5.0f, 0, "-5.0"},
        {true, 1, 0, 250.6f, "251"},
        {true, 2, 20.0f, 20.0f, "-99999.9"},
        {true, 0, kNaN, 0, "-99999.9"},
        {true, 1, 5, std::numeric_limits<float>::infinity(), "-99999.9"},
        {false, 0, 55.0f, 0, ""},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(std::string(c.szText) + " ref " + std::to_string(c.nRef));
        EXPECT_EQ(c.szText, rtdDepthText(c.bDecoder, c.nRef, c.fWaterLine, c.fTransducer));
    }
}

// Records the state that the other cases start from: two heads with a shape for each kind, a depth
// axis of 0 to 50 m and a hidden legend.
TEST_F(RtdCrossTrackDisplayTest, ConstructionState)
{
    EXPECT_EQ(0x004u, m_po->getConsumerBit());
    EXPECT_EQ(2u, m_po->getNumHeads());
    EXPECT_FALSE(m_po->isActive());
    float lo = 0, hi = 0;
    m_po->getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, lo, hi);
    EXPECT_EQ(0.0f, lo);
    EXPECT_EQ(50.0f, hi);
    EXPECT_FALSE(m_po->isLegendVisible(0));
    EXPECT_EQ(int(22 * rtdFontScale()), m_po->getMarginPair(0, true));
    for (unsigned h = 0; h < 2; ++h)
        for (int k = 0; k < P::kNumKinds; ++k)
            ASSERT_NE(nullptr, m_po->getShape(k, h));
    EXPECT_EQ("", m_po->getDepthString()) << "no decoder, no depth";
    std::uint32_t f = 0, b = 0, m = 0, g = 0;
    m_po->getColors(f, b, m, g);
    EXPECT_EQ(0xD8D8D800u, f);
}

// A removed head loses its shapes, so getShape() answers null for it, while its legend rows stay
// and are merely hidden. Callers must not keep shape pointers across setNumHeads(), because the
// shapes of head 0 are replaced as well.
TEST_F(RtdCrossTrackDisplayTest, HeadsComeAndGo)
{
    m_po->setNumHeads(1);
    EXPECT_EQ(1u, m_po->getNumHeads());
    EXPECT_EQ(nullptr, m_po->getShape(P::kLineA, 1));
    for (int r = 0; r < CRtdCrossTrackDisplay::kLegendRows; ++r) {
        EXPECT_TRUE(m_po->getLegendRow(0, r)->isVisible());
        EXPECT_FALSE(m_po->getLegendRow(1, r)->isVisible());
    }
    CRtdCrossTrackSh *poOld = m_po->getShape(P::kLineA, 0);
    // The extra reference keeps the old shape alive through the rebuild. Without it the new shape
    // could be allocated at the same address, and the comparison below would prove nothing.
    poOld->ref();
    m_po->setNumHeads(2);
    EXPECT_NE(poOld, m_po->getShape(P::kLineA, 0)) << "all shapes are rebuilt";
    EXPECT_TRUE(m_po->getLegendRow(1, 2)->isVisible());
    poOld->unref();
    m_po->setNumHeads(7);
    EXPECT_EQ(1u, m_po->getNumHeads()) << "anything but 2 is one head";
}

// update(true) draws what the record holds, with no decoder attached and no ping stored. The tide
// travels with the record as a second offset of the shapes.
TEST_F(RtdCrossTrackDisplayTest, ForcedUpdateDrawsTheRecordData)
{
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    fillData(d, {{0, 1, 0}, {0, 0}});
    d.m_fPingValue = 1.25f; // the tide
    EXPECT_TRUE(m_po->update(true));
    int n = 0;
    points(P::kAmplitude, 1, n);
    EXPECT_EQ(2, n);
    float f = 0;
    // The false answer says that offset 1 is not in use, though its value has already arrived. It
    // counts once depth value mode 1 is chosen, and the phase point at depth 21 then moves to
    // 22.25.
    EXPECT_FALSE(m_po->getShape(P::kPhase, 0)->getOffset(1, f));
    EXPECT_EQ(1.25f, f);
    // Beam units shift every shape by 1.5.
    m_po->setAcrossUnits(0, false);
    float x = 0, y = 0, z = 0;
    m_po->getShape(P::kExtra, 1)->getPosition(x, y, z);
    EXPECT_EQ(1.5f, x);
    m_po->setAcrossUnits(1, false);
    m_po->getShape(P::kExtra, 1)->getPosition(x, y, z);
    EXPECT_EQ(0.0f, x);
    // Tide as offset 1 in depth value mode 1.
    m_po->setDepthValueMode(1, false);
    EXPECT_FLOAT_EQ(21.0f + 1.25f, m_po->getShape(P::kPhase, 0)->getShapeNode()->getY(0));
    EXPECT_EQ(std::string("Tide: 1.25"), m_po->getLabel(5)->getShapeNode()->string[0].getString());
    EXPECT_EQ(std::string("Depth (Zt)"), m_po->getLabel(4)->getShapeNode()->string[0].getString());
}

// The tide label shows the tide the sounder's information brings, and no label at all when
// that is not a number: never "Tide: nan". Such a tide moves the profile nowhere.
TEST_F(RtdCrossTrackDisplayTest, TideLabelAndShiftOnlyForAFiniteTide)
{
    struct SCase {
        const char *szName;
        float fTide;
        const char *szLabel; // null: no label
        float fShift;        // of the profile drawn at depth 21
    } const aCases[] = {
        {"1.25 m", 1.25f, "Tide: 1.25", 1.25f},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), nullptr, 0.0f},
        {"infinite", -std::numeric_limits<float>::infinity(), nullptr, 0.0f},
        {"-0.5 m after those", -0.5f, "Tide: -0.50", -0.5f},
    };
    // Mode 1 adds the tide to the depths. It is chosen before the loop so that a tide which is not
    // finite would show in the drawn depth as well as in the label.
    m_po->setDepthValueMode(1, false);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        fillData(d, {{0, 1, 0}});
        // Set after fillData(), which clears the record first. The last row, a good tide after two
        // bad ones, shows that the label comes back and the shift is taken up again.
        d.m_fPingValue = c.fTide;
        m_po->update(true);
        EXPECT_FLOAT_EQ(21.0f + c.fShift, m_po->getShape(P::kPhase, 0)->getShapeNode()->getY(0));
        EXPECT_EQ(c.szLabel != nullptr, visible(m_po->getLabel(5)));
        if (c.szLabel) {
            EXPECT_EQ(std::string(c.szLabel),
                      m_po->getLabel(5)->getShapeNode()->string[0].getString());
        }
    }
    EXPECT_EQ("", rtdFixed(std::numeric_limits<double>::quiet_NaN(), 2)) << "no figure of NaN";
}

TEST_F(RtdCrossTrackDisplayTest, AcrossUnitsKeepTheRangeOfTheUnitsInForce)
{
    m_po->setAcrossUnits(1, false);
    // The limits are neither symmetric nor the default, so a range that was reset, mirrored or
    // swapped would show up in the checks below.
    m_po->setAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, -80.0f, 70.0f, false);
    m_po->setNumHeads(1); // re-applies the units in force
    float lo = 0, hi = 0;
    m_po->getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, lo, hi);
    EXPECT_EQ(-80.0f, lo);
    EXPECT_EQ(70.0f, hi);
    // Beam units have a range of their own, 1 to 2400 here. Changing units puts the metre range
    // aside and does not convert it, which is why -80 returns unchanged afterwards.
    m_po->setAcrossUnits(0, false);
    m_po->getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, lo, hi);
    EXPECT_EQ(1.0f, lo);
    EXPECT_EQ(2400.0f, hi);
    m_po->setAcrossUnits(1, false);
    m_po->getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, lo, hi);
    EXPECT_EQ(-80.0f, lo) << "the metre range comes back";
}

// One update takes both waiting pings, so the next finds nothing new and answers false. A true
// answer therefore means that something was decoded, not just that a decoder is present.
TEST_F(RtdCrossTrackDisplayTest, UpdateDecodesEachStoredPingOnce)
{
    CRtdCapturingLogger oLog;
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", &oLog, 0x10, 1};
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", &oLog, 0);
    // The decoder reads pings from this buffer during update(). The buffer is declared before the
    // decoder and so outlives it.
    oDecoder.m_poDepthBuffer = &oDepth;
    EXPECT_FALSE(m_po->update(false)) << "no decoder";
    m_po->setDecoder(&oDecoder);
    EXPECT_FALSE(m_po->update(false)) << "nothing stored";
    storeCopy(oDepth, buildMpd(makeMpdPing(40, 1)));
    storeCopy(oDepth, buildMpd(makeMpdPing(40, 2)));
    EXPECT_TRUE(m_po->update(false));
    EXPECT_FALSE(m_po->update(false)) << "decoded once";
    int n = 0;
    points(P::kAmplitude, 0, n);
    EXPECT_GT(n, 0);
    float lo = 0, hi = 0;
    m_po->getAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, lo, hi);
    float dmin = 0, dmax = 0;
    CRtdCrossTrackDecoder::getData()->getRangeAcross(dmin, dmax);
    // The swath fills 95 percent of the axis: a swath from -95 to 95 m would give limits of -100
    // and 100.
    EXPECT_FLOAT_EQ(dmin / 0.95f, lo) << "a new ping rescales the across axis";
    EXPECT_FLOAT_EQ(dmax / 0.95f, hi);
    EXPECT_EQ(0, CRtdCrossTrackDecoder::getData()->m_bFlag) << "the new-data flag is cleared";
}

TEST_F(RtdCrossTrackDisplayTest, ThrowingDecodeIsLoggedAndAnswersFalse)
{
    // Claims to have new data so that update() goes on to decode(), which then throws. The
    // exception has to be caught inside update(), leave one warning and turn into the answer
    // false.
    struct CThrowingDecoder : CRtdCrossTrackDecoder {
        CThrowingDecoder() : CRtdCrossTrackDecoder("X", nullptr, 0) {}
        bool isDirty(uint32_t, uint32_t) override { return true; }
        bool decode(uint32_t, uint32_t) override { throw std::runtime_error("bad"); }
    } oDecoder;
    CRtdLogCapture oLog("RTDPINGDISP");
    m_po->setDecoder(&oDecoder);
    EXPECT_FALSE(m_po->update(false));
    EXPECT_EQ(1, oLog.count("WARN", "***EXCEPTION***"));
    m_po->setDecoder(nullptr);
}

// Follows the depth figure from the record to the text shape. The value is written straight into
// the record, so the decoder needs no buffer: its presence alone lets the text appear.
TEST_F(RtdCrossTrackDisplayTest, DepthTextFollowsTheRecordAndHidesInATinyPlot)
{
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", nullptr, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setDepthTextVisible(true);
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    // The nadir flag goes with the depth: without it the record counts as having no sounding, and
    // the text stays empty, as the case after this one shows.
    d.m_nNumHeads = 1;
    d.m_bHasNadir = 1;
    d.m_fNadirDepth = 9.96f;
    m_po->updateDepthText();
    EXPECT_EQ("10.0", m_po->getDepthString());
    EXPECT_TRUE(visible(m_po->getDepthText()));
    float sx = 0, sy = 0, sz = 0;
    m_po->getDepthText()->getScale(sx, sy, sz);
    EXPECT_GT(sx, 0.0f);
    // A region under 20 px of plot would give a negative scale: the text is hidden.
    m_po->setWindowRegion(0u, 0u, 60u, 50u);
    EXPECT_FALSE(visible(m_po->getDepthText()));
    m_po->setWindowRegion(0u, 0u, 400u, 300u);
    EXPECT_TRUE(visible(m_po->getDepthText()));
    // Regions under 2 px are ignored.
    m_po->setWindowRegion(0u, 0u, 1u, 300u);
    EXPECT_EQ(400, m_po->getPixelWidth());
    m_po->setDecoder(nullptr);
}

// A station that has not had a ping yet (a remote station before the unit pings) has the
// program-wide record's zeros: no figure may stand there as if 0.0 m had been sounded.
TEST_F(RtdCrossTrackDisplayTest, NoDepthFiguresBeforeTheFirstPing)
{
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", nullptr, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setDepthTextVisible(true);
    for (int nRef : {0, 1}) {
        SCOPED_TRACE("reference " + std::to_string(nRef));
        m_po->setDepthTextRef(nRef, true);
        // Laying out the region again is one of the ways by which the text can come into view, so
        // it is run for both references while the record is still empty.
        m_po->setWindowRegion(0u, 0u, 400u, 300u);
        EXPECT_EQ("", m_po->getDepthString());
        EXPECT_FALSE(visible(m_po->getDepthText()));
    }
    CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
    d.m_nNumHeads = 1;
    d.m_bHasNadir = 1;
    d.m_fNadirDepth = 87.4f;
    m_po->setDepthTextRef(0, true);
    m_po->updateDepthText();
    EXPECT_EQ("87", m_po->getDepthString()) << "the first ping brings the figures";
    EXPECT_TRUE(visible(m_po->getDepthText()));
    d.clear();
    m_po->updateDepthText();
    EXPECT_FALSE(visible(m_po->getDepthText())) << "a cleared record has no depth either";
    m_po->setDecoder(nullptr);
}

// A ping whose beams all lack a detection has no sounding under the vessel, whatever its
// header claims and whatever depth its beam 0 carries: the large figures stay away, on either
// reference, until a ping with a valid beam comes.
TEST_F(RtdCrossTrackDisplayTest, NoDepthFiguresForAPingWithoutAValidBeam)
{
    CRtdCapturingLogger oLog;
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", &oLog, 0x10, 1};
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", &oLog, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setDepthTextVisible(true);
    // Stores one ping, decodes it at once and returns the figure for the given reference. The
    // newest record is handed to decode() directly, so the decoder's own buffer pointer is not
    // needed here.
    const auto show = [&](const SMpdPing &p, int nRef) {
        storeCopy(oDepth, buildMpd(p));
        oDecoder.decode(oDepth.getNewest());
        m_po->setDepthTextRef(nRef, true);
        m_po->updateDepthText();
        return m_po->getDepthString();
    };
    struct SCase {
        const char *szName;
        float fBeam0Depth;
    } const aCases[] = {{"every depth 0", 0.0f}, {"beam 0 left at 123.4 m", 123.4f}};
    uint16_t nPing = 1;
    for (const SCase &c : aCases)
        for (int nRef : {0, 1}) {
            SCOPED_TRACE(std::string(c.szName) + ", reference " + std::to_string(nRef));
            // The running number gives each case a new ping. If two shared one, the buffer could
            // take the second for part of the first.
            SMpdPing p = makeMpdPing(8, nPing++);
            p.nNumValidBeams = 8; // the header claims what the beams do not have
            for (SMpdBeam &b : p.aBeams) {
                b.nMethod = 0;
                b.fDepth = 0.0f;
            }
            // Beam 0 keeps a believable depth without a detection method. Should the code fall
            // back on the first beam, 123 would appear instead of nothing.
            p.aBeams[0].fDepth = c.fBeam0Depth;
            EXPECT_EQ("", show(p, nRef));
            EXPECT_FALSE(visible(m_po->getDepthText()));
        }
    SMpdPing p = makeMpdPing(8, nPing++);
    for (SMpdBeam &b : p.aBeams)
        b.nMethod = 0;
    // One detected beam is enough. It gives 40 - 0.5 = 39.5 m, shown as 40, and below the
    // transducer 39.5 - 3 = 36.5 m, shown as 37.
    p.aBeams[3].nMethod = 1;
    p.aBeams[3].fDepth = 40.0f;
    EXPECT_EQ("40", show(p, 0)) << "40 m less the reference offset 0.5 m";
    EXPECT_TRUE(visible(m_po->getDepthText()));
    EXPECT_EQ("37", show(p, 1)) << "and less the transducer depth 3 m";
    m_po->setDecoder(nullptr);
}

// Two heads of 256 beams over a 50 m seabed with one malformed beam, or a head with none sound:
// the large figures show the sound nadir (49.8 m, 46.8 m below the transducer) and the depth
// axis the seabed, not the 500 m of a beam without an across distance; without a sound beam
// no figure stands at all, neither "nan" nor the out-of-range mark.
TEST_F(RtdCrossTrackDisplayTest, AMalformedBeamNeverMakesTheDepth)
{
    CRtdCapturingLogger oLog;
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", &oLog, 0x10, 1};
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", &oLog, 0);
    m_po->setDecoder(&oDecoder);
    m_po->setDepthTextVisible(true);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Each case gets both heads' pings in turn and spoils what it wants before they are stored.
    // The index into aszText is the depth reference, 0 or 1.
    struct SCase {
        const char *szName;
        std::function<void(unsigned nHead, SMpdPing &p)> fnChange;
        const char *aszText[2]; // below the surface, below the transducer
    } const aCases[] = {
        {"beam 0 of head 0 across NaN at 500 m",
         [&](unsigned h, SMpdPing &p) {
             if (h == 0) {
                 p.aBeams[0].fAcross = kNaN;
                 p.aBeams[0].fDepth = 500.0f;
             }
         },
         {"50", "47"}},
        {"beam 0 of head 0 infinitely deep",
         [&](unsigned h, SMpdPing &p) {
             if (h == 0)
                 p.aBeams[0].fDepth = std::numeric_limits<float>::infinity();
         },
         {"50", "47"}},
        {"head 0 without detections, head 1 sound",
         [&](unsigned h, SMpdPing &p) {
             if (h == 0)
                 for (SMpdBeam &b : p.aBeams)
                     b.nMethod = 0;
         },
         {"50", "47"}},
        {"head 0 without a transducer depth",
         [&](unsigned h, SMpdPing &p) {
             if (h == 0)
                 p.fTxDepth = kNaN;
         },
         {"50", "47"}},
        {"every detection NaN in depth and across",
         [&](unsigned, SMpdPing &p) {
             for (SMpdBeam &b : p.aBeams)
                 b.fDepth = b.fAcross = kNaN;
         },
         {"", ""}},
    };
    uint16_t nPing = 1;
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // Empties the buffer so that the count and the newest record below belong to this case
        // alone.
        oDepth.clear();
        // Both heads carry the same ping number, which is what lets the buffer join them into one
        // record.
        for (uint8_t h = 0; h < 2; ++h) {
            SMpdPing p = headPingOf(nPing, h, 2, 256);
            c.fnChange(h, p);
            storeCopy(oDepth, buildMpd(p));
        }
        // A head of the next ping follows to complete the joined pair. The buffer then counts one
        // ping: the pair is ready, and the next, still lacking its second head, is not included.
        storeCopy(oDepth, buildMpd(headPingOf(uint16_t(nPing + 1), 0, 2, 256)));
        // Steps over two numbers, the joined ping and the one that followed it, so the next case
        // does not reuse either.
        nPing = uint16_t(nPing + 2);
        ASSERT_EQ(1u, oDepth.getCount()) << "the two heads joined into one ping";
        oDecoder.decode(oDepth.getNewest());
        // Puts the axis back to a known range, since the update rescales it and a stretched axis
        // from one case would carry over into the next.
        m_po->setAxisRange(CRtdCrossTrackDisplay::kDepthAxis, 0.0f, 50.0f, false);
        m_po->update(true);
        for (int nRef : {0, 1}) {
            SCOPED_TRACE("reference " + std::to_string(nRef));
            m_po->setDepthTextRef(nRef, true);
            m_po->updateDepthText();
            EXPECT_EQ(c.aszText[nRef], m_po->getDepthString());
            EXPECT_EQ(*c.aszText[nRef] != 0, visible(m_po->getDepthText()));
        }
        float lo = 0, hi = 0;
        m_po->getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, lo, hi);
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << lo << " to " << hi;
        // The axis keeps the plot's aspect to a swath of 215 m: under 200 m tall for the
        // seabed, where a 500 m beam stretched it past 700 m.
        EXPECT_LT(hi - lo, 200.0f) << "the axis is " << lo << " to " << hi;
        // The lower bound applies where a sound beam exists. With no usable sounding there is no
        // seabed that the axis would have to reach.
        if (*c.aszText[0] != 0) {
            EXPECT_GE(hi, 49.8f) << "the axis is " << lo << " to " << hi;
        }
        float fDepth = 0, fAcross = 0, fTx = 0;
        // The middle of the 400 x 300 region lies inside the plot. The transducer depth must be 3
        // m even in the case where head 0 reports NaN for it.
        ASSERT_TRUE(m_po->pixelToValue(200, 150, fDepth, fAcross, fTx));
        EXPECT_EQ(3.0f, fTx) << "picks measure from the transducer";
    }
    m_po->setDecoder(nullptr);
}

TEST_F(RtdCrossTrackDisplayTest, ZeroMarkAndLegend)
{
    m_po->setAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, -30.0f, 10.0f, false);
    m_po->layoutZeroMark();
    ASSERT_TRUE(visible(m_po->getZeroMark()));
    float x = 0, y = 0, z = 0;
    m_po->getZeroMark()->getPosition(x, y, z);
    const float fLeft = float(m_po->getMarginPair(2, true));
    const float fRight = float(m_po->getMarginPair(3, true));
    // On an axis from -30 to 10 the zero lies 30 / 40 = 0.75 of the way across, measured over the
    // plot width without the margins and then moved right by the left margin.
    EXPECT_FLOAT_EQ(fLeft + (400.0f - fLeft - fRight) * 0.75f, x);
    EXPECT_FLOAT_EQ(float(m_po->getMarginPair(1, true)) - 2.0f, y);
    // A symmetric axis has its zero in the middle, and the mark is then hidden. layoutZeroMark()
    // is called after each axis change so that the mark follows the new range.
    m_po->setAcrossSymmetric(true, false);
    m_po->layoutZeroMark();
    EXPECT_FALSE(visible(m_po->getZeroMark()));

    // The legend and the colour scale take turns: coding 0 shows the legend, coding 1 the scale.
    // The scale needs more room, so its margin grows from 22 to 54 pixels and shrinks back
    // afterwards.
    m_po->setLegendVisible(true, false);
    EXPECT_TRUE(m_po->isLegendVisible(0)) << "coding by detection type shows the legend";
    EXPECT_FALSE(visible(m_po->getColorScale()));
    m_po->setColorCoding(1, false);
    EXPECT_FALSE(m_po->isLegendVisible(0)) << "coding by depth shows the colour scale";
    EXPECT_TRUE(visible(m_po->getColorScale()));
    EXPECT_EQ(54, m_po->getMarginPair(1, true));
    EXPECT_EQ(1, m_po->getShape(P::kAmplitude, 0)->getShapeNode()->getColorCoding());
    // An unknown code leaves the legend and the scale as they are, yet the point nodes go back to
    // coding 0, so the two parts can differ until a known code is set.
    m_po->setColorCoding(5, false);
    EXPECT_TRUE(visible(m_po->getColorScale())) << "other codes change neither";
    EXPECT_EQ(0, m_po->getShape(P::kAmplitude, 0)->getShapeNode()->getColorCoding());
    m_po->setColorCoding(0, false);
    EXPECT_FALSE(visible(m_po->getColorScale()));
    EXPECT_EQ(22, m_po->getMarginPair(1, true));
    m_po->setLegendVisible(false, false);
    EXPECT_FALSE(m_po->isLegendVisible(0));
}

TEST_F(RtdCrossTrackDisplayTest, SchemeRescalesTheDataColours)
{
    m_po->setScheme(3, 0.5f);
    std::uint32_t n = 0;
    m_po->getShape(P::kLineA, 0)->getColorPacked(n);
    // Half of 0x1E90FE channel by channel: 30 gives 15 (0x0F), 144 gives 72 (0x48) and 254 gives
    // 127 (0x7F). The low byte is masked off.
    EXPECT_EQ(0x0F487F00u, n & 0xFFFFFF00u);
    // Full brightness brings back the exact colour, so scaling starts from the stored base colour
    // and not from the dimmed one. Otherwise repeated changes would darken it step by step.
    m_po->setScheme(0, 1.0f);
    m_po->getShape(P::kAmplitude, 1)->getColorPacked(n);
    EXPECT_EQ(0x1E90FE00u, n & 0xFFFFFF00u);
}

TEST_F(RtdCrossTrackDisplayTest, ZoomAndPixelToValue)
{
    CRtdCrossTrackDecoder oDecoder("CTD0_DECODER", nullptr, 0);
    float fDepth = 0, fAcross = 0, fTx = 0;
    EXPECT_FALSE(m_po->pixelToValue(200, 150, fDepth, fAcross, fTx)) << "no decoder";
    m_po->setDecoder(&oDecoder);
    oDecoder.m_fTxDepth = 3.5f;
    m_po->setAxisRange(CRtdCrossTrackDisplay::kDepthAxis, 0.0f, 100.0f, false);
    m_po->setAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, -50.0f, 50.0f, true);
    const float fTop = float(m_po->getMargin(CGclGraph::kTop));
    const float fBottom = float(m_po->getMargin(CGclGraph::kBottom));
    const float fLeft = float(m_po->getMargin(CGclGraph::kLeft));
    const float fRight = float(m_po->getMargin(CGclGraph::kRight));
    // A pixel stands for its far edge, one further than its offset from the margin, so the middle
    // of the plot is one pixel less than half the height. The across check counts 11 pixels for an
    // offset of 10 for the same reason.
    const int yMid = int(fTop + (300.0f - fTop - fBottom) / 2.0f) - 1;
    ASSERT_TRUE(m_po->pixelToValue(int(fLeft) + 10, yMid, fDepth, fAcross, fTx));
    EXPECT_NEAR(50.0f, fDepth, 0.5f);
    EXPECT_NEAR(-50.0f + 11.0f / (400.0f - fLeft - fRight) * 100.0f, fAcross, 0.01f);
    EXPECT_EQ(3.5f, fTx);
    EXPECT_FALSE(m_po->pixelToValue(2, yMid, fDepth, fAcross, fTx)) << "left of the plot";

    // The drag runs from 10 to 60 pixels below the top of the plot. The position at the release
    // sets the lower limit, and the 40 of the move in between leaves no trace in the result.
    m_po->mousePressed(100, int(fTop) + 10);
    m_po->mouseMove(150, int(fTop) + 40);
    m_po->mouseReleased(150, int(fTop) + 60, false, false);
    EXPECT_TRUE(m_po->getScaling().m_bZoomed);
    EXPECT_EQ(2, m_po->getScaling().m_nDepthMode);
    float lo = 0, hi = 0;
    m_po->getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, lo, hi);
    const float ph = 300.0f - fTop - fBottom;
    // The tolerance is tight on purpose: a plot of under 300 pixels for 100 m has more than 0.33 m
    // to a pixel, so an error of a single pixel fails.
    EXPECT_NEAR(10.0f / ph * 100.0f, lo, 0.01f);
    EXPECT_NEAR(60.0f / ph * 100.0f, hi, 0.01f);
    // The reset restores the range from before the drag, 0 to 100, which means the display keeps
    // it when a zoom begins. The depth mode goes back from 2 to 0 with it.
    m_po->resetZoom(true);
    EXPECT_FALSE(m_po->getScaling().m_bZoomed);
    m_po->getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, lo, hi);
    EXPECT_EQ(0.0f, lo);
    EXPECT_EQ(100.0f, hi);
    EXPECT_EQ(0, m_po->getScaling().m_nDepthMode);
    m_po->setDecoder(nullptr);
}

// An exception must not leave render(), since its caller is not prepared for one. A standard
// exception is logged with its own text, and a thrown value of another type, here an int, gets a
// fixed line naming the method.
TEST(RtdCrossTrackDisplayRender, FailuresAreLoggedAsErrorsAndStayInside)
{
    initGfxLibrary(true);
    rtdInitClasses();
    struct CFailing : CRtdCrossTrackDisplay {
        CFailing() : CRtdCrossTrackDisplay(nullptr) {}
        int m_nThrow = 0;
        void renderChart() override
        {
            if (m_nThrow == 1)
                throw std::runtime_error("no context");
            throw 42;
        }
    } oDisplay;
    CRtdLogCapture oLog("RTDPINGDISP");
    oDisplay.m_nThrow = 1;
    EXPECT_NO_THROW(oDisplay.render());
    oDisplay.m_nThrow = 2;
    EXPECT_NO_THROW(oDisplay.render());
    // An ASSERT, because the lines below index the entries and would read past the end if one were
    // missing.
    ASSERT_EQ(2u, oLog.entries().size());
    EXPECT_EQ("ERROR", oLog.entries()[0].strLevel);
    EXPECT_EQ("Exception: no context", oLog.entries()[0].strText);
    EXPECT_EQ("ERROR", oLog.entries()[1].strLevel);
    EXPECT_EQ("Exception caught in CRtdCrossTrackDisplay::render()", oLog.entries()[1].strText);
}

// Column 0 is the one column of a legend row and holds the line sample with the text beside it.
// Asking for another column must not touch the outputs, which the starting values of -1 reveal.
TEST_F(RtdCrossTrackDisplayTest, LegendRowMeasuresAndPlacesItsSampleAndText)
{
    CRtdCrossTrackLegendEntry *poRow = m_po->getLegendRow(0, 1);
    EXPECT_EQ(1, poRow->getColumnCount());
    EXPECT_TRUE(poRow->isTextColumn(0));
    EXPECT_FALSE(poRow->isTextColumn(1));
    CGfxVwPixelOverlay *poViewport = m_po->getAnnotationViewport();
    float w = -1, h = -1;
    poRow->getColumnSize(w, h, 1, poViewport, 200, 150);
    EXPECT_EQ(-1.0f, w) << "other columns leave the outputs alone";
    poRow->getColumnSize(w, h, 0, poViewport, 200, 150);
    float tw = 0, th = 0;
    CGfxShTextAligned::getSizeInPixels(poRow->getTextShape(), poViewport, tw, th, 200, 150);
    // The sample takes 15 pixels to the left of the text. The same 15 appear below, where a row
    // placed at x = 30 puts its text at 45, so the two numbers have to change together.
    EXPECT_FLOAT_EQ(tw + 15.0f, w);
    // The row is as high as the taller of its two parts: the text, or the line's position plus 2
    // pixels.
    EXPECT_FLOAT_EQ(std::max(poRow->getLineY() + 2.0f, th), h);
    EXPECT_FLOAT_EQ(float(rtdFontSize()) * 0.5f - 2.0f, poRow->getLineY());
    poRow->setColumnPosition(30, 40, 1, 0);
    float x = 0, y = 0, z = 0;
    poRow->getLineSample()->getPosition(x, y, z);
    EXPECT_EQ(30.0f, x);
    poRow->getTextShape()->getPosition(x, y, z);
    EXPECT_EQ(45.0f, x);
    EXPECT_EQ(40.0f, y);
    std::uint32_t n = 0;
    poRow->getLineSample()->getColorPacked(n);
    EXPECT_EQ(0xFF000000u, n & 0xFFFFFF00u) << "the phase colour";
}
