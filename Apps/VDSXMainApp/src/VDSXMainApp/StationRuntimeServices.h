#pragma once

#include "VDSXRuntime/RuntimeServices.h"

#include <QString>

// What the station hands its runtime link: a projection of the link's own over the
// configuration folder's default file (or strFolder's, for tests), the operator notifier, the
// viewer object, the survey manager and the map view.
SRuntimeServices stationRuntimeServices(const QString &strFolder = QString());

// The station's ports and waits, with the lite level of its command line.
SRuntimeConfig stationRuntimeConfig(int nLiteLevel);
