#pragma once

#include <Inventor/nodekits/SoBaseKit.h>

// What every image kit does with its node, one body for all of them: the kit holds a
// reference on its node, which is its "shape" part; the node keeps the image's pointer
// without copying; the kit may have lost its node (never in practice).
namespace rtdImageKit {

// A new node as the kit's shape part, with the kit's reference on it.
template <typename TNode>
TNode *makeShape(SoBaseKit &oKit)
{
    auto *poNode = new TNode;
    poNode->ref();
    (void)oKit.getPart("shapeHints", TRUE);
    oKit.setPart("shape", poNode);
    return poNode;
}

// A kit's copy draws what the original's node draws: a copy of that node replaces the
// copy's own one.
template <typename TNode>
void copyShape(SoBaseKit &oKit, TNode *&poNode, const TNode *poFrom)
{
    if (!poFrom)
        return;
    auto *poCopy = static_cast<TNode *>(poFrom->copy(TRUE));
    poCopy->ref();
    if (poNode)
        poNode->unref();
    poNode = poCopy;
    oKit.setPart("shape", poNode);
    (void)oKit.getPart("shapeHints", TRUE);
}

template <typename TNode>
void releaseShape(TNode *poNode)
{
    if (poNode)
        poNode->unref();
}

template <typename TNode, typename TData>
void setData(TNode *poNode, TData *pData)
{
    if (poNode)
        poNode->setData(pData);
}

// Only the two draw modes exist; anything else leaves the node as it is.
template <typename TNode>
void setDrawMode(TNode *poNode, int nMode)
{
    if (poNode && (nMode == 0 || nMode == 1))
        poNode->setDrawMode(nMode);
}

} // namespace rtdImageKit
