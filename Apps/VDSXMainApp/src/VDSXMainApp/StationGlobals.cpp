/*
 * Defines the process-wide values and registers the program's built-in resources.
 */
#include "VDSXMainApp/StationGlobals.h"

#include <QtGlobal>

int g_nLiteLevel = 0;
std::atomic<CMainWindow *> g_poMainWindow{nullptr};
std::string g_strGuiIniPath;
bool g_bCrossNew = false;
bool g_bWcolNew = false;

// Q_INIT_RESOURCE must not be used inside a namespace.
static void initResourcesOutsideNamespace() { Q_INIT_RESOURCE(VDSXMainApp); }

void initMainAppResources() { initResourcesOutsideNamespace(); }
