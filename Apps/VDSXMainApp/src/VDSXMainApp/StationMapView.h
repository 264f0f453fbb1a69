#pragma once

#include "VDSXRuntime/RuntimeServices.h"

// The runtime link's map view: the one the map viewer registered, looked up at each call
// (none in lite mode or before the map viewer is built: then nothing happens). GUI thread.
class CStationRuntimeMapView : public IRuntimeMapView
{
public:
    void moveToVessel(bool bClicked, int nNorthOffset, int nEastOffset) override;
    void addValtyObject(const QString &strKind) override;
    void selectValtyObjects(const QString &strSentence) override;
};

// Gives the map views made afterwards the station's survey side, unless a test gave one.
void installStationMapViewParts();
