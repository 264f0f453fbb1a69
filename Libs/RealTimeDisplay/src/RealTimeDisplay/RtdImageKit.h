#pragma once

// The hand-over that every image kit makes to its node, one body for all of them: the kit
// may have lost its node (never in practice), the node keeps the pointer without copying.
namespace rtdImageKit {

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
