#include "VDSXMainApp/StationMapView.h"

#include "VDSXMainApp/MapViewPlaceholder.h"

#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"

namespace {

// The survey manager as the viewer object reaches it through the map view.
class CStationSurveySide : public IViewerMapSide
{
public:
    int fileHash(const QString &strPath) override { return CQaSurveyManager::fileHash(strPath); }
    int projectionHash() override { return CQaSurveyManager::instance()->storedHash(); }
    void closeAllSurveys() override { CQaSurveyManager::instance()->closeAllSurveys(); }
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
    static CStationSurveySide s_oSurveySide;
    SMapViewParts oParts = CMapView2D::defaultParts();
    if (!oParts.poSurveySide)
        oParts.poSurveySide = &s_oSurveySide;
    // The survey manager accepts the line-split sentence and has nowhere to send it yet.
    if (!oParts.fnSendQaSentence)
        oParts.fnSendQaSentence = [](const QString &) { CQaSurveyManager::instance(); };
    CMapView2D::setDefaultParts(oParts);
}
