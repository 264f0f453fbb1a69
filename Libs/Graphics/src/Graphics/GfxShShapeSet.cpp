/*
 * Groups nodes under one shape kit, so that the set's own style, pick behaviour and placement can
 * act on its children. Child edits go through the childList part after checks on the node or
 * index. Appearance reaches the children by Inventor's override flag, which lets a node of the set
 * win over the children's own; hiding the set borrows that flag on drawStyle. A new origin is
 * passed down to each child that is a shape.
 */
#include "Graphics/GfxShShapeSet.h"

#include "Graphics/GfxKitPart.h"

#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodekits/SoNodeKitListPart.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoPickStyle.h>
#include <Inventor/nodes/SoTransform.h>

SO_KIT_SOURCE(CGfxShShapeSet)

void CGfxShShapeSet::initClass() { SO_KIT_INIT_CLASS(CGfxShShapeSet, CGfxShShape, "CGfxShShape"); }

CGfxShShapeSet::CGfxShShapeSet()
{
    SO_KIT_CONSTRUCTOR(CGfxShShapeSet);
    SO_KIT_INIT_INSTANCE();
    // Searches must look inside the kits for the children to be found.
    SoBaseKit::setSearchingChildren(TRUE);
    m_poChildList = gfx::kitPart<SoNodeKitListPart>(this, "childList");
    // Mode 3 sets no override, so each child shape's own pick style decides.
    setPickMode(3);
}

CGfxShShapeSet::~CGfxShShapeSet() = default;

void CGfxShShapeSet::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poSet = static_cast<const CGfxShShapeSet *>(poFrom);
    m_bVisibleInSet = poSet->m_bVisibleInSet;
    m_bLightModelOverride = poSet->m_bLightModelOverride;
    m_bMaterialOverride = poSet->m_bMaterialOverride;
    // The copied kit's own list part, so the reference never points into the original.
    m_poChildList = gfx::kitPart<SoNodeKitListPart>(this, "childList");
}

// Zero without a list, so the index checks and loops built on it also keep a null list from being
// used.
int CGfxShShapeSet::childCount() const
{
    return m_poChildList ? m_poChildList->getNumChildren() : 0;
}

bool CGfxShShapeSet::isUsable(SoNode *poNode) const
{
    return m_poChildList && poNode && poNode->isOfType(SoNode::getClassTypeId());
}

void CGfxShShapeSet::addChild(SoNode *poNode)
{
    if (!isUsable(poNode))
        return;
    m_poChildList->addChild(poNode);
    // A shape child takes over the set's origin, since the set's own translation leaves the origin
    // out.
    if (poNode->isOfType(CGfxShShape::getClassTypeId()))
        static_cast<CGfxShShape *>(poNode)->setOrigin(m_fOrigin[0], m_fOrigin[1]);
}

// An index equal to the count is allowed and appends.
void CGfxShShapeSet::insertChild(SoNode *poNode, int nIndex)
{
    if (isUsable(poNode) && nIndex >= 0 && nIndex <= childCount())
        m_poChildList->insertChild(poNode, nIndex);
}

void CGfxShShapeSet::insertChildBefore(SoNode *poNode, SoNode *poSibling)
{
    if (!isUsable(poNode) || !poSibling)
        return;
    const int nIndex = m_poChildList->findChild(poSibling);
    if (nIndex >= 0)
        m_poChildList->insertChild(poNode, nIndex);
}

void CGfxShShapeSet::removeAllChildren()
{
    // Runs from the end, so that removing a child never shifts one still to be removed.
    for (int i = childCount() - 1; i >= 0; --i)
        m_poChildList->removeChild(i);
}

void CGfxShShapeSet::removeChild(int nIndex)
{
    if (nIndex >= 0 && nIndex < childCount())
        m_poChildList->removeChild(nIndex);
}

void CGfxShShapeSet::removeChild(SoNode *poNode)
{
    if (!isUsable(poNode))
        return;
    const int nIndex = m_poChildList->findChild(poNode);
    if (nIndex >= 0)
        m_poChildList->removeChild(nIndex);
}

void CGfxShShapeSet::replaceChild(SoNode *poNode, int nIndex)
{
    if (isUsable(poNode) && nIndex >= 0 && nIndex < childCount())
        m_poChildList->replaceChild(nIndex, poNode);
}

void CGfxShShapeSet::replaceChild(SoNode *poNode, SoNode *poOld)
{
    if (!isUsable(poNode) || !poOld)
        return;
    const int nIndex = m_poChildList->findChild(poOld);
    if (nIndex >= 0)
        m_poChildList->replaceChild(nIndex, poNode);
}

void CGfxShShapeSet::getNumChildren(int &nCount) const
{
    if (m_poChildList)
        nCount = m_poChildList->getNumChildren();
}

void CGfxShShapeSet::findChild(SoNode *poNode, int &nIndex) const
{
    nIndex = (m_poChildList && poNode) ? m_poChildList->findChild(poNode) : -1;
}

bool CGfxShShapeSet::setDrawStyleOverride(bool bOverride)
{
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    m_bDrawStyleOverride = bOverride;
    // While the set is hidden the override must stay on, or children with draw styles of their own
    // would show. The request is kept for setVisible to restore.
    poDraw->setOverride(m_bVisibleInSet ? bOverride : TRUE);
    return false;
}

bool CGfxShShapeSet::setLightModelOverride(bool bOverride)
{
    auto *poModel = gfx::kitPart<SoLightModel>(this, "lightModel");
    if (!poModel)
        return true;
    m_bLightModelOverride = bOverride;
    poModel->setOverride(bOverride);
    return false;
}

bool CGfxShShapeSet::setMaterialOverride(bool bOverride)
{
    auto *poMaterial = gfx::kitPart<SoMaterial>(this, "material");
    if (!poMaterial)
        return true;
    m_bMaterialOverride = bOverride;
    poMaterial->setOverride(bOverride);
    return false;
}

bool CGfxShShapeSet::setPickStyleOverride(bool bOverride)
{
    auto *poPick = gfx::kitPart<SoPickStyle>(this, "pickStyle");
    if (!poPick)
        return true;
    m_bPickStyleOverride = bOverride;
    poPick->setOverride(bOverride);
    return false;
}

// Pairs a pick style with an override: 0 makes the children unpickable and 1 pickable whatever
// they say themselves; 2 and 3 give the same choice, pickable or not, only as a default for
// children without a pick style.
bool CGfxShShapeSet::setPickMode(int nMode)
{
    static const bool kPickable[] = {false, true, true, false};
    static const bool kOverride[] = {true, true, false, false};
    if (nMode < 0 || nMode > 3)
        return true;
    // Both settings are made whichever of them fails.
    const bool bPickableFailed = setPickable(kPickable[nMode]);
    const bool bOverrideFailed = setPickStyleOverride(kOverride[nMode]);
    const bool bFail = bPickableFailed || bOverrideFailed;
    m_nPickMode = nMode;
    return bFail;
}

bool CGfxShShapeSet::isVisible(bool &bVisible) const
{
    bVisible = m_bVisibleInSet;
    return false;
}

bool CGfxShShapeSet::setVisible(bool bVisible)
{
    if (CGfxShShape::setVisible(bVisible))
        return true;
    m_bVisibleInSet = bVisible;
    auto *poDraw = gfx::kitPart<SoDrawStyle>(this, "drawStyle");
    if (!poDraw)
        return true;
    // Example with no override requested: hiding sets INVISIBLE and TRUE, so the children vanish;
    // showing restores the fill style and FALSE, and each child's own draw style counts again.
    poDraw->setOverride(bVisible ? m_bDrawStyleOverride : TRUE);
    return false;
}

bool CGfxShShapeSet::setOrigin(double fX, double fY)
{
    m_fOrigin[0] = fX;
    m_fOrigin[1] = fY;
    bool bFail = applyPosition();
    // Through the virtual setOrigin a nested set passes the origin on to its own children. The |=
    // still visits the remaining children after one fails.
    for (int i = 0; i < childCount(); ++i)
        if (CGfxShShape *poShape = getShape(i))
            bFail |= poShape->setOrigin(fX, fY);
    return bFail;
}

// The origin is left out because origin-relative children already subtract it. With origin x 1000,
// the set at 0 and a child at 1005, the child's translation is 5 and the set's 0; subtracting here
// too would put the child at -995.
bool CGfxShShapeSet::applyPosition()
{
    auto *poTransform = gfx::kitPart<SoTransform>(this, "transform");
    if (!poTransform)
        return true;
    poTransform->translation.setValue(m_fPosition[0], m_fPosition[1], m_fPosition[2]);
    return false;
}

// Null for a bad index and for children that are not shapes; the type check is what makes the
// static_cast valid.
CGfxShShape *CGfxShShapeSet::getShape(int nIndex) const
{
    if (nIndex < 0 || nIndex >= childCount())
        return nullptr;
    SoNode *poNode = m_poChildList->getChild(nIndex);
    return poNode && poNode->isOfType(CGfxShShape::getClassTypeId())
               ? static_cast<CGfxShShape *>(poNode)
               : nullptr;
}
