/*
 * Draws quad strips with immediate-mode OpenGL while Coin's state is pushed. Calls run beginStrip,
 * then colours and vertices, then endStrip, and the strip must be closed before the sink is
 * destroyed, because the destructor changes GL state.
 */
#include "RealTimeDisplay/RtdGLImageSink.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

CRtdGLImageSink::CRtdGLImageSink(SoGLRenderAction *poAction, bool bFlat)
    : m_poAction(poAction), m_bFlat(bFlat)
{
    SoState *poState = m_poAction->getState();
    poState->push();
    // Coin delays its GL changes; they must go out now, since the strips bypass Coin.
    SoGLLazyElement::getInstance(poState)->send(poState, SoLazyElement::ALL_MASK);
    if (m_bFlat) {
        GLint nModel = GL_SMOOTH;
        glGetIntegerv(GL_SHADE_MODEL, &nModel);
        m_nSavedShadeModel = nModel;
        glShadeModel(GL_FLAT);
    }
}

CRtdGLImageSink::~CRtdGLImageSink()
{
    if (m_bFlat)
        glShadeModel(static_cast<GLenum>(m_nSavedShadeModel));
    SoState *poState = m_poAction->getState();
    // The colours sent per vertex replaced the material's diffuse colour.
    SoGLLazyElement::getInstance(poState)->reset(poState, SoLazyElement::DIFFUSE_MASK);
    poState->pop();
}

void CRtdGLImageSink::beginStrip() { glBegin(GL_QUAD_STRIP); }

void CRtdGLImageSink::endStrip() { glEnd(); }

void CRtdGLImageSink::colorBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    glColor4ub(r, g, b, a);
}

void CRtdGLImageSink::colorBytes(uint8_t r, uint8_t g, uint8_t b) { glColor3ub(r, g, b); }

void CRtdGLImageSink::colorFloats(float r, float g, float b) { glColor3f(r, g, b); }

void CRtdGLImageSink::vertex(float x, float y)
{
    // The strip lies in the plane z = 0, so its normal points along +z.
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3f(x, y, 0.0f);
}

void CRtdGLImageSink::vertex(int x, int y)
{
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3i(x, y, 0);
}
