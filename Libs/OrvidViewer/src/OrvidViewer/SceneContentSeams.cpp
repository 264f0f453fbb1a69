// Calls of the display and camera code into the survey grids, until their own bodies land:
// no grid has a legend, properties or survey id.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"

void COrvidGrid::setColorMap(ColorMap *, int, int, int) {}
void COrvidGrid::refreshLegendColors() {}
QStringList COrvidGrid::scalarPropertyNames() const { return {}; }
QStringList COrvidGrid::processPointPropertyNames() const { return {}; }
uint64_t COrvidGrid::legendId() const { return 0; }

COrvidGrid *COrvidDataManager::getSurvey(const QString &) { return nullptr; }
QStringList COrvidDataManager::getSurveys() { return {}; }

