// The viewer object's picking, menus, interaction modes, planning, user objects, camera,
// display, projection and read-out operations, until their own issues build them: each
// keeps the station's callers working and changes nothing in the viewer.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/PlanningInterf.h"

#include <QStandardItemModel>

using namespace Vantrel::Vorn::Orvid;

QString COrvidViewer::activeSurveyGrid() const { return QString(); }
void COrvidViewer::openPlanJob(const QString &) {}
void COrvidViewer::selectPlanObject(int) {}
void COrvidViewer::setCorridorWidth(float) {}
void COrvidViewer::getViewCenter(double &dX, double &dY) const
{
    dX = m_adCameraPosition[0];
    dY = m_adCameraPosition[1];
}
void COrvidViewer::setPlanColor(int, const QColor &) {}
void COrvidViewer::openColorMap() {}

void COrvidViewer::slotPlanToMain(QString strText) { Q_EMIT sigPlanToMain(strText); }
void COrvidViewer::onShowContextMenuMessageReceived(const ShowContextMenuMessage *) {}
void COrvidViewer::newVALTYLine(bool) {}
void COrvidViewer::newUserLine(bool) {}
void COrvidViewer::newUserPolygon(bool) {}
void COrvidViewer::newUserPoint(bool) {}
void COrvidViewer::newMarker(bool) {}
void COrvidViewer::planningMenuAction(int) {}
void COrvidViewer::onMoveLine() {}
void COrvidViewer::onMovePoint() {}
void COrvidViewer::onDeletePoint() {}
