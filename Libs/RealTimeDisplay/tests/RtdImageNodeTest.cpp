/*
 * Draws water-column and stave images into a recording sink instead of a graphics context and
 * compares the strips, colours, bounding boxes and pick indices with expected values. A test fills
 * an image row by row, hands its pointer to a shape node or to the kit around one, and sets the
 * draw mode: 0 for a grid of unit cells, 1 for a mesh or beam bands. drawStrips() then sends
 * colours and vertices to CRecordingSink, which keeps them strip by strip. The fixture registers
 * the node classes first, since no node can be created before that.
 */
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdStaveDataSh.h"
#include "RealTimeDisplay/RtdStaveDataSo.h"
#include "RealTimeDisplay/RtdWaterColDataSh.h"
#include "RealTimeDisplay/RtdWaterColDataSo.h"
#include "RtdSceneTestUtil.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

struct SVertex {
    float x, y;
    std::array<int, 4> aColor; // bytes, or floats times 1000 for float colours
};

// Records what a render would send, strip by strip.
class CRecordingSink : public IRtdImageSink
{
public:
    // The current colour carries over into the new strip, so a vertex sent before the strip's
    // first colour shows what was set earlier.
    void beginStrip() override { m_aaStrips.emplace_back(); }
    void endStrip() override {}
    void colorBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override
    {
        m_aColor = {r, g, b, a};
    }
    // The fourth number tells which call was made: -1 for three bytes, -2 for floats, otherwise
    // the alpha value.
    void colorBytes(uint8_t r, uint8_t g, uint8_t b) override { m_aColor = {r, g, b, -1}; }
    void colorFloats(float r, float g, float b) override
    {
        m_aColor = {int(r * 1000), int(g * 1000), int(b * 1000), -2};
    }
    // Needs a beginStrip() before it, as there is no last strip to add to otherwise.
    void vertex(float x, float y) override { m_aaStrips.back().push_back({x, y, m_aColor}); }
    void vertex(int x, int y) override { vertex(float(x), float(y)); }

    // Quads of strip s: vertex pairs less one.
    int quads(size_t s) const { return std::max(0, int(m_aaStrips[s].size()) / 2 - 1); }
    int totalQuads() const
    {
        int n = 0;
        for (size_t s = 0; s < m_aaStrips.size(); ++s)
            n += quads(s);
        return n;
    }

    std::vector<std::vector<SVertex>> m_aaStrips;
    // Starts as 0, 0, 0, 0, so another colour on the first vertex must have been sent by the node.
    std::array<int, 4> m_aColor{{0, 0, 0, 0}};
};

class RtdImageNode : public ::testing::Test
{
protected:
    // Runs once before the first test of the fixture. The graphics library comes first because the
    // kits derive from its CGfxShShape, whose type must exist when theirs are registered.
    static void SetUpTestSuite()
    {
        initGfxLibrary(true);
        rtdInitClasses();
    }
};

// A water-column image of nRows added rows of nCols beams; cell (r, k) sits at
// (10 k, -r) with colour (r, k, 7, 200). Every beam has nValid valid rows.
std::unique_ptr<CRtdWaterColData> waterColumn(uint32_t nRingRows, uint32_t nCols, uint32_t nRows,
                                              uint16_t nValid)
{
    auto p = std::make_unique<CRtdWaterColData>(nRingRows, nCols);
    // The ring needs its memory before it can be cleared and filled. nRows may be less than
    // nRingRows, which leaves rows that were never added.
    p->allocate();
    p->clear(false, 0);
    std::vector<CRtdWaterColData::SGridCell> aoRow(nCols);
    for (uint32_t r = 0; r < nRows; ++r) {
        for (uint32_t k = 0; k < nCols; ++k)
            aoRow[k] = {uint8_t(r), uint8_t(k), 7, 200, 10.0f * float(k), -float(r)};
        p->addRow(aoRow.data(), nCols);
    }
    for (uint32_t k = 0; k < nCols; ++k)
        p->setSampleCount(k, nValid);
    return p;
}

CRecordingSink stripsOf(const CRtdWaterColDataSo &o)
{
    CRecordingSink oSink;
    o.drawStrips(oSink);
    return oSink;
}

std::vector<int> pointIndices(SoNode *poNode)
{
    // Open Inventor takes a plain function pointer here, so the lambda captures nothing and gets
    // the vector through the user pointer. A point without a detail is recorded as -1, which no
    // expected list contains.
    std::vector<int> an;
    SoCallbackAction oAction;
    oAction.addPointCallback(
        SoShape::getClassTypeId(),
        [](void *p, SoCallbackAction *, const SoPrimitiveVertex *v) {
            const auto *d = static_cast<const SoPointDetail *>(v->getDetail());
            static_cast<std::vector<int> *>(p)->push_back(d ? d->getCoordinateIndex() : -1);
        },
        &an);
    oAction.apply(poNode);
    return an;
}

} // namespace

TEST_F(RtdImageNode, ClassesRegisterOnceNodesBeforeKits)
{
    const char *aszNodes[] = {"CRtdStaveDataSo", "CRtdWaterColDataSo"};
    const char *aszKits[] = {"CRtdStaveDataSh", "CRtdWaterColDataSh"};
    for (const char *sz : aszNodes) {
        const SoType o = SoType::fromName(sz);
        ASSERT_FALSE(o.isBad()) << sz;
        EXPECT_EQ(SoShape::getClassTypeId(), o.getParent()) << sz;
        // Type keys rise in the order of registration, so a smaller key means that the node was
        // registered before the kit.
        for (const char *szKit : aszKits)
            EXPECT_LT(o.getKey(), SoType::fromName(szKit).getKey()) << sz << " before " << szKit;
    }
    for (const char *sz : aszKits)
        EXPECT_EQ(SoType::fromName("CGfxShShape"), SoType::fromName(sz).getParent()) << sz;
    // The second rtdInitClasses() call must find the classes registered and add no types.
    const int nTypes = SoType::getNumTypes();
    rtdInitClasses();
    EXPECT_EQ(nTypes, SoType::getNumTypes());
}

TEST_F(RtdImageNode, WaterColumnBeamsDrawOneBandPerBeamPair)
{
    struct SCase {
        const char *szName;
        uint32_t nRingRows, nCols, nRows;
        uint16_t nValid;
        int nStrips;
        int nQuadsPerStrip;
    };
    // A strip joins two neighbouring beams, so 3 beams give 2 strips. It has one vertex pair more
    // than the valid count but no more than the rows added: 3 valid of 6 rows give 4 pairs and 3
    // quads, while 9 valid of 4 rows also give 4 pairs. Fewer than two rows or two beams give no
    // strip.
    const SCase aCases[] = {
        {"one row draws nothing", 10, 4, 1, 5, 0, 0},
        {"one beam draws nothing", 10, 1, 6, 5, 0, 0},
        {"valid count 0: one vertex pair", 10, 3, 6, 0, 2, 0},
        {"valid count v: v quads", 10, 3, 6, 3, 2, 3},
        {"v past the rows: the rows there are", 10, 3, 4, 9, 2, 3},
        {"rows never added are missing", 10, 3, 3, 9, 2, 2},
    };
    for (const SCase &c : aCases) {
        auto pData = waterColumn(c.nRingRows, c.nCols, c.nRows, c.nValid);
        SRef<CRtdWaterColDataSo> oNode;
        oNode.po->setDrawMode(1);
        oNode.po->setData(pData.get());
        const CRecordingSink o = stripsOf(*oNode.po);
        ASSERT_EQ(size_t(c.nStrips), o.m_aaStrips.size()) << c.szName;
        for (size_t s = 0; s < o.m_aaStrips.size(); ++s)
            EXPECT_EQ(c.nQuadsPerStrip, o.quads(s)) << c.szName << " strip " << s;
        if (c.nStrips == 0) {
            EXPECT_TRUE(boxOf(oNode.po).isEmpty()) << c.szName;
        }
    }
}

TEST_F(RtdImageNode, WaterColumnBandFollowsTheCells)
{
    // 5 rows with 2 valid: the strip takes rows 0 to 2, which makes 3 vertex pairs or 6 vertices.
    auto pData = waterColumn(10, 3, 5, 2);
    SRef<CRtdWaterColDataSo> oNode;
    oNode.po->setDrawMode(1);
    oNode.po->setData(pData.get());
    const CRecordingSink o = stripsOf(*oNode.po);
    ASSERT_EQ(2u, o.m_aaStrips.size());
    // Strip 1 pairs beams 1 and 2, row by row, each vertex with its own cell's colour.
    const std::vector<SVertex> &s = o.m_aaStrips[1];
    ASSERT_EQ(6u, s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Even vertices belong to beam 1 and odd ones to beam 2. Vertex 5 is row 2 of beam 2, at
        // (20, -2) with colour (2, 2, 7, 200).
        const int r = int(i / 2), k = 1 + int(i % 2);
        EXPECT_FLOAT_EQ(10.0f * float(k), s[i].x) << i;
        EXPECT_FLOAT_EQ(-float(r), s[i].y) << i;
        EXPECT_EQ((std::array<int, 4>{{r, k, 7, 200}}), s[i].aColor) << i;
    }
    // The box covers the five added rows down to y = -4, although the bands end at y = -2 after
    // the valid samples.
    const SbBox3f oBox = boxOf(oNode.po);
    EXPECT_EQ(SbVec3f(0, -4, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(20, 0, 0), oBox.getMax());
}

TEST_F(RtdImageNode, WaterColumnWithoutRingOrBeyondItsBeamsDrawsNothingThere)
{
    // A freed image keeps its counts but has no rows to read.
    auto pData = waterColumn(10, 3, 5, 2);
    pData->free();
    // The counts are set by hand to claim a full image, so the node has to notice the missing rows
    // themselves; relying on the counts would make it read freed memory.
    pData->m_nRows = 10;
    pData->m_nCols = 3;
    SRef<CRtdWaterColDataSo> oNode;
    oNode.po->setDrawMode(1);
    oNode.po->setData(pData.get());
    EXPECT_TRUE(stripsOf(*oNode.po).m_aaStrips.empty());
    EXPECT_TRUE(boxOf(oNode.po).isEmpty());
    EXPECT_TRUE(pointIndices(oNode.po).empty());

    // Rows of 3 beams in a ring of 5 columns: the ring's other cells are no beams.
    auto pWide = std::make_unique<CRtdWaterColData>(10, 5);
    pWide->allocate();
    pWide->clear(true, 0);
    std::vector<CRtdWaterColData::SGridCell> aoRow(3, {1, 2, 3, 255, 1.0f, 1.0f});
    for (int r = 0; r < 4; ++r)
        pWide->addRow(aoRow.data(), 3);
    oNode.po->setData(pWide.get());
    // 3 beams give 2 strips; counting the ring's 5 columns would give 4.
    EXPECT_EQ(2u, stripsOf(*oNode.po).m_aaStrips.size());
}

TEST_F(RtdImageNode, WaterColumnPickIndexIsRowTimesColumnsPlusBeam)
{
    auto pData = waterColumn(10, 3, 3, 2);
    SRef<CRtdWaterColDataSh> oKit;
    oKit.po->setDrawMode(1);
    oKit.po->setData(pData.get());
    EXPECT_EQ(3, oKit.po->getColumnCount());
    // Row pairs (0,1) and (1,2), each beam's two points: inner rows twice.
    const std::vector<int> kExpected = {0, 3, 1, 4, 2, 5, 3, 6, 4, 7, 5, 8};
    EXPECT_EQ(kExpected, pointIndices(oKit.po));
    // The remainder by getColumnCount() has to give the beam back, so the kit must report the same
    // number of columns as the indices were built with.
    for (int n : kExpected)
        EXPECT_EQ(n % 3, n % oKit.po->getColumnCount());
}

TEST_F(RtdImageNode, WaterColumnGridModeFillsUnitCells)
{
    // The valid count is 0 and no draw mode is set: grid mode is the default and still draws both
    // rows in full, without regard to the valid samples.
    auto pData = waterColumn(2, 2, 2, 0);
    SRef<CRtdWaterColDataSh> oKit;
    oKit.po->setData(pData.get());
    EXPECT_EQ(3, oKit.po->getColumnCount()) << "grid mode counts one more column";
    const CRecordingSink o = stripsOf(*oKit.po->getShapeNode());
    // One strip per row here, not per beam pair; 2 cells across have 3 edges, hence 3 vertex
    // pairs.
    ASSERT_EQ(2u, o.m_aaStrips.size());
    const std::vector<SVertex> &s = o.m_aaStrips[1];
    ASSERT_EQ(6u, s.size());
    // Before the first cell colour: magenta; the upper vertex of column k names cell k - 1.
    EXPECT_EQ((std::array<int, 4>{{0, 1, 7, 200}}), o.m_aaStrips[0].back().aColor);
    EXPECT_EQ((std::array<int, 4>{{255, 0, 255, 255}}), o.m_aaStrips[0][0].aColor);
    // Vertices 2 and 3 are the pair at column 1, so the upper one, s[3], has the colour of cell 0
    // in row 1.
    EXPECT_EQ((std::array<int, 4>{{1, 0, 7, 200}}), s[3].aColor);
    EXPECT_FLOAT_EQ(2.0f, s[5].x);
    EXPECT_FLOAT_EQ(2.0f, s[5].y);
}

TEST_F(RtdImageNode, KitsShareOneHandOverAndCopiesHaveNoData)
{
    auto pData = waterColumn(4, 3, 3, 2);
    SRef<CRtdWaterColDataSh> oKit;
    EXPECT_EQ(0, oKit.po->getColumnCount()) << "no image";
    oKit.po->setDrawMode(1);
    oKit.po->setDrawMode(2);
    EXPECT_EQ(1, oKit.po->getShapeNode()->getDrawMode()) << "mode 2 is ignored";
    oKit.po->setData(pData.get());
    auto *poCopy = static_cast<CRtdWaterColDataSh *>(oKit.po->copy());
    // A fresh copy has a reference count of 0. It is held before use, and the unref() below then
    // deletes it.
    poCopy->ref();
    EXPECT_EQ(1, poCopy->getShapeNode()->getDrawMode());
    EXPECT_NE(oKit.po->getShapeNode(), poCopy->getShapeNode());
    // The copy has a shape node of its own with the same draw mode, but the image pointer is not
    // taken over, so it draws nothing until it is given an image.
    EXPECT_EQ(nullptr, poCopy->getShapeNode()->getData());
    EXPECT_TRUE(stripsOf(*poCopy->getShapeNode()).m_aaStrips.empty());
    poCopy->unref();

    SRef<CRtdStaveDataSh> oStave;
    // Like mode 2 above, -1 is ignored and leaves the default mode 0.
    oStave.po->setDrawMode(-1);
    EXPECT_EQ(0, oStave.po->getShapeNode()->getDrawMode());
    oStave.po->setDrawMode(1);
    EXPECT_EQ(1, oStave.po->getShapeNode()->getDrawMode());
}

TEST_F(RtdImageNode, StaveTwoByTwo)
{
    CRtdStaveData oData(2, 2);
    oData.allocate();
    oData.clear(false, 0);
    CRtdStaveData::SGridCell aoRow[2];
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 2; ++k) {
            aoRow[k] = CRtdStaveData::SGridCell();
            // Red follows the row and green the column, so a colour names its cell. No positions
            // are set: the stave image takes them from the row and column numbers.
            aoRow[k].r = 0.5f * float(r);
            aoRow[k].g = 0.5f * float(k);
            aoRow[k].b = 1.0f;
        }
        oData.addRow(aoRow, 2);
    }
    struct SCase {
        const char *szName;
        int nMode;
        std::vector<std::vector<std::array<float, 2>>> aaStrips;
        SbVec3f oMin, oMax;
    };
    // In the grid, cell (r, k) covers x from k to k + 1 and y from r to r + 1. In the mesh it is
    // one point at (k + 0.5, r + 0.5), so 2 by 2 cells make a single quad and the box shrinks by
    // half a cell on each side.
    const SCase aCases[] = {
        {"grid: four unit squares",
         0,
         {{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}},
          {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}},
         SbVec3f(0, 0, 0),
         SbVec3f(2, 2, 0)},
        {"mesh: one quad between the centres",
         1,
         {{{0.5f, 0.5f}, {0.5f, 1.5f}, {1.5f, 0.5f}, {1.5f, 1.5f}}},
         SbVec3f(0.5f, 0.5f, 0),
         SbVec3f(1.5f, 1.5f, 0)},
    };
    for (const SCase &c : aCases) {
        SRef<CRtdStaveDataSh> oKit;
        oKit.po->setDrawMode(c.nMode);
        oKit.po->setData(&oData);
        CRecordingSink oSink;
        oKit.po->getShapeNode()->drawStrips(oSink);
        // The sizes are asserted before the loops, which index both lists with the same numbers.
        ASSERT_EQ(c.aaStrips.size(), oSink.m_aaStrips.size()) << c.szName;
        for (size_t s = 0; s < c.aaStrips.size(); ++s) {
            ASSERT_EQ(c.aaStrips[s].size(), oSink.m_aaStrips[s].size()) << c.szName;
            for (size_t i = 0; i < c.aaStrips[s].size(); ++i) {
                EXPECT_FLOAT_EQ(c.aaStrips[s][i][0], oSink.m_aaStrips[s][i].x) << c.szName << i;
                EXPECT_FLOAT_EQ(c.aaStrips[s][i][1], oSink.m_aaStrips[s][i].y) << c.szName << i;
            }
        }
        const SbBox3f oBox = boxOf(oKit.po);
        EXPECT_EQ(c.oMin, oBox.getMin()) << c.szName;
        EXPECT_EQ(c.oMax, oBox.getMax()) << c.szName;
    }
    // Grid colours are whole bytes of the float colours; the mesh sends the floats.
    SRef<CRtdStaveDataSo> oNode;
    oNode.po->setData(&oData);
    CRecordingSink oGrid;
    oNode.po->drawStrips(oGrid);
    // Vertex 5 of strip 1 is the upper right corner of cell (1, 1). 0.5 times 255 is 127.5, cut to
    // 127, and -1 shows that it was sent as three bytes.
    EXPECT_EQ((std::array<int, 4>{{127, 127, 255, -1}}), oGrid.m_aaStrips[1][5].aColor);
    oNode.po->setDrawMode(1);
    CRecordingSink oMesh;
    oNode.po->drawStrips(oMesh);
    // Vertex 3 is the centre of the same cell (1, 1): 0.5 is recorded as 500, and -2 shows that
    // the floats were sent unconverted.
    EXPECT_EQ((std::array<int, 4>{{500, 500, 1000, -2}}), oMesh.m_aaStrips[0][3].aColor);
}

TEST_F(RtdImageNode, StaveOneRowMeshDrawsNothing)
{
    // The ring has 4 rows but gets just one. A mesh needs a second row of centres to span a quad,
    // so it has no strip and an empty box.
    CRtdStaveData oData(4, 3);
    oData.allocate();
    oData.clear(false, 0);
    CRtdStaveData::SGridCell aoRow[3];
    oData.addRow(aoRow, 3);
    SRef<CRtdStaveDataSo> oNode;
    oNode.po->setDrawMode(1);
    oNode.po->setData(&oData);
    CRecordingSink oSink;
    oNode.po->drawStrips(oSink);
    EXPECT_TRUE(oSink.m_aaStrips.empty());
    EXPECT_TRUE(boxOf(oNode.po).isEmpty());
    // The grid gives a cell its own area, so one row is enough for a strip; the 3 rows never added
    // must not appear.
    oNode.po->setDrawMode(0);
    CRecordingSink oGrid;
    oNode.po->drawStrips(oGrid);
    EXPECT_EQ(1u, oGrid.m_aaStrips.size()) << "only the row that exists";
}
