#pragma once

// Render and primitive generation of the grid nodes over the shared strip walk.
#include "Graphics/GfxGridStrips.h"

#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/details/SoFaceDetail.h>
#include <Inventor/details/SoPointDetail.h>

class SoGLRenderAction;

// The immediate-mode steps of a grid render, kept out of this header so that its users
// need no OpenGL headers: the state pushed and the lazy elements sent, strips begun and
// ended, one vertex with its optional normal and colour, and the state popped.
void gfxGridRenderBegin(SoGLRenderAction *poAction);
void gfxGridRenderEnd(SoGLRenderAction *poAction);
void gfxGridStripBegin();
void gfxGridStripEnd();
void gfxGridVertex(const float *pNormal, const float *pRgb, const SbVec3f &oPoint);

// Draws the strips in immediate mode. oRules gives point(record) as SbVec3f,
// normal(g) as a float triple or null for none, and color(g, record, rgb) true when it
// wrote a colour to send. The caller has checked shouldGLRender.
template <typename Rules>
void gfxGridGLRender(SoGLRenderAction *poAction, const SGfxGridLayout &o, const Rules &oRules)
{
    gfxGridRenderBegin(poAction);
    float afRgb[3] = {0.5f, 0.5f, 0.5f};
    gfxWalkGridStrips(
        o, [] { gfxGridStripBegin(); },
        [&](int g, int nRecord, bool) {
            const bool bColour = oRules.color(g, nRecord, afRgb);
            gfxGridVertex(oRules.normal(g), bColour ? afRgb : nullptr, oRules.point(nRecord));
        },
        [] { gfxGridStripEnd(); });
    gfxGridRenderEnd(poAction);
}

// The same strips as triangle-strip primitives for picks and other primitive actions.
// Vertices carry only their points; after a column's lower vertex, the detail names that
// vertex's record, so the vertices that follow report it. fnBegin, fnVertex(SoPrimitiveVertex
// *) and fnEnd are the node's beginShape, shapeVertex and endShape.
template <typename PointFn, typename BeginFn, typename VertexFn, typename EndFn>
void gfxGridPrimitives(const SGfxGridLayout &o, PointFn fnPoint, BeginFn fnBegin, VertexFn fnVertex,
                       EndFn fnEnd)
{
    SoPrimitiveVertex oVertex;
    // A strip's triangle holds its three vertices' detail pointers: three details in turn
    // keep what each vertex reported when it was emitted.
    SoPointDetail aoDetail[3];
    int nNext = 0;
    int nLowerRecord = 0;
    gfxWalkGridStrips(
        o, fnBegin,
        [&](int, int nRecord, bool bLower) {
            SoPointDetail &oDetail = aoDetail[nNext];
            nNext = (nNext + 1) % 3;
            oDetail.setCoordinateIndex(nLowerRecord);
            oVertex.setDetail(&oDetail);
            oVertex.setPoint(fnPoint(nRecord));
            fnVertex(&oVertex);
            if (bLower)
                nLowerRecord = nRecord;
        },
        fnEnd);
}

// A picked triangle's detail: its three vertices' point details, so a pick tells which
// records it hit (each vertex names the record of the last lower vertex before it).
inline SoDetail *gfxGridTriangleDetail(const SoPrimitiveVertex *poV1, const SoPrimitiveVertex *poV2,
                                       const SoPrimitiveVertex *poV3)
{
    auto *poFace = new SoFaceDetail;
    poFace->setNumPoints(3);
    const SoPrimitiveVertex *apo[3] = {poV1, poV2, poV3};
    for (int i = 0; i < 3; ++i)
        if (const auto *poPoint = dynamic_cast<const SoPointDetail *>(apo[i]->getDetail()))
            poFace->setPoint(i, poPoint);
    return poFace;
}
