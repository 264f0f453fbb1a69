/*
 * Checks the base shape kit and the set that groups shapes, without drawing. A shape keeps its own
 * state, such as fill mode, position and origin, beside its Coin parts and works out the part
 * values from it, so the tests compare the getters with the nodes. A set is a shape too: it hands
 * its origin down to its children and hides them by overriding their draw style. Setters return
 * true when they refuse a value.
 */
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxShShapeSet.h"

#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoTransform.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {
class GfxShape : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { initGfxLibrary(false); }
};

// Holds one reference for the test's lifetime.
template <typename T>
class CRef
{
public:
    CRef() : m_po(new T) { m_po->ref(); }
    // This deletes the object unless someone else still holds a reference, so a pointer from get()
    // should not outlive the holder.
    ~CRef() { m_po->unref(); }
    T *operator->() const { return m_po; }
    T *get() const { return m_po; }

private:
    T *m_po;
};

SoDrawStyle *drawStyle(CGfxShShape *poShape)
{
    return static_cast<SoDrawStyle *>(poShape->getPart("drawStyle", TRUE));
}

// Reads the Coin node and not the stored position, so it shows where the shape is drawn after the
// origin has been taken off.
SbVec3f translation(CGfxShShape *poShape)
{
    return static_cast<SoTransform *>(poShape->getPart("transform", TRUE))->translation.getValue();
}
} // namespace

TEST_F(GfxShape, NewShapeHasTheDefaultStyle)
{
    CRef<CGfxShShape> oShape;
    EXPECT_EQ(SoType::fromName("CGfxShShape"), oShape->getTypeId());
    EXPECT_EQ(nullptr, oShape->getPart("shape", FALSE));
    std::uint32_t nPacked = 0;
    oShape->getColorPacked(nPacked);
    // The bytes are red, green, blue and alpha: a mid grey whose FF alpha agrees with the zero
    // transparency below.
    EXPECT_EQ(0x7F7F7FFFu, nPacked);
    CGfxSbShapeStyle oStyle;
    oShape->getStyle(oStyle);
    EXPECT_EQ(0.0f, oStyle.m_oColor.getTransparency());
    EXPECT_EQ(0, oStyle.m_nFillMode);
    EXPECT_EQ(0, oStyle.m_nLightModel);
    EXPECT_EQ(0, oStyle.m_nLineWidth);
    // Every bit set means an unbroken line.
    EXPECT_EQ(0xFFFF, oStyle.m_nLinePattern);
    EXPECT_EQ(3, oStyle.m_nPointSize);
    EXPECT_TRUE(oStyle.m_bVisible);
    EXPECT_FALSE(oStyle.m_bPickable);
    EXPECT_EQ(-1, oShape->getId());
    EXPECT_EQ(-1, oShape->getUserTag());
    // The pointer starts out non-null so that a getter that leaves it alone would fail.
    const char *szName = "x";
    oShape->getName(szName);
    EXPECT_EQ(nullptr, szName);
    EXPECT_TRUE(oShape->isOriginRelative());
    EXPECT_EQ(3.0f, drawStyle(oShape.get())->pointSize.getValue());
}

TEST_F(GfxShape, BadModesFailUnchanged)
{
    CRef<CGfxShShape> oShape;
    // The valid fill modes are 0 to 2, so 3 and -1 are the nearest values outside at each end.
    EXPECT_TRUE(oShape->setFillMode(3));
    EXPECT_TRUE(oShape->setFillMode(-1));
    EXPECT_TRUE(oShape->setLightModel(2));
    int nMode = -1;
    oShape->getFillMode(nMode);
    EXPECT_EQ(0, nMode);
    oShape->getLightModel(nMode);
    EXPECT_EQ(0, nMode);
    // The refused modes must not have reached the node either.
    EXPECT_EQ(SoDrawStyle::FILLED, drawStyle(oShape.get())->style.getValue());
    EXPECT_TRUE(oShape->setImage(1, 1, 1, nullptr));
}

TEST_F(GfxShape, PackedColourKeepsTheTransparency)
{
    CRef<CGfxShShape> oShape;
    oShape->setTransparency(0.25f);
    // The alpha byte 80 would mean a transparency of about 0.5. It is ignored, and the 0.25 set
    // before must survive.
    EXPECT_FALSE(oShape->setColorPacked(0x00FF0080u));
    const auto *poMaterial = static_cast<SoMaterial *>(oShape->getPart("material", TRUE));
    EXPECT_EQ(SbColor(0, 1, 0), poMaterial->diffuseColor[0]);
    EXPECT_EQ(SbColor(0, 1, 0), poMaterial->ambientColor[0]);
    float fTransparency = -1;
    oShape->getTransparency(fTransparency);
    EXPECT_EQ(0.25f, fTransparency);
}

TEST_F(GfxShape, FillModeWaitsWhileInvisible)
{
    CRef<CGfxShShape> oShape;
    EXPECT_FALSE(oShape->setVisible(false));
    // Visibility and fill mode share one Coin field, the draw style. While the shape is hidden the
    // new mode may only be remembered; writing it would bring the shape back into view.
    EXPECT_FALSE(oShape->setFillMode(1));
    EXPECT_EQ(SoDrawStyle::INVISIBLE, drawStyle(oShape.get())->style.getValue());
    EXPECT_FALSE(oShape->setVisible(true));
    // Showing the shape writes the mode that was remembered.
    EXPECT_EQ(SoDrawStyle::LINES, drawStyle(oShape.get())->style.getValue());
}

TEST_F(GfxShape, PositionIsRelativeToTheOrigin)
{
    CRef<CGfxShShape> oShape;
    oShape->setOrigin(100.5, 200.25);
    oShape->setPosition(110.75f, 220.5f, 3.0f);
    // 110.75 - 100.5 = 10.25 and 220.5 - 200.25 = 20.25, all exact in binary, so equality is fair.
    // The origin has no z, so 3 stays.
    EXPECT_EQ(SbVec3f(10.25f, 20.25f, 3.0f), translation(oShape.get()));
    // The absolute position is kept, so the switch can rework the translation at once without a
    // new setPosition.
    oShape->setOriginRelative(false);
    EXPECT_EQ(SbVec3f(110.75f, 220.5f, 3.0f), translation(oShape.get()));
}

TEST_F(GfxShape, SetStyleAppliesTheDifferences)
{
    CRef<CGfxShShape> oShape;
    CGfxSbShapeStyle oStyle;
    // The last byte is 00, yet the shape must stay opaque, as checked below.
    oStyle.m_oColor.setPackedValue(0xFF000000u);
    oStyle.m_nLineWidth = 2;
    oStyle.m_bPickable = true;
    oStyle.m_bVisible = false;
    EXPECT_FALSE(oShape->setStyle(oStyle));
    CGfxSbShapeStyle oNow;
    oShape->getStyle(oNow);
    EXPECT_EQ(1.0f, oNow.m_oColor.getRed());
    EXPECT_EQ(0.0f, oNow.m_oColor.getTransparency());
    // The line width has to reach the node even though the same style hides the shape.
    EXPECT_EQ(2.0f, drawStyle(oShape.get())->lineWidth.getValue());
    EXPECT_TRUE(oNow.m_bPickable);
    EXPECT_EQ(SoDrawStyle::INVISIBLE, drawStyle(oShape.get())->style.getValue());
}

TEST_F(GfxShape, CopyKeepsTheOwnMembers)
{
    CRef<CGfxShShape> oShape;
    oShape->setName("depth");
    oShape->setId(7);
    oShape->setUserTag(9);
    oShape->setPosition(1, 2, 3);
    auto *poCopy = static_cast<CGfxShShape *>(oShape->copy());
    poCopy->ref();
    const char *szName = nullptr;
    poCopy->getName(szName);
    ASSERT_NE(nullptr, szName);
    EXPECT_STREQ("depth", szName);
    const char *szOriginal = nullptr;
    oShape->getName(szOriginal);
    // The copy owns its own string, so renaming or deleting one shape cannot leave the other with
    // a dead pointer.
    EXPECT_NE(szOriginal, szName);
    EXPECT_EQ(7, poCopy->getId());
    // The id travels with a copy but the user tag does not; it falls back to the default -1.
    EXPECT_EQ(-1, poCopy->getUserTag());
    float fX = 0, fY = 0, fZ = 0;
    poCopy->getPosition(fX, fY, fZ);
    EXPECT_EQ(2.0f, fY);
    poCopy->unref();
}

TEST_F(GfxShape, SetPassesItsOriginToShapeChildren)
{
    CRef<CGfxShShapeSet> oSet;
    auto *poA = new CGfxShShape;
    auto *poInner = new CGfxShShapeSet;
    auto *poLeaf = new CGfxShShape;
    // The leaf goes into the inner set before that set joins the outer one, so an origin has to
    // travel down two levels to reach it.
    poInner->addChild(poLeaf);
    oSet->setOrigin(100.0, 200.0);
    oSet->addChild(poA);
    oSet->addChild(poInner);
    auto *poLate = new CGfxShShape;
    oSet->insertChild(poLate, 0);
    double fX = 0, fY = 0;
    poA->getOrigin(fX, fY);
    // addChild gives the new child the origin the set already has.
    EXPECT_EQ(100.0, fX);
    poLate->getOrigin(fX, fY);
    // insertChild does not: a shape inserted this way keeps its own origin until the set's next
    // setOrigin.
    EXPECT_EQ(0.0, fX);
    oSet->setOrigin(5.0, 6.0);
    for (CGfxShShape *poShape : {poA, poLate, static_cast<CGfxShShape *>(poLeaf)}) {
        poShape->getOrigin(fX, fY);
        EXPECT_EQ(6.0, fY);
    }
    // The set itself never moves by its origin; the leaves do.
    oSet->setPosition(1, 1, 0);
    EXPECT_EQ(SbVec3f(1, 1, 0), translation(oSet.get()));
    // The leaf's position is still zero, so its translation is 0 - 5 and 0 - 6.
    EXPECT_EQ(SbVec3f(-5, -6, 0), translation(poLeaf));

    int nIndex = 5;
    oSet->findChild(poLeaf, nIndex);
    // The search covers direct children only, and the leaf lives in the inner set. The starting 5
    // shows that -1 is really written.
    EXPECT_EQ(-1, nIndex);
    oSet->findChild(poInner, nIndex);
    // Inserting poLate at 0 moved the others up: poLate, poA, poInner.
    EXPECT_EQ(2, nIndex);
    EXPECT_EQ(poLate, oSet->getShape(0));
    EXPECT_EQ(nullptr, oSet->getShape(3));
    CRef<CGfxShShape> oOutside;
    // Index 9 lies past the three children, so nothing is inserted. The holder frees the shape in
    // any case.
    oSet->insertChild(oOutside.get(), 9);
    int nCount = 0;
    oSet->getNumChildren(nCount);
    EXPECT_EQ(3, nCount);
    // This drops the set's references, so the raw child pointers are not used afterwards.
    oSet->removeAllChildren();
    oSet->getNumChildren(nCount);
    EXPECT_EQ(0, nCount);
}

TEST_F(GfxShape, InvisibleSetHidesItsChildren)
{
    CRef<CGfxShShapeSet> oSet;
    EXPECT_EQ(3, oSet->getPickMode());
    EXPECT_TRUE(oSet->setPickMode(4));
    EXPECT_EQ(3, oSet->getPickMode());
    EXPECT_FALSE(oSet->setVisible(false));
    bool bVisible = true;
    oSet->isVisible(bVisible);
    EXPECT_FALSE(bVisible);
    // An overriding draw style wins over the children's own styles in Coin; that is how hiding the
    // set hides them.
    EXPECT_TRUE(drawStyle(oSet.get())->isOverride());
    EXPECT_FALSE(oSet->setVisible(true));
    // The flag has to be cleared again, or the set's style would go on masking those of its
    // children.
    EXPECT_FALSE(drawStyle(oSet.get())->isOverride());
    oSet->setDrawStyleOverride(true);
    EXPECT_TRUE(drawStyle(oSet.get())->isOverride());
}
