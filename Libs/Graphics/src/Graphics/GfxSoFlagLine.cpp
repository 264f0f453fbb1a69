#include "Graphics/GfxSoFlagLine.h"

#include "Graphics/GfxLineNodeDraw.h"
#include "Graphics/GfxSbColorMap.h"

#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/system/gl.h>

#include <algorithm>

SO_NODE_ABSTRACT_SOURCE(CGfxSoFlagLine)

SbColor gfxPointColor(const SGfxPointColorInput &oIn)
{
    if (oIn.bShowFlags) {
        if (oIn.nFlag < 0)
            return oIn.oSelected;
        for (int i = 0; oIn.pFlagColors && i < oIn.nNumFlags; ++i) {
            const SGfxSoFlagColor &oEntry = oIn.pFlagColors[i];
            if (oEntry.m_nFlag == oIn.nFlag && oEntry.m_nEnabled == 1) {
                SbColor oColor;
                float fTransparency = 0.0f;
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

void CGfxSoFlagLine::initClass()
{
    SO_NODE_INIT_ABSTRACT_CLASS(CGfxSoFlagLine, SoShape, "SoShape");
}

CGfxSoFlagLine::CGfxSoFlagLine()
{
    SO_NODE_CONSTRUCTOR(CGfxSoFlagLine);
    SO_NODE_ADD_FIELD(m_clShowFlags, (FALSE));
    SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));
    SO_NODE_ADD_FIELD(m_clSelectedColor, (1.0f, 1.0f, 0.0f));
    SO_NODE_ADD_FIELD(m_clNumFlags, (0));
}

SbColor CGfxSoFlagLine::pointColor(int i) const
{
    SGfxPointColorInput oIn;
    oIn.bShowFlags = m_clShowFlags.getValue();
    oIn.nFlag = oIn.bShowFlags ? getPointFlag(i) : 0;
    oIn.pFlagColors = m_pFlagColors;
    oIn.nNumFlags = m_clNumFlags.getValue();
    oIn.bColorByValue = m_nColorByValue != 0;
    oIn.poColorMap = m_poColorMap;
    oIn.fValue = oIn.bColorByValue ? getPointValue(i) : 0.0f;
    oIn.oBase = m_clColor.getValue();
    oIn.oSelected = m_clSelectedColor.getValue();
    return gfxPointColor(oIn);
}

void CGfxSoFlagLine::drawPoint(int i, bool bColored) const
{
    if (bColored) {
        const SbColor oColor = pointColor(i);
        glColor3f(oColor[0], oColor[1], oColor[2]);
    }
    glVertex3f(getPointX(i), getPointY(i), getPointZ(i));
}

void CGfxSoFlagLine::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    const CGfxLineRenderScope oScope(poAction, m_clColor);
    const bool bColored = m_nColorByValue != 0 || m_clShowFlags.getValue();
    gfxDrawLineModes(m_nDrawMode, getNumPoints(), [&](int i) { drawPoint(i, bColored); });
}

void CGfxSoFlagLine::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    gfxPointsBox(
        getNumPoints(), [this](int i) { return SbVec3f(getPointX(i), getPointY(i), getPointZ(i)); },
        oBox, oCenter);
}

void CGfxSoFlagLine::generatePrimitives(SoAction *poAction)
{
    const int nCount = getNumPoints();
    if (nCount <= 0)
        return;
    const bool bLine = m_nDrawMode == 1 || (m_nDrawMode != 2 && m_nPickPoints == 0);
    const bool bPoints = m_nDrawMode == 2 || (m_nDrawMode != 1 && m_nPickPoints == 1);
    SoPointDetail oDetail;
    SoPrimitiveVertex oVertex;
    oVertex.setDetail(&oDetail);
    auto emit = [&](TriangleShape eKind) {
        beginShape(poAction, eKind);
        for (int i = 0; i < nCount; ++i) {
            oDetail.setCoordinateIndex(i);
            oVertex.setPoint(SbVec3f(getPointX(i), getPointY(i), getPointZ(i)));
            shapeVertex(&oVertex);
        }
        endShape();
    };
    if (bLine)
        emit(LINE_STRIP);
    if (bPoints)
        emit(POINTS);
}

// ---- the concrete nodes

#define GFX_DEFINE_LINE_NODE(ClassName, PointType, ShowFlags, X, Y, Z, Value, Flag)                \
    SO_NODE_SOURCE(ClassName)                                                                      \
    void ClassName::initClass()                                                                    \
    {                                                                                              \
        SO_NODE_INIT_CLASS(ClassName, CGfxSoFlagLine, "CGfxSoFlagLine");                           \
    }                                                                                              \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        m_clShowFlags = ShowFlags;                                                                 \
    }                                                                                              \
    float ClassName::getPointX(int i) const { return X; }                                          \
    float ClassName::getPointY(int i) const { return Y; }                                          \
    float ClassName::getPointZ(int i) const                                                        \
    {                                                                                              \
        (void)i;                                                                                   \
        return Z;                                                                                  \
    }                                                                                              \
    float ClassName::getPointValue(int i) const                                                    \
    {                                                                                              \
        (void)i;                                                                                   \
        return Value;                                                                              \
    }                                                                                              \
    std::int8_t ClassName::getPointFlag(int i) const                                               \
    {                                                                                              \
        (void)i;                                                                                   \
        return Flag;                                                                               \
    }                                                                                              \
    void ClassName::setPoints(const PointType *pPoints, int nCount)                                \
    {                                                                                              \
        m_pPoints = pPoints;                                                                       \
        m_nNumPoints = nCount;                                                                     \
        touch();                                                                                   \
        setPointsChanged(true);                                                                    \
        setPointsShared(false);                                                                    \
    }                                                                                              \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        const auto *poOther = static_cast<const ClassName *>(poFrom);                              \
        m_pPoints = poOther->m_pPoints;                                                            \
        m_nNumPoints = poOther->m_nNumPoints;                                                      \
        m_fDepth = poOther->m_fDepth;                                                              \
    }

GFX_DEFINE_LINE_NODE(CGfxSoLine2f, SGfxSbPoint2f, FALSE, m_pPoints[i].x, m_pPoints[i].y, 0.0f, 0.0f,
                     0)
GFX_DEFINE_LINE_NODE(CGfxSoLine25f, SGfxSbPoint2f, FALSE, m_pPoints[i].x, m_pPoints[i].y, m_fDepth,
                     m_fDepth, 0)
GFX_DEFINE_LINE_NODE(CGfxSoLine3f, SGfxSbPoint3f, FALSE, m_pPoints[i].x, m_pPoints[i].y,
                     scaledDepth(m_pPoints[i].z), m_pPoints[i].z, 0)
GFX_DEFINE_LINE_NODE(CGfxSoFlagLine2f, SGfxSbFlagPoint2f, m_clShowFlags.getValue(), m_pPoints[i].x,
                     m_pPoints[i].y, 0.0f, 0.0f, m_pPoints[i].flag)
GFX_DEFINE_LINE_NODE(CGfxSoFlagLine25f, SGfxSbFlagPoint2f, m_clShowFlags.getValue(), m_pPoints[i].x,
                     m_pPoints[i].y, m_fDepth, m_fDepth, m_pPoints[i].flag)
GFX_DEFINE_LINE_NODE(CGfxSoFlagLine3f, SGfxSbFlagPoint3f, m_clShowFlags.getValue(), m_pPoints[i].x,
                     m_pPoints[i].y, scaledDepth(m_pPoints[i].z), m_pPoints[i].z, m_pPoints[i].flag)
#undef GFX_DEFINE_LINE_NODE
