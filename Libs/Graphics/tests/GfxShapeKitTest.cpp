/*
 * Checks the kits that wrap one drawable node: typed access to it, coordinates and counts,
 * colours, copies and label size. A kit hands out its node through getShapeNode and holds that
 * same node as its "shape" part, so whatever is set on the one is drawn by the other. Setters
 * return true when they refuse their input, and the tests then read the Coin fields to make sure
 * nothing was written.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwViewer.h"
#include "GfxSceneProbes.h"

#include <Inventor/nodes/SoAsciiText.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoQuadMesh.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
class GfxShapeKit : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
};

// TRUE creates the part if it is missing, so the result can be used at once. The kit must have a
// "coordinate3" part in its catalog.
int coordCount(SoBaseKit *poKit)
{
    return static_cast<SoCoordinate3 *>(poKit->getPart("coordinate3", TRUE))->point.getNum();
}

// Copies the field into a vector so that a single comparison covers both the length and the
// values.
std::vector<int> counts(const SoMFInt32 &oField)
{
    return std::vector<int>(oField.getValues(0), oField.getValues(0) + oField.getNum());
}

// Only the number of points matters here, so all of them sit at the origin. The accepted calls
// that use this array read at most 9 of its 12 points.
const float kPoints[12][3] = {};
} // namespace

TEST_F(GfxShapeKit, KitsCarryTheirNodeUnderTheirOwnType)
{
    SGfxRef<CGfxShCube> oCube;
    EXPECT_EQ(SoType::fromName("CGfxShCube"), oCube.po->getTypeId());
    EXPECT_TRUE(oCube.po->getTypeId().isDerivedFrom(CGfxShShape::getClassTypeId()));
    // FALSE does not create anything, so the node was in place before it was asked for.
    EXPECT_EQ(oCube.po->getShapeNode(), oCube.po->getPart("shape", FALSE));
    EXPECT_TRUE(oCube.po->setImage(1, 1, 3, nullptr));
    SGfxRef<CGfxShText2D> oText;
    EXPECT_EQ(SoAsciiText::CENTER, oText.po->getShapeNode()->justification.getValue());
    SGfxRef<CGfxShFlagLine2f> oLine;
    EXPECT_EQ(SoType::fromName("CGfxShFlagLine2f"), oLine.po->getTypeId());
    SGfxRef<CGfxShTextAligned> oLabel;
    // Asking with FALSE shows that the kit does not make a font part by itself.
    EXPECT_EQ(nullptr, oLabel.po->getPart("font", FALSE));
}

TEST_F(GfxShapeKit, LineSetPolylines)
{
    SGfxRef<CGfxShLineSet> oSet;
    const int aTwo[] = {3, 4};
    EXPECT_FALSE(oSet.po->setLines(kPoints, aTwo, 2));
    // Plain points form one line and must replace the counts 3 and 4. A count left over from the
    // earlier call would send Coin past the five points.
    EXPECT_FALSE(oSet.po->setPoints(kPoints, 5));
    EXPECT_EQ(std::vector<int>{5}, counts(oSet.po->getShapeNode()->numVertices));
    EXPECT_EQ(5, coordCount(oSet.po));
    const int aThree[] = {2, 3, 4};
    EXPECT_FALSE(oSet.po->setLines(kPoints, aThree, 3));
    EXPECT_EQ((std::vector<int>{2, 3, 4}), counts(oSet.po->getShapeNode()->numVertices));
    // The counts add up to the points copied: 2 + 3 + 4 = 9.
    EXPECT_EQ(9, coordCount(oSet.po));
}

// Counts Coin would read past the points with are refused before anything is written.
TEST_F(GfxShapeKit, BadCountsFailUnchanged)
{
    // The first count is good and the second bad, so a setter that writes while it checks would be
    // caught by the unchanged fields at the end.
    const int aBad[] = {2, -1};
    SGfxRef<CGfxShLineSet> oSet;
    const int aOne[] = {2};
    oSet.po->setLines(kPoints, aOne, 1);
    SGfxRef<CGfxShFaceSet> oFaces;
    oFaces.po->setPolygons(kPoints, aOne, 1);
    SGfxRef<CGfxShQuadMesh> oMesh;
    oMesh.po->setPoints(kPoints, 4, 2, 2);
    struct SCase {
        const char *szName;
        bool bFailed;
    };
    // A 4 by 4 grid needs 16 points and only 12 are given. For -2 by -2 the product is 4, which
    // would fit, so the signs need a check of their own.
    const SCase aCases[] = {
        {"line set negative count", oSet.po->setLines(kPoints, aBad, 2)},
        {"line set negative line count", oSet.po->setLines(kPoints, aOne, -1)},
        {"line set null counts", oSet.po->setLines(kPoints, nullptr, 2)},
        {"face set negative count", oFaces.po->setPolygons(kPoints, aBad, 2)},
        {"face set negative face count", oFaces.po->setPolygons(kPoints, aOne, -3)},
        {"quad mesh grid beyond the points", oMesh.po->setPoints(kPoints, 12, 4, 4)},
        {"quad mesh negative rows", oMesh.po->setPoints(kPoints, 12, -2, -2)},
    };
    // All the refused calls have run by now, while the table was being built; the field checks
    // after this loop therefore see their combined effect.
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        EXPECT_TRUE(c.bFailed);
    }
    EXPECT_EQ(std::vector<int>{2}, counts(oSet.po->getShapeNode()->numVertices));
    EXPECT_EQ(2, coordCount(oSet.po));
    EXPECT_EQ(std::vector<int>{2}, counts(oFaces.po->getShapeNode()->numVertices));
    EXPECT_EQ(2, oMesh.po->getShapeNode()->verticesPerRow.getValue());
    EXPECT_EQ(4, coordCount(oMesh.po));
}

TEST_F(GfxShapeKit, QuadMeshPointsAndBinding)
{
    SGfxRef<CGfxShQuadMesh> oMesh;
    static const float aPoints[1002][3] = {};
    EXPECT_FALSE(oMesh.po->setPoints(aPoints, 1002, 501, 2));
    // The grid uses its points exactly, 501 * 2 = 1002. With sizes this far apart, swapped rows
    // and columns could not go unnoticed.
    EXPECT_EQ(501, oMesh.po->getShapeNode()->verticesPerRow.getValue());
    const float aRgb[2][3] = {{1, 0, 0}, {0, 1, 0}};
    // The node is fetched once, so both calls below have to update this binding and not put a new
    // one in its place.
    auto *poBinding = static_cast<SoMaterialBinding *>(oMesh.po->getPart("materialBinding", TRUE));
    oMesh.po->setColors(aRgb, 2, false);
    EXPECT_EQ(SoMaterialBinding::PER_VERTEX, poBinding->value.getValue());
    oMesh.po->setColors(aRgb, 2, true);
    EXPECT_EQ(SoMaterialBinding::PER_FACE, poBinding->value.getValue());
}

TEST_F(GfxShapeKit, LineKitFillModeIsTheDrawMode)
{
    SGfxRef<CGfxShLine2f> oLine;
    // Line kits pass the number straight through, 2 to 2, unlike the data series kit, which
    // reverses it.
    EXPECT_FALSE(oLine.po->setFillMode(2));
    EXPECT_EQ(2, oLine.po->getShapeNode()->m_nDrawMode);
    // Setting the draw mode directly changes the node but not the remembered fill mode, so the
    // getter still answers 2.
    oLine.po->setDrawMode(4);
    int nMode = -1;
    oLine.po->getFillMode(nMode);
    EXPECT_EQ(2, nMode);
    // A refused fill mode must leave the node on the draw mode set directly before.
    EXPECT_TRUE(oLine.po->setFillMode(5));
    EXPECT_EQ(4, oLine.po->getShapeNode()->m_nDrawMode);
    oLine.po->setDrawMode(6);
    EXPECT_EQ(4, oLine.po->getShapeNode()->m_nDrawMode);
}

// A copied kit draws what its own node is fed: the node it hands out is its "shape" part.
template <typename TKit, typename TPoint>
void expectCopyDrawsItsNode(const TPoint (&aPoints)[2])
{
    SGfxRef<TKit> oLine;
    // The copy starts with no references, so it gets its own before anything is done with it.
    auto *poCopy = static_cast<TKit *>(oLine.po->copy());
    poCopy->ref();
    // Copying gives the new kit a new "shape" part. If the copy still handed out the original's
    // node, the points set below would never be drawn by it.
    EXPECT_EQ(poCopy->getShapeNode(), poCopy->getPart("shape", FALSE));
    poCopy->getShapeNode()->setPoints(aPoints, 2);
    const SbBox3f oBox = gfxBoxOf(poCopy);
    EXPECT_FALSE(oBox.isEmpty());
    EXPECT_EQ(SbVec3f(4, 5, 0), oBox.getMax());
    poCopy->unref();
}

TEST_F(GfxShapeKit, CopiedLineKitDrawsWhatItsNodeIsFed)
{
    const SGfxSbPoint2f aFloat[] = {{1, 2}, {4, 5}};
    const SGfxSbFlagPoint2f aFlagged[] = {{1, 2, 0}, {4, 5, 0}};
    {
        SCOPED_TRACE("CGfxShLine2f");
        expectCopyDrawsItsNode<CGfxShLine2f>(aFloat);
    }
    {
        SCOPED_TRACE("CGfxShFlagLine2f");
        expectCopyDrawsItsNode<CGfxShFlagLine2f>(aFlagged);
    }
    {
        SCOPED_TRACE("CGfxShCube");
        SGfxRef<CGfxShCube> oCube;
        auto *poCopy = static_cast<CGfxShCube *>(oCube.po->copy());
        poCopy->ref();
        EXPECT_EQ(poCopy->getShapeNode(), poCopy->getPart("shape", FALSE));
        poCopy->getShapeNode()->width = 8.0f;
        // A width of 8 reaches 4 on each side of the centre; height and depth keep Coin's default
        // of 2 and reach 1.
        EXPECT_EQ(SbVec3f(4, 1, 1), gfxBoxOf(poCopy).getMax());
        poCopy->unref();
    }
}

// A label placed far from the origin still measures its text.
TEST_F(GfxShapeKit, PlacedLabelMeasuresItsText)
{
    CGfxVwViewer oViewer;
    oViewer.setWindowRegion(0, 0, 400, 300);
    SGfxRef<CGfxShTextAligned> oLabel;
    oLabel.po->setText("Depth 123 m");
    oLabel.po->setPosition(250.0f, -40.0f, 0.0f);
    float fWidth = 0, fHeight = 0;
    CGfxShTextAligned::getSizeInPixels(oLabel.po, &oViewer, fWidth, fHeight, 200.0f, 150.0f);
    // The bounds are loose because glyph sizes depend on the font. They only demand a real size
    // that stays below the window's width of 400.
    EXPECT_GT(fWidth, 20.0f);
    EXPECT_GT(fHeight, 5.0f);
    EXPECT_LT(fWidth, 400.0f);
    CGfxShTextAligned::getSizeInPixels(oLabel.po, nullptr, fWidth, fHeight, 200.0f, 150.0f);
    // Without a viewer there is nothing to measure pixels against, and the earlier width must be
    // overwritten with zero.
    EXPECT_EQ(0.0f, fWidth);
}
