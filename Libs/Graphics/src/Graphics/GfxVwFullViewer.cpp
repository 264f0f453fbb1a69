#include "Graphics/GfxVwFullViewer.h"

#include "Graphics/GfxColorHighlightRenderAction.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShShape.h"
#include "Graphics/GfxSoXOR.h"

#include <Inventor/SbLinear.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoBoxHighlightRenderAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoLineHighlightRenderAction.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/nodes/SoClipPlane.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoEnvironment.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoScale.h>
#include <Inventor/nodes/SoSelection.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTranslation.h>

#include <algorithm>
#include <cmath>

namespace {
const float kDegToRad = 0.017453292f;
unsigned int g_nTrackballCalls = 0;

const float kLightDirections[12][3] = {
    {0, 0, -1}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {0, 0, 1},  {1, -1, 1},  {0, -1, 1},  {-1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
};
const float kClipNormals[6][3]
    = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}};

SbPlane clipPlane(int nIndex, float fValue)
{
    const SbVec3f oNormal(kClipNormals[nIndex][0], kClipNormals[nIndex][1],
                          kClipNormals[nIndex][2]);
    const int nAxis = nIndex / 2 == 0 ? 2 : (nIndex / 2 == 1 ? 0 : 1);
    SbVec3f oPoint(0, 0, 0);
    oPoint[nAxis] = fValue;
    return SbPlane(oNormal, oPoint);
}

void unpack(std::uint32_t nPacked, float afColor[3])
{
    afColor[0] = float((nPacked >> 24) & 0xFF) / 255.0f;
    afColor[1] = float((nPacked >> 16) & 0xFF) / 255.0f;
    afColor[2] = float((nPacked >> 8) & 0xFF) / 255.0f;
}
} // namespace

CGfxVwFullViewer::CGfxVwFullViewer() : m_poRotationBackup(std::make_unique<SbRotation>())
{
    buildScene();
    m_apoActions[0] = std::make_unique<SoGLRenderAction>(getSceneManager()->getViewportRegion());
    m_apoActions[1]
        = std::make_unique<SoBoxHighlightRenderAction>(getSceneManager()->getViewportRegion());
    m_apoActions[2]
        = std::make_unique<SoLineHighlightRenderAction>(getSceneManager()->getViewportRegion());
    m_apoActions[3]
        = std::make_unique<CGfxColorHighlightRenderAction>(getSceneManager()->getViewportRegion());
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
    for (auto &poAction : m_apoActions)
        if (poManager->getGLRenderAction() == poAction.get()) {
            if (isSceneManagerShared())
                restorePlainAction();
            else
                poManager->setGLRenderAction(nullptr);
        }
    dropRubberBand();
    dropZoomBox();
    m_poOverlay->unref();
    m_poContent->unref();
}

void CGfxVwFullViewer::buildScene()
{
    SoSeparator *poRoot = getRoot();
    m_poOverlaySwitch = new SoSwitch;
    m_poOverlaySwitch->whichChild = SO_SWITCH_NONE;
    m_poOverlay = new SoSeparator;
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
    for (SoNode *poNode : std::initializer_list<SoNode *>{m_poLightModel, m_poEnvironment,
                                                          m_poDrawStyle, m_poComplexity, m_poCentre,
                                                          m_poRotation, m_poBack, m_poScale})
        poRoot->addChild(poNode);
    m_poContentSwitch = new SoSwitch;
    m_poContentSwitch->whichChild = SO_SWITCH_ALL;
    for (int i = 0; i < 6; ++i) {
        m_apoClip[i] = new SoClipPlane;
        m_apoClip[i]->plane = clipPlane(i, m_afClip[i]);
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
        renderWith(false, false, isSubViewport());
        m_poContentSwitch->whichChild = SO_SWITCH_ALL;
        m_poOverlaySwitch->whichChild = SO_SWITCH_NONE;
    }
}

void CGfxVwFullViewer::releaseGLContext()
{
    // All actions share the viewport's cache context.
    CGfxVwViewer::releaseGLContext();
}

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
    const int nIndex = m_poContent->findChild(poNode);
    if (nIndex >= 0)
        m_poContent->removeChild(nIndex);
    return false;
}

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

bool CGfxVwFullViewer::setOverlayPass(bool bOn)
{
    m_bOverlayPass = bOn;
    return false;
}

bool CGfxVwFullViewer::viewAllCamera(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle)
{
    if (CGfxVwViewer::viewAllCamera(nCamera, poNode, fSlack, bResetAngle))
        return true;
    return getCameraHeight(nCamera, m_afDefaultHeight[nCamera]);
}

float CGfxVwFullViewer::getDefaultHeight(int nCamera) const
{
    return nCamera == 0 || nCamera == 1 ? m_afDefaultHeight[nCamera] : 0.0f;
}

// ---- pan

bool CGfxVwFullViewer::panBy(float fDx, float fDy)
{
    const int nCam = getCameraType();
    float fX = 0, fY = 0, fZ = 0;
    if (getCameraPosition(nCam, fX, fY, fZ) || setCameraPosition(nCam, fX + fDx, fY + fDy, fZ))
        return true;
    SPan &oPan = m_aPan[nCam];
    if (!oPan.bPanning) {
        oPan.fDx = fDx;
        oPan.fDy = fDy;
        oPan.bOffsetStored = true;
    }
    return false;
}

bool CGfxVwFullViewer::beginPan(int nPx, int nPy)
{
    SPan &oPan = m_aPan[getCameraType()];
    if (getCameraPosition(getCameraType(), oPan.afStart[0], oPan.afStart[1], oPan.afStart[2]))
        return true;
    oPan.nLastX = nPx;
    oPan.nLastY = nPy;
    oPan.bPanning = true;
    oPan.bOffsetStored = false;
    return false;
}

bool CGfxVwFullViewer::panTo(int nPx, int nPy)
{
    const int nCam = getCameraType();
    SPan &oPan = m_aPan[nCam];
    double fDx = 0, fDy = 0;
    if (pixelsToWorldWidthAt(nCam, float(oPan.nLastX - nPx), 1, fDx)
        || pixelsToWorldHeightAt(nCam, float(oPan.nLastY - nPy), 1, fDy))
        return true;
    const bool bFail = panBy(float(fDx), float(fDy));
    oPan.nLastX = nPx;
    oPan.nLastY = nPy;
    return bFail;
}

bool CGfxVwFullViewer::endPan()
{
    const int nCam = getCameraType();
    SPan &oPan = m_aPan[nCam];
    float fX = 0, fY = 0, fZ = 0;
    if (getCameraPosition(nCam, fX, fY, fZ))
        return true;
    oPan.fDx = fX - oPan.afStart[0];
    oPan.fDy = fY - oPan.afStart[1];
    oPan.bPanning = false;
    oPan.bOffsetStored = true;
    return false;
}

bool CGfxVwFullViewer::panHome()
{
    const int nCam = getCameraType();
    float fX = 0, fY = 0, fZ = 0, fHx = 0, fHy = 0, fHz = 0;
    if (getCameraPosition(nCam, fX, fY, fZ) || getHomePosition(nCam, fHx, fHy, fHz))
        return true;
    SPan &oPan = m_aPan[nCam];
    oPan.fDx = fHx - fX;
    oPan.fDy = fHy - fY;
    oPan.bOffsetStored = true;
    return setCameraPosition(nCam, fHx, fHy, fHz);
}

bool CGfxVwFullViewer::undoPan()
{
    const int nCam = getCameraType();
    SPan &oPan = m_aPan[nCam];
    if (!oPan.bOffsetStored)
        return false;
    float fX = 0, fY = 0, fZ = 0;
    if (getCameraPosition(nCam, fX, fY, fZ)
        || setCameraPosition(nCam, fX - oPan.fDx, fY - oPan.fDy, fZ))
        return true;
    oPan.bOffsetStored = false;
    return false;
}

bool CGfxVwFullViewer::canUndoPan() const { return m_aPan[getCameraType()].bOffsetStored; }

// ---- rotation

void CGfxVwFullViewer::getModelRotation(SbVec3f &oAxis, float &fRadians) const
{
    m_poRotation->rotation.getValue().getValue(oAxis, fRadians);
}

void CGfxVwFullViewer::setModelRotation(const SbRotation &oRotation)
{
    m_poRotation->rotation = oRotation;
}

bool CGfxVwFullViewer::rotateAboutAxis(int nAxis, float fDegrees)
{
    if (nAxis < 0 || nAxis > 2)
        return true;
    SbVec3f oAxis(0, 0, 0);
    oAxis[nAxis] = 1.0f;
    return rotateModel(oAxis, fDegrees);
}

bool CGfxVwFullViewer::rotateModel(const SbVec3f &oAxis, float fDegrees)
{
    const SbRotation oCurrent = m_poRotation->rotation.getValue();
    SbMatrix oIncrement;
    oIncrement.setRotate(SbRotation(oAxis, fDegrees * kDegToRad));
    SbMatrix oProduct;
    oCurrent.getValue(oProduct);
    oProduct.multRight(oIncrement);
    SbVec3f oT, oS;
    SbRotation oR, oSo;
    oProduct.getTransform(oT, oR, oS, oSo);
    if (!m_bDragging) {
        *m_poRotationBackup = oCurrent;
        m_bRotationUndo = true;
    }
    setModelRotation(oR);
    return false;
}

bool CGfxVwFullViewer::resetModelRotation()
{
    *m_poRotationBackup = m_poRotation->rotation.getValue();
    m_bRotationUndo = true;
    setModelRotation(SbRotation::identity());
    return false;
}

SbVec3f CGfxVwFullViewer::projectTrackball(int nPx, int nPy) const
{
    const float fW = float(getWidth(0));
    const float fH = float(getHeight(0));
    const float fX = (2.0f * float(nPx - int(m_oWindowRegion.m_x0)) - fW) / fW;
    const float fY = (2.0f * float(nPy - int(m_oWindowRegion.m_y0)) - fH) / fH;
    const float fR2 = fX * fX + fY * fY;
    const float fZ = std::cos(std::min(std::sqrt(fR2), 1.0f) * 1.570796325f);
    const float fLen = std::sqrt(fZ * fZ + fR2);
    return SbVec3f(fX / fLen, fY / fLen, fZ / fLen);
}

bool CGfxVwFullViewer::beginTrackball(int nPx, int nPy)
{
    // A zero-size viewport has no sphere to project onto.
    if (getWidth(0) <= 0.0f || getHeight(0) <= 0.0f)
        return true;
    projectTrackball(nPx, nPy).getValue(m_afTrackball[0], m_afTrackball[1], m_afTrackball[2]);
    *m_poRotationBackup = m_poRotation->rotation.getValue();
    m_bDragging = true;
    m_bRotationUndo = true;
    return false;
}

bool CGfxVwFullViewer::trackballTo(int nPx, int nPy, unsigned int nSkip)
{
    if (getWidth(0) <= 0.0f || getHeight(0) <= 0.0f)
        return true;
    ++g_nTrackballCalls;
    if (g_nTrackballCalls <= nSkip)
        return false;
    const SbVec3f oV = projectTrackball(nPx, nPy);
    const SbVec3f oLast(m_afTrackball[0], m_afTrackball[1], m_afTrackball[2]);
    const float fDist = (oV - oLast).length();
    const SbVec3f oAxis = oLast.cross(oV);
    oV.getValue(m_afTrackball[0], m_afTrackball[1], m_afTrackball[2]);
    g_nTrackballCalls = 0;
    // No movement gives no axis; Coin cannot build a rotation about a null axis.
    if (oAxis.length() == 0.0f)
        return false;
    return rotateModel(oAxis, fDist * 90.0f * m_fSpeed);
}

bool CGfxVwFullViewer::endTrackball()
{
    m_bDragging = false;
    return false;
}

bool CGfxVwFullViewer::undoRotation()
{
    if (!m_bRotationUndo)
        return false;
    setModelRotation(*m_poRotationBackup);
    m_bRotationUndo = false;
    return false;
}

bool CGfxVwFullViewer::getRotationSpeed(int &nCode) const
{
    nCode = m_nSpeedCode;
    return false;
}

bool CGfxVwFullViewer::setRotationSpeed(int nCode)
{
    static const float kFactors[] = {1.0f, 0.5f, 0.25f};
    if (nCode < 0 || nCode > 2)
        return false;
    m_nSpeedCode = nCode;
    m_fSpeed = kFactors[nCode];
    return false;
}

// ---- zoom

bool CGfxVwFullViewer::saveZoom(bool bMoved)
{
    const int nCam = getCameraType();
    SZoom &oZoom = m_aZoom[nCam];
    if (getCameraHeight(nCam, oZoom.fSavedHeight))
        return true;
    oZoom.bHeightSaved = true;
    oZoom.bMoved = bMoved;
    return false;
}

bool CGfxVwFullViewer::zoomIn(float fPercent)
{
    // At -100 % or below the factor would divide by zero or flip the view.
    if (!(fPercent > -100.0f))
        return true;
    if (saveZoom(false))
        return true;
    return scaleHeight(getCameraType(), 1.0f / (1.0f + fPercent / 100.0f));
}

bool CGfxVwFullViewer::zoomOut(float fPercent)
{
    if (!(fPercent > -100.0f))
        return true;
    if (saveZoom(false))
        return true;
    const int nCam = getCameraType();
    float fFactor = 1.0f + fPercent / 100.0f;
    if (nCam == 0) {
        float fAngle = 0;
        getCameraHeight(0, fAngle);
        if (fFactor * fAngle / kDegToRad > 180.0f)
            fFactor = 1.0f;
    }
    return scaleHeight(nCam, fFactor);
}

bool CGfxVwFullViewer::resetZoom()
{
    if (saveZoom(false))
        return true;
    const int nCam = getCameraType();
    if (m_afDefaultHeight[nCam] == 0.0f)
        return true;
    return setCameraHeight(nCam, m_afDefaultHeight[nCam]);
}

bool CGfxVwFullViewer::zoomToPixelBox(int nPx0, int nPy0, int nPx1, int nPy1)
{
    const int nCam = getCameraType();
    double fX0 = 0, fY0 = 0, fX1 = 0, fY1 = 0;
    if (pixelToWorld(nCam, float(nPx0), float(nPy0), fX0, fY0)
        || pixelToWorld(nCam, float(nPx1), float(nPy1), fX1, fY1))
        return true;
    return zoomToBox(float(fX0), float(fY0), float(fX1), float(fY1), 2);
}

bool CGfxVwFullViewer::zoomToBox(float fX0, float fY0, float fX1, float fY1, int nKind)
{
    const int nCam = getCameraType();
    float fAspect = 0, fDistance = 0, fX = 0, fY = 0, fZ = 0;
    getPixelAspect(fAspect);
    // Without a pixel aspect the width cannot be turned into a height.
    if (fAspect <= 0.0f || nKind < 0 || nKind > 2)
        return true;
    if (nKind == 0
            ? getFarDistance(nCam, fDistance)
            : (nKind == 1 ? getFocalDistance(nCam, fDistance) : getNearDistance(nCam, fDistance)))
        return true;
    const float fW = std::fabs(fX1 - fX0);
    const float fH = std::fabs(fY1 - fY0);
    const float fSize = fW > fH ? fW / fAspect : fH;
    // A box of no size would collapse the view to a point, and the perspective angle needs a
    // distance in front of the camera; both are refused before anything changes.
    if (!std::isfinite(fW) || !std::isfinite(fH) || !(fSize > 0.0f) || !std::isfinite(fSize)
        || (nCam == 0 && !(fDistance > 0.0f)))
        return true;
    if (getCameraPosition(nCam, fX, fY, fZ) || saveZoom(true))
        return true;
    SZoom &oZoom = m_aZoom[nCam];
    const float fCx = (fX0 + fX1) / 2.0f;
    const float fCy = (fY0 + fY1) / 2.0f;
    oZoom.fDx = fCx - fX;
    oZoom.fDy = fCy - fY;
    setCameraPosition(nCam, fCx, fCy, fZ);
    if (nCam == 1)
        return setCameraHeight(1, fSize);
    return setCameraHeight(0, 2.0f * std::atan(fSize / 2.0f / fDistance));
}

bool CGfxVwFullViewer::undoZoom()
{
    const int nCam = getCameraType();
    SZoom &oZoom = m_aZoom[nCam];
    if (!oZoom.bHeightSaved)
        return false;
    bool bFail = setCameraHeight(nCam, oZoom.fSavedHeight);
    if (oZoom.bMoved) {
        float fX = 0, fY = 0, fZ = 0;
        bFail |= getCameraPosition(nCam, fX, fY, fZ);
        bFail |= setCameraPosition(nCam, fX - oZoom.fDx, fY - oZoom.fDy, fZ);
    }
    oZoom.bHeightSaved = false;
    return bFail;
}

bool CGfxVwFullViewer::canUndoZoom() const { return m_aZoom[getCameraType()].bHeightSaved; }

// ---- light and render state

bool CGfxVwFullViewer::getLightPosition(int &nCode) const
{
    nCode = m_nLightPosition;
    return false;
}

bool CGfxVwFullViewer::setLightPosition(int nCode)
{
    if (nCode < 0 || nCode > 11)
        return true;
    m_nLightPosition = nCode;
    return setLightDirection(0, kLightDirections[nCode][0], kLightDirections[nCode][1],
                             kLightDirections[nCode][2]);
}

bool CGfxVwFullViewer::getLightModel(int &nModel) const
{
    nModel = m_nLightModel;
    return false;
}

bool CGfxVwFullViewer::setLightModel(int nModel)
{
    if (nModel < 0 || nModel > 1)
        return true;
    m_nLightModel = nModel;
    m_poLightModel->model = nModel == 0 ? SoLightModel::BASE_COLOR : SoLightModel::PHONG;
    return false;
}

bool CGfxVwFullViewer::getAmbientIntensity(float &fValue) const
{
    fValue = m_fAmbient;
    return false;
}

bool CGfxVwFullViewer::setAmbientIntensity(float fValue)
{
    m_fAmbient = fValue;
    m_poEnvironment->ambientIntensity = fValue;
    return false;
}

bool CGfxVwFullViewer::getDrawStyle(int &nStyle) const
{
    nStyle = m_nDrawStyle;
    return false;
}

bool CGfxVwFullViewer::setDrawStyle(int nStyle)
{
    static const SoDrawStyle::Style kStyles[]
        = {SoDrawStyle::POINTS, SoDrawStyle::LINES, SoDrawStyle::FILLED};
    if (nStyle < 0 || nStyle > 2)
        return true;
    m_nDrawStyle = nStyle;
    m_poDrawStyle->style = kStyles[nStyle];
    return false;
}

bool CGfxVwFullViewer::getComplexityType(int &nType) const
{
    nType = m_nComplexityType;
    return false;
}

bool CGfxVwFullViewer::setComplexityType(int nType)
{
    static const SoComplexity::Type kTypes[]
        = {SoComplexity::OBJECT_SPACE, SoComplexity::SCREEN_SPACE, SoComplexity::BOUNDING_BOX};
    if (nType < 0 || nType > 2)
        return true;
    m_nComplexityType = nType;
    m_poComplexity->type = kTypes[nType];
    return false;
}

bool CGfxVwFullViewer::getComplexityValue(float &fValue) const
{
    fValue = m_fComplexity;
    return false;
}

bool CGfxVwFullViewer::setComplexityValue(float fValue)
{
    m_fComplexity = fValue;
    m_poComplexity->value = fValue;
    return false;
}

bool CGfxVwFullViewer::getTextureQuality(float &fValue) const
{
    fValue = m_fTextureQuality;
    return false;
}

bool CGfxVwFullViewer::setTextureQuality(float fValue)
{
    m_fTextureQuality = fValue;
    m_poComplexity->textureQuality = fValue;
    return false;
}

bool CGfxVwFullViewer::getZAxisMode(int &nMode) const
{
    nMode = m_nZAxisMode;
    return false;
}

bool CGfxVwFullViewer::setZAxisMode(int nMode)
{
    if (nMode < 0 || nMode > 1)
        return true;
    m_nZAxisMode = nMode;
    return setModelScale(m_afScale[0], m_afScale[1], m_afScale[2]);
}

bool CGfxVwFullViewer::getModelScale(float &fX, float &fY, float &fZ) const
{
    fX = m_afScale[0];
    fY = m_afScale[1];
    fZ = m_afScale[2];
    return false;
}

bool CGfxVwFullViewer::setModelScale(float fX, float fY, float fZ)
{
    m_afScale[0] = fX;
    m_afScale[1] = fY;
    m_afScale[2] = fZ;
    m_poScale->scaleFactor.setValue(fX, fY, m_nZAxisMode == 1 ? -fZ : fZ);
    return false;
}

bool CGfxVwFullViewer::getRotationCenter(float &fX, float &fY, float &fZ) const
{
    fX = m_afCentre[0];
    fY = m_afCentre[1];
    fZ = m_afCentre[2];
    return false;
}

bool CGfxVwFullViewer::setRotationCenter(float fX, float fY, float fZ)
{
    m_afCentre[0] = fX;
    m_afCentre[1] = fY;
    m_afCentre[2] = fZ;
    m_poCentre->translation.setValue(fX, fY, fZ);
    m_poBack->translation.setValue(-fX, -fY, -fZ);
    return false;
}

bool CGfxVwFullViewer::setComplexityOverride(bool bOverride)
{
    m_bComplexityOverride = bOverride;
    m_poComplexity->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setDrawStyleOverride(bool bOverride)
{
    m_bDrawStyleOverride = bOverride;
    m_poDrawStyle->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setEnvironmentOverride(bool bOverride)
{
    m_bEnvironmentOverride = bOverride;
    m_poEnvironment->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setLightModelOverride(bool bOverride)
{
    m_bLightModelOverride = bOverride;
    m_poLightModel->setOverride(bOverride);
    return false;
}

bool CGfxVwFullViewer::setInteractiveDraw(bool bOn)
{
    m_bInteractiveDraw = bOn;
    if (bOn) {
        m_poDrawStyle->style = SoDrawStyle::LINES;
        m_poDrawStyle->setOverride(TRUE);
        m_poComplexity->type = SoComplexity::BOUNDING_BOX;
        m_poComplexity->textureQuality = 0.0f;
        return false;
    }
    m_poDrawStyle->style = SoDrawStyle::FILLED;
    m_poDrawStyle->setOverride(m_bDrawStyleOverride);
    setComplexityType(m_nComplexityType);
    return setTextureQuality(m_fTextureQuality);
}

// ---- selection and highlight

bool CGfxVwFullViewer::deselectAll()
{
    m_poSelection->deselectAll();
    return false;
}

bool CGfxVwFullViewer::deselect(SoNode *poNode)
{
    if (!poNode)
        return true;
    m_poSelection->deselect(poNode);
    return false;
}

bool CGfxVwFullViewer::isSelected(SoNode *poNode) const
{
    return poNode && m_poSelection->isSelected(poNode);
}

bool CGfxVwFullViewer::selectNode(SoNode *poNode)
{
    switch (m_nSelectionMode) {
    case 1:
        m_poSelection->deselectAll();
        if (poNode)
            m_poSelection->select(poNode);
        return false;
    case 2:
        if (poNode && !m_poSelection->isSelected(poNode))
            m_poSelection->select(poNode);
        return false;
    case 3:
        if (poNode)
            m_poSelection->toggle(poNode);
        return false;
    default:
        return false;
    }
}

bool CGfxVwFullViewer::pickAndSelect(CGfxSbPickedShape &oResult, int x, int y, float fRadius)
{
    pick(oResult, x, y, fRadius);
    return selectNode(oResult.m_poShape);
}

bool CGfxVwFullViewer::pickAndSelect(int x, int y, float fRadius)
{
    CGfxSbPickedShape oResult;
    return pickAndSelect(oResult, x, y, fRadius);
}

bool CGfxVwFullViewer::getSelectionMode(int &nMode) const
{
    nMode = m_nSelectionMode;
    return false;
}

bool CGfxVwFullViewer::setSelectionMode(int nMode)
{
    m_nSelectionMode = nMode;
    return false;
}

std::uint32_t CGfxVwFullViewer::packColor(const float afColor[3])
{
    return std::uint32_t(afColor[0] * 255.0f + 0.5f) << 24
           | std::uint32_t(afColor[1] * 255.0f + 0.5f) << 16
           | std::uint32_t(afColor[2] * 255.0f + 0.5f) << 8;
}

bool CGfxVwFullViewer::getHighlightColor(std::uint32_t &nPacked) const
{
    nPacked = packColor(m_afHighlight);
    return false;
}

bool CGfxVwFullViewer::getHighlightColor(float &fR, float &fG, float &fB) const
{
    fR = m_afHighlight[0];
    fG = m_afHighlight[1];
    fB = m_afHighlight[2];
    return false;
}

bool CGfxVwFullViewer::setHighlightColor(std::uint32_t nPacked)
{
    float afColor[3];
    unpack(nPacked, afColor);
    return setHighlightColor(afColor[0], afColor[1], afColor[2]);
}

bool CGfxVwFullViewer::setHighlightColor(float fR, float fG, float fB)
{
    m_afHighlight[0] = fR;
    m_afHighlight[1] = fG;
    m_afHighlight[2] = fB;
    static_cast<SoBoxHighlightRenderAction *>(m_apoActions[1].get())->setColor(SbColor(fR, fG, fB));
    static_cast<SoLineHighlightRenderAction *>(m_apoActions[2].get())
        ->setColor(SbColor(fR, fG, fB));
    static_cast<CGfxColorHighlightRenderAction *>(m_apoActions[3].get())
        ->setColor(SbColor(fR, fG, fB));
    return false;
}

bool CGfxVwFullViewer::getRenderActionType(int &nType) const
{
    nType = m_nActionType;
    return false;
}

bool CGfxVwFullViewer::setRenderActionType(int nType)
{
    SoSceneManager *poManager = getSceneManager();
    const SoGLRenderAction::TransparencyType eType
        = poManager->getGLRenderAction()->getTransparencyType();
    if (nType < 0 || nType > 3) {
        poManager->getGLRenderAction()->setTransparencyType(eType);
        return true;
    }
    SoGLRenderAction *poAction = m_apoActions[nType].get();
    poAction->setViewportRegion(poManager->getViewportRegion());
    // The manager deletes a replaced action it made itself; ours stay with this viewer.
    poManager->setGLRenderAction(poAction);
    poAction->setTransparencyType(eType);
    m_nActionType = nType;
    return false;
}

// ---- clip planes

bool CGfxVwFullViewer::getClipPlane(int nIndex, float &fValue) const
{
    if (nIndex < 0 || nIndex > 5)
        return true;
    fValue = m_afClip[nIndex];
    return false;
}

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

bool CGfxVwFullViewer::isClipPlaneOn(int nIndex, bool &bOn) const
{
    if (nIndex < 0 || nIndex > 5)
        return true;
    bOn = m_apoClip[nIndex]->on.getValue();
    return false;
}

// ---- rubber-band colour and camera

bool CGfxVwFullViewer::getRubberBandColor(std::uint32_t &nPacked) const
{
    nPacked = packColor(m_afRubberBand);
    return false;
}

bool CGfxVwFullViewer::getRubberBandColor(float &fR, float &fG, float &fB) const
{
    fR = m_afRubberBand[0];
    fG = m_afRubberBand[1];
    fB = m_afRubberBand[2];
    return false;
}

bool CGfxVwFullViewer::setRubberBandColor(std::uint32_t nPacked)
{
    unpack(nPacked, m_afRubberBand);
    return false;
}

bool CGfxVwFullViewer::setRubberBandColor(float fR, float fG, float fB)
{
    m_afRubberBand[0] = fR;
    m_afRubberBand[1] = fG;
    m_afRubberBand[2] = fB;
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

// ---- rubber bands and the zoom box

CGfxShShape *CGfxVwFullViewer::getRubberBandKit() const { return m_poRubberBand; }

CGfxShShape *CGfxVwFullViewer::getZoomBoxKit() const { return m_poZoomBox; }

void CGfxVwFullViewer::addOutline(CGfxShShape *poKit, SoSFFloat &oDepth, SoSFBool &oClearDepth)
{
    const int nCam = getCameraType();
    float fX = 0, fY = 0, fZ = 0, fNear = 0;
    getCameraPosition(nCam, fX, fY, fZ);
    getNearDistance(nCam, fNear);
    // Just inside the near plane, so the outline lies over everything.
    oDepth = (fZ - fNear) * 0.999f;
    oClearDepth = TRUE;
    poKit->setColorRGB(m_afRubberBand[0], m_afRubberBand[1], m_afRubberBand[2]);
    poKit->setLightModel(0);
    poKit->setLinePattern(0xAAAA);
    poKit->setVisible(false);
    addOverlayNode(poKit);
}

// A replaced outline leaves the overlay at once: left there it would be drawn as a ghost
// until the viewer goes away.
void CGfxVwFullViewer::dropRubberBand()
{
    if (!m_poRubberBand)
        return;
    removeOverlayNode(m_poRubberBand);
    m_poRubberBand->unref();
    m_poRubberBand = nullptr;
}

void CGfxVwFullViewer::dropZoomBox()
{
    if (!m_poZoomBox)
        return;
    removeOverlayNode(m_poZoomBox);
    m_poZoomBox->unref();
    m_poZoomBox = nullptr;
}

bool CGfxVwFullViewer::beginRubberBand(float fX0, float fY0, float fX2, float fY2, bool bVertex)
{
    dropRubberBand();
    m_poRubberBand = new CGfxShXORLine;
    m_poRubberBand->ref();
    CGfxSoXORLine *poNode = m_poRubberBand->getShapeNode();
    addOutline(m_poRubberBand, poNode->m_clDepthToDraw, poNode->m_clClearDepth);
    m_afBandStart[0] = fX0;
    m_afBandStart[1] = fY0;
    m_afBandEnd[0] = fX2;
    m_afBandEnd[1] = fY2;
    m_bBandVertex = bVertex;
    m_bScenePass = false;
    m_bOverlayPass = true;
    return false;
}

bool CGfxVwFullViewer::beginRubberBandVertex(float fX0, float fY0, float fX2, float fY2)
{
    return beginRubberBand(fX0, fY0, fX2, fY2, true);
}

bool CGfxVwFullViewer::beginRubberBandLine(float fX, float fY)
{
    return beginRubberBand(fX, fY, 0.0f, 0.0f, false);
}

bool CGfxVwFullViewer::beginRubberBandVertexAtPixels(int nPx0, int nPy0, int nPx2, int nPy2)
{
    double fX0 = 0, fY0 = 0, fX2 = 0, fY2 = 0;
    const int nCam = getCameraType();
    if (pixelToWorld(nCam, float(nPx0), float(nPy0), fX0, fY0)
        || pixelToWorld(nCam, float(nPx2), float(nPy2), fX2, fY2))
        return true;
    return beginRubberBandVertex(float(fX0), float(fY0), float(fX2), float(fY2));
}

bool CGfxVwFullViewer::beginRubberBandLineAtPixel(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    return beginRubberBandLine(float(fX), float(fY));
}

bool CGfxVwFullViewer::moveRubberBand(float fX, float fY)
{
    if (!m_poRubberBand)
        return true;
    const float aPoints[3][2]
        = {{m_afBandStart[0], m_afBandStart[1]}, {fX, fY}, {m_afBandEnd[0], m_afBandEnd[1]}};
    m_poRubberBand->getShapeNode()->setPoints(aPoints, m_bBandVertex ? 3u : 2u);
    return m_poRubberBand->setVisible(true);
}

bool CGfxVwFullViewer::moveRubberBandToPixel(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    return moveRubberBand(float(fX), float(fY));
}

bool CGfxVwFullViewer::endRubberBand()
{
    dropRubberBand();
    m_bScenePass = true;
    m_bOverlayPass = false;
    return false;
}

bool CGfxVwFullViewer::endRubberBandAtPixel(int, int) { return endRubberBand(); }

bool CGfxVwFullViewer::beginZoomBox(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    dropZoomBox();
    m_poZoomBox = new CGfxShXORRect;
    m_poZoomBox->ref();
    CGfxSoXORRect *poNode = m_poZoomBox->getShapeNode();
    addOutline(m_poZoomBox, poNode->m_clDepthToDraw, poNode->m_clClearDepth);
    m_afBoxStart[0] = float(fX);
    m_afBoxStart[1] = float(fY);
    m_bScenePass = true;
    m_bOverlayPass = true;
    return false;
}

bool CGfxVwFullViewer::moveZoomBox(int nPx, int nPy)
{
    double fX = 0, fY = 0;
    if (!m_poZoomBox || pixelToWorld(getCameraType(), float(nPx), float(nPy), fX, fY))
        return true;
    m_poZoomBox->getShapeNode()->setRect(m_afBoxStart[0], m_afBoxStart[1], float(fX), float(fY));
    return m_poZoomBox->setVisible(true);
}

bool CGfxVwFullViewer::endZoomBox()
{
    dropZoomBox();
    m_bScenePass = true;
    m_bOverlayPass = false;
    return false;
}
