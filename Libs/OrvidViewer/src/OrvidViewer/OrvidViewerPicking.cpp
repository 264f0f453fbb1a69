// What the operator does with the pointer in the 3D view: picks, measurements, pointer moves
// and mouse events, turned into actions by the interaction modes.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/ColorBuilders.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "Platform/GuiIni.h"
#include "Projection/Projection.h"
#include "QtAppFramework/SettingsManager.h"
#include "VTUtils/NmeaUtils.h"

#include <QCursor>
#include <QMessageBox>
#include <QPolygon>
#include <QToolTip>
#include <QVariant>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>

using namespace Vantrel::Vorn::Orvid;
namespace QtClient = Vorn::Orvid::QtClient;

namespace {

// Turns the viewer's messages into actions of the interaction mode that is on. A measurement is
// reported active while it is being drawn and inactive once it ends; pointer moves in between
// redraw a provisional label, and the end hands the points to the branch of the current mode. A
// pick first advances or commits a running region or plan edit, then goes by mode to track lines,
// plan objects or user objects. m_vecMeasuredPoints carries plane points in metres to the
// functions that create objects, and the ids kept in members let later messages update or destroy
// what was drawn.
constexpr int kCalibAutoStartSetting = 32;

// A point whose whole centimetres an int holds: the only kind the station can measure with.
bool usablePoint(const PositionData &o)
{
    // X and Y are later cast to int centimetres, and such a cast is undefined when the value does
    // not fit. Z is not converted here, so being finite is enough for it.
    return orvidviewer::fitsCentimetres(o.X) && orvidviewer::fitsCentimetres(o.Y)
           && std::isfinite(o.Z);
}

bool usablePoints(const std::vector<PositionData> &vec)
{
    // all_of is true for an empty range, so emptiness is tested separately; measurementFinished
    // relies on it when it takes front() and back().
    return !vec.empty() && std::all_of(vec.begin(), vec.end(), usablePoint);
}

// Truncates toward zero: 12.349 m gives 1234 and -0.019 m gives -1. The argument must have passed
// usablePoint, or the cast may overflow.
int centimetres(double dMetres) { return int(dMetres * 100.0); }

// "12.5m 87.3deg" from whole centimetres.
QString distanceText(const PositionData &oFrom, const PositionData &oTo, double &dDistance,
                     double &dHeading)
{
    // The call takes Y before X for both points. dDistance stays in centimetres for the caller, so
    // 1250 prints as "12.5m" and has to be divided by 100 again wherever metres are wanted.
    calcDistanceAndHeading(centimetres(oFrom.Y), centimetres(oFrom.X), centimetres(oTo.Y),
                           centimetres(oTo.X), dDistance, dHeading);
    return QStringLiteral("%1m %2deg").arg(dDistance / 100.0, 0, 'f', 1).arg(dHeading, 0, 'f', 1);
}

LabelStyle measureLabelStyle()
{
    LabelStyle oStyle;
    oStyle.Font = "Lato";
    oStyle.TextSize = 24.0;
    oStyle.TextColor = QtClient::makeColor(0.8f, 0.8f, 0.8f, 1.0f);
    oStyle.BackgroundColor = QtClient::makeColor(0.2f, 0.2f, 0.2f, 0.5f);
    oStyle.OutlineColor = QtClient::makeColor(0.0f, 0.0f, 0.0f, 1.0f);
    oStyle.EnableBackground = true;
    oStyle.AlwaysOnTop = true;
    return oStyle;
}

// Keeps the order of the points and drops Z; the values stay in metres.
std::vector<std::pair<double, double>> planePoints(const std::vector<PositionData> &vec)
{
    std::vector<std::pair<double, double>> vecPlane;
    vecPlane.reserve(vec.size());
    for (const PositionData &o : vec)
        vecPlane.emplace_back(o.X, o.Y);
    return vecPlane;
}

} // namespace

// The label of a distance, halfway and a metre up (the midpoint truncated to whole metres).
uint64_t COrvidViewer::createMeasureLabel(const PositionData &oFrom, const PositionData &oTo)
{
    double dDistance = 0.0;
    double dHeading = 0.0;
    const QString strText = distanceText(oFrom, oTo, dDistance, dHeading);
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                    "Distance is " << dDistance / 100.0 << " heading is " << dHeading);
    CreateLabelMessage oLabel;
    // Each label gets a fresh id, which is returned: the caller has to keep it, as it is the
    // handle for destroying the label later.
    oLabel.Id = objectIdAllocator().allocate();
    // From X 10.0 to 15.0 the middle is 12.5 and the label stands at 12.
    oLabel.PositionData = QtClient::makePosition(double(int((oTo.X + oFrom.X) * 0.5)),
                                                 double(int((oTo.Y + oFrom.Y) * 0.5)), 1.0);
    oLabel.LabelStyle = measureLabelStyle();
    oLabel.LabelData.Text = strText.toStdString();
    oLabel.LabelData.ShowAnchor = false;
    send(oLabel);
    return oLabel.Id;
}

void COrvidViewer::MouseEventMessageReceived(const MouseEventMessage *message)
{
    if (!message)
        return;
    // The edit modes use the mouse for their own drawing and picking, so region selection and
    // button zoom are left to the time when none of them is on.
    const bool bNoEdit = !m_bCalibMode && !m_bPlanMode && !m_bMeasureMode && !m_bUserObjectMode;
    if (bNoEdit && message->MouseEvent == 1) {
        // Once the first corner is fixed a further event of this kind must not start the rectangle
        // afresh.
        if (m_bRegionSelectMode && !m_bRegionCornerSet)
            beginRegionSelection();
        return;
    }
    if (message->MouseEvent != 6 || !bNoEdit || m_bPointSelectMode)
        return;
    // One step of scale per event, down for button value 1 and up for 4; other values change
    // nothing.
    if (message->Buttons == 1)
        setScale(-1);
    else if (message->Buttons == 4)
        setScale(1);
}

void COrvidViewer::KeyboardEventMessageReceived(const KeyboardEventMessage *)
{
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "Keyboard event");
}

void COrvidViewer::onMeasurementMessageReceived(const MeasurementMessage *message)
{
    if (!message)
        return;
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                    "COrvidViewer::onMeasurementMessageReceived - meas is "
                        << message->Active << " m_bMeasActive is " << m_bMeasureMode);
    // Every step reads the points: a message without usable ones is no measurement.
    if (!usablePoints(message->Positions)) {
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                        "Measurement without usable positions ignored");
        return;
    }
    // An inactive message ends the measurement and is handled separately; below here a measurement
    // is running.
    if (!message->Active) {
        measurementFinished(*message);
        return;
    }
    if (m_bMeasureMode) {
        // The three slots hold the drawn line at 0, the provisional label that follows the pointer
        // at 1 and the label of the finished measurement at 2.
        m_anMeasureHelperIds[0] = message->ObjectId;
        m_bMeasureActive = true;
        setMouseMoveNotification(true);
        m_oMeasureStart = message->Positions.front();
        // The result of the previous measurement goes when a new one begins.
        destroyLabel(m_anMeasureHelperIds[2]);
    }
    if (m_bPointSelectMode)
        m_nPointSelectObjectId = message->ObjectId;
}

// The caller has checked that the message holds at least one usable point. The branches are
// ordered: measuring wins over calibration, that over point selection, and plan or user objects
// come last.
void COrvidViewer::measurementFinished(const MeasurementMessage &oMessage)
{
    const std::vector<PositionData> &vecPoints = oMessage.Positions;
    if (m_bMeasureMode) {
        // Cleared first, so that pointer moves stop replacing the label and the next pick may
        // remove the drawn line.
        m_bMeasureActive = false;
        destroyLabel(m_anMeasureHelperIds[1]);
        const PositionData &oStart = vecPoints.front();
        const PositionData &oEnd = vecPoints.back();
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "meas start " << oStart.X << "/" << oStart.Y
                                                                   << " end " << oEnd.X << "/"
                                                                   << oEnd.Y);
        m_anMeasureHelperIds[2] = createMeasureLabel(oStart, oEnd);
        QPoint oFrom(centimetres(oStart.X), centimetres(oStart.Y));
        QPoint oTo(centimetres(oEnd.X), centimetres(oEnd.Y));
        Q_EMIT measureDistance(oFrom, oTo);
        setMouseMoveNotification(false);
    } else if (m_bCalibMode) {
        calibrationLineDrawn(oMessage);
    } else if (m_bPointSelectMode) {
        sendInteractionMode(1);
        // The points and the id are stored before the signal goes out, because a directly
        // connected slot runs inside the emit and may already look at them.
        m_vecMeasuredPoints = planePoints(vecPoints);
        m_nMeasureObjectId = oMessage.ObjectId;
        m_nPointSelectObjectId = 0;
        Q_EMIT selectedPolygon(vecPoints);
    } else if ((m_nPlanObjectType != -1 && m_bPlanMode) || m_bUserObjectMode) {
        // Type -1 means that no kind of plan object is chosen. Plan mode without a type therefore
        // ends up here only through user object mode, and then a user object is made.
        const bool bPlan = m_nPlanObjectType != -1 && m_bPlanMode;
        sendInteractionMode(1);
        m_vecMeasuredPoints = planePoints(vecPoints);
        m_nMeasureObjectId = oMessage.ObjectId;
        // The false leaves the new plan object unactivated; the call also empties
        // m_vecMeasuredPoints.
        if (bPlan)
            createPlanObjectFromPoints(false);
        else
            createUserObjectFromPoints(true);
        // The viewer's own drawn line gives way to the object made from it.
        uint64_t nDrawn = oMessage.ObjectId;
        destroyViewerObject(nDrawn);
        // Zero stands for no drawn line. With the old id left in place, newUserLine or
        // newVALTYLine would send another destroy message for it.
        m_nMeasureObjectId = 0;
    }
}

// Replaces the previous line and corridor, offers to start calibration and then draws the corridor
// around the new line. While the corridor object is made, m_vecMeasuredPoints holds its corners
// instead of the line.
void COrvidViewer::calibrationLineDrawn(const MeasurementMessage &oMessage)
{
    destroyViewerObject(m_nCorridorObjectId);
    destroyViewerObject(m_nMeasureObjectId);
    // This message's line, kept apart: the question below runs an event loop, in which the
    // operator may draw a newer line.
    const std::vector<std::pair<double, double>> vecDrawn = planePoints(oMessage.Positions);
    m_vecMeasuredPoints = vecDrawn;
    m_vecCalibPoints = oMessage.Positions;
    m_nMeasureObjectId = oMessage.ObjectId;
    // Stays invalid without a settings manager, and an invalid QVariant reads as false, so the
    // operator is then asked.
    QVariant vAutoStart;
    if (CSettingsManager *poSettings = CSettingsManager::instance())
        poSettings->getValue(orvidviewer::kApplicationGroup, kCalibAutoStartSetting, vAutoStart);
    bool bStart = vAutoStart.toBool();
    if (!bStart) {
        QMessageBox oBox(QMessageBox::Question, QStringLiteral("Calibration"),
                         QStringLiteral("Start calibration now?"),
                         QMessageBox::Yes | QMessageBox::No);
        bStart = runBox(oBox) == QMessageBox::Yes;
    }
    // A line drawn while the operator was asked replaced this one, with its own question and
    // corridor.
    if (m_nMeasureObjectId != oMessage.ObjectId || vecDrawn.empty())
        return;
    if (bStart)
        calibTriggered(true);
    const float fWidth
        = platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("CORR_WIDTH"), 2.0)
              .toFloat();
    // The corridor follows the straight line from the first to the last point, packed as x, y, x,
    // y in centimetres; points between them are not used.
    const int anLine[4]
        = {centimetres(vecDrawn.front().first), centimetres(vecDrawn.front().second),
           centimetres(vecDrawn.back().first), centimetres(vecDrawn.back().second)};
    QPolygon oCorridor;
    // When no corridor can be computed m_vecMeasuredPoints still holds the drawn points, and the
    // object below is made from those.
    if (COrvidObjs::setCorridorWidth(anLine, fWidth, oCorridor)) {
        m_vecMeasuredPoints.clear();
        // Back from centimetres to metres: 1250 becomes 12.5.
        for (const QPoint &oPoint : oCorridor)
            m_vecMeasuredPoints.emplace_back(oPoint.x() / 100.0, oPoint.y() / 100.0);
    }
    m_nPlanObjectType = 1;
    m_nCorridorObjectId = createUserObjectFromPoints(false);
    // Puts the drawn line back in place of the corridor's corners, from the local copy, whatever
    // the object creation did to the member.
    m_vecMeasuredPoints = vecDrawn;
}

void COrvidViewer::onMouseMovedMessageReceived(const MouseMovedMessage *message)
{
    const bool bInteractive = m_bRegionTracking || m_bMoveLineActive || m_bMovePointActive
                              || m_bDeletePointActive || m_bMeasureMode;
    if (!bInteractive) {
        showCursorReadout(message);
        return;
    }
    // Covers a null message, a message without a position and coordinates too large for
    // centimetres, so the branches below need this one test.
    const bool bAt = message && message->Position && usablePoint(*message->Position);
    if (m_bMeasureMode && m_bMeasureActive) {
        if (!bAt)
            return;
        const PositionData &oAt = *message->Position;
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(), "X: " << int(oAt.X) << " Y: " << int(oAt.Y));
        // The label is replaced at each move rather than changed, so the old one must go before
        // its id is overwritten.
        destroyLabel(m_anMeasureHelperIds[1]);
        m_anMeasureHelperIds[1] = createMeasureLabel(m_oMeasureStart, oAt);
    } else if (m_bRegionTracking) {
        if (!bAt)
            return;
        const PositionData &oAt = *message->Position;
        // The corner may be fixed by the first usable move as well as by a click, whichever comes
        // first; sizing starts with the move after it.
        if (!m_bRegionCornerSet) {
            fixRegionCorner(oAt);
            return;
        }
        UpdateScaleMessage oScale;
        oScale.Id = m_nRegionObjectId;
        // The scale is signed: with the corner at X 10 and the pointer at 4 it is -6, so the
        // rectangle can be drawn out to either side of the corner.
        oScale.Scale.X = oAt.X - m_oRegionCorner.X;
        oScale.Scale.Y = oAt.Y - m_oRegionCorner.Y;
        oScale.Scale.Z = 1.0;
        send(oScale);
    } else if (m_bMoveLineActive) {
        // The first such move gives moveLine its reference point, later ones shift the line by the
        // difference.
        if (bAt)
            moveLine(message->Position->X, message->Position->Y);
    } else if (m_bMovePointActive && m_nPickedPartId != 0) {
        if (bAt)
            movePoint(message->Position->X, message->Position->Y);
    } else {
        // Reached in measure mode before a measurement starts, while a point to move is not yet
        // picked, and while a point to delete is awaited.
        showCursorReadout(message);
    }
}

void COrvidViewer::fixRegionCorner(const PositionData &oAt)
{
    m_oRegionCorner = oAt;
    PositionUpdateMessage oPlace;
    oPlace.ObjectIds = {m_nRegionObjectId};
    oPlace.Positions = {m_oRegionCorner};
    send(oPlace);
    // Shrunk to almost nothing before it is made visible, or the rectangle would appear with the
    // size of its previous use.
    UpdateScaleMessage oScale;
    oScale.Id = m_nRegionObjectId;
    oScale.Scale.X = 0.001;
    oScale.Scale.Y = 0.001;
    oScale.Scale.Z = 1.0;
    send(oScale);
    m_bRegionCornerSet = true;
    setObjectVisible(m_nRegionObjectId, true);
}

// Completes the rectangle in one of two ways: the camera zooms to it, or in point select mode its
// corners are sent out as a polygon.
void COrvidViewer::finishRegion(const PositionData &oAt)
{
    const PositionData oSecond = QtClient::makePosition(oAt.X, oAt.Y, 10.0);
    const PositionData &oCorner = m_oRegionCorner;
    if (!m_bPointSelectMode) {
        // The longer side becomes the viewport height. Corners (10, 20) and (40, 30) give a height
        // of 30 around the centre (25, 25).
        const double dHeight
            = std::max(std::fabs(oSecond.X - oCorner.X), std::fabs(oSecond.Y - oCorner.Y));
        // A click without a drag is no rectangle: a viewport of no height is no view.
        if (dHeight > 0.0) {
            SetCameraDataMessage oCamera;
            oCamera.TransitionTime = 1.0;
            CameraData oData;
            // The camera keeps its height and orientation; it moves only in the plane.
            oData.CameraPosition
                = QtClient::makePosition((oCorner.X + oSecond.X) / 2, (oCorner.Y + oSecond.Y) / 2,
                                         m_oCameraState.Position.Z);
            oData.Orientation = m_oCameraState.Orientation;
            oData.ViewportHeight = dHeight;
            oCamera.CameraData = oData;
            sendToViewer(oCamera);
            LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                            "Zoom to rect. Try to set ViewportHeight to " << dHeight);
        }
    } else {
        // The corners run round the rectangle, not across it, so that the polygon does not cross
        // itself.
        const std::vector<PositionData> vecCorners
            = {oCorner, QtClient::makePosition(oSecond.X, oCorner.Y, 0.0), oSecond,
               QtClient::makePosition(oCorner.X, oSecond.Y, 0.0)};
        m_vecMeasuredPoints = planePoints(vecCorners);
        SetCursorMessage oWait;
        oWait.Cursor = "WaitCursor";
        sendToViewer(oWait);
        // A directly connected slot does its work here, between the message for the wait cursor
        // and the one that restores the default.
        Q_EMIT selectedPolygon(vecCorners);
    }
    setObjectVisible(m_nRegionObjectId, false);
    setMouseMoveNotification(false);
    SetCursorMessage oCursor;
    oCursor.Cursor = "Default";
    sendToViewer(oCursor);
    m_bRegionSelectMode = false;
}

void COrvidViewer::onObjectPickedMessageReceived(const ObjectPickedMessage *message)
{
    if (!message)
        return;
    // Not a reason to leave yet: a click that hits nothing must still be able to commit a running
    // line or point move.
    const bool bAt = message->Position && usablePoint(*message->Position);
    if (m_bRegionTracking) {
        if (!m_bRegionCornerSet) {
            if (!bAt)
                return;
            fixRegionCorner(*message->Position);
        } else {
            m_bRegionCornerSet = false;
            m_bRegionTracking = false;
            if (!bAt)
                return;
            finishRegion(*message->Position);
        }
    } else if (m_bMoveLineActive) {
        setMouseMoveNotification(false);
        // State 2 makes moveLine commit what the pointer moves have built up, so it has to be set
        // before the call; the zeros are not read in that state.
        m_nEditState = 2;
        m_bMoveLineActive = false;
        moveLine(0, 0);
    } else if (m_bMovePointActive && m_nEditState == 1) {
        // State 1 means a vertex has already been picked, so this click drops it. In state 0 the
        // click passes on to pickPlanObject, which picks the vertex.
        setMouseMoveNotification(false);
        m_nEditState = 2;
        m_bMovePointActive = false;
        movePoint(0, 0);
    }
    // A finished measurement's line goes with the next click.
    if (m_anMeasureHelperIds[0] != 0 && !m_bMeasureActive)
        destroyViewerObject(m_anMeasureHelperIds[0]);
    if (!bAt) {
        LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                        "Got ObjectPickedMessageReceived: No object selected");
        return;
    }
    const PositionData oAt = *message->Position;
    // While a survey line is to be split the click only says where; the pane that asked for
    // the position ends the mode.
    if (m_bSplitLineMode) {
        Q_EMIT selectedPosition(oAt.X, oAt.Y);
        return;
    }
    // A pick without an object id, such as one on bare ground, skips this and can still place a
    // point or give a read-out.
    if (message->ObjectId && !pickObject(*message->ObjectId, oAt))
        return;
    if (m_bUserObjectMode)
        placeUserPointOrMarker(oAt);
    if (m_bMeasureMode || m_bPositionReadout) {
        // The signal serves as a position read-out here: the first point is the click in
        // centimetres, the second is fixed at zero.
        QPoint oFrom(centimetres(oAt.X), centimetres(oAt.Y));
        QPoint oTo(0, 0);
        Q_EMIT measureDistance(oFrom, oTo);
    }
}

// False: the handler ends here.
bool COrvidViewer::pickObject(uint64_t nId, const PositionData &oAt)
{
    LOG4CPLUS_DEBUG(orvidviewer::viewerLogger(),
                    "Got ObjectPickedMessageReceived id=" << nId << " at " << int(oAt.X) << "/"
                                                          << int(oAt.Y));
    if (m_bCalibMode)
        return toggleTrackLine(nId, true);
    if (m_bPlanMode && m_poPlanning) {
        pickPlanObject(nId);
        return true;
    }
    if (m_bUserObjectMode && m_ptrUserObjects) {
        // Delete and edit requests wait for one pick: the next object picked uses the request up,
        // and later picks select again.
        if (m_bDeleteUserObjPending) {
            m_ptrUserObjects->deleteObj(nId, true, true);
            m_bDeleteUserObjPending = false;
        } else if (m_bEditUserObjPending) {
            m_ptrUserObjects->editObject(nId);
            m_bEditUserObjPending = false;
        } else {
            m_ptrUserObjects->selectedObject(nId, centimetres(oAt.X), centimetres(oAt.Y));
        }
        return true;
    }
    // In these modes the click is meant for the user object or the region, so track lines under it
    // are not toggled.
    if (m_bUserObjectMode || m_bRegionTracking)
        return true;
    return toggleTrackLine(nId, false);
}

// False when there is no active grid for the summary: the pick ends there.
bool COrvidViewer::toggleTrackLine(uint64_t nId, bool bCalibration)
{
    // Objects that are unknown or not of kind 2 are left alone, and the rest of the pick handling
    // goes on.
    const auto it = m_mapObjects.find(nId);
    if (it == m_mapObjects.end() || it->second.nKind != 2)
        return true;
    it->second.bSelected = !it->second.bSelected;
    const bool bSelected = it->second.bSelected;
    // The highlight takes its colour and width from the survey the line belongs to, whereas the
    // summary below asks the active survey; the two can differ.
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getSurvey(it->second.strName) : nullptr;
    if (poGrid)
        setLineHighlight(nId, bSelected, poGrid->trackLineColor(), poGrid->trackLineWidth());
    // Calibration shows the summary for 10 seconds and only when the line has just been selected.
    // Deselecting, or a line without its survey, lets the pick go on.
    if (bCalibration)
        return !poGrid || !bSelected || showTrackLineSummary(nId, 10000);
    // Shown for deselecting too; with -1 Qt picks the tooltip's duration itself.
    return showTrackLineSummary(nId, -1);
}

bool COrvidViewer::showTrackLineSummary(uint64_t nId, int nDisplayMs)
{
    COrvidGrid *poGrid = m_poDataManager ? m_poDataManager->getActiveSurvey() : nullptr;
    if (!poGrid)
        return false;
    int nHeading = 0;
    int nSpeed = 0;
    const QString strPath = poGrid->getTrackLine(nId, nHeading, nSpeed);
    // The speed is divided by 100 and printed without trailing zeros: 257 reads 2.57 and 250 reads
    // 2.5.
    const QString strText = QStringLiteral("%1 avg hdg/spd %2/%3")
                                .arg(orvidviewer::lastPathComponent(strPath))
                                .arg(nHeading)
                                .arg(QString::number(nSpeed / 100.0, 'g', 6));
    QToolTip::showText(QCursor::pos(), strText, m_poHostWindow, QRect(), nDisplayMs);
    Q_EMIT sigSetStatusText(strText, 0);
    return true;
}

void COrvidViewer::pickPlanObject(uint64_t nId)
{
    const std::shared_ptr<CPlanningLib> ptrLib = m_poPlanning->getPlanningLib();
    if (!ptrLib)
        return;
    // Vertex ids are mapped back to the object they belong to: for object 12 the ids 100012,
    // 200012, 500012 and 412003 all give 12. The largest offset is tested first, because 412003 is
    // also above 200000 and 100000.
    uint64_t nMapped = nId;
    if (nId > 500000)
        nMapped = nId - 500000;
    else if (nId > 400000)
        nMapped = (nId - 400000) / 1000;
    else if (nId > 200000)
        nMapped = nId - 200000;
    else if (nId > 100000)
        nMapped = nId - 100000;
    // The added 2 keeps vertices apart from whole objects: a vertex of a kind 0 object becomes
    // kind 2, the one kind that can be moved.
    const int nKind = ptrLib->isPlanObject(nMapped) + (nId > 100000 ? 2 : 0);
    if (m_bMovePointActive) {
        if (nKind == 2) {
            // Set before the call, since movePoint in state 0 reads it to find the vertex. The
            // zeros are a stand-by reference that the first pointer move replaces.
            m_nPickedPartId = nId;
            setMouseMoveNotification(true);
            movePoint(0, 0);
        } else {
            // Picking anything but a line's vertex ends the point move without changing the plan.
            m_bMovePointActive = false;
            m_nEditState = 0;
        }
    }
    if (m_bDeletePointActive) {
        m_nPickedPartId = nId;
        // Back to state 0 on each pick, so that after a pick which was no vertex of the line the
        // operator can try again.
        m_nEditState = 0;
        deletePoint(0, 0);
        return;
    }
    // Kinds 0 and 5 are plan objects themselves, whose ids stay below 100000.
    if (nKind != 0 && nKind != 5)
        return;
    ptrLib->selectPlanObject(int(nId));
    // Read back after the call, because the same pick can leave the object selected or deselected;
    // the count follows the result.
    const bool bSelected = ptrLib->isSelected(int(nId));
    int &nCount = nKind == 0 ? m_nSelectedLineCount : m_nSelectedPolygonCount;
    if (bSelected) {
        ++nCount;
        // The object selected last is the one the later edits work on.
        m_nEditPlanObjectId = nId;
        m_nPickedObjectId = nId;
    } else {
        // The counts are also reset elsewhere, so a late deselection must not take them below
        // zero.
        nCount = std::max(nCount - 1, 0);
    }
}

void COrvidViewer::placeUserPointOrMarker(const PositionData &oAt)
{
    // Type 2 makes a user object from the clicked point at once; type 20, below, places a marker.
    if (m_nPlanObjectType == 2) {
        m_vecMeasuredPoints.emplace_back(oAt.X, oAt.Y);
        createUserObjectFromPoints(true);
    }
    if (!m_bUserObjectMode || m_nPlanObjectType != 20)
        return;
    m_vecMeasuredPoints.emplace_back(oAt.X, oAt.Y);
    std::vector<double> vecLonLat;
    bool bConverted = true;
    CProjection *poProjection = m_oParts.fnProjection();
    for (const auto &oPoint : m_vecMeasuredPoints) {
        double dLat = 0.0;
        double dLon = 0.0;
        // A failed inverse leaves its outputs undefined: no marker at a made-up place.
        if (!poProjection
            || poProjection->inverse(oPoint.second * 100.0, oPoint.first * 100.0, dLat, dLon)
                   != 0) {
            bConverted = false;
            break;
        }
        // Longitude goes first in the list, although inverse takes Y before X, in centimetres, and
        // returns latitude before longitude.
        vecLonLat.push_back(dLon);
        vecLonLat.push_back(dLat);
    }
    if (bConverted && m_ptrUserObjects)
        m_ptrUserObjects->addMarker(vecLonLat);
    else
        LOG4CPLUS_WARN(orvidviewer::viewerLogger(),
                       "Marker not placed: its position cannot be converted");
    // One click uses up the marker tool, placed or not, and the emptied list keeps this point out
    // of the next marker.
    m_nPlanObjectType = -1;
    m_vecMeasuredPoints.clear();
}
