#pragma once

// What the scene-graph tests of the displays share: a node held for the test's length, its
// bounding box and its visibility.

#include "Graphics/GfxShShape.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoNode.h>

// A new node of type T, referenced for the holder's lifetime.
template <typename T>
struct SRef {
    SRef() : po(new T) { po->ref(); }
    ~SRef() { po->unref(); }
    SRef(const SRef &) = delete;
    SRef &operator=(const SRef &) = delete;
    T *po;
};

inline SbBox3f boxOf(SoNode *poNode)
{
    SoGetBoundingBoxAction oAction(SbViewportRegion(100, 100));
    oAction.apply(poNode);
    return oAction.getBoundingBox();
}

inline bool visible(CGfxShShape *po)
{
    bool b = false;
    po->isVisible(b);
    return b;
}
