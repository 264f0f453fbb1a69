// The steps of the plan edits and the plan object made from a measurement, as the pick and
// measurement handlers call them, until the planning actions of the 3D view are built: each
// changes nothing in the viewer.
#include "OrvidViewer/OrvidViewer.h"

void COrvidViewer::moveLine(double, double) {}
void COrvidViewer::movePoint(double, double) {}
void COrvidViewer::deletePoint(double, double) {}
void COrvidViewer::createPlanObjectFromPoints(bool) { m_vecMeasuredPoints.clear(); }
