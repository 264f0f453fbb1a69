#include "Graphics/GclDataSeries.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/system/gl.h>

#include <algorithm>

SO_NODE_ABSTRACT_SOURCE(CGclDataSeriesSo)

void CGclDataSeriesSo::initClass()
{
    SO_NODE_INIT_ABSTRACT_CLASS(CGclDataSeriesSo, SoShape, "SoShape");
}

CGclDataSeriesSo::CGclDataSeriesSo() { SO_NODE_CONSTRUCTOR(CGclDataSeriesSo); }

const CGclDataSource *CGclDataSeriesSo::source(int &nCount) const
{
    nCount = 0;
    const CGclDataSource *poSource = m_ppoSource ? *m_ppoSource : nullptr;
    if (poSource)
        nCount = std::max(0, poSource->getNumPoints());
    return nCount > 0 ? poSource : nullptr;
}

void CGclDataSeriesSo::GLRender(SoGLRenderAction *poAction)
{
    if (!shouldGLRender(poAction))
        return;
    SoState *poState = poAction->getState();
    poState->push();
    SoGLLazyElement::getInstance(poState)->send(poState, SoLazyElement::ALL_MASK);
    int nCount = 0;
    if (const CGclDataSource *poSource = source(nCount)) {
        const bool bColors = poSource->hasColors();
        auto vertex = [&](int i) {
            float fX = 0, fY = 0, fZ = 0;
            if (bColors) {
                float fR = 0, fG = 0, fB = 0;
                poSource->getPointColor(i, fR, fG, fB);
                glColor3f(fR, fG, fB);
            }
            poSource->getPoint(i, fX, fY, fZ);
            glVertex3f(fX, fY, fZ);
        };
        if (m_nDrawMode == 1 || m_nDrawMode == 2) {
            glBegin(GL_LINE_STRIP);
            for (int i = 0; i < nCount; ++i)
                vertex(i);
            glEnd();
        }
        if (m_nDrawMode == 0 || m_nDrawMode == 2) {
            glBegin(GL_POINTS);
            for (int i = 0; i < nCount; ++i)
                vertex(i);
            glEnd();
        }
    }
    SoGLLazyElement::getInstance(poState)->reset(poState, SoLazyElement::DIFFUSE_MASK);
    poState->pop();
}

void CGclDataSeriesSo::computeBBox(SoAction *, SbBox3f &oBox, SbVec3f &oCenter)
{
    oCenter.setValue(0, 0, 0);
    oBox.makeEmpty();
    int nCount = 0;
    const CGclDataSource *poSource = source(nCount);
    if (!poSource)
        return;
    for (int i = 0; i < nCount; ++i) {
        float fX = 0, fY = 0, fZ = 0;
        poSource->getPoint(i, fX, fY, fZ);
        oBox.extendBy(SbVec3f(fX, fY, fZ));
    }
    oCenter = oBox.getCenter();
}

void CGclDataSeriesSo::generatePrimitives(SoAction *poAction)
{
    int nCount = 0;
    const CGclDataSource *poSource = source(nCount);
    if (!poSource)
        return;
    const bool bLine = m_nDrawMode == 1 || (m_nDrawMode == 2 && m_nPickPoints == 0);
    const bool bPoints = m_nDrawMode == 0 || (m_nDrawMode == 2 && m_nPickPoints == 1);
    SoPointDetail oDetail;
    SoPrimitiveVertex oVertex;
    oVertex.setDetail(&oDetail);
    auto shape = [&](TriangleShape eKind) {
        beginShape(poAction, eKind);
        for (int i = 0; i < nCount; ++i) {
            float fX = 0, fY = 0, fZ = 0;
            poSource->getPoint(i, fX, fY, fZ);
            oDetail.setCoordinateIndex(i);
            oVertex.setPoint(SbVec3f(fX, fY, fZ));
            shapeVertex(&oVertex);
        }
        endShape();
    };
    if (bLine)
        shape(LINE_STRIP);
    if (bPoints)
        shape(POINTS);
}

void CGclDataSeriesSo::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    const auto *poOther = static_cast<const CGclDataSeriesSo *>(poFrom);
    m_nDrawMode = poOther->m_nDrawMode;
    m_nPickPoints = poOther->m_nPickPoints;
    m_ppoSource = poOther->m_ppoSource;
}

SO_KIT_SOURCE(CGclDataSeriesSh)

void CGclDataSeriesSh::initClass()
{
    SO_KIT_INIT_CLASS(CGclDataSeriesSh, CGfxShShape, "CGfxShShape");
}

CGclDataSeriesSh::CGclDataSeriesSh()
{
    SO_KIT_CONSTRUCTOR(CGclDataSeriesSh);
    SO_KIT_INIT_INSTANCE();
    m_poShapeNode = new CGclDataSeriesSo;
    m_poShapeNode->ref();
    setPart("shape", m_poShapeNode);
}

CGclDataSeriesSh::~CGclDataSeriesSh() { m_poShapeNode->unref(); }

void CGclDataSeriesSh::copyContents(const SoFieldContainer *poFrom, SbBool bCopyConnections)
{
    inherited::copyContents(poFrom, bCopyConnections);
    auto *poCopy = static_cast<CGclDataSeriesSo *>(
        static_cast<const CGclDataSeriesSh *>(poFrom)->m_poShapeNode->copy());
    poCopy->ref();
    m_poShapeNode->unref();
    m_poShapeNode = poCopy;
}

bool CGclDataSeriesSh::getFillMode(int &nMode) const
{
    const int nDraw = m_poShapeNode->m_nDrawMode;
    if (nDraw >= 0 && nDraw <= 2)
        nMode = 2 - nDraw;
    return false;
}

bool CGclDataSeriesSh::setFillMode(int nMode)
{
    if (nMode < 0 || nMode > 2)
        return true;
    m_poShapeNode->m_nDrawMode = 2 - nMode;
    m_poShapeNode->touch();
    return false;
}
