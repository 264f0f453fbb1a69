/*
 * Issues the OpenGL immediate-mode calls of a grid render. The begin call pushes the Coin state
 * and sends the pending material, strips and vertices follow, and the end call pops what begin
 * pushed, so the two must pair.
 */
#include "Graphics/GfxGridDraw.h"

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLLazyElement.h>
#include <Inventor/misc/SoState.h>

#include <GL/gl.h>

void gfxGridRenderBegin(SoGLRenderAction *poAction)
{
    SoState *poState = poAction->getState();
    poState->push();
    SoGLLazyElement::getInstance(poState)->send(poState, SoLazyElement::ALL_MASK);
}

void gfxGridRenderEnd(SoGLRenderAction *poAction)
{
    SoState *poState = poAction->getState();
    // The colours sent per vertex replaced the material's diffuse colour.
    SoGLLazyElement::getInstance(poState)->reset(poState, SoLazyElement::DIFFUSE_MASK);
    poState->pop();
}

void gfxGridStripBegin() { glBegin(GL_TRIANGLE_STRIP); }

void gfxGridStripEnd() { glEnd(); }

void gfxGridVertex(const float *pNormal, const float *pRgb, const SbVec3f &oPoint)
{
    // Normal and colour go before the position, since glVertex3f takes whatever is current; a null
    // pointer leaves the previous value in force.
    if (pNormal)
        glNormal3fv(pNormal);
    if (pRgb)
        glColor3fv(pRgb);
    glVertex3f(oPoint[0], oPoint[1], oPoint[2]);
}
