/*
 * Links the map view and the station in both directions: runtime link calls go to the registered
 * map view, and survey requests made through a map view go to the survey manager. No pointer to
 * either is kept; a call that needs one looks it up anew, and does nothing or answers 0 when there
 * is none. The survey side is a default part, so it has to be installed before the map views meant
 * to use it are made.
 */
#include "VDSXMainApp/StationMapView.h"

#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "OrvidViewer/OrvidViewerSetup.h"

namespace {

// The survey manager as the viewer object reaches it through the map view.
class CStationSurveySide : public IViewerMapSide
{
public:
    int fileHash(const QString &strPath) override { return CQaSurveyManager::fileHash(strPath); }
    // Asked from any thread: the manager is only made on the GUI thread.
    int projectionHash() override
    {
        const CQaSurveyManager *poManager = CQaSurveyManager::existing();
        return poManager ? poManager->storedHash() : 0;
    }
    void closeAllSurveys() override
    {
        if (CQaSurveyManager *poManager = CQaSurveyManager::existing())
            poManager->closeAllSurveys();
    }
    void toggleFollowShip() override
    {
        if (CMapView2D *poMap = CRaRevAzidManager::instance()->getMapView())
            poMap->toggleFollowShip(true);
    }
};

} // namespace

void CStationRuntimeMapView::moveToVessel(bool bClicked, int nNorthOffset, int nEastOffset)
{
    if (CMapView2D *poMap = CRaRevAzidManager::instance()->getMapView())
        poMap->moveToVessel(bClicked, nNorthOffset, nEastOffset);
}

void CStationRuntimeMapView::addValtyObject(const QString &strKind)
{
    if (CMapView2D *poMap = CRaRevAzidManager::instance()->getMapView())
        poMap->addValtyObject(strKind);
}

void CStationRuntimeMapView::selectValtyObjects(const QString &strSentence)
{
    if (CMapView2D *poMap = CRaRevAzidManager::instance()->getMapView())
        poMap->selectValtyObjects(strSentence);
}

void installStationMapViewParts()
{
    // Static because the parts carry only a raw pointer to it, which map views made much later may
    // still follow.
    static CStationSurveySide s_oSurveySide;
    SMapViewParts oParts = CMapView2D::defaultParts();
    if (!oParts.poSurveySide)
        oParts.poSurveySide = &s_oSurveySide;
    if (!oParts.fnSendQaSentence)
        oParts.fnSendQaSentence = [](const QString &strSentence) {
            CQaSurveyManager::instance()->sendQaSentence(strSentence);
        };
    CMapView2D::setDefaultParts(oParts);
}
