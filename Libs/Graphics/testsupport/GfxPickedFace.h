#pragma once

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/details/SoFaceDetail.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/nodes/SoNode.h>

#include <vector>

// What a ray through one pixel of a 100 x 100 viewport hits: the coordinate index of each
// corner of the picked face (empty when nothing, or no face, was hit) and the hit point.
struct SGfxPickedFace {
    std::vector<int> anCorners;
    SbVec3f oPoint{0.0f, 0.0f, 0.0f};
};

inline SGfxPickedFace gfxPickFace(SoNode *poRoot, short x, short y)
{
    SGfxPickedFace o;
    SoRayPickAction oPick(SbViewportRegion(100, 100));
    oPick.setPoint(SbVec2s(x, y));
    oPick.apply(poRoot);
    const SoPickedPoint *poHit = oPick.getPickedPoint();
    if (!poHit)
        return o;
    o.oPoint = poHit->getPoint();
    const auto *poFace = dynamic_cast<const SoFaceDetail *>(poHit->getDetail());
    if (!poFace)
        return o;
    for (int i = 0; i < poFace->getNumPoints(); ++i)
        o.anCorners.push_back(poFace->getPoint(i)->getCoordinateIndex());
    return o;
}
