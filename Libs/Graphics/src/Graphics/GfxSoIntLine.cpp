#include "Graphics/GfxSoIntLine.h"

#include "Graphics/GfxLineNodeDraw.h"

#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/system/gl.h>

#include <algorithm>
#include <limits>

namespace {
int saturate(std::int64_t nValue)
{
    return int(std::clamp<std::int64_t>(nValue, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}
} // namespace

void CGfxSoIntLine::setOrigin(int nX, int nY)
{
    m_nOriginX = nX;
    m_nOriginY = nY;
    touch();
}

int CGfxSoIntLine::relativeX(std::int32_t nX) const
{
    return saturate(std::int64_t(nX) - m_nOriginX);
}

int CGfxSoIntLine::relativeY(std::int32_t nY) const
{
    return saturate(std::int64_t(nY) - m_nOriginY);
}

int CGfxSoIntLine::scaledDepth(std::int32_t nZ) const
{
    const std::int64_t nDepth = m_bNegateDepth ? -std::int64_t(nZ) : std::int64_t(nZ);
    return saturate(nDepth * m_nDepthScale);
}

std::int8_t CGfxSoIntLine::pointFlag(int) const { return 0; }

SbColor CGfxSoIntLine::pointColor(int i) const
{
    SGfxPointColorInput oIn;
    oIn.bShowFlags = hasFlags() && m_clShowFlags.getValue();
    oIn.nFlag = oIn.bShowFlags ? pointFlag(i) : 0;
    oIn.pFlagColors = flagColors();
    oIn.nNumFlags = m_clNumFlags.getValue();
    oIn.bColorByValue = m_nColorByValue != 0;
    oIn.poColorMap = m_poColorMap;
    oIn.fValue = oIn.bColorByValue ? float(getPointValue(i)) : 0.0f;
    oIn.oBase = m_clColor.getValue();
    oIn.oSelected = m_clSelectedColor.getValue();
    return gfxPointColor(oIn);
}

SbVec3f CGfxSoIntLine::point(int i) const
{
    return SbVec3f(float(getPointX(i)), float(getPointY(i)), float(getPointZ(i)));
}

void CGfxSoIntLine::drawPoint(int i, bool bColored) const
{
    if (bColored) {
        const SbColor oColor = pointColor(i);
        glColor3f(oColor[0], oColor[1], oColor[2]);
    }
    const SbVec3f oPoint = point(i);
    glVertex3f(oPoint[0], oPoint[1], oPoint[2]);
}

void CGfxSoIntLine::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    const CGfxLineRenderScope oScope(poAction, m_clColor);
    const bool bColored = m_nColorByValue != 0 || m_clShowFlags.getValue();
    gfxDrawLineModes(m_nDrawMode, getNumPoints(), [&](int i) { drawPoint(i, bColored); });
}

void CGfxSoIntLine::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    gfxPointsBox(
        getNumPoints(), [this](int i) { return point(i); }, oBox, oCenter);
}

void CGfxSoIntLine::generatePrimitives(SoAction *poAction)
{
    const int nCount = getNumPoints();
    if (nCount <= 0)
        return;
    const bool bLine = m_nDrawMode == 1 || (m_nDrawMode != 2 && m_nPickPoints == 0);
    const bool bPoints = m_nDrawMode == 2 || (m_nDrawMode != 1 && m_nPickPoints == 1);
    SoPointDetail oDetail;
    SoPrimitiveVertex oVertex;
    oVertex.setDetail(&oDetail);
    auto shape = [&](TriangleShape eKind) {
        beginShape(poAction, eKind);
        for (int i = 0; i < nCount; ++i) {
            oDetail.setCoordinateIndex(i);
            oVertex.setPoint(point(i));
            shapeVertex(&oVertex);
        }
        endShape();
    };
    if (bLine)
        shape(LINE_STRIP);
    if (bPoints)
        shape(POINTS);
}

void CGfxSoIntLine::copyLineSettings(const CGfxSoIntLine &oFrom)
{
    m_nColorByValue = oFrom.m_nColorByValue;
    m_nDrawMode = oFrom.m_nDrawMode;
    m_nPickPoints = oFrom.m_nPickPoints;
    m_bNegateDepth = oFrom.m_bNegateDepth;
}

// ---- the concrete nodes

#define GFX_DEFINE_INT_LINE_NODE(ClassName, PointType, X, Y, Z, Value)                             \
    SO_NODE_ABSTRACT_SOURCE(ClassName)                                                             \
    void ClassName::initClass() { SO_NODE_INIT_ABSTRACT_CLASS(ClassName, SoShape, "SoShape"); }    \
    ClassName::ClassName()                                                                         \
    {                                                                                              \
        SO_NODE_CONSTRUCTOR(ClassName);                                                            \
        SO_NODE_ADD_FIELD(m_clShowFlags, (FALSE));                                                 \
        SO_NODE_ADD_FIELD(m_clColor, (0.5f, 0.0f, 0.5f));                                          \
        SO_NODE_ADD_FIELD(m_clSelectedColor, (1.0f, 1.0f, 0.0f));                                  \
        SO_NODE_ADD_FIELD(m_clNumFlags, (0));                                                      \
    }                                                                                              \
    int ClassName::getPointX(int i) const { return X; }                                            \
    int ClassName::getPointY(int i) const { return Y; }                                            \
    int ClassName::getPointZ(int i) const                                                          \
    {                                                                                              \
        (void)i;                                                                                   \
        return Z;                                                                                  \
    }                                                                                              \
    int ClassName::getPointValue(int i) const                                                      \
    {                                                                                              \
        (void)i;                                                                                   \
        return Value;                                                                              \
    }                                                                                              \
    void ClassName::setPoints(const PointType *pPoints, int nCount)                                \
    {                                                                                              \
        m_pPoints = pPoints;                                                                       \
        m_nNumPoints = nCount;                                                                     \
        touch();                                                                                   \
    }                                                                                              \
    void ClassName::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)          \
    {                                                                                              \
        inherited::copyContents(poFrom, bCopyConnections);                                         \
        copyLineSettings(*static_cast<const ClassName *>(poFrom));                                 \
    }

GFX_DEFINE_INT_LINE_NODE(CGfxSoLine2i, SGfxSbPoint2i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), 0, 0)
GFX_DEFINE_INT_LINE_NODE(CGfxSoLine3i, SGfxSbPoint3i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), scaledDepth(m_pPoints[i].z), m_pPoints[i].z)
GFX_DEFINE_INT_LINE_NODE(CGfxSoFlagLine2i, SGfxSbFlagPoint2i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), 0, 0)
GFX_DEFINE_INT_LINE_NODE(CGfxSoFlagLine3i, SGfxSbFlagPoint3i, relativeX(m_pPoints[i].x),
                         relativeY(m_pPoints[i].y), scaledDepth(m_pPoints[i].z), m_pPoints[i].z)
#undef GFX_DEFINE_INT_LINE_NODE

#define GFX_DEFINE_FLAG_ACCESS(ClassName)                                                          \
    std::int8_t ClassName::getPointFlag(int i) const { return m_pPoints[i].flag; }                 \
    bool ClassName::hasFlags() const { return true; }                                              \
    std::int8_t ClassName::pointFlag(int i) const { return getPointFlag(i); }                      \
    const SGfxSoFlagColor *ClassName::flagColors() const { return m_pFlagColors; }

GFX_DEFINE_FLAG_ACCESS(CGfxSoFlagLine2i)
GFX_DEFINE_FLAG_ACCESS(CGfxSoFlagLine3i)
#undef GFX_DEFINE_FLAG_ACCESS
