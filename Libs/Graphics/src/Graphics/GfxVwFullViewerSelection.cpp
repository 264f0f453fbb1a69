// Selection over the content and how the selected paths are highlighted.

#include "Graphics/GfxVwFullViewer.h"

#include "Graphics/GfxColorHighlightRenderAction.h"
#include "Graphics/GfxShShape.h"

#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoBoxHighlightRenderAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoLineHighlightRenderAction.h>
#include <Inventor/nodes/SoSelection.h>

bool CGfxVwFullViewer::deselectAll()
{
    m_poSelection->deselectAll();
    return false;
}

bool CGfxVwFullViewer::deselect(SoNode *poNode)
{
    if (!poNode)
        return true;
    m_poSelection->deselect(poNode);
    return false;
}

// The result is the answer itself, not a failure flag as in the neighbouring methods. Null counts
// as not selected.
bool CGfxVwFullViewer::isSelected(SoNode *poNode) const
{
    return poNode && m_poSelection->isSelected(poNode);
}

// Applies the selection mode to one node: 1 replaces the selection, 2 adds to it, 3 toggles the
// node, and any other mode does nothing. It returns false in each case.
bool CGfxVwFullViewer::selectNode(SoNode *poNode)
{
    switch (m_nSelectionMode) {
    case 1:
        // Clearing comes before the null test, so in mode 1 a null node empties the selection.
        // Modes 2 and 3 leave it alone.
        m_poSelection->deselectAll();
        if (poNode)
            m_poSelection->select(poNode);
        return false;
    case 2:
        if (poNode && !m_poSelection->isSelected(poNode))
            m_poSelection->select(poNode);
        return false;
    case 3:
        if (poNode)
            m_poSelection->toggle(poNode);
        return false;
    default:
        return false;
    }
}

// A miss leaves m_poShape null, so a click on empty space clears the selection in mode 1. The
// caller learns of a miss from oResult, not from the return value.
bool CGfxVwFullViewer::pickAndSelect(CGfxSbPickedShape &oResult, int x, int y, float fRadius)
{
    pick(oResult, x, y, fRadius);
    return selectNode(oResult.m_poShape);
}

bool CGfxVwFullViewer::pickAndSelect(int x, int y, float fRadius)
{
    CGfxSbPickedShape oResult;
    return pickAndSelect(oResult, x, y, fRadius);
}

bool CGfxVwFullViewer::getSelectionMode(int &nMode) const
{
    nMode = m_nSelectionMode;
    return false;
}

// Takes any number; selectNode ignores modes it does not know.
bool CGfxVwFullViewer::setSelectionMode(int nMode)
{
    m_nSelectionMode = nMode;
    return false;
}

std::uint32_t CGfxVwFullViewer::packColor(const float afColor[3])
{
    return std::uint32_t(afColor[0] * 255.0f + 0.5f) << 24
           | std::uint32_t(afColor[1] * 255.0f + 0.5f) << 16
           | std::uint32_t(afColor[2] * 255.0f + 0.5f) << 8;
}

// Ignores the lowest byte. 0x80 unpacks to 128 / 255, about 0.502, and packs back to 0x80.
void CGfxVwFullViewer::unpackColor(std::uint32_t nPacked, float afColor[3])
{
    afColor[0] = float((nPacked >> 24) & 0xFF) / 255.0f;
    afColor[1] = float((nPacked >> 16) & 0xFF) / 255.0f;
    afColor[2] = float((nPacked >> 8) & 0xFF) / 255.0f;
}

bool CGfxVwFullViewer::getHighlightColor(std::uint32_t &nPacked) const
{
    nPacked = packColor(m_afHighlight);
    return false;
}

bool CGfxVwFullViewer::getHighlightColor(float &fR, float &fG, float &fB) const
{
    return getTriple(m_afHighlight, fR, fG, fB);
}

bool CGfxVwFullViewer::setHighlightColor(std::uint32_t nPacked)
{
    float afColor[3];
    unpackColor(nPacked, afColor);
    return setHighlightColor(afColor[0], afColor[1], afColor[2]);
}

bool CGfxVwFullViewer::setHighlightColor(float fR, float fG, float fB)
{
    setTriple(m_afHighlight, fR, fG, fB);
    // The casts rely on the order of m_apoActions: 1 box, 2 line, 3 colour highlight. Entry 0 gets
    // no colour. All three are set, so the colour is already right when setRenderActionType
    // switches between them.
    static_cast<SoBoxHighlightRenderAction *>(m_apoActions[1].get())->setColor(SbColor(fR, fG, fB));
    static_cast<SoLineHighlightRenderAction *>(m_apoActions[2].get())
        ->setColor(SbColor(fR, fG, fB));
    static_cast<CGfxColorHighlightRenderAction *>(m_apoActions[3].get())
        ->setColor(SbColor(fR, fG, fB));
    return false;
}

bool CGfxVwFullViewer::getRenderActionType(int &nType) const
{
    nType = m_nActionType;
    return false;
}

bool CGfxVwFullViewer::setRenderActionType(int nType)
{
    SoSceneManager *poManager = getSceneManager();
    // Read before the swap, because each action holds its own transparency type and the new one
    // must take over the current setting.
    const SoGLRenderAction::TransparencyType eType
        = poManager->getGLRenderAction()->getTransparencyType();
    if (nType < 0 || nType > 3) {
        poManager->getGLRenderAction()->setTransparencyType(eType);
        return true;
    }
    SoGLRenderAction *poAction = m_apoActions[nType].get();
    // An action not in use has not followed viewport changes, so it gets the current region before
    // it takes over.
    poAction->setViewportRegion(poManager->getViewportRegion());
    // The manager deletes a replaced action it made itself; ours stay with this viewer.
    poManager->setGLRenderAction(poAction);
    poAction->setTransparencyType(eType);
    m_nActionType = nType;
    return false;
}
