#pragma once

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoNode.h>
#include <Inventor/nodes/SoShape.h>

// A new node of type T, referenced for the life of the holder.
template <typename T>
struct SGfxRef {
    SGfxRef() : po(new T) { po->ref(); }
    ~SGfxRef() { po->unref(); }
    T *po;
};

// The bounding box the node's subgraph reports in a 100 x 100 viewport.
inline SbBox3f gfxBoxOf(SoNode *poNode)
{
    SoGetBoundingBoxAction oAction(SbViewportRegion(100, 100));
    oAction.apply(poNode);
    return oAction.getBoundingBox();
}

// The points and line segments the shapes below a node generate.
struct SGfxPrimitiveCount {
    int nPoints = 0;
    int nSegments = 0;
};

inline SGfxPrimitiveCount gfxPrimitivesOf(SoNode *poNode)
{
    SGfxPrimitiveCount oCount;
    SoCallbackAction oAction;
    oAction.addPointCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *) {
            ++static_cast<SGfxPrimitiveCount *>(pData)->nPoints;
        },
        &oCount);
    oAction.addLineSegmentCallback(
        SoShape::getClassTypeId(),
        [](void *pData, SoCallbackAction *, const SoPrimitiveVertex *, const SoPrimitiveVertex *) {
            ++static_cast<SGfxPrimitiveCount *>(pData)->nSegments;
        },
        &oCount);
    oAction.apply(poNode);
    return oCount;
}
