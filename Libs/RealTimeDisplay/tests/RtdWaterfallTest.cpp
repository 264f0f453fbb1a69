/*
 * Checks the waterfall from its grid node up to the display. The node tests hand small grids of
 * cells and indices to the node or its kit and look at the triangles, normals, ranges, picks and
 * copies that result. The display tests fill data sets shared through the decoder class, call
 * update, and read the scales and colouring back from the node; update(true) takes the record-path
 * data, update(false) polls the decoder for buffered pings. The graphics library and the display
 * classes must be initialised before a node is created, and the shared data is reset before each
 * display test.
 */
#include "Graphics/GclColorScale.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVwFullViewer.h"
#include "GfxPickedFace.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdDgmBuilder.h"
#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"
#include "RealTimeDisplay/RtdWaterfallGridSo.h"
#include "RtdSceneTestUtil.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <memory>
#include <vector>

namespace {

using SCell = CRtdWaterfallData::SWaterfallCell;

// A grid of columns x rows cells in coordinate set 1: x = 100 * column, y = 10 * row, the
// depth z given per cell (row by row); index -1 where bValid is false.
struct SGrid {
    // The node works on these arrays through the pointers it is given, so a grid has to outlive
    // the node's use of it.
    std::vector<SCell> aCells;
    std::vector<int32_t> anIndex;
    int nColumns = 0, nRows = 0;
    // An empty depth list means depth 0 throughout and an empty validity list means no holes. With
    // 3 columns, cell 4 gets x = 100 * (4 % 3) = 100 and y = 10 * (4 / 3) = 10.
    SGrid(int c, int r, const std::vector<int> &anDepth = {}, const std::vector<bool> &abValid = {})
        : aCells(size_t(c * r)), anIndex(size_t(c * r)), nColumns(c), nRows(r)
    {
        for (int i = 0; i < c * r; ++i) {
            SCell &o = aCells[size_t(i)];
            o.oMeasured = {100 * (i % c), 10 * (i / c), anDepth.empty() ? 0 : anDepth[size_t(i)]};
            anIndex[size_t(i)] = abValid.empty() || abValid[size_t(i)] ? i : -1;
        }
    }
    void into(CRtdWaterfallGridSo *po, bool bRecompute = true)
    {
        po->setData(aCells.data(), nColumns, nRows, anIndex.data(), bRecompute);
    }
};

// The callback action makes the shape generate its triangles without drawing, so no window is
// needed. The lambda captures nothing because Inventor takes a plain function pointer; the result
// vector travels as the user data instead.
std::vector<std::vector<SbVec3f>> trianglesOf(SoNode *poNode)
{
    std::vector<std::vector<SbVec3f>> a;
    SoCallbackAction oAction;
    oAction.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *v1,
           const SoPrimitiveVertex *v2, const SoPrimitiveVertex *v3) {
            static_cast<std::vector<std::vector<SbVec3f>> *>(pData)->push_back(
                {v1->getPoint(), v2->getPoint(), v3->getPoint()});
        },
        &a);
    oAction.apply(poNode);
    return a;
}

class RtdWaterfallNode : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The order matters: the grid kit derives from a class of the graphics library, and
        // Inventor needs a parent type registered before its children.
        initGfxLibrary(true);
        rtdInitClasses();
    }
};

TEST_F(RtdWaterfallNode, RegisteredNodeBeforeKit)
{
    EXPECT_EQ(SoShape::getClassTypeId(), CRtdWaterfallGridSo::getClassTypeId().getParent());
    EXPECT_EQ(SoType::fromName("CGfxShShape"), CRtdWaterfallGridSh::getClassTypeId().getParent());
    SRef<CRtdWaterfallGridSh> oKit;
    // With FALSE getPart does not create a part that is absent, so this shows that the kit builds
    // its shape and shape hints on construction.
    EXPECT_EQ(oKit.po->getShapeNode(), oKit.po->getPart("shape", FALSE));
    EXPECT_NE(nullptr, oKit.po->getPart("shapeHints", FALSE));
}

TEST_F(RtdWaterfallNode, TrianglesFollowTheHoles)
{
    struct SCase {
        const char *szName;
        int nColumns, nRows;
        std::vector<bool> abValid;
        size_t nTriangles;
    };
    // A quad needs two neighbouring rows and columns. The full 3 x 2 grid has two quads of two
    // triangles each; taking away lower 1, a corner of both quads, leaves one triangle in each.
    const std::vector<SCase> aCases = {
        {"one row", 3, 1, {}, 0},
        {"all holes", 3, 2, {false, false, false, false, false, false}, 0},
        {"3 x 2 full", 3, 2, {}, 4},
        {"lower 1 missing", 3, 2, {true, false, true, true, true, true}, 2},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SGrid g(c.nColumns, c.nRows, {}, c.abValid);
        SRef<CRtdWaterfallGridSo> oNode;
        g.into(oNode.po);
        EXPECT_EQ(c.nTriangles, trianglesOf(oNode.po).size());
    }
    // 3 x 2 with lower 1 missing: (U0 L0 U1) then (U1 U2 L2).
    SGrid g(3, 2, {}, {true, false, true, true, true, true});
    SRef<CRtdWaterfallGridSo> oNode;
    g.into(oNode.po);
    const auto a = trianglesOf(oNode.po);
    ASSERT_EQ(2u, a.size());
    // U is the row at y = 10 and L the row at y = 0. The vertex order is checked too, as it
    // decides which way a triangle faces.
    EXPECT_EQ(SbVec3f(0, 10, 0), a[0][0]);
    EXPECT_EQ(SbVec3f(0, 0, 0), a[0][1]);
    EXPECT_EQ(SbVec3f(100, 10, 0), a[0][2]);
    EXPECT_EQ(SbVec3f(100, 10, 0), a[1][0]);
    EXPECT_EQ(SbVec3f(200, 10, 0), a[1][1]);
    EXPECT_EQ(SbVec3f(200, 0, 0), a[1][2]);
}

TEST_F(RtdWaterfallNode, RangesLeaveCallersValuesWithoutPoints)
{
    SGrid g(3, 2, {}, {false, false, false, false, false, false});
    SRef<CRtdWaterfallGridSh> oKit;
    oKit.po->setData(g.aCells.data(), 3, 2, g.anIndex.data(), true);
    // The start values differ from anything an empty range might be set to, such as 0, so an
    // unwanted write shows up.
    float fMin = -3.0f, fMax = 9.0f;
    EXPECT_FALSE(oKit.po->getValueRange(0, fMin, fMax));
    EXPECT_EQ(-3.0f, fMin);
    EXPECT_EQ(9.0f, fMax);
    int nMin = -4, nMax = 8;
    EXPECT_FALSE(oKit.po->getAcrossRange(1, nMin, nMax));
    EXPECT_EQ(-4, nMin);
    EXPECT_EQ(8, nMax);
    // Kind 5 reports success even with no valid index, unlike kind 0 above.
    EXPECT_TRUE(oKit.po->getValueRange(5, fMin, fMax));
    EXPECT_TRUE(oKit.po->setColoringMode(3));
    // Nothing counts for the box: the zero box at the origin.
    for (SCell &c : g.aCells)
        c.nValid = 0;
    // The indices now name existing cells while the cells' own nValid is 0, so the box must go by
    // the cell's flag and not by the index alone.
    g.anIndex = {0, 1, 2, 3, 4, 5};
    oKit.po->setData(g.aCells.data(), 3, 2, g.anIndex.data(), true);
    const SbBox3f oBox = boxOf(oKit.po->getShapeNode());
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMax());
}

// The across scale applies to x and the height scale to z, whose sign turns so that depth points
// down: (10, 20, 300) with scales 2 and 0.5 becomes (20, 20, -150). Value kind 0 is that scaled z.
// Kind 1 reads the low half of nSpare2 as a signed 16-bit number, so 0xFFFF gives -1.
TEST_F(RtdWaterfallNode, ValueKindsAndScales)
{
    SRef<CRtdWaterfallGridSo> oNode;
    SCell c;
    c.nValid = 1;
    c.nSpare1 = 0;
    c.nSpare2 = int32_t(0x0001FFFFu); // low 16 bits: -1
    c.oMeasured = {10, 20, 300};
    oNode.po->setAcrossScale(2.0f, false);
    oNode.po->setHeightScale(0.5f, false);
    EXPECT_EQ(SbVec3f(20, 20, -150), oNode.po->point(c));
    EXPECT_FLOAT_EQ(-150.0f, oNode.po->pointValue(0, c));
    EXPECT_FLOAT_EQ(-1.0f, oNode.po->pointValue(1, c));
    EXPECT_FLOAT_EQ(1.0f, oNode.po->pointValue(2, c));
    EXPECT_FLOAT_EQ(0.0f, oNode.po->pointValue(3, c));
    EXPECT_FLOAT_EQ(1.0f, oNode.po->pointValue(4, c));
    EXPECT_FLOAT_EQ(0.0f, oNode.po->pointValue(7, c));
}

// The two scales treat force differently. A height change recomputes the normals only when it is
// forced, and force without a change does nothing; an across scale recomputes when it changes or
// when it is forced.
TEST_F(RtdWaterfallNode, ScaleForceRules)
{
    SGrid g(3, 3);
    SRef<CRtdWaterfallGridSo> oNode;
    // The data goes in without a recompute, so the counter moves through the scale calls alone.
    g.into(oNode.po, false);
    struct SStep {
        const char *szName;
        bool bAcross;
        float fScale;
        bool bForce;
        bool bRecomputes;
    };
    // The steps share one node and build on each other: "unchanged" means equal to the scale an
    // earlier step left or, for across 1.0, to the starting value. Reordering them changes their
    // meaning.
    const SStep aSteps[] = {
        {"height 1.4 unforced", false, 1.4f, false, false},
        {"height 2.0 forced", false, 2.0f, true, true},
        {"height unchanged forced", false, 2.0f, true, false},
        {"across unchanged forced", true, 1.0f, true, true},
        {"across changed unforced", true, 3.0f, false, true},
        {"across unchanged unforced", true, 3.0f, false, false},
    };
    for (const SStep &s : aSteps) {
        SCOPED_TRACE(s.szName);
        const unsigned nBefore = oNode.po->getNormalRuns();
        if (s.bAcross)
            oNode.po->setAcrossScale(s.fScale, s.bForce);
        else
            oNode.po->setHeightScale(s.fScale, s.bForce);
        EXPECT_EQ(s.bRecomputes, oNode.po->getNormalRuns() != nBefore);
    }
}

TEST_F(RtdWaterfallNode, FlatGridHasUpwardNormals)
{
    SGrid g(4, 3, std::vector<int>(12, 500));
    SRef<CRtdWaterfallGridSo> oNode;
    // The height scale is set without force, and handing the data over again then computes the
    // normals at the new scale. Equal depths have no slope, so the normal stays (0, 0, 1) at
    // either scale.
    for (float fHeight : {1.0f, 7.0f}) {
        oNode.po->setHeightScale(fHeight, false);
        g.into(oNode.po);
        for (int i = 0; i < 12; ++i) {
            const float *p = oNode.po->vertexNormal(i);
            ASSERT_NE(nullptr, p);
            EXPECT_EQ(SbVec3f(0, 0, 1), SbVec3f(p[0], p[1], p[2])) << i;
        }
    }
    // A grid of one row has no quad: flat, and nothing read outside the arrays.
    SGrid oRow(3, 1, {1, 900, 4});
    oRow.into(oNode.po);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(SbVec3f(0, 0, 1),
                  SbVec3f(oNode.po->vertexNormal(i)[0], oNode.po->vertexNormal(i)[1],
                          oNode.po->vertexNormal(i)[2]));
}

TEST_F(RtdWaterfallNode, PickReportsTheLowerVertexPoint)
{
    SGrid g(3, 2);
    SRef<SoSeparator> oRoot;
    auto *poCamera = new SoOrthographicCamera;
    poCamera->position.setValue(100.0f, 5.0f, 100.0f); // looks at the second column
    poCamera->height = 20.0f;
    // The grid lies at z = 0, 100 units in front of the camera, while Inventor's default far
    // distance is 10 and would cut it off.
    poCamera->farDistance = 1000.0f;
    oRoot.po->addChild(poCamera);
    auto *poKit = new CRtdWaterfallGridSh;
    poKit->setPickable(true);
    oRoot.po->addChild(poKit);
    // The view is 20 units high on 100 pixels, so a pixel is 0.2 units: pixel 90 gives x = 90 + 18
    // = 108 and pixel 70 gives y = -5 + 14 = 9. The quad's diagonal from L1 to U2 is at y = 0.8
    // there, so the point lies above it.
    g.into(poKit->getShapeNode());
    // World x 90..110, y -5..15 on 100 pixels: (108, 9) lies in (U1 L1 U2).
    EXPECT_EQ((std::vector<int>{0, 0, 1}), gfxPickFace(oRoot.po, 90, 70).anCorners);
}

TEST_F(RtdWaterfallNode, CopySharesArraysAndTakesSettings)
{
    SGrid g(3, 2);
    SRef<CRtdWaterfallGridSo> oNode;
    g.into(oNode.po);
    // Each setting gets a value of its own, so a copy that dropped or swapped one would not match.
    oNode.po->setAcrossScale(2.0f, true);
    oNode.po->setCoordinateSet(2, false);
    oNode.po->setValueKind(4);
    oNode.po->setColoringMode(1);
    auto *poCopy = static_cast<CRtdWaterfallGridSo *>(oNode.po->copy());
    // A fresh copy has a reference count of zero. The ref keeps it alive through the checks and
    // the unref at the end deletes it.
    poCopy->ref();
    // The copy points at the same cells and indices as the source, so the owner of the arrays must
    // keep them for both nodes.
    EXPECT_EQ(g.aCells.data(), poCopy->getPoints());
    EXPECT_EQ(g.anIndex.data(), poCopy->getIndex());
    EXPECT_EQ(2.0f, poCopy->getAcrossScale());
    EXPECT_EQ(2, poCopy->getCoordinateSet());
    EXPECT_EQ(4, poCopy->getValueKind());
    EXPECT_EQ(1, poCopy->getColoringMode());
    EXPECT_NE(nullptr, poCopy->vertexNormal(0));
    poCopy->unref();
}

// ---- display

class RtdWaterfallDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
    void SetUp() override
    {
        // These two data sets outlive a single test, so rows left by an earlier test would
        // otherwise show up in the next one.
        CRtdWaterfallDecoder::getData(true)->reset();
        CRtdWaterfallDecoder::getData(false)->reset();
        m_po.reset(new CRtdWaterfallDisplay(nullptr));
    }
    // The record-path data with one newest row whose across values are given (x 100).
    static void pushRow(const std::vector<int> &anAcross, const std::vector<int> &anDepth)
    {
        // The given values fill the row from beam 0 and the remaining beams stay invalid. anDepth
        // must be at least as long as anAcross, and anAcross no longer than m_nBeams, as the loop
        // does not check either.
        CRtdWaterfallData *d = CRtdWaterfallDecoder::getData(true);
        std::vector<uint8_t> anValid(d->m_nBeams, 0);
        std::vector<int32_t> anA(d->m_nBeams, 0), anD(d->m_nBeams, 0);
        for (size_t i = 0; i < anAcross.size(); ++i) {
            anValid[i] = 1;
            anA[i] = anAcross[i];
            anD[i] = anDepth[i];
        }
        d->pushRow(anValid.data(), anD.data(), anA.data());
    }
    float cameraHeight() const
    {
        float f = 0.0f;
        CGfxVwFullViewer *v = m_po->getDataViewport();
        v->getCameraHeight(v->getCameraType(), f);
        return f;
    }
    std::unique_ptr<CRtdWaterfallDisplay> m_po;
};

TEST_F(RtdWaterfallDisplayTest, FreshState)
{
    EXPECT_EQ(1, m_po->getViewPoint());
    EXPECT_EQ(0, m_po->getLightPosition());
    EXPECT_EQ(2, m_po->getWaterStyle());
    EXPECT_TRUE(m_po->getLighting());
    EXPECT_EQ(1, m_po->getColorMode());
    EXPECT_FALSE(m_po->isColorScaleVisible());
    EXPECT_EQ(1.0f, m_po->getExaggeration());
    EXPECT_EQ(0x200u, m_po->getConsumerBit());
    // The fill mode comes back through the argument; -1 shows whether it was written at all.
    int nFill = -1;
    m_po->getGrid()->getFillMode(nFill);
    EXPECT_EQ(0, nFill);
}

TEST_F(RtdWaterfallDisplayTest, ScalesFollowTheWidestAcrossValue)
{
    // The widest across value is the 2500 on the negative side, so the scale has to go by
    // magnitude and not by the largest signed value.
    pushRow({-2500, 0, 1800}, {1000, 1200, 1100});
    EXPECT_TRUE(m_po->update(true));
    CRtdWaterfallGridSo *poNode = m_po->getGrid()->getShapeNode();
    EXPECT_FLOAT_EQ(4.0f, m_po->getBaseScale());
    EXPECT_FLOAT_EQ(5.0f, poNode->getAcrossScale());
    EXPECT_FLOAT_EQ(5.6f, poNode->getHeightScale());
    m_po->setScaleFactor(2);
    EXPECT_EQ(5.0f, m_po->getExaggeration());
    // The height scale follows base * 1.4 * exaggeration: 4 * 1.4 * 1 = 5.6 before, 4 * 1.4 * 5 =
    // 28 now.
    EXPECT_FLOAT_EQ(4.0f * 7.0f, poNode->getHeightScale());
    // Code 4 is remembered as the code, yet the exaggeration of 5 and the height scale of 28 stay
    // in force.
    m_po->setScaleFactor(4);
    EXPECT_EQ(4, m_po->getScaleFactorCode());
    EXPECT_EQ(5.0f, m_po->getExaggeration());
    EXPECT_FLOAT_EQ(4.0f * 7.0f, poNode->getHeightScale());
}

// With no valid point there is no width: the scales stay finite and as they were.
TEST_F(RtdWaterfallDisplayTest, NoValidPointKeepsTheScales)
{
    pushRow({-2500, 1800}, {1000, 1100});
    // This first update sets the scales that the second one, on emptied data, has to keep.
    m_po->update(true);
    CRtdWaterfallDecoder::getData(true)->reset();
    m_po->update(true);
    CRtdWaterfallGridSo *poNode = m_po->getGrid()->getShapeNode();
    EXPECT_FLOAT_EQ(4.0f, m_po->getBaseScale());
    EXPECT_TRUE(std::isfinite(poNode->getHeightScale()));
    EXPECT_FLOAT_EQ(5.6f, poNode->getHeightScale());
    EXPECT_FLOAT_EQ(5.0f, poNode->getAcrossScale());
}

TEST_F(RtdWaterfallDisplayTest, GreyModeUsesTheMaterialAndOneColourBar)
{
    m_po->setGrayScale(0);
    EXPECT_EQ(0, m_po->getGrid()->getShapeNode()->getColoringMode());
    m_po->setGrayScale(1);
    EXPECT_EQ(1, m_po->getGrid()->getShapeNode()->getColoringMode());
    // The display's colour mode and the node's colouring mode are separate values: the display
    // keeps 7 while the node stays at 1.
    m_po->setGrayScale(7);
    EXPECT_EQ(7, m_po->getColorMode());
    EXPECT_EQ(1, m_po->getGrid()->getShapeNode()->getColoringMode());
}

TEST_F(RtdWaterfallDisplayTest, WindowRegionCompensatesTheAspect)
{
    struct SCase {
        unsigned w, h;
        float fRatio; // camera height over the default after the region
    };
    // The wide window scales the camera height by h / w = 200 / 400 = 0.5, but the tall one
    // expects 1.5 and not 400 / 200 = 2. One display runs through the sizes in turn, so each ratio
    // must be taken from the default height; factors that piled up would miss the last 1.0.
    for (const SCase &c : {SCase{400, 200, 0.5f}, {200, 400, 1.5f}, {300, 300, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        m_po->setWindowRegion(0u, 0u, c.w, c.h);
        CGfxVwFullViewer *v = m_po->getDataViewport();
        EXPECT_NEAR(c.fRatio, cameraHeight() / v->getDefaultHeight(v->getCameraType()), 1e-4);
    }
    const float fAspect = m_po->getAspect();
    // A region one pixel wide must leave the aspect as it was.
    m_po->setWindowRegion(0u, 0u, 1u, 500u);
    EXPECT_EQ(fAspect, m_po->getAspect());
}

TEST_F(RtdWaterfallDisplayTest, DragsStartOnlyInsideTheViewer)
{
    m_po->setWindowRegion(0u, 0u, 200u, 100u);
    // x = 500 lies outside the region 200 pixels wide, so no drag begins.
    m_po->startPan(500, 50);
    EXPECT_FALSE(m_po->isDragging());
    m_po->startRotate(50, 50);
    EXPECT_TRUE(m_po->isDragging());
    // While dragging, a polled update asks nothing of the decoder.
    CRtdWaterfallDecoder oDecoder("WF_TEST", nullptr, 0);
    m_po->setDecoder(&oDecoder);
    EXPECT_FALSE(m_po->update(false));
    m_po->endRotate(60, 50);
    EXPECT_FALSE(m_po->isDragging());
}

// A polled update decodes the buffered ping once into the buffer-path data the grid shows.
TEST_F(RtdWaterfallDisplayTest, PolledUpdateDecodesEachStoredPingOnce)
{
    CRtdDepthBuffer oDepth(4, "WF_DPT", nullptr, 0, 1);
    CRtdWaterfallDecoder oDecoder("WF_TEST", nullptr, 0);
    oDecoder.m_poDepthBuffer = &oDepth;
    m_po->setDecoder(&oDecoder);
    const rtdtest::Bytes d = rtdtest::buildMpd(rtdtest::makeMpdPing(32));
    // The pool copy is released here only when store returns true; otherwise the block stays with
    // the buffer.
    for (int i = 0; i < 2; ++i) {
        void *pCopy = CRtdDatagramPool::copy(d.data(), d.size());
        if (oDepth.store(pCopy, long(d.size())))
            CRtdDatagramPool::release(pCopy);
    }
    EXPECT_TRUE(m_po->update(false));
    const CRtdWaterfallData &oData = *CRtdWaterfallDecoder::getData(false);
    // The node points straight at the cells of the buffer-path data, with no copy between them.
    EXPECT_EQ(oData.m_aoCells.data(), m_po->getGrid()->getShapeNode()->getPoints());
    // Rows are stored one after another with the newest last, so its first beam sits at (m_nRows -
    // 1) * m_nBeams.
    const size_t nNewest = size_t(oData.m_nRows - 1) * oData.m_nBeams;
    EXPECT_GE(oData.m_anIndex[nNewest], 0) << "the newest row holds the ping";
    EXPECT_FALSE(m_po->update(false)) << "nothing new";
    // The decoder is a local of this test and the display belongs to the fixture, which is
    // destroyed later, so the display must let go of it here.
    m_po->setDecoder(nullptr);
}

} // namespace
