/*
 * Draws a profile from its owner's points and offers the same points for the bounding box, for
 * picking and callbacks, and for vector output. These paths go through the virtual getters, so the
 * selected offset shifts them alike, and getColor is the one colour rule for screen and vector
 * output. Points, style and offsets are plain members: whoever writes style or offsets directly
 * must touch the node. The owner's array must stay valid while the node can be traversed.
 */
#include "RealTimeDisplay/RtdCrossTrackSo.h"

#include "Graphics/GfxLineNodeDraw.h"
#include "Graphics/GfxSbHSVColorMap.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/annex/HardCopy/SoVectorizeAction.h>
#include <Inventor/details/SoLineDetail.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/elements/SoMaterialBindingElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/system/gl.h>

#include <algorithm>
#include <vector>

SO_NODE_SOURCE(CRtdCrossTrackSo)

void CRtdCrossTrackSo::initClass() { SO_NODE_INIT_CLASS(CRtdCrossTrackSo, SoShape, "SoShape"); }

CRtdCrossTrackSo::CRtdCrossTrackSo()
{
    SO_NODE_CONSTRUCTOR(CRtdCrossTrackSo);
    SO_NODE_ADD_FIELD(m_clShowFlags, (FALSE));
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));
    SO_NODE_ADD_FIELD(m_clSelectedColor, (1.0f, 1.0f, 0.0f));
    SO_NODE_ADD_FIELD(m_clNumFlags, (0));
}

float CRtdCrossTrackSo::getX(int i) const { return m_pPoints[i].x; }

float CRtdCrossTrackSo::getY(int i) const
{
    // An index other than 1 falls back to offset 0, so the subscript stays in range. With y = -20,
    // index 1 and offsets {0, 1.5} the result is -18.5.
    return m_pPoints[i].y + m_afOffset[m_nOffsetIndex == 1 ? 1 : 0];
}

float CRtdCrossTrackSo::getZ(int i) const { return m_pPoints[i].z; }

std::uint8_t CRtdCrossTrackSo::getFlag(int i) const { return m_pPoints[i].flags; }

int CRtdCrossTrackSo::getNumPoints() const { return m_pPoints ? std::max(m_nCount, 0) : 0; }

void CRtdCrossTrackSo::setData(const SRtdCrossTrackPoint *pPoints, int nCount)
{
    m_pPoints = pPoints;
    m_nCount = nCount;
    // The array is not a field, so Inventor can't notice new points by itself. The touch drops
    // cached bounding boxes and asks for a redraw, also when the same pointer is handed in again
    // with fresh contents.
    touch();
    setDataChanged(true);
    setDataShared(false);
}

void CRtdCrossTrackSo::setColorCoding(int nMode)
{
    if (nMode != 2)
        m_nColorCoding = nMode;
}

void CRtdCrossTrackSo::setFlagColors(const SRtdFlagColor *pTable, int nLength)
{
    m_pFlagColors = pTable;
    m_nFlagColors = pTable ? std::max(nLength, 0) : 0;
}

void CRtdCrossTrackSo::getColor(int i, float &fRed, float &fGreen, float &fBlue) const
{
    SbColor oColor = m_clColor.getValue();
    bool bFound = false;
    if (m_clShowFlags.getValue()) {
        const std::uint8_t nFlag = getFlag(i);
        // Selection wins over the table: a flag byte of 0x81 takes the selected colour, and the
        // scan below ends before its first step.
        if (nFlag & 0x80) {
            oColor = m_clSelectedColor.getValue();
            bFound = true;
        }
        // Bounded by the table actually installed: the field is a count anyone may set.
        const int nScan = std::min(m_clNumFlags.getValue(), m_nFlagColors);
        // The first enabled entry with the whole flag byte equal wins; bits are not tested singly,
        // so flag 3 doesn't match an entry for 1. A disabled entry doesn't end the scan, and a
        // later entry for the same flag can still match.
        for (int k = 0; !bFound && m_pFlagColors && k < nScan; ++k) {
            const SRtdFlagColor &oEntry = m_pFlagColors[k];
            if (oEntry.nFlag == nFlag && oEntry.nEnabled == 1) {
                float fTransparency = 0.0f;
                oColor.setPackedValue(oEntry.nColor, fTransparency);
                bFound = true;
            }
        }
    }
    CGfxSbHSVColorMap *poMap = m_ppColorMap ? *m_ppColorMap : nullptr;
    if (!bFound && m_nColorCoding != 0 && poMap) {
        float fR = 0.0f, fG = 0.0f, fB = 0.0f;
        // The map is asked for 100 times the depth with the offset added, so a y of 12.5 looks up
        // 1250. When the call answers true the base colour stays.
        if (!poMap->getColor(100.0f * getY(i), fR, fG, fB, false))
            oColor.setValue(fR, fG, fB);
    }
    oColor.getValue(fRed, fGreen, fBlue);
}

void CRtdCrossTrackSo::drawVertex(int i, bool bColored) const
{
    // Without colouring no glColor call is made, and the vertices keep the colour that is current
    // from the material.
    if (bColored) {
        float fR = 0.0f, fG = 0.0f, fB = 0.0f;
        getColor(i, fR, fG, fB);
        glColor3f(fR, fG, fB);
    }
    glVertex3f(getX(i), getY(i), getZ(i));
}

void CRtdCrossTrackSo::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    // The material in front of the node is the base colour; the field only carries it.
    const CGfxLineRenderScope oScope(poAction, m_clColor);
    // Two lines through the same vertices take turns in front (z 0 against z -1), and a
    // break lies far behind: that needs the depth test, which a chart's pixel viewport
    // may leave off. It is restored afterwards, so the rest of the scene is unchanged.
    const GLboolean bDepthTest = glIsEnabled(GL_DEPTH_TEST);
    // The write mask is saved apart from the enable flag, because GL keeps the two separately and
    // both are put back at the end.
    GLboolean bDepthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &bDepthWrite);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    const int nCount = getNumPoints();
    if (nCount > 0) {
        const bool bColored = isColored();
        if (drawsLine()) {
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < nCount; ++i)
                drawVertex(i, bColored);
            glEnd();
        }
        if (drawsPoints()) {
            glBegin(GL_POINTS);
            for (int i = 0; i < nCount; ++i)
                drawVertex(i, bColored);
            glEnd();
        }
    }
    if (!bDepthTest)
        glDisable(GL_DEPTH_TEST);
    glDepthMask(bDepthWrite);
}

void CRtdCrossTrackSo::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    // The box is built from the shifted y values, so it encloses what is drawn. A changed offset
    // without a touch would leave a cached box at the old depth.
    gfxPointsBox(
        getNumPoints(), [this](int i) { return SbVec3f(getX(i), getY(i), getZ(i)); }, oBox,
        oCenter);
}

void CRtdCrossTrackSo::emitPrimitives(SoAction *poAction, bool bLine, bool bPoints,
                                      bool bMaterialIndex)
{
    const int nCount = getNumPoints();
    // Two details in turn: a segment's first vertex still points at its own while the
    // second is emitted.
    SoPointDetail aoDetail[2];
    SoPrimitiveVertex oVertex;
    auto emit = [&](TriangleShape eKind) {
        beginShape(poAction, eKind);
        for (int i = 0; i < nCount; ++i) {
            // The coordinate index is the beam, so a pick tells which sounding it hit.
            SoPointDetail &oDetail = aoDetail[i % 2];
            oDetail.setCoordinateIndex(i);
            oVertex.setDetail(&oDetail);
            // Material indices are needed only where the caller has set one colour per point. They
            // restart at 0 with each shape, so the line and the points of one beam share a colour.
            if (bMaterialIndex) {
                oDetail.setMaterialIndex(i);
                oVertex.setMaterialIndex(i);
            }
            oVertex.setPoint(SbVec3f(getX(i), getY(i), getZ(i)));
            shapeVertex(&oVertex);
        }
        endShape();
    };
    if (nCount <= 0)
        return;
    if (bLine)
        emit(LINE_STRIP);
    if (bPoints)
        emit(POINTS);
}

// The vector output takes what the screen shows: one colour per point, by the colour rule
// when colour coding is on, else the material's.
void CRtdCrossTrackSo::generateVectorized(SoAction *poAction)
{
    SoState *poState = poAction->getState();
    // The colours and the binding set below hold only until the pop, so nodes traversed later
    // don't inherit them. The primitives must be emitted before it, since the action reads this
    // state while it receives them.
    poState->push();
    const SbColor oDiffuse = SoLazyElement::getDiffuse(poState, 0);
    if (m_nColorCoding == 0) {
        // The field takes over the material's colour with notification off; otherwise writing it
        // during a traversal would mark the scene as changed and could set off another redraw.
        const SbBool bNotify = m_clColor.enableNotify(FALSE);
        m_clColor.setValue(oDiffuse);
        m_clColor.enableNotify(bNotify);
    }
    const int nCount = getNumPoints();
    // Each entry starts as the material's colour, so with colour coding off the loop does nothing
    // and the array is already right. An empty profile still gets one entry, which gives
    // setDiffuse a valid colour.
    std::vector<SbColor> aoColors(static_cast<size_t>(std::max(nCount, 1)), oDiffuse);
    for (int i = 0; m_nColorCoding != 0 && i < nCount; ++i) {
        float fR = 0.0f, fG = 0.0f, fB = 0.0f;
        getColor(i, fR, fG, fB);
        aoColors[static_cast<size_t>(i)].setValue(fR, fG, fB);
    }
    // The lazy element refers to the colour array instead of copying it, so the array and the
    // packer have to live until the pop.
    SoColorPacker oPacker;
    SoLazyElement::setDiffuse(poState, this, static_cast<int32_t>(aoColors.size()), aoColors.data(),
                              &oPacker);
    SoMaterialBindingElement::set(poState, this, SoMaterialBindingElement::PER_VERTEX);
    emitPrimitives(poAction, drawsLine(), drawsPoints(), true);
    poState->pop();
}

void CRtdCrossTrackSo::generatePrimitives(SoAction *poAction)
{
    if (poAction->isOfType(SoVectorizeAction::getClassTypeId())) {
        generateVectorized(poAction);
        return;
    }
    // Picks and callbacks see the points of a node that draws both, never its segments.
    emitPrimitives(poAction, m_nStyle == kLineOnly, drawsPoints(), false);
}

// The part index is the beam of the segment's first vertex: a hit between beams 7 and 8 gives part
// index 7, with the two point details naming 7 and 8. This relies on emitPrimitives attaching an
// SoPointDetail to each vertex.
SoDetail *CRtdCrossTrackSo::createLineSegmentDetail(SoRayPickAction *,
                                                    const SoPrimitiveVertex *poV1,
                                                    const SoPrimitiveVertex *poV2, SoPickedPoint *)
{
    auto *poDetail = new SoLineDetail;
    const auto *poD1 = static_cast<const SoPointDetail *>(poV1->getDetail());
    const auto *poD2 = static_cast<const SoPointDetail *>(poV2->getDetail());
    if (poD1) {
        poDetail->setPoint0(poD1);
        poDetail->setPartIndex(poD1->getCoordinateIndex());
    }
    if (poD2)
        poDetail->setPoint1(poD2);
    return poDetail;
}

void CRtdCrossTrackSo::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    // The point array and its count are not taken over, so a newly made copy draws nothing until
    // it gets its own setData.
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CRtdCrossTrackSo *>(poFrom);
    m_nColorCoding = poOther->m_nColorCoding;
    m_nStyle = poOther->m_nStyle;
    m_ppColorMap = poOther->m_ppColorMap;
    m_pFlagColors = nullptr;
    m_nFlagColors = 0;
}
