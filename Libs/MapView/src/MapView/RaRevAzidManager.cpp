#include "MapView/RaRevAzidManager.h"

CRaRevAzidManager *CRaRevAzidManager::instance()
{
    // Lives until the process ends; the map view unregisters itself when it goes.
    static CRaRevAzidManager *s_poManager = new CRaRevAzidManager();
    return s_poManager;
}
