#pragma once

// What several of the viewer's sources need alike: the viewer object's logger, the settings
// group its options live in, the bounds of the whole-centimetre positions the station sends,
// and the conversion of a Qt colour into the viewer's.

#include "OrvidClient/SchemaCommonTypes.h"

#include <QColor>
#include <QString>

namespace log4cplus {
class Logger;
}

namespace orvidviewer {

// The application group of the station's settings.
inline constexpr int kApplicationGroup = 2;

// Metres whose whole centimetres an int holds.
inline constexpr double kMaxCentimetreMetres = 21474836.0;

inline constexpr double kPi = 3.14159265358979323846;

// The logger of the viewer object, whichever of its sources reports.
log4cplus::Logger viewerLogger();

// The lines about dynamic objects: their positions come from the helm, the processing unit
// and whoever else sends them, as often as they like, so the first line of each kind is
// written and the others counted.
// A warning, or else an information.
void logDynamicObjects(bool bWarning, const QString &strKind, const QString &strLine);

// True when the whole centimetres of d metres fit an int.
bool fitsCentimetres(double d);

// The file name of a path, whichever side's file system wrote it.
QString lastPathComponent(const QString &strPath);

// The channels of oColor, alpha included, in single precision.
::Vantrel::Vorn::Orvid::Color toColor(const QColor &oColor);

} // namespace orvidviewer
