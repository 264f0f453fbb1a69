/*
 * Renders a scene and then draws the selected parts again in one flat colour. The node overload of
 * apply does the normal pass and, if highlighting is on and a selection node with selected paths
 * is found, passes the path of that node to drawHighlights. That method joins the path above the
 * selection node to each selected path and renders the result under overridden state. One
 * temporary path is reused for all of them.
 */
#include "Graphics/GfxColorHighlightRenderAction.h"

#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoLazyElement.h>
#include <Inventor/elements/SoOverrideElement.h>
#include <Inventor/elements/SoTextureOverrideElement.h>
#include <Inventor/elements/SoTextureQualityElement.h>
#include <Inventor/lists/SoPathList.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/misc/SoTempPath.h>
#include <Inventor/nodes/SoSelection.h>

SO_ACTION_SOURCE(CGfxColorHighlightRenderAction)

void CGfxColorHighlightRenderAction::initClass()
{
    SO_ACTION_INIT_CLASS(CGfxColorHighlightRenderAction, SoGLRenderAction);
}

CGfxColorHighlightRenderAction::CGfxColorHighlightRenderAction(const SbViewportRegion &oRegion)
    : SoGLRenderAction(oRegion), m_poPath(new SoTempPath(32)),
      m_poPacker(std::make_unique<SoColorPacker>())
{
    // Inventor objects start with no references and are deleted when the count falls back to zero,
    // so this reference keeps the path alive between uses.
    m_poPath->ref();
}

CGfxColorHighlightRenderAction::~CGfxColorHighlightRenderAction() { m_poPath->unref(); }

void CGfxColorHighlightRenderAction::apply(SoNode *poNode)
{
    SoGLRenderAction::apply(poNode);
    if (!m_bHighlighting || !poNode)
        return;
    if (!m_poSearch) {
        m_poSearch = std::make_unique<SoSearchAction>();
        m_poSearch->setType(SoSelection::getClassTypeId(), TRUE);
        m_poSearch->setInterest(SoSearchAction::FIRST);
    }
    m_poSearch->apply(poNode);
    const SoPath *poFound = m_poSearch->getPath();
    if (!poFound)
        return;
    const auto *poSelection = static_cast<const SoSelection *>(poFound->getTail());
    if (poSelection->getNumSelected() > 0)
        drawHighlights(poFound);
    m_poSearch->reset();
}

void CGfxColorHighlightRenderAction::drawHighlights(const SoPath *poSelectionPath)
{
    // Paths are read through their public view: one that leads into a kit ends at the kit,
    // which is then drawn whole.
    const auto *poSelection = static_cast<const SoSelection *>(poSelectionPath->getTail());
    // The part above the selection node; each selected path starts at the selection node.
    m_poPath->truncate(0);
    // The selection node itself is left out here. With root/A/Sel the base becomes root/A and
    // nBase is 2; the selected path Sel/B then gives root/A/Sel/B. If the selection node is the
    // root, the base stays empty and the loop below sets the head.
    if (poSelectionPath->getLength() > 1) {
        m_poPath->setHead(poSelectionPath->getHead());
        for (int i = 1; i < poSelectionPath->getLength() - 1; ++i)
            m_poPath->append(poSelectionPath->getIndex(i));
    }
    const int nBase = m_poPath->getLength();

    SoState *poState = getState();
    poState->push();
    SoLazyElement::setDiffuse(poState, poSelectionPath->getHead(), 1, &m_oColor, m_poPacker.get());
    SoLazyElement::setAmbient(poState, &m_oColor);
    // The override flags stop material nodes along the path from replacing the highlight colour.
    SoOverrideElement::setDiffuseColorOverride(poState, nullptr, TRUE);
    SoOverrideElement::setAmbientColorOverride(poState, nullptr, TRUE);
    SoTextureQualityElement::set(poState, 0.0f);
    SoTextureOverrideElement::setQualityOverride(poState, TRUE);
    for (int i = 0; i < poSelection->getNumSelected(); ++i) {
        const SoPath *poSelected = poSelection->getPath(i);
        for (int j = 0; j < poSelected->getLength(); ++j) {
            if (m_poPath->getLength() == 0)
                m_poPath->setHead(poSelected->getNode(j));
            else
                m_poPath->append(poSelected->getNode(j));
        }
        SoGLRenderAction::apply(m_poPath);
        // Cuts back to the shared base, ready for the next selected path.
        m_poPath->truncate(nBase);
    }
    // Undoes the colour, texture and override settings made since the push.
    poState->pop();
}
