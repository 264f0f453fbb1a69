// The viewer object's picking, menus, interaction modes, planning, user objects, camera,
// display, projection and read-out operations, until their own issues build them: each
// keeps the station's callers working and changes nothing in the viewer.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/PlanningInterf.h"

#include <QStandardItemModel>

using namespace Vantrel::Vorn::Orvid;

QString COrvidViewer::activeSurveyGrid() const { return QString(); }
void COrvidViewer::setSafetyColor(const QString &, float, const QColor &, int) {}
void COrvidViewer::setLoggingState(bool) {}
void COrvidViewer::openPlanJob(const QString &) {}
void COrvidViewer::selectPlanObject(int) {}
void COrvidViewer::setCalLinesDlg(CCalLinesDlg *poDialog) { m_poCalLinesDlg = poDialog; }
void COrvidViewer::setModeLabel(bool, int) {}
void COrvidViewer::setCorridorWidth(float) {}
void COrvidViewer::getViewCenter(double &dX, double &dY) const
{
    dX = m_adCameraPosition[0];
    dY = m_adCameraPosition[1];
}
void COrvidViewer::showLayer(const QString &) {}
void COrvidViewer::hideLayer(const QString &) {}
void COrvidViewer::getGridColors(QColor &oFirst, QColor &oSecond) const
{
    oFirst = QColor();
    oSecond = QColor();
}
void COrvidViewer::onHostResized(const QSize &) {}
void COrvidViewer::moveToVessel(bool, int) {}
void COrvidViewer::alignViewToHeading() {}
void COrvidViewer::setRotateView(int, int) {}
void COrvidViewer::resetView() {}
void COrvidViewer::moveCameraTo(double, double, double) {}
void COrvidViewer::toggle3D(bool) {}
void COrvidViewer::toggleMeasDist(bool) {}
void COrvidViewer::togglePlanMode(bool, int) {}
void COrvidViewer::setUserMode(bool, int) {}
void COrvidViewer::togglePointSelection(bool) {}
void COrvidViewer::setRegionSelectMode(bool) {}
void COrvidViewer::toggleCalibMode(bool) {}
void COrvidViewer::toggleSplitLineMode(bool) {}
void COrvidViewer::setDepthUnderCursor(bool) {}
void COrvidViewer::setPositionUnderCursor(bool) {}
void COrvidViewer::setSelectValtyPolygon(bool) {}
void COrvidViewer::setTailVisibility(int, bool) {}
void COrvidViewer::toggleTailColorMode(bool) {}
void COrvidViewer::setBackgroundColor(const QColor &) {}
void COrvidViewer::setCogVectorLength(bool, int, int) {}
void COrvidViewer::setCogVectorColor(const QColor &) {}
void COrvidViewer::setShipColor(const QColor &) {}
void COrvidViewer::setRealtimeTrackColor(const QColor &) {}
void COrvidViewer::setShowTrack(bool) {}
void COrvidViewer::setDepthTailCount(int) {}
void COrvidViewer::setDepthTailPointSize(int) {}
void COrvidViewer::setGraticuleColor(const QColor &) {}
void COrvidViewer::setGraticuleFormat(int) {}
void COrvidViewer::setGraticuleVisible(bool) {}
void COrvidViewer::setLightDirection(int) {}
void COrvidViewer::setLoggingLabelVisible(bool) {}
void COrvidViewer::setMapsVisible(bool) {}
void COrvidViewer::setPlanVisible(bool) {}
void COrvidViewer::setPlanColor(int, const QColor &) {}
void COrvidViewer::loadExtension(const QString &) {}
QStandardItemModel *COrvidViewer::getDataModel() { return m_poItemModel; }
void COrvidViewer::openColorMap() {}

void COrvidViewer::setScale(int) {}
void COrvidViewer::showGridLines(std::vector<float>, std::vector<float>) {}
void COrvidViewer::slotPlanToMain(QString strText) { Q_EMIT sigPlanToMain(strText); }
void COrvidViewer::onMeasurementMessageReceived(const MeasurementMessage *) {}
void COrvidViewer::onObjectPickedMessageReceived(const ObjectPickedMessage *) {}
void COrvidViewer::onQueryObjectDistanceResponseMessageReceived(
    const QueryObjectDistanceResponseMessage *)
{}
void COrvidViewer::onShowContextMenuMessageReceived(const ShowContextMenuMessage *) {}
void COrvidViewer::onQueryNavigationRespMsgRcvd(const QueryNavigationStateResponseMessage *) {}
void COrvidViewer::onMouseMovedMessageReceived(const MouseMovedMessage *) {}
void COrvidViewer::MouseEventMessageReceived(const MouseEventMessage *) {}
void COrvidViewer::KeyboardEventMessageReceived(const KeyboardEventMessage *) {}
void COrvidViewer::calibTriggered(bool) {}
void COrvidViewer::newVALTYLine(bool) {}
void COrvidViewer::newUserLine(bool) {}
void COrvidViewer::newUserPolygon(bool) {}
void COrvidViewer::newUserPoint(bool) {}
void COrvidViewer::newMarker(bool) {}
void COrvidViewer::selectCalLines() {}
void COrvidViewer::planningMenuAction(int) {}
void COrvidViewer::onCameraTimer() {}
void COrvidViewer::onMoveLine() {}
void COrvidViewer::onMovePoint() {}
void COrvidViewer::onDeletePoint() {}
void COrvidViewer::saveColorMap() {}
void COrvidViewer::loadColorMap() {}
