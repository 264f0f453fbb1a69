#include "VDSXMainApp/StationGlobals.h"

#include <QtGlobal>

int g_nLiteLevel = 0;
std::atomic<CMainWindow *> g_poMainWindow{nullptr};
std::string g_strGuiIniPath;
bool g_bCrossNew = false;
bool g_bWcolNew = false;
int g_nCurrentSounderType = 0;
int g_nCurrentSounderSerial = 0;

static void initResourcesOutsideNamespace() { Q_INIT_RESOURCE(VDSXMainApp); }

void initMainAppResources() { initResourcesOutsideNamespace(); }
