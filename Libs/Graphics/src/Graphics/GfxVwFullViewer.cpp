// The scene frame: render-state nodes, model transform, clip planes, selection and the
// overlay scene, and the passes that draw them.

#include "Graphics/GfxVwFullViewer.h"

#include "Graphics/GfxColorHighlightRenderAction.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoBoxHighlightRenderAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoLineHighlightRenderAction.h>
#include <Inventor/nodes/SoClipPlane.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoScale.h>
#include <Inventor/nodes/SoSelection.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTranslation.h>

#include <initializer_list>

namespace {
// Inventor keeps the half-space a clip plane's normal points into. The planes come in pairs for z,
// x and y, and clipPlane relies on that order to find the axis.
const float kClipNormals[6][3]
    = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};

// Needs an index of 0 to 5, which the callers check. Index 3 with value 1 gives axis 0, the point
// (1, 0, 0) and the normal (-1, 0, 0), so what has x up to 1 stays visible.
SbPlane clipPlane(int nIndex, float fValue)
{
    const SbVec3f oNormal(kClipNormals[nIndex][0], kClipNormals[nIndex][1],
                          kClipNormals[nIndex][2]);
    const int nAxis = nIndex / 2 == 0 ? 2 : (nIndex / 2 == 1 ? 0 : 1);
    SbVec3f oPoint(0, 0, 0);
    oPoint[nAxis] = fValue;
    return SbPlane(oNormal, oPoint);
}
} // namespace

CGfxVwFullViewer::CGfxVwFullViewer() : m_poRotationBackup(std::make_unique<SbRotation>())
{
    // The nodes must exist before applyState runs, as its setters work on the state these nodes
    // carry.
    buildScene();
    m_apoActions[0] = std::make_unique<SoGLRenderAction>(getSceneManager()->getViewportRegion());
    m_apoActions[1]
        = std::make_unique<SoBoxHighlightRenderAction>(getSceneManager()->getViewportRegion());
    m_apoActions[2]
        = std::make_unique<SoLineHighlightRenderAction>(getSceneManager()->getViewportRegion());
    m_apoActions[3]
        = std::make_unique<CGfxColorHighlightRenderAction>(getSceneManager()->getViewportRegion());
    // One cache context for all four actions lets them share the OpenGL display lists and textures
    // built while another of them was drawing.
    for (auto &poAction : m_apoActions)
        poAction->setCacheContext(getCacheContext());
    setCameraType(0);
    setLightOn(0, true);
    setLightPosition(0);
    applyState();
}

CGfxVwFullViewer::~CGfxVwFullViewer()
{
    // The manager must not keep an action of ours: one that another viewport still draws
    // gets a plain action that lives with it.
    SoSceneManager *poManager = getSceneManager();
    // The actions are freed with the members after this body, so a manager still pointing at one
    // would be left with a dangling pointer.
    for (auto &poAction : m_apoActions)
        if (poManager->getGLRenderAction() == poAction.get()) {
            if (isSceneManagerShared())
                restorePlainAction();
            else
                poManager->setGLRenderAction(nullptr);
        }
    dropRubberBand();
    dropZoomBox();
    // Gives back the references taken in buildScene; the outlines are dropped first, while the
    // overlay separator is still held.
    m_poOverlay->unref();
    m_poContent->unref();
}

// The order of the children matters, since Inventor nodes affect what is traversed after them. The
// overlay comes first and so stays free of the model transform, the render state and the clip
// planes.
void CGfxVwFullViewer::buildScene()
{
    SoSeparator *poRoot = getRoot();
    m_poOverlaySwitch = new SoSwitch;
    m_poOverlaySwitch->whichChild = SO_SWITCH_NONE;
    m_poOverlay = new SoSeparator;
    // This reference of our own keeps the separator valid for the viewer's whole life, whatever
    // happens to the graph around it.
    m_poOverlay->ref();
    m_poOverlaySwitch->addChild(m_poOverlay);
    poRoot->addChild(m_poOverlaySwitch);
    m_poLightModel = new SoLightModel;
    m_poEnvironment = new SoEnvironment;
    m_poDrawStyle = new SoDrawStyle;
    m_poComplexity = new SoComplexity;
    m_poCentre = new SoTranslation;
    m_poRotation = new SoRotation;
    m_poBack = new SoTranslation;
    m_poScale = new SoScale;
    // Inventor applies the transform nearest to the shape first: content is scaled, moved by
    // m_poBack, rotated and then moved by m_poCentre. Changing the order changes what the rotation
    // turns about.
    for (SoNode *poNode : std::initializer_list<SoNode *>{m_poLightModel, m_poEnvironment,
                                                          m_poDrawStyle, m_poComplexity, m_poCentre,
                                                          m_poRotation, m_poBack, m_poScale})
        poRoot->addChild(poNode);
    m_poContentSwitch = new SoSwitch;
    // Every child has to be traversed, as the planes and the content are siblings here; a single
    // index would show only one of them.
    m_poContentSwitch->whichChild = SO_SWITCH_ALL;
    for (int i = 0; i < 6; ++i) {
        m_apoClip[i] = new SoClipPlane;
        m_apoClip[i]->plane = clipPlane(i, m_afClip[i]);
        // Planes start switched off. This node field is the only record of the on state, while the
        // position is also kept in m_afClip.
        m_apoClip[i]->on = FALSE;
        m_poContentSwitch->addChild(m_apoClip[i]);
    }
    m_poSelection = new SoSelection;
    m_poContent = new SoSeparator;
    m_poContent->ref();
    m_poSelection->addChild(m_poContent);
    m_poContentSwitch->addChild(m_poSelection);
    poRoot->addChild(m_poContentSwitch);
}

// Sends the member defaults through the setters so that nodes and members start out in agreement.
// It runs in the constructor, where virtual calls reach this class's versions and not those of a
// derived class.
void CGfxVwFullViewer::applyState()
{
    setLightModel(m_nLightModel);
    setLightModelOverride(m_bLightModelOverride);
    setAmbientIntensity(m_fAmbient);
    setEnvironmentOverride(m_bEnvironmentOverride);
    setDrawStyle(m_nDrawStyle);
    setDrawStyleOverride(m_bDrawStyleOverride);
    setComplexityType(m_nComplexityType);
    setComplexityOverride(m_bComplexityOverride);
    setComplexityValue(m_fComplexity);
    setTextureQuality(m_fTextureQuality);
    setModelScale(m_afScale[0], m_afScale[1], m_afScale[2]);
    setRotationCenter(m_afCentre[0], m_afCentre[1], m_afCentre[2]);
    setHighlightColor(m_afHighlight[0], m_afHighlight[1], m_afHighlight[2]);
    setRenderActionType(0);
}

// The constant false means success, so a getter can return this call directly.
bool CGfxVwFullViewer::getTriple(const float afFrom[3], float &f0, float &f1, float &f2)
{
    f0 = afFrom[0];
    f1 = afFrom[1];
    f2 = afFrom[2];
    return false;
}

void CGfxVwFullViewer::setTriple(float afTo[3], float f0, float f1, float f2)
{
    afTo[0] = f0;
    afTo[1] = f1;
    afTo[2] = f2;
}

// Draws up to two passes over the same root, choosing the part to show with the two switches. With
// the scene pass off, the overlay pass draws alone over what is already in the window.
void CGfxVwFullViewer::render()
{
    if (m_bScenePass) {
        m_poContentSwitch->whichChild = SO_SWITCH_ALL;
        m_poOverlaySwitch->whichChild = SO_SWITCH_NONE;
        renderWith(getClearColor(), getClearDepth(), isSubViewport());
    }
    if (m_bOverlayPass) {
        m_poContentSwitch->whichChild = SO_SWITCH_NONE;
        m_poOverlaySwitch->whichChild = SO_SWITCH_ALL;
        // Nothing is cleared here, otherwise the picture of the scene pass would be lost under the
        // overlay.
        renderWith(false, false, isSubViewport());
        // Between frames the content stays switched on and the overlay off, so other traversals of
        // the root, such as a pick, meet the content.
        m_poContentSwitch->whichChild = SO_SWITCH_ALL;
        m_poOverlaySwitch->whichChild = SO_SWITCH_NONE;
    }
}

void CGfxVwFullViewer::releaseGLContext()
{
    // All actions share the viewport's cache context.
    CGfxVwViewer::releaseGLContext();
}

// Only a null node fails. Adding the same node twice is not refused and gives two entries.
bool CGfxVwFullViewer::addNode(SoNode *poNode)
{
    if (!poNode)
        return true;
    m_poContent->addChild(poNode);
    return false;
}

bool CGfxVwFullViewer::removeNode(SoNode *poNode)
{
    if (!poNode)
        return true;
    // findChild gives -1 for a node that is not there, which counts as success. Of several entries
    // for one node only the first goes, and the node is deleted if the separator held its last
    // reference.
    const int nIndex = m_poContent->findChild(poNode);
    if (nIndex >= 0)
        m_poContent->removeChild(nIndex);
    return false;
}

// Empties the content only; overlay nodes and clip planes stay.
bool CGfxVwFullViewer::removeAllNodes()
{
    m_poContent->removeAllChildren();
    return false;
}

bool CGfxVwFullViewer::addOverlayNode(SoNode *poNode)
{
    if (!poNode)
        return true;
    m_poOverlay->addChild(poNode);
    return false;
}

bool CGfxVwFullViewer::removeOverlayNode(SoNode *poNode)
{
    if (!poNode)
        return true;
    const int nIndex = m_poOverlay->findChild(poNode);
    if (nIndex >= 0)
        m_poOverlay->removeChild(nIndex);
    return false;
}

// Takes effect at the next render.
bool CGfxVwFullViewer::setOverlayPass(bool bOn)
{
    m_bOverlayPass = bOn;
    return false;
}

bool CGfxVwFullViewer::viewAllCamera(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle)
{
    if (CGfxVwViewer::viewAllCamera(nCamera, poNode, fSlack, bResetAngle))
        return true;
    // The height that fits the scene becomes the one resetZoom returns to. The array has two
    // entries, so the camera must be 0 or 1 here.
    return getCameraHeight(nCamera, m_afDefaultHeight[nCamera]);
}

// Returns 0 for an unknown camera and also while viewAllCamera has not yet recorded a height.
float CGfxVwFullViewer::getDefaultHeight(int nCamera) const
{
    return nCamera == 0 || nCamera == 1 ? m_afDefaultHeight[nCamera] : 0.0f;
}

bool CGfxVwFullViewer::getClipPlane(int nIndex, float &fValue) const
{
    if (nIndex < 0 || nIndex > 5)
        return true;
    fValue = m_afClip[nIndex];
    return false;
}

// Moves the plane without switching it on, so a position can be set ahead of time.
bool CGfxVwFullViewer::setClipPlane(int nIndex, float fValue)
{
    if (nIndex < 0 || nIndex > 5)
        return true;
    m_afClip[nIndex] = fValue;
    m_apoClip[nIndex]->plane = clipPlane(nIndex, fValue);
    return false;
}

bool CGfxVwFullViewer::setClipPlaneOn(int nIndex, bool bOn)
{
    if (nIndex < 0 || nIndex > 5)
        return true;
    m_apoClip[nIndex]->on = bOn;
    return false;
}

// On a bad index bOn is left as the caller had it.
bool CGfxVwFullViewer::isClipPlaneOn(int nIndex, bool &bOn) const
{
    if (nIndex < 0 || nIndex > 5)
        return true;
    bOn = m_apoClip[nIndex]->on.getValue();
    return false;
}

bool CGfxVwFullViewer::getCurrentCameraPosition(float &fX, float &fY, float &fZ) const
{
    return getCameraPosition(getCameraType(), fX, fY, fZ);
}

bool CGfxVwFullViewer::setCurrentCameraPosition(float fX, float fY, float fZ)
{
    return setCameraPosition(getCameraType(), fX, fY, fZ);
}
