/*
 * Checks how grids of records become triangle strips, normals, boxes and pick results. The first
 * tests call the free functions gfxWalkGridStrips and gfxGridNormals on plain arrays; the later
 * ones put the same kind of grid into scene nodes and observe them through Inventor actions. An
 * index grid names a record for each grid position, and a position whose index is negative or not
 * below the record count is a hole. The nodes keep pointers to the caller's records and indices,
 * so those vectors have to outlive the nodes' use of them.
 */
#include "Graphics/GclLibrary.h"
#include "Graphics/GfxGridStrips.h"
#include "Graphics/GfxLibrary.h"
#include "GfxPickedFace.h"
#include "Graphics/GfxSoGrid.h"
#include "GfxSceneProbes.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TStrips = std::vector<std::vector<int>>;

// The strips of the walk as grid positions.
TStrips walk(const std::vector<int> &anIndex, int nColumns, int nRows, int nRecords)
{
    SGfxGridLayout o{anIndex.data(), nColumns, nRows, nRecords};
    TStrips a;
    // The walk reports through three callbacks: strip begins, vertex, strip ends. Only the
    // vertex's grid position is kept, since the tests compare the order of positions and not the
    // records behind them.
    gfxWalkGridStrips(
        o, [&] { a.emplace_back(); }, [&](int g, int, bool) { a.back().push_back(g); },
        [&] {
            // A strip that was opened but got no vertex is dropped, so the expected lists name
            // only strips with content.
            if (a.back().empty())
                a.pop_back();
        });
    return a;
}

// In a 3 x 2 grid: lower row 0, 1, 2 and upper row 3, 4, 5.
constexpr int L0 = 0, L1 = 1, L2 = 2, U0 = 3, U1 = 4, U2 = 5;

// A full grid gives one strip, upper before lower in each column. A hole in a middle column ends
// the strip, and the next one starts with that column's remaining vertex: with lower 1 missing, U0
// L0 U1 ends and U1 U2 L2 begins, so U1 appears twice.
TEST(GfxGridStrips, WalkBreaksStripsAtHoles)
{
    struct SCase {
        const char *szName;
        std::vector<int> anIndex;
        int nColumns, nRows, nRecords;
        TStrips aExpected;
    };
    const std::vector<SCase> aCases = {
        {"one row draws nothing", {0, 1, 2}, 3, 1, 3, {}},
        {"all holes draw nothing", {-1, -1, -1, -1, -1, -1}, 3, 2, 6, {}},
        {"full 3 x 2", {0, 1, 2, 3, 4, 5}, 3, 2, 6, {{U0, L0, U1, L1, U2, L2}}},
        {"lower 1 missing", {0, -1, 2, 3, 4, 5}, 3, 2, 6, {{U0, L0, U1}, {U1, U2, L2}}},
        {"upper 1 missing", {0, 1, 2, 3, -1, 5}, 3, 2, 6, {{U0, L0, L1}, {L1, U2, L2}}},
        {"first column hole starts no strip", {0, 1, 2, -1, 4, 5}, 3, 2, 6, {{L0, U1, L1, U2, L2}}},
        // The owner's array ends at the count: an index there names nothing.
        {"index at the count is a hole", {0, 6, 2, 3, 4, 5}, 3, 2, 6, {{U0, L0, U1}, {U1, U2, L2}}},
        {"index past the count is a hole", {0, 1, 2, 3, 4, 99}, 3, 2, 6, {{U0, L0, U1, L1, L2}}},
        {"no columns", {}, 0, 2, 0, {}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_EQ(c.aExpected, walk(c.anIndex, c.nColumns, c.nRows, c.nRecords));
    }
}

// Vertex normals of a grid without holes, where index i names point i. The output arrays are
// filled with -7 beforehand, so a normal that was never written cannot pass for a flat one.
std::vector<SbVec3f> normalsOf(const std::vector<SbVec3f> &aoPoints, int nColumns, int nRows)
{
    std::vector<int> anIndex(aoPoints.size());
    for (size_t i = 0; i < anIndex.size(); ++i)
        anIndex[i] = int(i);
    SGfxGridLayout o{anIndex.data(), nColumns, nRows, int(aoPoints.size())};
    std::vector<float> afFace(aoPoints.size() * 3, -7.0f);
    std::vector<float> afVertex(aoPoints.size() * 3, -7.0f);
    gfxGridNormals(
        o, [&](int i) { return aoPoints[size_t(i)]; }, afFace.data(), afVertex.data());
    std::vector<SbVec3f> ao;
    for (size_t i = 0; i < aoPoints.size(); ++i)
        ao.emplace_back(afVertex[3 * i], afVertex[3 * i + 1], afVertex[3 * i + 2]);
    return ao;
}

// A grid of one row or column has no quad to take a normal from, and faces that cancel have
// no direction: all of these are flat, none reads outside the arrays or divides by zero.
TEST(GfxGridStrips, NormalsWithoutDirectionAreFlat)
{
    struct SCase {
        const char *szName;
        std::vector<SbVec3f> aoPoints;
        int nColumns, nRows;
    };
    const std::vector<SCase> aCases = {
        {"flat 3 x 3",
         {{0, 0, 5},
          {1, 0, 5},
          {2, 0, 5},
          {0, 1, 5},
          {1, 1, 5},
          {2, 1, 5},
          {0, 2, 5},
          {1, 2, 5},
          {2, 2, 5}},
         3,
         3},
        {"one row", {{0, 0, 1}, {1, 0, 7}, {2, 0, 3}}, 3, 1},
        {"one column", {{0, 0, 1}, {0, 1, 7}, {0, 2, 3}}, 1, 3},
        {"two rows", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 2, 2},
        // Faces up, down, down, up round the middle vertex: their sum is zero.
        {"cancelling faces",
         {{0, 0, 0},
          {1, 0, 0},
          {0, 0, 0},
          {0, 1, 0},
          {1, 1, 0},
          {2, 1, 0},
          {0, 0, 0},
          {1, 2, 0},
          {0, 0, 0}},
         3,
         3},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        const auto ao = normalsOf(c.aoPoints, c.nColumns, c.nRows);
        for (size_t i = 0; i < ao.size(); ++i)
            EXPECT_EQ(SbVec3f(0, 0, 1), ao[i]) << "position " << i;
    }
}

class GfxGridNode : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        initGfxLibrary(false);
        initGclLibrary();
    }
};

struct STriangles {
    std::vector<std::vector<SbVec3f>> a;
};

// Collects the triangles a node generates, in order and with their vertices in strip order.
// SoCallbackAction takes a plain function pointer, so the lambda captures nothing and reaches the
// result through the user data pointer.
STriangles trianglesOf(SoNode *poNode)
{
    STriangles o;
    SoCallbackAction oAction;
    oAction.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *v1,
           const SoPrimitiveVertex *v2, const SoPrimitiveVertex *v3) {
            static_cast<STriangles *>(pData)->a.push_back(
                {v1->getPoint(), v2->getPoint(), v3->getPoint()});
        },
        &o);
    oAction.apply(poNode);
    return o;
}

// Writes the same point into every coordinate set, so the node's choice of set does not matter
// unless a test changes one of them.
SGfxTriMeshRecord record(int x, int y, int z, int nCount = 1, int nValue = 0)
{
    SGfxTriMeshRecord r;
    r.nCount = nCount;
    r.nValue = nValue;
    for (auto &a : r.aCoords) {
        a[0] = x;
        a[1] = y;
        a[2] = z;
    }
    return r;
}

// Lower row y = 0, upper y = 1, x = column.
std::vector<SGfxTriMeshRecord> meshRecords(int nCount = 1)
{
    std::vector<SGfxTriMeshRecord> a;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            a.push_back(record(c, r, 0, nCount));
    return a;
}

// The missing lower middle vertex splits the strip in two. Vertex order is checked as well as the
// count, because it fixes which way a triangle faces.
TEST_F(GfxGridNode, TriMeshPrimitivesFollowTheWalk)
{
    auto aRecords = meshRecords();
    std::vector<int> anIndex = {0, -1, 2, 3, 4, 5};
    SGfxRef<CGfxSoTriMeshGrid> oNode;
    oNode.po->setRecords(aRecords.data(), int(aRecords.size()));
    oNode.po->setIndexGrid(anIndex.data(), 3, 2);
    // (U0 L0 U1) and (U1 U2 L2): one triangle each.
    const STriangles o = trianglesOf(oNode.po);
    ASSERT_EQ(2u, o.a.size());
    EXPECT_EQ(SbVec3f(0, 1, 0), o.a[0][0]);
    EXPECT_EQ(SbVec3f(0, 0, 0), o.a[0][1]);
    EXPECT_EQ(SbVec3f(1, 1, 0), o.a[0][2]);
    EXPECT_EQ(SbVec3f(2, 0, 0), o.a[1][2]);
    // Fewer records than the index grid names: the last one is a hole.
    anIndex = {0, 1, 2, 3, 4, 5};
    // The node reads the caller's index array in place, so the hole filled just above counts
    // without another setIndexGrid. With 5 records index 5 is a hole, leaving U0 L0 U1 L1 L2: five
    // vertices, three triangles.
    oNode.po->setRecords(aRecords.data(), 5);
    EXPECT_EQ(3u, trianglesOf(oNode.po).a.size());
    oNode.po->setIndexGrid(anIndex.data(), 3, 1);
    EXPECT_TRUE(trianglesOf(oNode.po).a.empty());
}

TEST_F(GfxGridNode, PointsAndColourValues)
{
    SGfxRef<CGfxSoGridEngineGrid> oEngine;
    SGfxGridEngineRecord e;
    e.x = 3;
    e.y = 4;
    e.z = 250;
    // 250 * 0.01 = 2.5. The point carries the depth negated, while the colour value keeps its
    // sign.
    oEngine.po->setZScale(0.01f);
    EXPECT_EQ(SbVec3f(3, 4, -2.5f), oEngine.po->point(e));
    EXPECT_FLOAT_EQ(2.5f, oEngine.po->colorValue(e));

    SGfxRef<CGfxSoTriMeshGrid> oMesh;
    SGfxTriMeshRecord r = record(1, 2, 3, 3, 4);
    r.aCoords[2][0] = 10;
    r.aCoords[2][1] = 11;
    r.aCoords[2][2] = 12;
    // The low 16 bits, 0xFFFE, are -2 as a signed short. The high half is filled with other bits
    // to show that kind 1 ignores them.
    r.nShortValue = int(0x7FFF0000u | 0xFFFEu);
    struct SCase {
        int nKind;
        float fValue;
    };
    // Kind 0 gives the depth with its sign turned, and the unknown kind 9 falls back to 0.
    for (const SCase &c :
         {SCase{0, -3.0f}, {1, -2.0f}, {2, 3.0f}, {3, 4.0f}, {4, 7.0f}, {9, 0.0f}}) {
        SCOPED_TRACE("kind " + std::to_string(c.nKind));
        oMesh.po->setColorValueKind(c.nKind);
        EXPECT_FLOAT_EQ(c.fValue, oMesh.po->colorValue(r));
    }
    oMesh.po->setCoordinateSet(2);
    EXPECT_EQ(SbVec3f(10, 11, -12), oMesh.po->point(r));
    // Set 5 does not exist; the point becomes the origin instead of being read from beyond the
    // coordinate array.
    oMesh.po->setCoordinateSet(5);
    EXPECT_EQ(SbVec3f(0, 0, 0), oMesh.po->point(r));
}

// The record at (50, 50, -50) has count 0 and must not stretch the box: x reaches 2 through record
// 2 and y reaches 1 through records 3 and 4.
TEST_F(GfxGridNode, BoxCountsOnlyCountedRecords)
{
    auto aRecords = meshRecords();
    aRecords[5] = record(50, 50, -50, 0); // count 0: drawn, not boxed
    const std::vector<int> anIndex = {0, 1, 2, 3, 4, 5};
    SGfxRef<CGfxSoTriMeshGrid> oNode;
    oNode.po->setRecords(aRecords.data(), int(aRecords.size()));
    oNode.po->setIndexGrid(anIndex.data(), 3, 2);
    SbBox3f oBox = gfxBoxOf(oNode.po);
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(2, 1, 0), oBox.getMax());
    // Nothing counted: the zero box, as for an empty grid.
    for (auto &r : aRecords)
        r.nCount = 0;
    aRecords[0] = record(5, 5, 5, 0);
    oNode.po->setRecords(aRecords.data(), int(aRecords.size()));
    oBox = gfxBoxOf(oNode.po);
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMin());
    EXPECT_EQ(SbVec3f(0, 0, 0), oBox.getMax());
}

// Picks inside the right-hand quad, which the strip cuts along the edge from L1 (1, 0) to U2 (2,
// 1). At x = 1.8 that edge is at y = 0.8, so y = 0.9 lies above it and hits U1 L1 U2 rather than
// L1 U2 L2.
TEST_F(GfxGridNode, PickReportsTheLowerVertexRecord)
{
    auto aRecords = meshRecords();
    const std::vector<int> anIndex = {0, 1, 2, 3, 4, 5};
    SGfxRef<SoSeparator> oRoot;
    auto *poCamera = new SoOrthographicCamera;
    // With a height of 2 on a square view, the camera at (1, 0.5) sees x from 0 to 2 and y from
    // -0.5 to 1.5.
    poCamera->position.setValue(1.0f, 0.5f, 10.0f);
    poCamera->height = 2.0f;
    oRoot.po->addChild(poCamera);
    auto *poNode = new CGfxSoTriMeshGrid;
    poNode->setNegateZ(false);
    poNode->setRecords(aRecords.data(), int(aRecords.size()));
    poNode->setIndexGrid(anIndex.data(), 3, 2);
    oRoot.po->addChild(poNode);
    // World x 0..2, y -0.5..1.5 on 100 pixels: (1.8, 0.9) lies in (U1 L1 U2).
    const SGfxPickedFace oHit = gfxPickFace(oRoot.po, 90, 70);
    // U1 and L1 are emitted after L0, U2 after L1: each reports the last lower vertex's record.
    EXPECT_EQ((std::vector<int>{0, 0, 1}), oHit.anCorners);
    // One pixel is 0.02 units wide, so the tolerance allows for about two pixels.
    EXPECT_NEAR(1.8f, oHit.oPoint[0], 0.05f);
}

TEST_F(GfxGridNode, CopySharesArraysAndTakesSettings)
{
    auto aRecords = meshRecords();
    const std::vector<int> anIndex = {0, 1, 2, 3, 4, 5};
    SGfxRef<CGfxSoTriMeshGrid> oNode;
    oNode.po->setRecords(aRecords.data(), int(aRecords.size()));
    oNode.po->setIndexGrid(anIndex.data(), 3, 2);
    oNode.po->setXScale(2.0f);
    oNode.po->setCoordinateSet(0);
    oNode.po->setColorMode(2);
    // Six vertices of three floats each. The normals all point along z, and the colours rise from
    // 0 to 17 / 18 without repeating, so a shifted or swapped component shows.
    std::vector<float> afNormals(18, 0.0f), afColors(18, 0.0f);
    for (size_t i = 0; i < afNormals.size(); ++i) {
        afNormals[i] = float(i % 3 == 2);
        afColors[i] = float(i) / 18.0f;
    }
    oNode.po->setNormals(reinterpret_cast<const float(*)[3]>(afNormals.data()), 6);
    oNode.po->setColors(reinterpret_cast<const float(*)[3]>(afColors.data()), 6);
    // Inventor returns a copy with no reference held. The ref keeps it alive through the checks,
    // and the unref at the end releases it.
    auto *poCopy = static_cast<CGfxSoTriMeshGrid *>(oNode.po->copy());
    poCopy->ref();
    // Records and indices are shared by pointer, so the caller's arrays must stay alive for the
    // copy as well as for the original.
    EXPECT_EQ(aRecords.data(), poCopy->m_pRecords);
    EXPECT_EQ(anIndex.data(), poCopy->m_pIndexGrid);
    EXPECT_EQ(6, poCopy->m_nRecords);
    EXPECT_EQ(2.0f, poCopy->m_fXScale);
    EXPECT_EQ(0, poCopy->m_nCoordinateSet);
    EXPECT_EQ(2, poCopy->m_nColorMode);
    // Its own normals and colours, equal to the original's: a copy must draw the same.
    ASSERT_EQ(6, poCopy->m_nNormalCount);
    ASSERT_EQ(6, poCopy->m_nColorCount);
    EXPECT_NE(oNode.po->m_pNormals, poCopy->m_pNormals);
    EXPECT_NE(oNode.po->m_pColors, poCopy->m_pColors);
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(afNormals[size_t(3 * i + k)], poCopy->m_pNormals[i][k]) << i << "," << k;
            EXPECT_EQ(afColors[size_t(3 * i + k)], poCopy->m_pColors[i][k]) << i << "," << k;
        }
    // The full grid is one strip of six vertices, hence 6 - 2 = 4 triangles.
    EXPECT_EQ(4u, trianglesOf(poCopy).a.size());
    poCopy->unref();
}

} // namespace
