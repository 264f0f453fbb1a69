/*
 * Checks that the classes of both libraries are known to Coin under the right parents, and that
 * kits, their nodes and the viewer's highlight action behave once made. The registration test
 * walks the library's own table and derives each expected parent from the class name. The chart
 * tests take the node out of its kit, set its public members directly and read back points and
 * boxes. Setters here return true when they refuse a value.
 */
#include "Graphics/DepthPoint.h"
#include "Graphics/GclDataSeries.h"
#include "Graphics/GclLibrary.h"
#include "Graphics/GfxColorHighlightRenderAction.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSoGrid.h"
#include "Graphics/GfxVwFullViewer.h"
#include "GfxSceneProbes.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoShapeHints.h>

#include <gtest/gtest.h>

#include <string>

namespace {
class GfxRegistration : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // This one goes first: the chart kits derive from CGfxShShape, and Coin needs a parent
        // type to exist before a child is registered under it.
        initGfxLibrary(false);
        initGclLibrary();
    }
};

// Types that only their owners make, in C++: Coin cannot create them by name.
bool withoutFactory(const std::string &sName)
{
    for (const char *szName : {"CGfxSoFlagLine", "CGfxSoFlagLine3i", "CGfxSoFlagLine2i",
                               "CGfxSoLine3i", "CGfxSoLine2i", "CGclDataSeriesSo", "CDepthPointSo"})
        if (sName == szName)
            return true;
    return false;
}

// Derives the parent from the name by elimination, so the order of the tests matters. CGfxShShape
// has to be caught before the CGfxSh prefix, or it would be expected to be its own parent.
SoType expectedParent(const std::string &sName)
{
    if (sName == "CGfxShShape")
        return SoType::fromName("SoShapeKit");
    if (sName.rfind("CGfxSh", 0) == 0)
        return CGfxShShape::getClassTypeId();
    if (sName == "CGfxColorHighlightRenderAction")
        return SoGLRenderAction::getClassTypeId();
    // CGfxSoFlagLine2f ends in f and holds "Line", so it belongs under CGfxSoFlagLine.
    // CGfxSoLine3i and CGfxSoFlagLine itself end otherwise and sit directly under SoShape. The
    // name must not be empty, since back() needs a character.
    const bool bFloatLine = sName.back() == 'f' && sName.find("Line") != std::string::npos;
    return bFloatLine ? SoType::fromName("CGfxSoFlagLine") : SoShape::getClassTypeId();
}

// Supplies (0, 0, 1), (2, -1, 1) and (4, -2, 1). As x rises while y falls, each corner of the box
// mixes coordinates of two points, which a box taken from the first and last point alone would get
// wrong.
class CTestSource : public CGclDataSource
{
public:
    void getPoint(int i, float &fX, float &fY, float &fZ) const override
    {
        fX = float(i * 2);
        fY = float(-i);
        fZ = 1.0f;
    }
    int getNumPoints() const override { return 3; }
    void getPointColor(int, float &fR, float &fG, float &fB) const override { fR = fG = fB = 1; }
    bool hasColors() const override { return false; }
};
} // namespace

// Every class of the layer is set up, each under the parent its kind needs.
TEST_F(GfxRegistration, EveryLayerClassIsRegisteredUnderItsParent)
{
    int nCount = 0;
    // The table comes from the library, so a class added there is checked here without a change,
    // provided its name fits the rules of expectedParent.
    const SGfxClassInit *pInits = gfxClassInits(nCount);
    for (int i = 0; i < nCount; ++i) {
        const std::string sName = pInits[i].szName;
        SCOPED_TRACE(sName);
        EXPECT_NE(nullptr, pInits[i].pfInit);
        const SoType oType = SoType::fromName(sName.c_str());
        // A bad type has no parent to compare, so the test ends at the first class that is
        // missing.
        ASSERT_FALSE(oType.isBad());
        EXPECT_EQ(expectedParent(sName), oType.getParent());
        // Only nodes and kits are asked about a factory; the render action matches neither prefix
        // and is left out.
        if (sName.rfind("CGfxSo", 0) == 0 || sName.rfind("CGfxSh", 0) == 0) {
            EXPECT_EQ(!withoutFactory(sName), bool(oType.canCreateInstance()));
        }
    }
}

TEST_F(GfxRegistration, ChartNodeTypesRegisterOnce)
{
    // The suite has already made this call. Repeating it shows that a second set-up leaves the
    // types and their parents as they were.
    initGclLibrary();
    struct SCase {
        const char *szName;
        SoType oParent;
        bool bFactory;
    };
    // The kits can be made by name, while the nodes inside them cannot.
    const SCase aCases[] = {
        {"CGclDataSeriesSo", SoShape::getClassTypeId(), false},
        {"CDepthPointSo", SoShape::getClassTypeId(), false},
        {"CGclDataSeriesSh", CGfxShShape::getClassTypeId(), true},
        {"CDepthPointSh", CGfxShShape::getClassTypeId(), true},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        const SoType oType = SoType::fromName(c.szName);
        ASSERT_FALSE(oType.isBad());
        EXPECT_EQ(c.oParent, oType.getParent());
        EXPECT_EQ(c.bFactory, bool(oType.canCreateInstance()));
    }
}

TEST_F(GfxRegistration, DataSeriesReadsItsSourceThroughTheHolder)
{
    SGfxRef<CGclDataSeriesSh> oKit;
    CGclDataSeriesSo *poNode = oKit.po->getShapeNode();
    EXPECT_EQ(2, poNode->m_nDrawMode);
    // Without data this node gives a truly empty box, unlike the line nodes, whose box then sits
    // at the origin.
    EXPECT_TRUE(gfxBoxOf(poNode).isEmpty());

    CTestSource oSource;
    // The node holds the address of the owner's pointer, so the owner can set or swap its source
    // later. Either level may be null, and both cases must give an empty box.
    CGclDataSource *poSource = nullptr;
    poNode->m_ppoSource = &poSource;
    EXPECT_TRUE(gfxBoxOf(poNode).isEmpty());
    poSource = &oSource;
    // The owner's source is no field: the owner tells the node.
    poNode->touch();
    const SbBox3f oBox = gfxBoxOf(poNode);
    EXPECT_EQ(SbVec3f(0, -2, 1), oBox.getMin());
    EXPECT_EQ(SbVec3f(4, 0, 1), oBox.getMax());

    struct SCase {
        int nFill, nDraw;
    };
    // The two numberings run against each other: fill mode n becomes draw mode 2 - n, so 0 gives 2
    // and 2 gives 0. The getter must hand back the fill number, not the draw number.
    for (const SCase &c : {SCase{0, 2}, SCase{1, 1}, SCase{2, 0}}) {
        SCOPED_TRACE(c.nFill);
        EXPECT_FALSE(oKit.po->setFillMode(c.nFill));
        EXPECT_EQ(c.nDraw, poNode->m_nDrawMode);
        int nMode = -1;
        oKit.po->getFillMode(nMode);
        EXPECT_EQ(c.nFill, nMode);
    }
    EXPECT_TRUE(oKit.po->setFillMode(3));
    // The refused 3 leaves the draw mode of the last accepted call, fill mode 2.
    EXPECT_EQ(0, poNode->m_nDrawMode);
}

TEST_F(GfxRegistration, DepthPointDrawsTheChosenDepth)
{
    SGfxRef<CDepthPointSh> oKit;
    // The node subtracts the origin from its points itself, so the kit must not shift by it a
    // second time.
    EXPECT_FALSE(oKit.po->isOriginRelative());
    CDepthPointSo *poNode = oKit.po->getShapeNode();
    const SDepthPointRecord aPoints[] = {{1000, 2000, {5, 6, 7, 8, 9}}};
    poNode->m_pPoints = aPoints;
    poNode->m_nNumPoints = 1;
    // Counted from zero, index 2 picks 7 out of the five depths.
    poNode->m_nDepthIndex = 2;
    poNode->m_bNegateDepth = true;
    EXPECT_FALSE(oKit.po->setOrigin(1000.0, 2000.0));
    // The kit passes its origin on to the node: 1000 - 1000 and 2000 - 2000 both give 0.
    EXPECT_EQ(0, poNode->getPointX(0));
    EXPECT_EQ(0, poNode->getPointY(0));
    // Negating changes the drawn z only; the value used for colour stays at 7.
    EXPECT_EQ(-7, poNode->getPointZ(0));
    EXPECT_EQ(7, poNode->getPointValue(0));
    EXPECT_EQ(SbVec3f(0, 0, -7), gfxBoxOf(poNode).getMin());
    // An index past the five depths would read beyond the record.
    poNode->m_nDepthIndex = 5;
    // Valid indexes are 0 to 4. A count of zero keeps any loop over the points away from the
    // record.
    EXPECT_EQ(0, poNode->getNumPoints());
}

TEST_F(GfxRegistration, GridKitsKeepTheirShapeHints)
{
    SGfxRef<CGfxShTriMeshGrid> oKit;
    // FALSE asks for the part without creating it, so a match means the kit had already installed
    // the node it hands out.
    EXPECT_EQ(oKit.po->getShapeHints(), oKit.po->getPart("shapeHints", FALSE));
    // Two null pointers would also pass the comparison above.
    EXPECT_NE(nullptr, oKit.po->getShapeHints());
    CGfxSoTriMeshGrid *poNode = oKit.po->getShapeNode();
    EXPECT_TRUE(poNode->m_bNegateZ);
    EXPECT_EQ(1, poNode->m_nCoordinateSet);
    EXPECT_EQ(SbColor(0.5f, 0, 0.5f), poNode->m_clColor.getValue());
    SGfxRef<CGfxShGridEngineGrid> oGrid;
    EXPECT_EQ(SoType::fromName("CGfxSoGridEngineGrid"), oGrid.po->getShapeNode()->getTypeId());
}

// The colour highlight is the fourth render action and takes the highlight colour.
TEST_F(GfxRegistration, ColourHighlightIsTheFourthRenderAction)
{
    CGfxVwFullViewer oViewer;
    oViewer.setWindowRegion(0, 0, 100, 100);
    // The transparency type and the colour are set before the action is switched, so the checks
    // below also show that both reach the newly chosen action or survive the switch.
    EXPECT_FALSE(oViewer.setTransparencyType(5));
    EXPECT_FALSE(oViewer.setHighlightColor(0x00FF0000u));
    EXPECT_FALSE(oViewer.setRenderActionType(3));
    int nCode = -1;
    oViewer.getRenderActionType(nCode);
    EXPECT_EQ(3, nCode);
    oViewer.getTransparencyType(nCode);
    EXPECT_EQ(5, nCode);
    SoGLRenderAction *poAction = oViewer.getSceneManager()->getGLRenderAction();
    // This has to stop the test on failure, as the cast below relies on the type.
    ASSERT_TRUE(poAction->isOfType(CGfxColorHighlightRenderAction::getClassTypeId()));
    EXPECT_EQ(SbColor(0, 1, 0),
              static_cast<CGfxColorHighlightRenderAction *>(poAction)->getColor());
    // Codes run from 0 to 3, so 4 is the first one refused.
    EXPECT_TRUE(oViewer.setRenderActionType(4));
}
