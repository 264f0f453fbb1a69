#pragma once

#include "VDSXRuntime/RuntimeServices.h"

#include <QString>

// What the station hands its runtime link: a projection of the link's own over the
// configuration folder's default file (or strFolder's, for tests), the operator notifier and
// the viewer object and the map view. The survey manager comes with its own subsystem.
SRuntimeServices stationRuntimeServices(const QString &strFolder = QString());

// The station's ports and waits, with the lite level of its command line.
SRuntimeConfig stationRuntimeConfig(int nLiteLevel);
