/*
 * Builds the set of service objects and the configuration that the station gives its runtime link.
 */
#include "VDSXMainApp/StationRuntimeServices.h"

#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StationMapView.h"
#include "VDSXMainApp/StationNotifier.h"
#include "VDSXMainApp/StationRuntimeViewer.h"
#include "VDSXMainApp/StationSurveyManager.h"

#include "VDSXRuntime/LinkProjection.h"

// The global lite level decides here whether a viewer is made, so it has to be set before this
// call; with any level but 0, pViewer stays unset. The level passed to stationRuntimeConfig has no
// effect on that choice.
SRuntimeServices stationRuntimeServices(const QString &strFolder)
{
    SRuntimeServices oServices;
    oServices.pProjection = strFolder.isEmpty() ? std::make_shared<CLinkProjection>()
                                                : std::make_shared<CLinkProjection>(strFolder);
    oServices.pNotifier = std::make_shared<CStationNotifier>();
    oServices.pSurveyManager = std::make_shared<CStationSurveyManager>();
    oServices.pMapView = std::make_shared<CStationRuntimeMapView>();
    // A lite station has no viewer object.
    if (g_nLiteLevel == 0)
        oServices.pViewer = std::make_shared<CStationRuntimeViewer>();
    return oServices;
}

SRuntimeConfig stationRuntimeConfig(int nLiteLevel)
{
    SRuntimeConfig oConfig;
    oConfig.nLiteLevel = nLiteLevel;
    return oConfig;
}
