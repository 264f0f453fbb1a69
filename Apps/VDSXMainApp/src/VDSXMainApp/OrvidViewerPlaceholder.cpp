#include "VDSXMainApp/OrvidViewerPlaceholder.h"

COrvidViewer *COrvidViewer::instance(const QString &) { return nullptr; }

void COrvidViewer::destroyInstance() {}
