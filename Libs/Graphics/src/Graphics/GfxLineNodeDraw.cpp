/*
 * Draws line nodes with immediate-mode OpenGL. The scope object saves and sets up the Coin and
 * lighting state for as long as it lives, and the draw function issues the strip and the points in
 * between.
 */
#include "Graphics/GfxLineNodeDraw.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/misc/SoState.h>
#include <Inventor/system/gl.h>

CGfxLineRenderScope::CGfxLineRenderScope(SoGLRenderAction *poAction, SoSFColor &oColorField)
    : m_poState(poAction->getState())
{
    m_poState->push();
    SoGLLazyElement::getInstance(m_poState)->send(m_poState, SoLazyElement::ALL_MASK);
    // enableNotify returns the former setting, so a field that was already quiet stays quiet
    // afterwards.
    const SbBool bNotify = oColorField.enableNotify(FALSE);
    oColorField.setValue(SoLazyElement::getDiffuse(m_poState, 0));
    oColorField.enableNotify(bNotify);
    m_bLighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glDisable(GL_LIGHTING);
}

CGfxLineRenderScope::~CGfxLineRenderScope()
{
    if (m_bLighting)
        glEnable(GL_LIGHTING);
    // Colours sent by glColor bypass the lazy element; without this reset Coin could skip sending
    // the next diffuse colour as already current.
    SoGLLazyElement::getInstance(m_poState)->reset(m_poState, SoLazyElement::DIFFUSE_MASK);
    m_poState->pop();
}

void gfxDrawLineModes(int nDrawMode, int nCount, const std::function<void(int)> &fnVertex)
{
    // Also protects the end-point modes below, which ask for points 0 and nCount - 1.
    if (nCount <= 0)
        return;
    if (nDrawMode != 2) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < nCount; ++i)
            fnVertex(i);
        glEnd();
    }
    if (nDrawMode == 0 || nDrawMode == 2) {
        glBegin(GL_POINTS);
        for (int i = 0; i < nCount; ++i)
            fnVertex(i);
        glEnd();
    }
    if (nDrawMode == 3 || nDrawMode == 5) {
        glBegin(GL_POINTS);
        fnVertex(0);
        glEnd();
    }
    if (nDrawMode == 4 || nDrawMode == 5) {
        glBegin(GL_POINTS);
        fnVertex(nCount - 1);
        glEnd();
    }
}
