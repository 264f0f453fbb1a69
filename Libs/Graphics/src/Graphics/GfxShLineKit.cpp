/*
 * Maps the fill mode of a line kit onto the draw mode of its line node, for both node types.
 */
#include "Graphics/GfxShLineKit.h"

#include "Graphics/GfxSoFlagLine.h"
#include "Graphics/GfxSoIntLine.h"

template <typename TNode>
bool CGfxShLineKit<TNode>::getFillMode(int &nMode) const
{
    static const int kFillModes[] = {0, 1, 2, 2, 2, 2};
    const TNode *poNode = getLineNode();
    if (poNode && poNode->m_nDrawMode >= 0 && poNode->m_nDrawMode <= 5)
        nMode = kFillModes[poNode->m_nDrawMode];
    return false;
}

template <typename TNode>
bool CGfxShLineKit<TNode>::setFillMode(int nMode)
{
    if (nMode < 0 || nMode > 2)
        return true;
    setDrawMode(nMode);
    return false;
}

template <typename TNode>
void CGfxShLineKit<TNode>::setDrawMode(int nMode)
{
    TNode *poNode = getLineNode();
    if (!poNode || nMode < 0 || nMode > 5)
        return;
    poNode->m_nDrawMode = nMode;
    // m_nDrawMode is a plain member, not a field, so it takes touch() to tell the scene of the
    // change.
    poNode->touch();
}

// The member bodies live here, so each node type needs an instantiation.
template class CGfxShLineKit<CGfxSoFlagLine>;
template class CGfxShLineKit<CGfxSoIntLine>;
