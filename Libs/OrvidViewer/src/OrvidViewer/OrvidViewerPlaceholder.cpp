// The viewer object's picking, menus, interaction modes, planning, user objects, camera,
// display, projection and read-out operations, until their own issues build them: each
// keeps the station's callers working and changes nothing in the viewer.
#include "OrvidViewer/OrvidViewer.h"

#include "OrvidViewer/PlanningInterf.h"

#include <QStandardItemModel>

using namespace Vantrel::Vorn::Orvid;

void COrvidViewer::setCalLinesDlg(CCalLinesDlg *poDialog) { m_poCalLinesDlg = poDialog; }
void COrvidViewer::toggleMeasDist(bool) {}
void COrvidViewer::togglePlanMode(bool, int) {}
void COrvidViewer::setUserMode(bool, int) {}
void COrvidViewer::togglePointSelection(bool) {}
void COrvidViewer::setRegionSelectMode(bool) {}
void COrvidViewer::toggleCalibMode(bool) {}
void COrvidViewer::toggleSplitLineMode(bool) {}
void COrvidViewer::setSelectValtyPolygon(bool) {}

void COrvidViewer::onMeasurementMessageReceived(const MeasurementMessage *) {}
void COrvidViewer::onObjectPickedMessageReceived(const ObjectPickedMessage *) {}
void COrvidViewer::MouseEventMessageReceived(const MouseEventMessage *) {}
void COrvidViewer::KeyboardEventMessageReceived(const KeyboardEventMessage *) {}
void COrvidViewer::calibTriggered(bool) {}
void COrvidViewer::selectCalLines() {}
