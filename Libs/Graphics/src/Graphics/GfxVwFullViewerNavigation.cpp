// Navigation of the current camera: pan, model rotation by trackball or axis, and zoom,
// each with one step of undo.

#include "Graphics/GfxVwFullViewer.h"

#include <Inventor/SbLinear.h>
#include <Inventor/nodes/SoRotation.h>

#include <algorithm>
#include <cmath>

namespace {
const float kDegToRad = 0.017453292f;
// Calls since the last one that got through. It belongs to no single viewer, so dragging in one
// advances the count for the others.
unsigned int g_nTrackballCalls = 0;
} // namespace

bool CGfxVwFullViewer::panBy(float fDx, float fDy)
{
    const int nCam = getCameraType();
    float fX = 0, fY = 0, fZ = 0;
    if (getCameraPosition(nCam, fX, fY, fZ) || setCameraPosition(nCam, fX + fDx, fY + fDy, fZ))
        return true;
    SPan &oPan = m_aPan[nCam];
    // A single pan is its own undo step. During a drag the offset is left alone, because endPan
    // records the whole movement at once.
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
    // There is nothing to undo until endPan has stored the new offset, so an older one cannot be
    // applied in the middle of a drag.
    oPan.bOffsetStored = false;
    return false;
}

bool CGfxVwFullViewer::panTo(int nPx, int nPy)
{
    const int nCam = getCameraType();
    SPan &oPan = m_aPan[nCam];
    double fDx = 0, fDy = 0;
    // Last minus current moves the camera against the pointer, so the scene follows it: going from
    // pixel 100 to 110 shifts the camera by -10 pixels' worth of world width.
    if (pixelsToWorldWidthAt(nCam, float(oPan.nLastX - nPx), 1, fDx)
        || pixelsToWorldHeightAt(nCam, float(oPan.nLastY - nPy), 1, fDy))
        return true;
    const bool bFail = panBy(float(fDx), float(fDy));
    // Updated even when the pan failed, so the next step is measured from where the pointer is
    // now.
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
    // The total offset from the position saved by beginPan, so one undo takes back the whole drag
    // and not just its last step.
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
    // Stored as the movement made, in the form undoPan subtracts: from x = 3 to a home at 0 the
    // offset is -3, and undoing gives 0 + 3 = 3.
    oPan.fDx = fHx - fX;
    oPan.fDy = fHy - fY;
    oPan.bOffsetStored = true;
    return setCameraPosition(nCam, fHx, fHy, fHz);
}

// Takes back an offset instead of restoring a position. Having nothing to undo counts as success,
// and clearing the flag limits undo to one step.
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

// Needs an axis that is not null. The increment is multiplied on the right, which with Inventor's
// row vectors applies it after the current rotation, so the model turns about the fixed axes and
// not about its own turned ones.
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
    // During a trackball drag the backup stays the one made by beginTrackball, so undo returns to
    // the start of the drag.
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

// Maps a pixel to a unit vector on a dome over the viewport, which must have a size. In a 200 x
// 200 viewport with the region at (0, 0), pixel (100, 100) gives (0, 0, 1) and pixel (200, 100)
// gives (1, 0, 0), apart from rounding.
SbVec3f CGfxVwFullViewer::projectTrackball(int nPx, int nPy) const
{
    const float fW = float(getWidth(0));
    const float fH = float(getHeight(0));
    const float fX = (2.0f * float(nPx - int(m_oWindowRegion.m_x0)) - fW) / fW;
    const float fY = (2.0f * float(nPy - int(m_oWindowRegion.m_y0)) - fH) / fH;
    const float fR2 = fX * fX + fY * fY;
    // Height falls from 1 at the centre to 0 at radius 1. The cap keeps points farther out on the
    // rim, where the cosine would otherwise turn negative. The length below is never 0, since z is
    // 1 at the centre.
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
    // Makes rotateModel leave the backup alone until endTrackball.
    m_bDragging = true;
    m_bRotationUndo = true;
    return false;
}

bool CGfxVwFullViewer::trackballTo(int nPx, int nPy, unsigned int nSkip)
{
    if (getWidth(0) <= 0.0f || getHeight(0) <= 0.0f)
        return true;
    ++g_nTrackballCalls;
    // With nSkip = 2 the first two calls return here and the third rotates. Skipped calls do not
    // touch the stored vector, so that third step covers the whole movement since the last
    // rotation.
    if (g_nTrackballCalls <= nSkip)
        return false;
    const SbVec3f oV = projectTrackball(nPx, nPy);
    const SbVec3f oLast(m_afTrackball[0], m_afTrackball[1], m_afTrackball[2]);
    const float fDist = (oV - oLast).length();
    // The axis is perpendicular to both vectors and turns the old one towards the new: from (0, 0,
    // 1) to (1, 0, 0) it is (0, 1, 0).
    const SbVec3f oAxis = oLast.cross(oV);
    oV.getValue(m_afTrackball[0], m_afTrackball[1], m_afTrackball[2]);
    g_nTrackballCalls = 0;
    // No movement gives no axis; Coin cannot build a rotation about a null axis.
    if (oAxis.length() == 0.0f)
        return false;
    // The angle grows with the straight distance between the two unit vectors. Centre to rim is
    // about 1.414, so 127 degrees at full speed and 64 at half speed.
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
    // An unknown code keeps the current speed and still reports success; the check also guards the
    // table index.
    if (nCode < 0 || nCode > 2)
        return false;
    m_nSpeedCode = nCode;
    m_fSpeed = kFactors[nCode];
    return false;
}

// Must run before the height changes. It overwrites the earlier saved height, hence the single
// undo step, and bMoved tells undoZoom whether the position has to go back too.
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
    // 25 % gives a factor of 0.8, so a height of 10 becomes 8; zoomOut with 25 % multiplies by
    // 1.25 and leads back to 10.
    return scaleHeight(getCameraType(), 1.0f / (1.0f + fPercent / 100.0f));
}

bool CGfxVwFullViewer::zoomOut(float fPercent)
{
    // Written as a negation so that a NaN, which fails every comparison, is refused as well.
    if (!(fPercent > -100.0f))
        return true;
    if (saveZoom(false))
        return true;
    const int nCam = getCameraType();
    float fFactor = 1.0f + fPercent / 100.0f;
    // The height of camera 0 is its opening angle in radians. A zoom that would pass 180 degrees
    // is dropped: 1.6 rad is about 92 degrees, and doubling it would give 183.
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
    // Zero means that viewAllCamera has not recorded a height for this camera.
    if (m_afDefaultHeight[nCam] == 0.0f)
        return true;
    return setCameraHeight(nCam, m_afDefaultHeight[nCam]);
}

// The corners may come in any order, as zoomToBox uses only their distance and midpoint. Kind 2
// measures the box at the near distance.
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
    // Kind 0 takes the box at the far distance, 1 at the focal distance and 2 at the near
    // distance; only camera 0 uses the value for its angle.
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
    // Position and height are read before either is changed, since undo is built from the old
    // values.
    if (getCameraPosition(nCam, fX, fY, fZ) || saveZoom(true))
        return true;
    SZoom &oZoom = m_aZoom[nCam];
    const float fCx = (fX0 + fX1) / 2.0f;
    const float fCy = (fY0 + fY1) / 2.0f;
    // Kept as an offset, so a pan made after the zoom survives undo: from x = 1 to a box centre at
    // 4 is 3, a pan by 2 leads to 6, and undo gives 3.
    oZoom.fDx = fCx - fX;
    oZoom.fDy = fCy - fY;
    setCameraPosition(nCam, fCx, fCy, fZ);
    if (nCam == 1)
        return setCameraHeight(1, fSize);
    // The opening angle that spans fSize at that distance: size 2 at distance 1 gives 2 * atan(1),
    // or 90 degrees.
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
        // Failures are collected without stopping, so the position is still put back when
        // restoring the height failed.
        bFail |= getCameraPosition(nCam, fX, fY, fZ);
        bFail |= setCameraPosition(nCam, fX - oZoom.fDx, fY - oZoom.fDy, fZ);
    }
    oZoom.bHeightSaved = false;
    return bFail;
}

// Undo state is kept for each camera, so switching the camera type can change the answer.
bool CGfxVwFullViewer::canUndoZoom() const { return m_aZoom[getCameraType()].bHeightSaved; }
