/*
 * Holds one borrowed viewer pointer; instance() returns it whatever name it is given.
 */
#include "VDSXMainApp/OrvidViewerPlaceholder.h"

namespace {
COrvidViewer *s_poViewer = nullptr;
} // namespace

COrvidViewer *COrvidViewer::instance(const QString &) { return s_poViewer; }

void COrvidViewer::destroyInstance() {}

void COrvidViewer::setInstance(COrvidViewer *poViewer) { s_poViewer = poViewer; }
