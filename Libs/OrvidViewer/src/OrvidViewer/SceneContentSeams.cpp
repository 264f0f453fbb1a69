// Calls of the display and camera code into the survey grids and the planning bridge, until
// their own bodies land: no grid has a legend, properties or survey id, and there is no
// active line and no helmsman display to tell.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/PlanningInterf.h"

void COrvidGrid::setColorMap(ColorMap *, int, int, int) {}
void COrvidGrid::refreshLegendColors() {}
QStringList COrvidGrid::scalarPropertyNames() const { return {}; }
QStringList COrvidGrid::processPointPropertyNames() const { return {}; }
uint64_t COrvidGrid::legendId() const { return 0; }

COrvidGrid *COrvidDataManager::getSurvey(const QString &) { return nullptr; }
QStringList COrvidDataManager::getSurveys() { return {}; }

int CPlanningInterf::getLineHeading() { return -1; }
void CPlanningInterf::sendToHelm(const QString &) {}
