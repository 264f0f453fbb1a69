// The GeoTIFF overlays the viewer shows, as its data manager keeps them.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidViewer.h"

void COrvidViewer::getTiffPaths(QStringList &lstPaths) const
{
    if (m_poDataManager)
        m_poDataManager->getTiffPaths(lstPaths);
}
