/*
 * Tests the cross-track node and the kit that wraps it by driving them through plain calls and
 * Open Inventor actions. The tests load a small shared four-point profile into the node, set
 * style, colouring or offset, then read back colours, bounding boxes, generated primitives or pick
 * details. A recording colour map stands in for a real one, so a test can see both the colour that
 * comes back and the value the node asked for. The kit setters and getters return false on success
 * and true on refusal, which is why setup steps are wrapped in ASSERT_FALSE. The type registration
 * done by the fixture has to come before any node is created.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RtdSceneTestUtil.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/details/SoLineDetail.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A hue map that remembers the values it was asked for.
class CRecordingMap : public CGfxSbHSVColorMap
{
public:
    // Answers with one fixed colour whatever the value, so a result of (0.25, 0.5, 0.75) proves
    // the map was consulted. The using-declaration below keeps the inherited getColor overloads
    // visible, which this override would otherwise hide.
    bool getColor(float fValue, float &fR, float &fG, float &fB, bool bRainbow) override
    {
        // Both vectors grow together, so the same index in each describes the same call.
        m_afAsked.push_back(fValue);
        m_abRainbow.push_back(bRainbow);
        fR = 0.25f;
        fG = 0.5f;
        fB = 0.75f;
        return false;
    }
    using CGfxSbHSVColorMap::getColor;
    std::vector<float> m_afAsked;
    std::vector<bool> m_abRainbow;
};

class RtdCrossTrackNode : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, which suits type registration
    // because it is process-wide.
    static void SetUpTestSuite()
    {
        // As the ping-display manager does: the graphics layer with its font first.
        initGfxLibrary(true);
        // Open Inventor needs a parent class initialised before its children, and the kit's type
        // derives from CGfxShShape.
        rtdInitClasses();
    }
};

struct SRgb {
    float r, g, b;
};

// Asks the node for the final colour of point i, after its flag and coding rules have been
// applied.
SRgb colorOf(const CRtdCrossTrackSo &oNode, int i)
{
    SRgb c{};
    oNode.getColor(i, c.r, c.g, c.b);
    return c;
}

// Counts the primitives a callback traversal reports and the indices of their vertices.
struct SPrimitives {
    int nPoints = 0;
    int nSegments = 0;
    std::vector<int> anPointIndex;
};

// Applying a callback action makes shapes generate their primitives without any rendering context,
// so the tests can count output with no window. The lambdas capture nothing, because Open Inventor
// takes plain function pointers; the result travels through the user data pointer instead.
SPrimitives primitivesOf(SoNode *poRoot)
{
    SPrimitives oOut;
    SoCallbackAction oAction;
    // Registering for the SoShape base type also catches shapes derived from it, so the node
    // inside the kit is reached.
    oAction.addPointCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *v) {
            auto *p = static_cast<SPrimitives *>(pData);
            ++p->nPoints;
            // A vertex without a detail is recorded as -1, which can't match a real point index
            // and so fails the index comparison.
            const auto *d = static_cast<const SoPointDetail *>(v->getDetail());
            p->anPointIndex.push_back(d ? d->getCoordinateIndex() : -1);
        },
        &oOut);
    oAction.addLineSegmentCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *, const SoPrimitiveVertex *) {
            ++static_cast<SPrimitives *>(pData)->nSegments;
        },
        &oOut);
    oAction.apply(poRoot);
    return oOut;
}

// The last member is the flag the colour rules look at: point 1 carries 0x80 and point 2 carries
// 5. The y values all differ, with the highest at point 1 and the lowest at point 3, which the
// bounding box test relies on.
const SRtdCrossTrackPoint kProfile[4] = {{1.0f, 10.0f, 0.0f, 0},
                                         {3.0f, 12.5f, 0.0f, 0x80},
                                         {5.0f, 11.0f, 0.0f, 5},
                                         {7.0f, 9.0f, 0.0f, 0}};

} // namespace

TEST_F(RtdCrossTrackNode, ClassesAreRegisteredOnceUnderTheirParents)
{
    const SoType oNode = SoType::fromName("CRtdCrossTrackSo");
    const SoType oKit = SoType::fromName("CRtdCrossTrackSh");
    ASSERT_FALSE(oNode.isBad());
    ASSERT_FALSE(oKit.isBad());
    EXPECT_EQ(SoShape::getClassTypeId(), oNode.getParent());
    EXPECT_EQ(SoType::fromName("CGfxShShape"), oKit.getParent());
    // Comparing the total type count before and after would reveal any extra registration,
    // whatever its name.
    const int nTypes = SoType::getNumTypes();
    rtdInitClasses();
    EXPECT_EQ(nTypes, SoType::getNumTypes()) << "a second call registers nothing";
    EXPECT_FLOAT_EQ(11.0f / 12.0f, rtdFontScale());
    EXPECT_EQ(11, rtdFontSize());
}

TEST_F(RtdCrossTrackNode, ColourRule)
{
    CRecordingMap oMap;
    CGfxSbHSVColorMap *poSlot = &oMap;
    CGfxSbHSVColorMap *poEmptySlot = nullptr;
    // The second entry lies beyond the installed length: the scan must not reach it even
    // when the count field asks for more.
    const SRtdFlagColor aoTable[3] = {{5, 0xFF000000u, 1}, {0, 0x00FF0000u, 1}, {7, 0, 1}};
    // The four expected colours are all different, so a mismatch shows which rule was applied
    // instead. A table colour is packed with red in the top byte: 0xFF000000 gives (1, 0, 0).
    const SRgb kBase{0.5f, 0.0f, 0.5f}, kSelected{1, 1, 0}, kRed{1, 0, 0}, kMap{0.25f, 0.5f, 0.75f};
    // The table length and the flag count are separate inputs because the scan is bounded by both.
    // With length 1 and count 3, point 0 (flag 0) must not find the green second entry and keeps
    // the base colour.
    struct SCase {
        const char *szName;
        bool bShowFlags;
        int nColorCoding;
        CGfxSbHSVColorMap *const *ppSlot;
        int nTableLength;
        int nNumFlags;
        int nPoint;
        SRgb oExpected;
    };
    // Together the cases fix the precedence: selection or a listed flag first, then the colour
    // map, then the base colour. In the last one point 3 has flag 0, the installed table lists
    // just flag 5, and so the map decides.
    const SCase aCases[] = {
        {"plain: the material colour", false, 0, &poSlot, 0, 0, 1, kBase},
        {"flags: 0x80 is selected", true, 0, nullptr, 0, 0, 1, kSelected},
        {"flags: other points keep the base", true, 0, nullptr, 0, 0, 0, kBase},
        {"flags: a listed, enabled flag", true, 0, nullptr, 1, 1, 2, kRed},
        {"flags: the count field alone does not widen the scan", true, 0, nullptr, 1, 3, 0, kBase},
        {"flags: a table with a zero count is not scanned", true, 0, nullptr, 3, 0, 2, kBase},
        {"coding without a slot", false, 1, nullptr, 0, 0, 0, kBase},
        {"coding with an empty slot", false, 1, &poEmptySlot, 0, 0, 0, kBase},
        {"coding with a map", false, 1, &poSlot, 0, 0, 0, kMap},
        {"selection wins over coding", true, 1, &poSlot, 0, 0, 1, kSelected},
        {"unlisted flag falls through to coding", true, 1, &poSlot, 1, 1, 3, kMap},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SRef<CRtdCrossTrackSo> oNode;
        oNode.po->setData(kProfile, 4);
        oNode.po->m_clShowFlags = c.bShowFlags;
        oNode.po->setColorCoding(c.nColorCoding);
        // The node holds the address of a map pointer, not the map itself. That makes two empty
        // states to cover: no slot at all, and a slot holding null.
        oNode.po->m_ppColorMap = c.ppSlot;
        oNode.po->setFlagColors(c.nTableLength ? aoTable : nullptr, c.nTableLength);
        // Assigned after the table is installed, so the count under test is the one from the case.
        oNode.po->m_clNumFlags = c.nNumFlags;
        const SRgb oGot = colorOf(*oNode.po, c.nPoint);
        EXPECT_FLOAT_EQ(c.oExpected.r, oGot.r);
        EXPECT_FLOAT_EQ(c.oExpected.g, oGot.g);
        EXPECT_FLOAT_EQ(c.oExpected.b, oGot.b);
    }
}

TEST_F(RtdCrossTrackNode, OffsetMovesThePointAndTheColourMapValue)
{
    // Map and slot are declared before the kit, so they are destroyed after it and the node's
    // pointer to the slot stays valid throughout.
    CRecordingMap oMap;
    CGfxSbHSVColorMap *poSlot = &oMap;
    SRef<CRtdCrossTrackSh> oKit;
    CRtdCrossTrackSo *poNode = oKit.po->getShapeNode();
    poNode->setData(kProfile, 4);
    poNode->m_ppColorMap = &poSlot;
    ASSERT_FALSE(oKit.po->setColorCoding(1));
    ASSERT_FALSE(oKit.po->setOffset(1, 0.5f));
    ASSERT_FALSE(oKit.po->setOffsetIndex(1));
    // Point 1 lies at y 12.5, and the selected offset of 0.5 brings it to 13.
    EXPECT_FLOAT_EQ(13.0f, poNode->getY(1));
    (void)colorOf(*poNode, 1);
    ASSERT_EQ(1u, oMap.m_afAsked.size());
    // The map is asked for the shifted y times 100: 13.0 becomes 1300. Without the offset it would
    // be 1250.
    EXPECT_FLOAT_EQ(1300.0f, oMap.m_afAsked[0]);
    EXPECT_FALSE(oMap.m_abRainbow[0]) << "table interpolation, not the hue walk";

    // Only y moves. The lowest point goes from 9 to 9.5 and the highest from 12.5 to 13, while x
    // keeps its range of 1 to 7.
    SoGetBoundingBoxAction oBox(SbViewportRegion(100, 100));
    oBox.apply(oKit.po);
    const SbBox3f b = oBox.getBoundingBox();
    EXPECT_FLOAT_EQ(1.0f, b.getMin()[0]);
    EXPECT_FLOAT_EQ(7.0f, b.getMax()[0]);
    EXPECT_FLOAT_EQ(9.5f, b.getMin()[1]) << "offset included";
    EXPECT_FLOAT_EQ(13.0f, b.getMax()[1]);

    float f = -1.0f;
    EXPECT_FALSE(oKit.po->getOffset(1, f));
    EXPECT_FLOAT_EQ(0.5f, f);
    EXPECT_TRUE(oKit.po->getOffset(2, f));
    EXPECT_EQ(0.0f, f) << "the getter writes 0 before it looks";
}

TEST_F(RtdCrossTrackNode, EmptyNodeDrawsNothingAndHasTheZeroBox)
{
    SRef<CRtdCrossTrackSh> oKit;
    // Filled first and then cleared, so the test covers the removal of existing points and not
    // just a fresh node.
    oKit.po->getShapeNode()->setData(kProfile, 4);
    oKit.po->getShapeNode()->setData(nullptr, 0);
    const SPrimitives p = primitivesOf(oKit.po);
    EXPECT_EQ(0, p.nPoints);
    EXPECT_EQ(0, p.nSegments);
    SoGetBoundingBoxAction oBox(SbViewportRegion(100, 100));
    oBox.apply(oKit.po);
    const SbBox3f b = oBox.getBoundingBox();
    // A default SbBox3f is inverted, with its minimum above its maximum; here both corners must be
    // the origin instead.
    EXPECT_EQ(SbVec3f(0, 0, 0), b.getMin());
    EXPECT_EQ(SbVec3f(0, 0, 0), b.getMax());
    // A count without an array is no points either.
    oKit.po->getShapeNode()->setData(nullptr, 12);
    EXPECT_EQ(0, oKit.po->getShapeNode()->getNumPoints());
}

TEST_F(RtdCrossTrackNode, PrimitivesByStyle)
{
    // Styles 0 and 2 yield one point per profile entry. Style 1 joins neighbours, so 4 points give
    // 3 segments and no points.
    struct SCase {
        int nStyle;
        int nPoints;
        int nSegments;
    } const aCases[] = {{0, 4, 0}, {1, 0, 3}, {2, 4, 0}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE("style " + std::to_string(c.nStyle));
        SRef<CRtdCrossTrackSh> oKit;
        oKit.po->getShapeNode()->setData(kProfile, 4);
        ASSERT_FALSE(oKit.po->setDrawStyle(c.nStyle));
        const SPrimitives p = primitivesOf(oKit.po);
        EXPECT_EQ(c.nPoints, p.nPoints);
        EXPECT_EQ(c.nSegments, p.nSegments);
        if (c.nPoints) {
            EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), p.anPointIndex);
        }
    }
}

TEST_F(RtdCrossTrackNode, PickReportsTheBeam)
{
    // An orthographic camera over x 0..10, y 5..15 in a 100 x 100 viewport: 10 px a metre.
    struct SCase {
        int nStyle;
        SbVec2s oPixel;
        bool bHit;
        bool bPoint;
        int nIndex;
    } const aCases[] = {
        {0, SbVec2s(30, 75), true, true, 1},    // on point 1 (3, 12.5)
        {0, SbVec2s(20, 62), false, false, -1}, // mid-segment: no point within reach
        {1, SbVec2s(20, 62), true, false, 0},   // the segment from point 0 to 1
        {2, SbVec2s(50, 60), true, true, 2},    // point 2 (5, 11)
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE("style " + std::to_string(c.nStyle));
        SRef<SoSeparator> oRoot;
        auto *poCamera = new SoOrthographicCamera;
        // The default camera looks down the negative z axis. From z 10, the near and far distances
        // cover z 9 to -10, so the plane z = 0 is inside.
        poCamera->position.setValue(5.0f, 10.0f, 10.0f);
        poCamera->height = 10.0f;
        poCamera->nearDistance = 1.0f;
        poCamera->farDistance = 20.0f;
        // The camera goes in before the kit because traversal is in child order: the pick ray is
        // computed from the view volume the camera sets.
        oRoot.po->addChild(poCamera);
        auto *poKit = new CRtdCrossTrackSh;
        oRoot.po->addChild(poKit);
        poKit->getShapeNode()->setData(kProfile, 4);
        ASSERT_FALSE(poKit->setDrawStyle(c.nStyle));
        ASSERT_FALSE(poKit->setPickable(true));
        SoRayPickAction oPick(SbViewportRegion(100, 100));
        oPick.setPoint(c.oPixel);
        oPick.setRadius(3.0f);
        oPick.apply(oRoot.po);
        const SoPickedPoint *poHit = oPick.getPickedPoint();
        ASSERT_EQ(c.bHit, poHit != nullptr);
        // An expected miss ends here, before the hit is dereferenced.
        if (!poHit)
            continue;
        const SoDetail *poDetail = poHit->getDetail();
        ASSERT_NE(nullptr, poDetail);
        if (c.bPoint) {
            ASSERT_TRUE(poDetail->isOfType(SoPointDetail::getClassTypeId()));
            EXPECT_EQ(c.nIndex, static_cast<const SoPointDetail *>(poDetail)->getCoordinateIndex());
        } else {
            ASSERT_TRUE(poDetail->isOfType(SoLineDetail::getClassTypeId()));
            // A segment is identified by its starting point, so the pick between points 0 and 1
            // reports index 0.
            EXPECT_EQ(
                c.nIndex,
                static_cast<const SoLineDetail *>(poDetail)->getPoint0()->getCoordinateIndex());
        }
    }
}

TEST_F(RtdCrossTrackNode, KitRefusesOutOfDomainValuesAndChangesNothing)
{
    SRef<CRtdCrossTrackSh> oKit;
    // Valid values are stored first, so the reads further down can tell a refused call from one
    // that overwrote the setting.
    ASSERT_FALSE(oKit.po->setDrawStyle(1));
    ASSERT_FALSE(oKit.po->setOffsetIndex(1));
    ASSERT_FALSE(oKit.po->setColorCoding(1));
    EXPECT_TRUE(oKit.po->setDrawStyle(3));
    EXPECT_TRUE(oKit.po->setDrawStyle(-1));
    EXPECT_TRUE(oKit.po->setOffsetIndex(2));
    EXPECT_TRUE(oKit.po->setColorCoding(2));
    EXPECT_TRUE(oKit.po->setOffset(2, 1.0f));
    int n = -1;
    EXPECT_FALSE(oKit.po->getDrawStyle(n));
    EXPECT_EQ(1, n);
    EXPECT_FALSE(oKit.po->getOffsetIndex(n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(1, oKit.po->getShapeNode()->getColorCoding());
    // The node itself ignores 2 and takes any other value as on.
    oKit.po->getShapeNode()->setColorCoding(2);
    EXPECT_EQ(1, oKit.po->getShapeNode()->getColorCoding());
    oKit.po->getShapeNode()->setColorCoding(0);
    EXPECT_EQ(0, oKit.po->getShapeNode()->getColorCoding());
    // The kit's own draw style part is left alone, and it is placed absolutely.
    EXPECT_FALSE(oKit.po->isOriginRelative());
    // FALSE asks for the part as it stands rather than creating it on demand, so this checks that
    // the kit's catalog and getShapeNode() refer to the same node.
    EXPECT_EQ(oKit.po->getShapeNode(), oKit.po->getPart("shape", FALSE));
}

TEST_F(RtdCrossTrackNode, CopiesKeepStyleCodingAndSlotButNoFlagTable)
{
    CRecordingMap oMap;
    CGfxSbHSVColorMap *poSlot = &oMap;
    const SRtdFlagColor aoTable[1] = {{5, 0xFF000000u, 1}};
    SRef<CRtdCrossTrackSh> oKit;
    CRtdCrossTrackSo *poNode = oKit.po->getShapeNode();
    poNode->setData(kProfile, 4);
    poNode->m_ppColorMap = &poSlot;
    poNode->setFlagColors(aoTable, 1);
    poNode->m_clNumFlags = 1;
    poNode->m_clShowFlags = TRUE;
    ASSERT_FALSE(oKit.po->setDrawStyle(2));
    ASSERT_FALSE(oKit.po->setColorCoding(1));
    auto *poCopy = static_cast<CRtdCrossTrackSh *>(oKit.po->copy(TRUE));
    // A copied node comes back with a reference count of zero, so it is held here and released by
    // the unref at the end.
    poCopy->ref();
    CRtdCrossTrackSo *poNodeCopy = poCopy->getShapeNode();
    // The copy must own a separate shape node; otherwise the checks below would just be reading
    // the original.
    ASSERT_NE(poNode, poNodeCopy);
    EXPECT_EQ(poNodeCopy, poCopy->getPart("shape", FALSE));
    int n = -1;
    EXPECT_FALSE(poCopy->getDrawStyle(n));
    EXPECT_EQ(2, n);
    EXPECT_EQ(1, poNodeCopy->getColorCoding());
    EXPECT_EQ(&poSlot, poNodeCopy->m_ppColorMap);
    EXPECT_TRUE(poNodeCopy->m_clShowFlags.getValue());
    // Flag 5 had the table's red in the original; the copy has no table and colours by map.
    poNodeCopy->setData(kProfile, 4);
    // Point 2 is used because its flag 5 is in the table. Both nodes have flags shown and coding
    // on, so the red component tells them apart: 1.0 from the table, 0.25 from the map.
    const SRgb oOriginal = colorOf(*poNode, 2);
    const SRgb oCopied = colorOf(*poNodeCopy, 2);
    EXPECT_FLOAT_EQ(1.0f, oOriginal.r);
    EXPECT_FLOAT_EQ(0.25f, oCopied.r);
    poCopy->unref();
}
