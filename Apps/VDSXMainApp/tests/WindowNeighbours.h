#pragma once

// Installs one window's recording neighbours (survey manager, 3D viewer, ship tracks) and
// takes the viewer and tracks out again at the end of the test. The survey manager is the
// window's once built, so it is only made here.
#include "MapView/HandleTracks.h"
#include "MapView/QaSurveyManager.h"
#include "OrvidViewer/OrvidViewer.h"

#include <QStringList>

template <class TSurveys, class TViewer, class TTracks>
class CWindowNeighbours
{
public:
    CWindowNeighbours()
    {
        poSurveys = new TSurveys(&lstSurveyCalls);
        CQaSurveyManager::setInstance(poSurveys);
        COrvidViewer::setInstance(&oViewer);
        CHandleTracks::setInstance(&oTracks);
    }
    ~CWindowNeighbours()
    {
        COrvidViewer::setInstance(nullptr);
        CHandleTracks::setInstance(nullptr);
    }
    CWindowNeighbours(const CWindowNeighbours &) = delete;
    CWindowNeighbours &operator=(const CWindowNeighbours &) = delete;

    TViewer oViewer;
    TTracks oTracks;
    QStringList lstSurveyCalls;
    TSurveys *poSurveys = nullptr; // owned by the window once built
};
