/*
 * Draws, bounds and picks the points of a line node through one template that reads each point
 * from its concrete node. GLRender passes drawPoint to gfxDrawLineModes, and drawPoint gets its
 * colour from pointColor, which gathers the inputs for gfxPointColor. Bounds and picking read the
 * same linePoint as the drawing, so the three agree on positions. The template bodies live here,
 * so each node type needs its instantiation at the end.
 */
#include "Graphics/GfxSoLineShape.h"

#include "Graphics/GfxLineNodeDraw.h"
#include "Graphics/GfxSbColorMap.h"
#include "Graphics/GfxSoFlagLine.h"
#include "Graphics/GfxSoIntLine.h"

#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/system/gl.h>

SbColor gfxPointColor(const SGfxPointColorInput &oIn)
{
    if (oIn.bShowFlags) {
        // A negative flag means selected and is tested before the table, so a table entry with a
        // negative flag has no effect.
        if (oIn.nFlag < 0)
            return oIn.oSelected;
        // The first enabled match wins. With flag 3, a disabled entry for 3 is passed over and a
        // later enabled one is used; without a match the by-value or base colour decides.
        for (int i = 0; oIn.pFlagColors && i < oIn.nNumFlags; ++i) {
            const SGfxSoFlagColor &oEntry = oIn.pFlagColors[i];
            if (oEntry.m_nFlag == oIn.nFlag && oEntry.m_nEnabled == 1) {
                SbColor oColor;
                float fTransparency = 0.0f;
                // 0xFF0000FF unpacks to (1, 0, 0); the alpha byte goes into fTransparency, which
                // is dropped.
                oColor.setPackedValue(oEntry.m_nColor, fTransparency);
                return oColor;
            }
        }
    }
    if (oIn.bColorByValue && oIn.poColorMap) {
        float fR = 0, fG = 0, fB = 0;
        (void)oIn.poColorMap->getColor(oIn.fValue, fR, fG, fB, false);
        return SbColor(fR, fG, fB);
    }
    return oIn.oBase;
}

template <typename TNode>
SbColor CGfxSoLineShape<TNode>::pointColor(int i) const
{
    SGfxPointColorInput oIn;
    oIn.bShowFlags = node().lineShowsFlags();
    // The flag and the value are asked of the node only when their mode is on.
    oIn.nFlag = oIn.bShowFlags ? node().lineFlag(i) : 0;
    oIn.pFlagColors = node().lineFlagColors();
    oIn.nNumFlags = m_clNumFlags.getValue();
    oIn.bColorByValue = m_nColorByValue != 0;
    oIn.poColorMap = m_poColorMap;
    oIn.fValue = oIn.bColorByValue ? node().lineValue(i) : 0.0f;
    oIn.oBase = m_clColor.getValue();
    oIn.oSelected = m_clSelectedColor.getValue();
    return gfxPointColor(oIn);
}

template <typename TNode>
void CGfxSoLineShape<TNode>::drawPoint(int i, bool bColored) const
{
    if (bColored) {
        // GL takes the current colour at glVertex, so the colour must be sent first.
        const SbColor oColor = pointColor(i);
        glColor3f(oColor[0], oColor[1], oColor[2]);
    }
    const SbVec3f oPoint = node().linePoint(i);
    glVertex3f(oPoint[0], oPoint[1], oPoint[2]);
}

template <typename TNode>
void CGfxSoLineShape<TNode>::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    // Named so that it lives until the drawing is done; a temporary would end before the first
    // vertex.
    const CGfxLineRenderScope oScope(poAction, m_clColor);
    const bool bColored = m_nColorByValue != 0 || m_clShowFlags.getValue();
    gfxDrawLineModes(m_nDrawMode, node().getNumPoints(), [&](int i) { drawPoint(i, bColored); });
}

template <typename TNode>
void CGfxSoLineShape<TNode>::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    gfxPointsBox(
        node().getNumPoints(), [this](int i) { return node().linePoint(i); }, oBox, oCenter);
}

template <typename TNode>
void CGfxSoLineShape<TNode>::generatePrimitives(SoAction *poAction)
{
    const int nCount = node().getNumPoints();
    if (nCount <= 0)
        return;
    // Draw mode 1 gives the line alone and mode 2 the points alone. In other modes m_nPickPoints
    // chooses: the defaults, mode 0 and 1, emit only points, while 0 emits only the line.
    const bool bLine = m_nDrawMode == 1 || (m_nDrawMode != 2 && m_nPickPoints == 0);
    const bool bPoints = m_nDrawMode == 2 || (m_nDrawMode != 1 && m_nPickPoints == 1);
    SoPointDetail oDetail;
    SoPrimitiveVertex oVertex;
    // The vertex keeps a pointer to oDetail, so updating the index in the loop is enough to tell a
    // pick which point it hit.
    oVertex.setDetail(&oDetail);
    auto emit = [&](TriangleShape eKind) {
        beginShape(poAction, eKind);
        for (int i = 0; i < nCount; ++i) {
            oDetail.setCoordinateIndex(i);
            oVertex.setPoint(node().linePoint(i));
            shapeVertex(&oVertex);
        }
        endShape();
    };
    if (bLine)
        emit(LINE_STRIP);
    if (bPoints)
        emit(POINTS);
}

template class CGfxSoLineShape<CGfxSoFlagLine>;
template class CGfxSoLineShape<CGfxSoIntLine>;
