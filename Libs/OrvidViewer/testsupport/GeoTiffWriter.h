#pragma once

// Tiny GeoTIFF files made on the spot for tests, seeds and demos: a 2 x 2 grey image with
// the GeoTIFF keys asked for.

#include <QString>

#include <vector>

namespace orvidviewertest {

struct SGeoKey {
    int nKey = 0;
    double dValue = 0.0;
    bool bDouble = false; // written as a double rather than a short
};

// False when the file could not be written. bGeoTiff false: a plain TIFF without a key
// directory.
bool writeGeoTiff(const QString &strPath, const std::vector<SGeoKey> &vecKeys,
                  bool bGeoTiff = true);

// A projected WGS 84 / UTM zone 33 north image.
bool writeUtm33Tiff(const QString &strPath);

} // namespace orvidviewertest
