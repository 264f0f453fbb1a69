/*
 * Implements two shape nodes that draw an outline in a plane of constant z: a polyline kept as a
 * copied point array and a rectangle kept as two opposite corners. The rectangle is expanded to
 * five points whenever it is drawn, bounded or picked, after which both nodes use the same
 * helpers. The coordinates are plain members and not Coin fields, so the setters must call touch
 * and copyContents must copy them. Each initClass has to run before the first node of its class is
 * constructed.
 */
#include "Graphics/GfxSoXOR.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/bundles/SoMaterialBundle.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/system/gl.h>

#include <algorithm>
#include <cstring>

SO_NODE_SOURCE(CGfxSoXORLine)
SO_NODE_SOURCE(CGfxSoXORRect)

namespace {
// Draws or emits the outline's vertices at depth fZ.
template <typename TEmit>
void strip(const float (*pPoints)[2], unsigned int nCount, float fZ, TEmit fnEmit)
{
    for (unsigned int i = 0; i < nCount; ++i)
        fnEmit(SbVec3f(pPoints[i][0], pPoints[i][1], fZ));
}

// Turns two opposite corners into a closed strip. The first corner is repeated because
// GL_LINE_STRIP does not close itself: (0, 0, 2, 1) gives (0,0), (2,0), (2,1), (0,1), (0,0).
void rectPoints(const float afRect[4], float aOut[5][2])
{
    const float aCorners[5][2] = {{afRect[0], afRect[1]},
                                  {afRect[2], afRect[1]},
                                  {afRect[2], afRect[3]},
                                  {afRect[0], afRect[3]},
                                  {afRect[0], afRect[1]}};
    std::memcpy(aOut, aCorners, sizeof(aCorners));
}

void glStrip(SoGLRenderAction *poAction, bool bClearDepth, const float (*pPoints)[2],
             unsigned int nCount, float fZ)
{
    SoState *poState = poAction->getState();
    // The push and the pop below must stay paired, so that state changes made in between do not
    // reach later nodes.
    poState->push();
    SoMaterialBundle oMaterial(poAction);
    // Sends the current material ahead of the vertices, so the outline takes the colour in force
    // at this node.
    oMaterial.sendFirst();
    // Has to come before glBegin, as GL rejects glClear inside a begin/end pair. It drops the
    // depth of what was drawn so far, so shapes traversed later are no longer hidden by it either.
    if (bClearDepth)
        glClear(GL_DEPTH_BUFFER_BIT);
    glBegin(GL_LINE_STRIP);
    strip(pPoints, nCount, fZ, [](const SbVec3f &p) { glVertex3f(p[0], p[1], p[2]); });
    glEnd();
    poState->pop();
}

void boxOf(const float (*pPoints)[2], unsigned int nCount, float fZ, SbBox3f &oBox,
           SbVec3f &oCenter)
{
    // Without points the box shrinks to the single point (0, 0, fZ).
    SbVec3f oMin(0, 0, fZ), oMax(0, 0, fZ);
    for (unsigned int i = 0; i < nCount; ++i) {
        const SbVec3f p(pPoints[i][0], pPoints[i][1], fZ);
        // The first point replaces the start values, or the origin would always be inside the box.
        // Points (2,3) and (5,1) give x 2 to 5, y 1 to 3 and the centre (3.5, 2).
        if (i == 0) {
            oMin = oMax = p;
            continue;
        }
        // Only x and y are compared, since all points share fZ.
        for (int a = 0; a < 2; ++a) {
            oMin[a] = std::min(oMin[a], p[a]);
            oMax[a] = std::max(oMax[a], p[a]);
        }
    }
    oBox.setBounds(oMin, oMax);
    oCenter = (oMin + oMax) / 2.0f;
}
} // namespace

// Must be expanded after SO_NODE_CONSTRUCTOR, which sets up the field data that SO_NODE_ADD_FIELD
// adds to.
#define GFX_XOR_FIELDS                                                                             \
    SO_NODE_ADD_FIELD(m_clClearDepth, (TRUE));                                                     \
    SO_NODE_ADD_FIELD(m_clEraseLast, (FALSE));                                                     \
    SO_NODE_ADD_FIELD(m_clDepthToDraw, (0.0f));                                                    \
    SO_NODE_ADD_FIELD(m_clDepthToErase, (0.0f))

void CGfxSoXORLine::initClass() { SO_NODE_INIT_CLASS(CGfxSoXORLine, SoShape, "SoShape"); }

CGfxSoXORLine::CGfxSoXORLine()
{
    SO_NODE_CONSTRUCTOR(CGfxSoXORLine);
    GFX_XOR_FIELDS;
}

void CGfxSoXORLine::setPoints(const float (*pPoints)[2], unsigned int nCount)
{
    // A null pointer empties the line; a count of 150 is cut to 100, the size of the array.
    m_nNumPoints = pPoints ? std::min(nCount, kMaxPoints) : 0;
    if (m_nNumPoints > 0)
        std::memcpy(m_afPoints, pPoints, m_nNumPoints * sizeof(m_afPoints[0]));
    // Tells Coin of the change, which it cannot notice in a plain array; without it, caches and
    // redraws would miss the new points.
    touch();
}

void CGfxSoXORLine::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    glStrip(poAction, m_clClearDepth.getValue(), m_afPoints, m_nNumPoints,
            m_clDepthToDraw.getValue());
}

void CGfxSoXORLine::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    // Uses the drawing depth, so the box encloses the outline where it is drawn.
    boxOf(m_afPoints, m_nNumPoints, m_clDepthToDraw.getValue(), oBox, oCenter);
}

void CGfxSoXORLine::generatePrimitives(SoAction *poAction)
{
    // One vertex object is refilled for each point; it carries no detail.
    SoPrimitiveVertex oVertex;
    beginShape(poAction, LINE_STRIP);
    strip(m_afPoints, m_nNumPoints, m_clDepthToDraw.getValue(), [&](const SbVec3f &p) {
        oVertex.setPoint(p);
        shapeVertex(&oVertex);
    });
    endShape();
}

void CGfxSoXORLine::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    // The base class copies the fields only. Without the copies below, a copied node would have no
    // points.
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CGfxSoXORLine *>(poFrom);
    std::memcpy(m_afPoints, poOther->m_afPoints, sizeof(m_afPoints));
    m_nNumPoints = poOther->m_nNumPoints;
    std::memcpy(m_afErasePoints, poOther->m_afErasePoints, sizeof(m_afErasePoints));
    m_nNumErasePoints = poOther->m_nNumErasePoints;
}

void CGfxSoXORRect::initClass() { SO_NODE_INIT_CLASS(CGfxSoXORRect, SoShape, "SoShape"); }

CGfxSoXORRect::CGfxSoXORRect()
{
    SO_NODE_CONSTRUCTOR(CGfxSoXORRect);
    GFX_XOR_FIELDS;
}

// The corners may come in any order and are kept as given. After setRect(4, 3, 1, 1) getRect
// returns the same four values, while boxOf still yields x 1 to 4 and y 1 to 3.
void CGfxSoXORRect::setRect(float fX0, float fY0, float fX1, float fY1)
{
    m_afRect[0] = fX0;
    m_afRect[1] = fY0;
    m_afRect[2] = fX1;
    m_afRect[3] = fY1;
    touch();
}

void CGfxSoXORRect::getRect(float &fX0, float &fY0, float &fX1, float &fY1) const
{
    fX0 = m_afRect[0];
    fY0 = m_afRect[1];
    fX1 = m_afRect[2];
    fY1 = m_afRect[3];
}

void CGfxSoXORRect::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    // Five points, as the closing corner counts too.
    float aPoints[5][2];
    rectPoints(m_afRect, aPoints);
    glStrip(poAction, m_clClearDepth.getValue(), aPoints, 5, m_clDepthToDraw.getValue());
}

void CGfxSoXORRect::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    float aPoints[5][2];
    rectPoints(m_afRect, aPoints);
    boxOf(aPoints, 5, m_clDepthToDraw.getValue(), oBox, oCenter);
}

void CGfxSoXORRect::generatePrimitives(SoAction *poAction)
{
    float aPoints[5][2];
    rectPoints(m_afRect, aPoints);
    SoPrimitiveVertex oVertex;
    beginShape(poAction, LINE_STRIP);
    strip(aPoints, 5, m_clDepthToDraw.getValue(), [&](const SbVec3f &p) {
        oVertex.setPoint(p);
        shapeVertex(&oVertex);
    });
    endShape();
}

void CGfxSoXORRect::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CGfxSoXORRect *>(poFrom);
    // The corners are not fields either, so a copy would otherwise fall back to an all-zero
    // rectangle.
    std::memcpy(m_afRect, poOther->m_afRect, sizeof(m_afRect));
    std::memcpy(m_afErase, poOther->m_afErase, sizeof(m_afErase));
}
