/*
 * Holds a scene root with two cameras and one directional light, and frames, picks and measures
 * through it. Camera 0 is perspective and camera 1 orthographic; setCameraType chooses which one
 * is drawn, while the settings and conversions can address either. Pixel conversions run from
 * pixelToWorld through pixelsToWorldWidth and pixelsToWorldHeight to visibleSize, at a distance
 * that is passed in or read from the camera. Content joins the root through addNode, so picking,
 * bounds and viewAll cover it too. A true result means failure, except from containsPixel.
 */
#include "Graphics/GfxVwViewer.h"

#include "Graphics/GfxShShape.h"
#include "Graphics/GfxShShapeSet.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbSphere.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/SoSceneManager.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/details/SoPointDetail.h>
#include <Inventor/nodekits/SoBaseKit.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoTransform.h>

#include <cmath>

namespace {
// 45 degrees in radians, the unit of the perspective camera's heightAngle.
const float kResetHeightAngle = 0.7853982f;

// Width and height go into world units alike: the visible extent on that side shared out over
// the pixels it spans (0 when it spans none). A bad camera is a failure: a caller must not take
// 0 for a real extent.
bool pixelsToWorldAlong(bool bBadCamera, double fExtent, int nPixels, float fPixels, double &fOut)
{
    // An extent of 8 over 400 pixels makes 50 pixels 8 / 400 * 50 = 1 unit. Zero pixels also give
    // 0 but count as success; only a bad camera returns true.
    fOut = bBadCamera || nPixels == 0 ? 0.0 : fExtent / nPixels * fPixels;
    return bBadCamera;
}
} // namespace

CGfxVwViewer::CGfxVwViewer()
{
    m_poRoot = new SoSeparator;
    // Keeps the root alive for the whole life of the viewer, whatever scene the manager holds.
    m_poRoot->ref();
    m_poCameraSwitch = new SoSwitch;
    auto *poPerspective = new SoPerspectiveCamera;
    auto *poOrtho = new SoOrthographicCamera;
    // The array index, the camera code and the child index in the switch must agree, so
    // perspective comes first in each.
    m_apoCameras[0] = poPerspective;
    m_apoCameras[1] = poOrtho;
    for (SoCamera *poCamera : m_apoCameras) {
        // Stops Inventor from adjusting the view to the viewport by itself; the aspect ratio set
        // in setWindowRegion is then used as it stands.
        poCamera->viewportMapping = SoCamera::LEAVE_ALONE;
        m_poCameraSwitch->addChild(poCamera);
    }
    m_poRoot->addChild(m_poCameraSwitch);
    m_poLightSwitch = new SoSwitch;
    // A new SoSwitch traverses no child, so without this the light would have no effect.
    m_poLightSwitch->whichChild = SO_SWITCH_ALL;
    m_poLight = new SoDirectionalLight;
    m_poLight->direction.setValue(0.0f, 0.0f, -1.0f);
    m_poLightSwitch->addChild(m_poLight);
    m_poRoot->addChild(m_poLightSwitch);
    // Selects the orthographic camera at the start. Until this call the camera switch has no
    // active child.
    setCameraType(1);
    setLightOn(0, true);
    // Until the first viewAll, home is the position each camera was created with.
    for (int i = 0; i < 2; ++i)
        getCameraPosition(i, m_afHome[i][0], m_afHome[i][1], m_afHome[i][2]);
    getSceneManager()->setSceneGraph(m_poRoot);
}

CGfxVwViewer::~CGfxVwViewer()
{
    // A manager shared with another viewer keeps drawing; it must not keep this scene.
    if (getSceneManager()->getSceneGraph() == m_poRoot)
        getSceneManager()->setSceneGraph(nullptr);
    // Gives back the constructor's reference. Child nodes that others still reference outlive the
    // viewer.
    m_poRoot->unref();
}

// The range check for camera codes: anything but 0 or 1 gives null, which the callers turn into a
// failure.
SoCamera *CGfxVwViewer::getCamera(int nCamera) const
{
    return nCamera == 0 || nCamera == 1 ? m_apoCameras[nCamera] : nullptr;
}

// Home is where the last viewAll put this camera. Moving it with setCameraPosition does not change
// it, and a bad camera code leaves the outputs untouched.
bool CGfxVwViewer::getHomePosition(int nCamera, float &fX, float &fY, float &fZ) const
{
    if (!getCamera(nCamera))
        return true;
    fX = m_afHome[nCamera][0];
    fY = m_afHome[nCamera][1];
    fZ = m_afHome[nCamera][2];
    return false;
}

void CGfxVwViewer::setWindowRegion(int x, int y, int w, int h)
{
    // The base class goes first, so that getPixelAspect works from the new size.
    CGfxVpSingle::setWindowRegion(x, y, w, h);
    float fAspect = 0.0f;
    getPixelAspect(fAspect);
    // Both cameras are updated, so a later setCameraType needs no refresh. A region of 800 by 600
    // gives 1.333.
    for (SoCamera *poCamera : m_apoCameras)
        poCamera->aspectRatio = fAspect;
}

bool CGfxVwViewer::getCameraType(int &nType) const
{
    nType = m_nCameraType;
    return false;
}

// The type doubles as the child index in the switch. A refused type leaves the current camera
// active.
bool CGfxVwViewer::setCameraType(int nType)
{
    if (nType != 0 && nType != 1)
        return true;
    m_poCameraSwitch->whichChild = nType;
    m_nCameraType = nType;
    return false;
}

// There is a single light, so any index but 0 fails and leaves bOn untouched. The other light
// methods follow the same rule.
bool CGfxVwViewer::isLightOn(int nIndex, bool &bOn) const
{
    if (nIndex != 0)
        return true;
    bOn = m_bLightOn;
    return false;
}

bool CGfxVwViewer::setLightOn(int nIndex, bool bOn)
{
    if (nIndex != 0)
        return true;
    m_bLightOn = bOn;
    m_poLight->on = bOn;
    return false;
}

bool CGfxVwViewer::getLightDirection(int nIndex, float &fX, float &fY, float &fZ) const
{
    if (nIndex != 0)
        return true;
    m_poLight->direction.getValue().getValue(fX, fY, fZ);
    return false;
}

bool CGfxVwViewer::setLightDirection(int nIndex, float fX, float fY, float fZ)
{
    if (nIndex != 0)
        return true;
    m_poLight->direction.setValue(fX, fY, fZ);
    return false;
}

// The far edges are outside: with a left edge of 10 and a width of 5, x from 10 to 14 is inside
// and 15 is not.
bool CGfxVwViewer::containsPixel(int x, int y) const
{
    const long nDx = long(x) - long(m_oWindowRegion.m_x0);
    const long nDy = long(y) - long(m_oWindowRegion.m_y0);
    return nDx >= 0 && nDx < pixelWidth() && nDy >= 0 && nDy < pixelHeight();
}

// Kind 0 is the far distance, 1 the focal and 2 the near one. Any other kind fails without writing
// fDistance.
bool CGfxVwViewer::distanceOf(int nCamera, int nKind, float &fDistance) const
{
    const SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    switch (nKind) {
    case 0:
        fDistance = poCamera->farDistance.getValue();
        return false;
    case 1:
        fDistance = poCamera->focalDistance.getValue();
        return false;
    case 2:
        fDistance = poCamera->nearDistance.getValue();
        return false;
    default:
        return true;
    }
}

// Gives the size of the visible area at a distance from the camera. For perspective it grows with
// the distance: an angle of 90 degrees at distance 5 shows 2 * tan(45) * 5 = 10 units in height,
// and an aspect of 1.5 makes that 15 wide. The orthographic size ignores fDistance.
bool CGfxVwViewer::visibleSize(int nCamera, float fDistance, double &fWidth, double &fHeight) const
{
    const SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    const double fAspect = poCamera->aspectRatio.getValue();
    if (nCamera == 0) {
        const auto *poPersp = static_cast<const SoPerspectiveCamera *>(poCamera);
        fHeight = 2.0 * std::tan(poPersp->heightAngle.getValue() / 2.0) * fDistance;
    } else {
        fHeight = static_cast<const SoOrthographicCamera *>(poCamera)->height.getValue();
    }
    fWidth = fAspect * fHeight;
    return false;
}

bool CGfxVwViewer::pixelsToWorldWidth(int nCamera, float fPixels, float fDistance, double &fOut)
{
    double fWidth = 0, fHeight = 0;
    // The failure is passed on rather than returned here, so that fOut is set to 0 for a bad
    // camera too.
    const bool bBad = visibleSize(nCamera, fDistance, fWidth, fHeight);
    return pixelsToWorldAlong(bBad, fWidth, pixelWidth(), fPixels, fOut);
}

bool CGfxVwViewer::pixelsToWorldHeight(int nCamera, float fPixels, float fDistance, double &fOut)
{
    double fWidth = 0, fHeight = 0;
    const bool bBad = visibleSize(nCamera, fDistance, fWidth, fHeight);
    return pixelsToWorldAlong(bBad, fHeight, pixelHeight(), fPixels, fOut);
}

// Looks up the distance by kind, then converts. If the lookup fails fOut keeps its old value,
// unlike in the overload that takes a distance.
bool CGfxVwViewer::pixelsToWorldWidthAt(int nCamera, float fPixels, int nKind, double &fOut)
{
    float fDistance = 0;
    if (distanceOf(nCamera, nKind, fDistance))
        return true;
    return pixelsToWorldWidth(nCamera, fPixels, fDistance, fOut);
}

bool CGfxVwViewer::pixelsToWorldWidth(int nCamera, float fPixels, double &fOut)
{
    // Kind 2 measures at the near plane, which is the default for the conversions without a
    // distance.
    return pixelsToWorldWidthAt(nCamera, fPixels, 2, fOut);
}

bool CGfxVwViewer::pixelsToWorldHeightAt(int nCamera, float fPixels, int nKind, double &fOut)
{
    float fDistance = 0;
    if (distanceOf(nCamera, nKind, fDistance))
        return true;
    return pixelsToWorldHeight(nCamera, fPixels, fDistance, fOut);
}

bool CGfxVwViewer::pixelsToWorldHeight(int nCamera, float fPixels, double &fOut)
{
    return pixelsToWorldHeightAt(nCamera, fPixels, 2, fOut);
}

// Turns a window pixel into world x and y by measuring its offset from the viewport centre and
// adding the camera position. The orientation plays no part, so it expects an unrotated camera.
// With a region starting at x 100 and 400 wide, 8 units visible and the camera at x 1, pixel 350
// is 50 pixels right of centre, hence 1 + 50 * 8 / 400 = 2.
bool CGfxVwViewer::pixelToWorld(int nCamera, float fPx, float fPy, float fDistance, double &fWx,
                                double &fWy)
{
    const SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    double fDx = 0, fDy = 0;
    bool bFail = pixelsToWorldWidth(
        nCamera, fPx - float(m_oWindowRegion.m_x0) - float(pixelWidth()) / 2.0f, fDistance, fDx);
    bFail |= pixelsToWorldHeight(
        nCamera, fPy - float(m_oWindowRegion.m_y0) - float(pixelHeight()) / 2.0f, fDistance, fDy);
    const SbVec3f &oPos = poCamera->position.getValue();
    fWx = oPos[0] + fDx;
    fWy = oPos[1] + fDy;
    return bFail;
}

bool CGfxVwViewer::pixelToWorldAt(int nCamera, float fPx, float fPy, int nKind, double &fWx,
                                  double &fWy)
{
    float fDistance = 0;
    // An unknown camera or kind fails here, before fWx and fWy are written.
    if (distanceOf(nCamera, nKind, fDistance))
        return true;
    return pixelToWorld(nCamera, fPx, fPy, fDistance, fWx, fWy);
}

bool CGfxVwViewer::pixelToWorld(int nCamera, float fPx, float fPy, double &fWx, double &fWy)
{
    return pixelToWorldAt(nCamera, fPx, fPy, 2, fWx, fWy);
}

// Finds the nearest hit under a pixel and reports the shape, a point in that shape's coordinates
// and, for point details, the coordinate index. When the hit is on something other than a
// CGfxShShape, the shape stays null and the point is in world coordinates.
void CGfxVwViewer::pick(CGfxSbPickedShape &oResult, int x, int y, float fRadius)
{
    // Reset first, so that each early return leaves a clean miss: no shape, a zero point and index
    // -1. pickAndSelect relies on the null shape.
    oResult.m_poShape = nullptr;
    oResult.m_fX = oResult.m_fY = oResult.m_fZ = 0.0f;
    oResult.m_nCoordIndex = -1;
    SoSceneManager *poManager = getSceneManager();
    if (!poManager)
        return;
    SoRayPickAction oPick(poManager->getViewportRegion());
    // Inventor takes this point in pixels from the lower left corner of the viewport, and the
    // radius in pixels as well.
    oPick.setPoint(SbVec2s(short(x), short(y)));
    oPick.setRadius(fRadius);
    oPick.setPickAll(FALSE);
    oPick.apply(m_poRoot);
    const SoPickedPoint *poPoint = oPick.getPickedPoint();
    if (!poPoint)
        return;
    // Walked as a node-kit path: only the shapes on it count, and the innermost one (or
    // the first set that reports itself) is the tail.
    // Walked as a node-kit path: the public path ends at the outermost kit, and the shapes
    // inside it are followed through the shape sets' children on the path. The first set
    // that reports itself (pick mode 1 or 2) ends the walk.
    const SoPath *poPath = poPoint->getPath();
    CGfxShShape *poShape = nullptr;
    SoNode *poNode = poPath->getTail();
    while (poNode && poNode->isOfType(CGfxShShape::getClassTypeId())) {
        poShape = static_cast<CGfxShShape *>(poNode);
        // Cleared so that the loop ends on this shape unless a child on the path is found below.
        poNode = nullptr;
        if (!poShape->isOfType(CGfxShShapeSet::getClassTypeId()))
            break;
        auto *poSet = static_cast<CGfxShShapeSet *>(poShape);
        // With set A in mode 0 holding set B in mode 1 holding a line, the walk stops at B. If B
        // were in mode 0 as well, it would go on to the line.
        if (poSet->getPickMode() == 1 || poSet->getPickMode() == 2)
            break;
        int nCount = 0;
        poSet->getNumChildren(nCount);
        // Stops at the first child that lies on the picked path. If none does, the set itself is
        // the result.
        for (int i = 0; i < nCount && !poNode; ++i)
            if (CGfxShShape *poChild = poSet->getShape(i))
                if (poPath->containsNode(poChild))
                    poNode = poChild;
    }
    // The picked point is in world coordinates and stays so unless a shape was found.
    SbVec3f oLocal = poPoint->getPoint();
    if (poShape) {
        oResult.m_poShape = poShape;
        const SoDetail *poDetail = poPoint->getDetail();
        // Other details, such as those of lines and faces, leave the index at -1.
        if (poDetail && poDetail->isOfType(SoPointDetail::getClassTypeId()))
            oResult.m_nCoordIndex
                = static_cast<const SoPointDetail *>(poDetail)->getCoordinateIndex();
        // The matrix down to the shape, then the shape's own transform, so the point is in
        // the shape's coordinates.
        SoPath *poToShape = poPath->copy(0, poPath->findNode(poShape) + 1);
        // A copied path starts without references. Holding one keeps it from being deleted when
        // the action lets go of it.
        poToShape->ref();
        SoGetMatrixAction oMatrix(poManager->getViewportRegion());
        oMatrix.apply(poToShape);
        poToShape->unref();
        SbMatrix oModel = SbMatrix::identity();
        // TRUE makes the kit create the part when it is missing, in which case it adds an identity
        // transform.
        if (auto *poTransform = static_cast<SoTransform *>(poShape->getPart("transform", TRUE)))
            oModel.setTransform(
                poTransform->translation.getValue(), poTransform->rotation.getValue(),
                poTransform->scaleFactor.getValue(), poTransform->scaleOrientation.getValue(),
                poTransform->center.getValue());
        // Inventor multiplies points as row vectors, so the shape's own transform applies first
        // and the path matrix second; the inverse then leads from world back to the shape. With a
        // shape moved by 2 in x below a path moved by 1, world x 5 becomes local x 2.
        oModel.multRight(oMatrix.getMatrix());
        oModel.inverse().multVecMatrix(poPoint->getPoint(), oLocal);
    }
    oLocal.getValue(oResult.m_fX, oResult.m_fY, oResult.m_fZ);
}

// The action starts at poNode, so transforms above that node are not included. oBox is written
// only on success.
bool CGfxVwViewer::getBoundingBox(SoNode *poNode, SbBox3f &oBox)
{
    SoSceneManager *poManager = getSceneManager();
    if (!poManager || !poNode)
        return true;
    SoGetBoundingBoxAction oAction(poManager->getViewportRegion());
    oAction.apply(poNode);
    oBox = oAction.getBoundingBox();
    return false;
}

bool CGfxVwViewer::getBoundingBox(SbBox3f &oBox) { return getBoundingBox(m_poRoot, oBox); }

bool CGfxVwViewer::getBoundingSphere(SoNode *poNode, SbSphere &oSphere)
{
    SbBox3f oBox;
    if (getBoundingBox(poNode, oBox))
        return true;
    // An empty box has no usable extents to enclose, so the result is a zero sphere at the origin.
    // This still counts as success; callers must test the radius.
    if (oBox.isEmpty())
        oSphere.setValue(SbVec3f(0, 0, 0), 0.0f);
    else
        oSphere.circumscribe(oBox);
    return false;
}

bool CGfxVwViewer::getBoundingSphere(SbSphere &oSphere)
{
    return getBoundingSphere(m_poRoot, oSphere);
}

// Moves the camera so that the node fills the view, and records the new position as home.
bool CGfxVwViewer::viewAllCamera(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle)
{
    SoCamera *poCamera = getCamera(nCamera);
    SoSceneManager *poManager = getSceneManager();
    if (!poCamera || !poManager || !poNode)
        return true;
    // Must come before viewAll, which works out the camera distance from the height angle. The
    // orthographic camera has no such angle, so the flag does nothing there.
    if (nCamera == 0 && bResetAngle)
        static_cast<SoPerspectiveCamera *>(poCamera)->heightAngle = kResetHeightAngle;
    poCamera->viewAll(poNode, poManager->getViewportRegion(), fSlack);
    poCamera->position.getValue().getValue(m_afHome[nCamera][0], m_afHome[nCamera][1],
                                           m_afHome[nCamera][2]);
    return false;
}

bool CGfxVwViewer::viewAll(int nCamera, SoNode *poNode, float fSlack, bool bResetAngle)
{
    if (!poNode || !poNode->isOfType(SoNode::getClassTypeId()))
        return true;
    return viewAllCamera(nCamera, poNode, fSlack, bResetAngle);
}

// The overloads fill in what is left out: the current camera here, and the whole root where no
// node is given.
bool CGfxVwViewer::viewAll(SoNode *poNode, float fSlack, bool bResetAngle)
{
    return viewAll(m_nCameraType, poNode, fSlack, bResetAngle);
}

bool CGfxVwViewer::viewAll(int nCamera, float fSlack, bool bResetAngle)
{
    return viewAll(nCamera, m_poRoot, fSlack, bResetAngle);
}

bool CGfxVwViewer::viewAll(float fSlack, bool bResetAngle)
{
    return viewAll(m_nCameraType, m_poRoot, fSlack, bResetAngle);
}

// The root takes a reference to the node. Duplicates are not checked, so a node added twice is
// drawn twice.
bool CGfxVwViewer::addNode(SoNode *poNode)
{
    if (!m_poRoot || !poNode || !poNode->isOfType(SoNode::getClassTypeId()))
        return true;
    m_poRoot->addChild(poNode);
    return false;
}

bool CGfxVwViewer::removeNode(SoNode *poNode)
{
    if (!m_poRoot || !poNode)
        return true;
    // Finds the first occurrence only, so a node added twice needs two calls. A node that is not a
    // child gives -1 and still counts as success. Removal can delete a node that nobody else
    // references.
    const int nIndex = m_poRoot->findChild(poNode);
    if (nIndex >= 0)
        m_poRoot->removeChild(nIndex);
    return false;
}

bool CGfxVwViewer::getCameraSettings(int nCamera, CGfxSbCameraSettings &oSettings)
{
    CGfxSbCameraSettings &s = oSettings;
    // Joined with |= so that each getter runs even after a failure. For a bad camera they all fail
    // and oSettings keeps its old contents.
    bool bFail = getAspectRatio(nCamera, s.m_fAspectRatio);
    bFail |= getFarDistance(nCamera, s.m_fFarDistance);
    bFail |= getFocalDistance(nCamera, s.m_fFocalDistance);
    bFail |= getNearDistance(nCamera, s.m_fNearDistance);
    bFail |= getCameraHeight(nCamera, s.m_fHeight);
    bFail |= getCameraPosition(nCamera, s.m_fPosition[0], s.m_fPosition[1], s.m_fPosition[2]);
    bFail |= getOrientation(nCamera, s.m_fOrientation[0], s.m_fOrientation[1], s.m_fOrientation[2],
                            s.m_fOrientation[3]);
    return bFail;
}

// The failure flag is dropped here: a bad camera gives back the settings as default constructed.
// Use the other overload to tell the two apart.
CGfxSbCameraSettings CGfxVwViewer::getCameraSettings(int nCamera)
{
    CGfxSbCameraSettings oSettings;
    getCameraSettings(nCamera, oSettings);
    return oSettings;
}

// Counterpart of getCameraSettings for restoring a view. Use it on the same kind of camera,
// because m_fHeight is an angle for perspective and a length for orthographic.
bool CGfxVwViewer::setCameraSettings(int nCamera, const CGfxSbCameraSettings &s)
{
    if (!getCamera(nCamera))
        return true;
    bool bFail = setAspectRatio(nCamera, s.m_fAspectRatio);
    bFail |= setFarDistance(nCamera, s.m_fFarDistance);
    bFail |= setFocalDistance(nCamera, s.m_fFocalDistance);
    bFail |= setNearDistance(nCamera, s.m_fNearDistance);
    bFail |= setCameraHeight(nCamera, s.m_fHeight);
    bFail |= setCameraPosition(nCamera, s.m_fPosition[0], s.m_fPosition[1], s.m_fPosition[2]);
    bFail |= setOrientation(nCamera, s.m_fOrientation[0], s.m_fOrientation[1], s.m_fOrientation[2],
                            s.m_fOrientation[3]);
    return bFail;
}

// Multiplies the height angle or the orthographic height, so 0.5 zooms in and 2 zooms out.
bool CGfxVwViewer::scaleHeight(int nCamera, float fFactor)
{
    SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    poCamera->scaleHeight(fFactor);
    return false;
}

// Defines a getter and setter pair for a field that both camera classes inherit from SoCamera. The
// height is written out by hand further down because each class has its own field for it. A bad
// camera returns true and leaves fValue untouched.
#define GFX_CAMERA_FIELD(getter, setter, field)                                                    \
    bool CGfxVwViewer::getter(int nCamera, float &fValue) const                                    \
    {                                                                                              \
        const SoCamera *poCamera = getCamera(nCamera);                                             \
        if (!poCamera)                                                                             \
            return true;                                                                           \
        fValue = poCamera->field.getValue();                                                       \
        return false;                                                                              \
    }                                                                                              \
    bool CGfxVwViewer::setter(int nCamera, float fValue)                                           \
    {                                                                                              \
        SoCamera *poCamera = getCamera(nCamera);                                                   \
        if (!poCamera)                                                                             \
            return true;                                                                           \
        poCamera->field = fValue;                                                                  \
        return false;                                                                              \
    }

GFX_CAMERA_FIELD(getAspectRatio, setAspectRatio, aspectRatio)
GFX_CAMERA_FIELD(getFarDistance, setFarDistance, farDistance)
GFX_CAMERA_FIELD(getFocalDistance, setFocalDistance, focalDistance)
GFX_CAMERA_FIELD(getNearDistance, setNearDistance, nearDistance)
#undef GFX_CAMERA_FIELD

bool CGfxVwViewer::getCameraHeight(int nCamera, float &fValue) const
{
    // Means radians for camera 0 and world units for camera 1, so a value from one must not be
    // given to the other.
    if (nCamera == 0)
        fValue = static_cast<SoPerspectiveCamera *>(m_apoCameras[0])->heightAngle.getValue();
    else if (nCamera == 1)
        fValue = static_cast<SoOrthographicCamera *>(m_apoCameras[1])->height.getValue();
    else
        return true;
    return false;
}

bool CGfxVwViewer::setCameraHeight(int nCamera, float fValue)
{
    // Each cast matches the camera type that the constructor stored at that index.
    if (nCamera == 0)
        static_cast<SoPerspectiveCamera *>(m_apoCameras[0])->heightAngle = fValue;
    else if (nCamera == 1)
        static_cast<SoOrthographicCamera *>(m_apoCameras[1])->height = fValue;
    else
        return true;
    return false;
}

// Returns the rotation as an axis and an angle in radians, the same form that setOrientation
// takes.
bool CGfxVwViewer::getOrientation(int nCamera, float &fX, float &fY, float &fZ, float &fAngle) const
{
    const SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    SbVec3f oAxis;
    poCamera->orientation.getValue().getValue(oAxis, fAngle);
    oAxis.getValue(fX, fY, fZ);
    return false;
}

bool CGfxVwViewer::setOrientation(int nCamera, float fX, float fY, float fZ, float fAngle)
{
    SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    poCamera->orientation.setValue(SbVec3f(fX, fY, fZ), fAngle);
    return false;
}

bool CGfxVwViewer::getPixelAspect(float &fAspect) const
{
    const int nPh = pixelHeight();
    // A region without height gives 0 instead of a division by zero, and still returns success.
    fAspect = nPh == 0 ? 0.0f : float(pixelWidth()) / float(nPh);
    return false;
}

bool CGfxVwViewer::getCameraPosition(int nCamera, float &fX, float &fY, float &fZ) const
{
    const SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    poCamera->position.getValue().getValue(fX, fY, fZ);
    return false;
}

// Moves the camera without turning it and without touching the home position.
bool CGfxVwViewer::setCameraPosition(int nCamera, float fX, float fY, float fZ)
{
    SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    poCamera->position.setValue(fX, fY, fZ);
    return false;
}

// Turns the camera on the spot towards the point. It replaces the orientation and keeps the
// position, so set the position first.
bool CGfxVwViewer::pointAt(int nCamera, float fX, float fY, float fZ)
{
    SoCamera *poCamera = getCamera(nCamera);
    if (!poCamera)
        return true;
    poCamera->pointAt(SbVec3f(fX, fY, fZ));
    return false;
}
