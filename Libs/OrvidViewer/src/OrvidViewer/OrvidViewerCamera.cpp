// The camera side of the viewer object: following the own vessel, zoom to a map scale, the
// home view, north-up and heading views, the 2D/3D switch and the camera poll. Every change
// is a request; the viewer animates it and reports the camera back.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/ShipModel.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/WireTypeName.h"

#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

using namespace Vantrel::Vorn::Orvid;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

// A turn of the view about the vertical axis; headings are degrees.
RotationData headingTurn(double dHeading)
{
    const float fAngle = float(dHeading * 6.283185307179586 / 360.0);
    return makeRotationFromAxisAngle(0.0f, 0.0f, 1.0f, fAngle);
}

// A viewport height the viewer can show: zero, negative or no number would collapse or
// break its view.
bool usableHeight(double dHeight) { return std::isfinite(dHeight) && dHeight > 0.0; }

} // namespace

PositionData cameraFocusPoint(const CameraStateData &oCamera)
{
    // (0, 0, -1) turned by the orientation: v' = v + w t + q x t with t = 2 (q x v).
    const RotationData &q = oCamera.Orientation;
    const float fTx = 2.0f * (q.Y * -1.0f);
    const float fTy = 2.0f * -(q.X * -1.0f);
    const float fTz = 0.0f;
    const float fVx = q.W * fTx + (q.Y * fTz - q.Z * fTy);
    const float fVy = q.W * fTy + (q.Z * fTx - q.X * fTz);
    const float fFocal = float(oCamera.FocalDistance);
    return QtClient::makePosition(oCamera.Position.X + double(fFocal * fVx),
                                  oCamera.Position.Y + double(fFocal * fVy), 0.0);
}

int32_t COrvidViewer::hostViewerId() const
{
    return m_poHostWindow ? m_poHostWindow->viewerId() : 0;
}

int COrvidViewer::lineHeading() const { return m_poPlanning ? m_poPlanning->getLineHeading() : -1; }

void COrvidViewer::moveToVessel(bool bFollow, int nMode)
{
    m_bFollowVessel = bFollow;
    if (!m_poShipModel)
        return;
    if (nMode == 1 && bFollow)
        m_nFollowStartPending = 1;
    if (nMode == 2 && !bFollow)
        return;
    if (m_nFollowStartPending == 1)
        return;
    try {
        followVesselUpdate(bFollow, nullptr);
    } catch (...) {
        LOG4CPLUS_FATAL(orvidviewer::viewerLogger(),
                        "COrvidViewer::moveToVessel - Unknown execption");
    }
}

void COrvidViewer::centreOnVessel(bool bFollow)
{
    m_adCameraOffset[0] = 0.0;
    m_adCameraOffset[1] = 0.0;
    // Also a start of following still waiting for the camera: the vessel is its centre now.
    m_nFollowStartPending = 0;
    moveToVessel(bFollow, 0);
}

bool COrvidViewer::isInPicture(const CameraStateData &oCamera, double dEast, double dNorth) const
{
    const double dHeight = oCamera.ViewportHeight;
    if (!usableHeight(dHeight))
        return false;
    const int nWidthPx = hostWidth();
    const int nHeightPx = hostHeight();
    const double dWidth = nWidthPx > 0 && nHeightPx > 0 ? dHeight * nWidthPx / nHeightPx : dHeight;
    // Into the picture's own axes: back by the view's turn about the vertical.
    const RotationData &q = oCamera.Orientation;
    const double dTurn = -2.0 * std::atan2(double(q.Z), double(q.W));
    const double dAcross = std::cos(dTurn) * dEast - std::sin(dTurn) * dNorth;
    const double dUp = std::sin(dTurn) * dEast + std::cos(dTurn) * dNorth;
    return std::abs(dAcross) <= dWidth / 2.0 && std::abs(dUp) <= dHeight / 2.0;
}

void COrvidViewer::followVesselUpdate(bool bFollow,
                                      const QueryNavigationStateResponseMessage *poReply)
{
    if (!m_poShipModel)
        return;
    int nX = 0;
    int nY = 0;
    if (m_nProcessingMode == 3) {
        m_poShipModel->getPosition(nX, nY);
    } else {
        const QString strVessel
            = m_fnCurrentVessel ? m_fnCurrentVessel() : QStringLiteral("default");
        m_poShipModel->getVesselPosition(strVessel, nX, nY);
        // The vessel a remote operator works on goes by its topic, which need not be the name
        // its unit gives in the positions: the one vessel placed is then the one to follow.
        // With several, which of them is the operator's is not known; the camera stays.
        if (nX == 0 && nY == 0)
            m_poShipModel->getSoleVesselPosition(nX, nY);
    }
    if ((bFollow || m_nFollowStartPending == 1) && poReply) {
        const PositionData &oAt = poReply->CameraState.Position;
        m_dCameraStartX = oAt.X;
        m_adCameraOffset[0] = nX / 100.0 - oAt.X;
        m_adCameraOffset[1] = nY / 100.0 - oAt.Y;
        // Following keeps the vessel where the operator sees it; a vessel out of the picture
        // would stay out of it for good, so the view takes it in the middle instead.
        if ((nX != 0 || nY != 0)
            && !isInPicture(poReply->CameraState, m_adCameraOffset[0], m_adCameraOffset[1])) {
            m_adCameraOffset[0] = 0.0;
            m_adCameraOffset[1] = 0.0;
        }
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                        "Offset is " << m_adCameraOffset[0] << "/" << m_adCameraOffset[1]);
        m_nFollowStartPending = 0;
    }
    if (m_dCameraStartX == 0.0 || !bFollow) {
        m_adCameraOffset[0] = 0.0;
        m_adCameraOffset[1] = 0.0;
    }
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                    "Set delta pos to X/Y " << m_adCameraOffset[0] << "/" << m_adCameraOffset[1]);
    // No position yet and no offset to keep: the camera would go to the projection's origin,
    // far from anything the operator works on.
    if (nX == 0 && nY == 0 && m_adCameraOffset[0] == 0.0 && m_adCameraOffset[1] == 0.0)
        return;
    SetNavigationPresetMessage oPreset;
    oPreset.Data.NavigationType = 0;
    oPreset.Data.Name.clear();
    CameraData oCamera;
    const double dX = nX / 100.0 - m_adCameraOffset[0];
    const double dY = nY / 100.0 - m_adCameraOffset[1];
    oCamera.CameraPosition = QtClient::makePosition(dX, dY, 1000.0);
    oCamera.ViewportHeight = m_dViewportHeight;
    oCamera.TargetPosition = QtClient::makePosition(dX, dY, 0.0);
    if (qEnvironmentVariableIsSet("NOSMOOTHCAM"))
        oPreset.TransitionTime = 0.0;
    switch (m_nRotateMode) {
    case 1:
        oCamera.Orientation = headingTurn(-(m_poShipModel->lastHeading() / 100.0));
        break;
    case 2:
        if (const int nHeading = lineHeading(); nHeading != -1)
            oCamera.Orientation = headingTurn(-(nHeading / 100.0));
        break;
    case 3:
        oCamera.Orientation = headingTurn(-double(m_nRotateHeading));
        break;
    default:
        break;
    }
    oPreset.CameraData = oCamera;
    sendToViewer(oPreset);
}

void COrvidViewer::getViewCenter(double &dX, double &dY) const
{
    // Where the camera looks, not where it stands: in a tilted 3D view they lie apart.
    const PositionData oCentre = cameraFocusPoint(m_oCameraState);
    dX = oCentre.X;
    dY = oCentre.Y;
}

void COrvidViewer::moveCameraTo(double dX, double dY, double dHeight)
{
    if (dHeight < 0)
        dHeight = m_dViewHeightMetres / (1.0 / (-dHeight));
    // Before the first camera reply, or on a screen of unknown size, there is no height to
    // zoom to; a zero viewport would leave the viewer with nothing to show.
    if (!usableHeight(dHeight))
        return;
    SetCameraDataMessage oCamera;
    oCamera.TransitionTime = 1.0;
    oCamera.CameraData.TargetPosition = QtClient::makePosition(dX, dY, 0.0);
    oCamera.CameraData.ViewportHeight = dHeight;
    sendToViewer(oCamera);
}

void COrvidViewer::setScale(int invScale)
{
    if (m_bView3D || invScale == m_nCurrentScale)
        return;
    double dHeight = 0.0;
    if (invScale == -1)
        dHeight = m_oCameraState.ViewportHeight / 1.25;
    else if (invScale == 1)
        dHeight = m_oCameraState.ViewportHeight * 1.25;
    else if (invScale != 0)
        dHeight = m_dViewHeightMetres / (1.0 / invScale);
    if (!usableHeight(dHeight))
        return;
    m_bSkipNextNavigationReply = true;
    moveCameraTo(m_oCameraState.Position.X, m_oCameraState.Position.Y, dHeight);
    if (invScale != m_nCurrentScale) {
        Q_EMIT scaleUpdated(invScale);
        m_nCurrentScale = invScale;
    }
}

void COrvidViewer::resetView()
{
    SetProjectionModeMessage oProjection;
    oProjection.ProjectionMode = 1;
    sendToViewer(oProjection);
    EnableDollyMessage oDolly;
    oDolly.Enabled = false;
    sendToViewer(oDolly);
    SetCameraDataMessage oCamera;
    oCamera.CameraData.CameraPosition
        = QtClient::makePosition(m_adHomeCamera[0], m_adHomeCamera[1], m_adHomeCamera[2]);
    oCamera.CameraData.TargetPosition
        = QtClient::makePosition(m_adHomeCamera[0], m_adHomeCamera[1], 0.0);
    sendToViewer(oCamera);
}

void COrvidViewer::setRotateView(int nMode, int nAngle)
{
    m_nRotateMode = nMode;
    m_nRotateHeading = nAngle;
    bool bGraticule = false;
    if (nMode == 0) {
        setCameraView(0.0f, int(m_oCameraState.Position.X), int(m_oCameraState.Position.Y),
                      int(m_dViewportHeight));
        bGraticule = !m_bView3D;
    }
    if (m_nGraticuleId != 0)
        setObjectVisible(m_nGraticuleId, bGraticule);
}

void COrvidViewer::setCameraView(float fHeading, int nX, int nY, int nViewportHeight)
{
    if (m_nGraticuleId != 0)
        setObjectVisible(m_nGraticuleId, false);
    SetCameraDataMessage oCamera;
    oCamera.CameraData.TargetPosition = QtClient::makePosition(nX, nY, m_oCameraState.Position.Z);
    oCamera.CameraData.Orientation = headingTurn(fHeading);
    oCamera.CameraData.ViewportHeight = double(nViewportHeight);
    sendToViewer(oCamera);
}

void COrvidViewer::rotateViewTo(float fHeading)
{
    SetCameraDataMessage oCamera;
    oCamera.CameraData.TargetPosition = m_oCameraState.Position;
    oCamera.CameraData.Orientation = headingTurn(fHeading);
    oCamera.CameraData.ViewportHeight = m_oCameraState.ViewportHeight;
    sendToViewer(oCamera);
}

void COrvidViewer::alignViewToHeading()
{
    if (m_nRotateMode == 0 || m_bFollowVessel)
        return;
    switch (m_nRotateMode) {
    case 1:
        if (m_poShipModel)
            rotateViewTo(float(-(m_poShipModel->lastHeading() / 100.0)));
        break;
    case 2:
        if (const int nHeading = lineHeading(); nHeading != -1)
            rotateViewTo(float(-(nHeading / 100.0)));
        break;
    case 3:
        rotateViewTo(float(-m_nRotateHeading));
        break;
    default:
        break;
    }
}

void COrvidViewer::onCameraTimer()
{
    // The hosted viewer went with its host widget: there is no camera left to ask about.
    if (!m_poHostWindow)
        return;
    if (!m_bFirstPollDone) {
        SetProjectionModeMessage oProjection;
        oProjection.ProjectionMode = 1;
        sendToViewer(oProjection);
        EnableDollyMessage oDolly;
        oDolly.Enabled = false;
        sendToViewer(oDolly);
        m_bFirstPollDone = true;
    }
    sendToViewer(QueryNavigationStateMessage{});
}

void COrvidViewer::toggle3D(bool bOn)
{
    const CameraStateData oCam = m_oCameraState;
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "Cam X " << oCam.Position.X << " Y "
                                                          << oCam.Position.Y << " focal"
                                                          << oCam.FocalDistance);
    const bool bOcean = !qEnvironmentVariableIsEmpty("RARIVURIR");
    m_bView3D = bOn;
    static const char *const apszLayers[] = {"TIFF", "MAPS", "Planning", "Tracks"};
    SetProjectionModeMessage oProjection;
    oProjection.ProjectionMode = bOn ? 0 : 1;
    sendToViewer(oProjection);
    EnableDollyMessage oDolly;
    oDolly.Enabled = bOn;
    sendToViewer(oDolly);
    const PositionData oFocus = cameraFocusPoint(oCam);
    const float fSpan = 2.0f * std::sin(float(oCam.FieldOfView * 0.5));
    if (bOn) {
        if (bOcean) {
            CreateOceanMessage oOcean;
            oOcean.Id = objectIdAllocator().allocate();
            oOcean.ParentId = 40001;
            send(oOcean);
            m_nOceanId = oOcean.Id;
            m_mapConfig["SkyTexture"] = "Skydome.jpg";
            sendConfiguration();
        }
        EnableDoubleClickMessage oDoubleClick;
        oDoubleClick.Enabled = true;
        sendToViewer(oDoubleClick);
        // Before the first camera reply the field of view is 0 and the distance no number.
        const double dDistance = oCam.ViewportHeight / double(fSpan);
        if (usableHeight(dDistance)) {
            SetCameraDataMessage oCamera;
            oCamera.TransitionTime = 0.0;
            if (m_nSelectedPointsObjectId != 0)
                oCamera.CameraData.Target = m_nSelectedPointsObjectId;
            oCamera.CameraData.TargetPosition
                = QtClient::makePosition(oFocus.X, oFocus.Y, m_dSurveyHalfDepthRange);
            oCamera.CameraData.CameraPosition
                = QtClient::makePosition(oFocus.X, oFocus.Y, dDistance);
            oCamera.CameraData.FocalDistance = dDistance;
            sendToViewer(oCamera);
        }
        if (m_nGraticuleId != 0)
            setObjectVisible(m_nGraticuleId, false);
        if (m_nMeasureObjectId != 0)
            setObjectVisible(m_nMeasureObjectId, false);
        for (const char *pszLayer : apszLayers)
            hideLayer(QString::fromLatin1(pszLayer));
    } else {
        if (m_nGraticuleId != 0)
            setObjectVisible(m_nGraticuleId, true);
        if (m_nMeasureObjectId != 0)
            setObjectVisible(m_nMeasureObjectId, true);
        for (const char *pszLayer : apszLayers)
            showLayer(QString::fromLatin1(pszLayer));
        EnableDoubleClickMessage oDoubleClick;
        oDoubleClick.Enabled = false;
        sendToViewer(oDoubleClick);
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "Tgt X " << oFocus.X << " Y " << oFocus.Y);
        const double dHeight = double(fSpan) * oCam.FocalDistance;
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "posCam X " << oFocus.X << " Y " << oFocus.Y);
        if (usableHeight(dHeight)) {
            SetCameraDataMessage oCamera;
            oCamera.TransitionTime = 0.0;
            oCamera.CameraData.ViewportHeight = dHeight;
            oCamera.CameraData.CameraPosition = QtClient::makePosition(oFocus.X, oFocus.Y, 1000.0);
            oCamera.CameraData.TargetPosition = QtClient::makePosition(oFocus.X, oFocus.Y, 0.0);
            oCamera.CameraData.Orientation = headingTurn(0.0);
            sendToViewer(oCamera);
        }
        if (bOcean) {
            DestroyObjectMessage oDestroy;
            oDestroy.Id = m_nOceanId;
            send(oDestroy);
            m_mapConfig["SkyTexture"] = "";
            sendConfiguration();
        }
        // The timers end with this object, so a destruction meanwhile calls nothing.
        QTimer::singleShot(m_oTimings.n2DZoomNudgeMs, this, [this] {
            setScale(1);
            setScale(-1);
        });
        int nX = 0;
        int nY = 0;
        if (m_poShipModel)
            m_poShipModel->getPosition(nX, nY);
        if (nX != 0 || nY != 0)
            QTimer::singleShot(m_oTimings.n2DMoveToVesselMs, this,
                               [this] { moveToVessel(false, 0); });
    }
    sendInteractionActions(bOn);
}
