/*
 * Draws a Coin scene into a rectangle of a window through a scene manager held in a shared
 * SGfxVpScene. setWindowRegion places the rectangle, and render chooses between clearing the whole
 * window and clearing only the viewport's own part before the manager draws. The shared scene, the
 * raw manager pointer and the cache context belong together and are replaced together when a
 * viewport takes over another's scene.
 */
#include "Graphics/GfxVpSingle.h"

#include <Inventor/SbColor.h>
#include <Inventor/SbVec2s.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/system/gl.h>

#include <array>
#include <memory>

// The scene manager with the plain render action it falls back to; Coin never frees an
// action it was handed, so the action is owned here.
struct SGfxVpScene {
    SoSceneManager oManager;
    std::unique_ptr<SoGLRenderAction> poPlainAction;
};

namespace {
// The index is the public code of setTransparencyType and getTransparencyType, so the order must
// not change: code 5 is BLEND.
const std::array<SoGLRenderAction::TransparencyType, 9> kTransparencyTypes = {
    SoGLRenderAction::SCREEN_DOOR,
    SoGLRenderAction::ADD,
    SoGLRenderAction::DELAYED_ADD,
    SoGLRenderAction::SORTED_OBJECT_ADD,
    SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_ADD,
    SoGLRenderAction::BLEND,
    SoGLRenderAction::DELAYED_BLEND,
    SoGLRenderAction::SORTED_OBJECT_BLEND,
    SoGLRenderAction::SORTED_OBJECT_SORTED_TRIANGLE_BLEND,
};

// SbVec2s holds shorts. A plain cast would typically wrap 40000 to -25536; this yields 32767.
short clampShort(int nValue)
{
    return static_cast<short>(nValue > 32767 ? 32767 : (nValue < -32768 ? -32768 : nValue));
}
} // namespace

CGfxVpSingle::CGfxVpSingle()
{
    // Coin must be initialised before a scene manager is created; repeated calls do no harm.
    SoDB::init();
    m_poScene = std::make_shared<SGfxVpScene>();
    m_poSceneManager = &m_poScene->oManager;
    m_poSceneManager->setBackgroundColor(SbColor(0.0f, 0.0f, 0.0f));
    // An id of its own keeps this viewport's cached GL objects apart from those of other contexts.
    m_nCacheContext = SoGLCacheContextElement::getUniqueCacheContext();
    m_poSceneManager->getGLRenderAction()->setCacheContext(m_nCacheContext);
    m_poSceneManager->activate();
}

CGfxVpSingle::~CGfxVpSingle()
{
    // Members are destroyed after this body, so a count of 1 means that this is the last holder.
    // With other holders the manager must stay active for them.
    if (m_poScene.use_count() == 1)
        m_poSceneManager->deactivate();
}

SoSceneManager *CGfxVpSingle::getSceneManager() const { return m_poSceneManager; }

void CGfxVpSingle::restorePlainAction()
{
    // Created at the first need and then reused. It sits in the shared scene, so it outlasts this
    // viewport while another still holds that scene.
    if (!m_poScene->poPlainAction) {
        m_poScene->poPlainAction
            = std::make_unique<SoGLRenderAction>(m_poSceneManager->getViewportRegion());
        m_poScene->poPlainAction->setCacheContext(m_nCacheContext);
    }
    m_poSceneManager->setGLRenderAction(m_poScene->poPlainAction.get());
}

void CGfxVpSingle::applyBackground()
{
    // Sets the colour for the manager's own clear; clear and scissorClear work with the GL clear
    // colour taken from m_oBackground.
    m_poSceneManager->setBackgroundColor(
        SbColor(m_oBackground.getRed(), m_oBackground.getGreen(), m_oBackground.getBlue()));
}

void CGfxVpSingle::setWindowRegion(int x, int y, int w, int h)
{
    CGfxVpViewport::setWindowRegion(x, y, w, h);
    // An empty region leaves the manager's sizes and origin as they were.
    if (w <= 0 || h <= 0)
        return;
    // With x = 100, an offset of 50 and a width of 200, the origin is 150 and the window width is
    // set to 350.
    const int nX = x + pixelOffsetX();
    const int nY = y + pixelOffsetY();
    // The window must hold the viewport, or Coin's region clips it.
    m_poSceneManager->setWindowSize(
        SbVec2s(clampShort(nX + pixelWidth()), clampShort(nY + pixelHeight())));
    m_poSceneManager->setSize(SbVec2s(clampShort(pixelWidth()), clampShort(pixelHeight())));
    m_poSceneManager->setOrigin(SbVec2s(clampShort(nX), clampShort(nY)));
}

void CGfxVpSingle::scissorClear() const
{
    // glClear ignores the GL viewport, so only the scissor test can confine it to the rectangle.
    // The test is off afterwards, whatever it was before.
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(m_oWindowRegion.m_x0) + pixelOffsetX(),
              GLint(m_oWindowRegion.m_y0) + pixelOffsetY(), pixelWidth(), pixelHeight());
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void CGfxVpSingle::clear(bool bScissor)
{
    glClearColor(m_oBackground.getRed(), m_oBackground.getGreen(), m_oBackground.getBlue(), 0.0f);
    // The scissor rectangle is in window pixels, so it starts at the window region's origin
    // like the rectangle render draws into.
    if (bScissor)
        scissorClear();
    else
        glClear(GL_COLOR_BUFFER_BIT);
}

void CGfxVpSingle::render()
{
    // A sub-viewport clears only its own rectangle, so that the colours of its neighbours stay.
    if (m_bSubViewport)
        renderWith(true, true, true);
    else
        renderWith(true, true, false);
}

void CGfxVpSingle::renderWith(bool bClearColor, bool bClearDepth, bool bSub)
{
    SoGLRenderAction *poAction = m_poSceneManager->getGLRenderAction();
    // The manager's action can be replaced after construction, so the context id is set again for
    // each frame.
    poAction->setCacheContext(m_nCacheContext);
    // The colour is cleared here for a sub-viewport, and the manager is then told below not to
    // clear it again across the window.
    if (bSub && bClearColor) {
        glClearColor(m_oBackground.getRed(), m_oBackground.getGreen(), m_oBackground.getBlue(),
                     0.0f);
        scissorClear();
    }
    // Makes the action rebuild its state, as GL calls outside Coin may have changed what it
    // remembers.
    poAction->invalidateState();
    m_poSceneManager->render(!bSub && bClearColor, bClearDepth);
}

// Viewports that share the scene have the same id, so their cached GL objects are released too.
// The GL context should be current.
void CGfxVpSingle::releaseGLContext() { SoContextHandler::destructingContext(m_nCacheContext); }

void CGfxVpSingle::shareSceneManager(CGfxVpSingle *poOther)
{
    if (!poOther || poOther == this)
        return;
    // Drops the hold on the previous scene, which is freed if nobody else has it. The pointer and
    // the context id must follow, or they would still belong to the old scene.
    m_poScene = poOther->m_poScene;
    m_poSceneManager = poOther->m_poSceneManager;
    m_nCacheContext = poOther->m_nCacheContext;
}

bool CGfxVpSingle::operator==(const CGfxVpSingle &oOther) const
{
    // Two viewports are equal when they draw the same manager, whatever their rectangles.
    return m_poSceneManager == oOther.m_poSceneManager;
}

bool CGfxVpSingle::setTransparencyType(int nCode)
{
    // Valid codes are 0 to 8; true reports failure and leaves the action unchanged.
    if (!m_poSceneManager || nCode < 0 || nCode >= int(kTransparencyTypes.size()))
        return true;
    m_poSceneManager->getGLRenderAction()->setTransparencyType(
        kTransparencyTypes[std::size_t(nCode)]);
    return false;
}

bool CGfxVpSingle::getTransparencyType(int &nCode) const
{
    if (!m_poSceneManager)
        return true;
    const SoGLRenderAction::TransparencyType eType
        = m_poSceneManager->getGLRenderAction()->getTransparencyType();
    // Searches the table backwards from type to code. A type that is not listed, such as NONE,
    // returns true and leaves nCode untouched.
    for (std::size_t i = 0; i < kTransparencyTypes.size(); ++i)
        if (kTransparencyTypes[i] == eType) {
            nCode = int(i);
            return false;
        }
    return true;
}
