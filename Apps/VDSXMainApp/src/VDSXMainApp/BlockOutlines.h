#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Outlines of a survey grid's processing blocks, for the map's "blocks.json". A block file
// is named after its south-west corner, "<east>_<north>" in the projection's units, and
// every block is a square of the grid's side.
namespace blockoutlines {

// Northing and easting to latitude and longitude in degrees; 0, or -1 on failure.
using FnInverse = std::function<int(double dNorth, double dEast, double &dLat, double &dLon)>;

// The block side of the grid index in the folder (NoX cells of DX); none when the index
// cannot be read or gives no positive side.
std::optional<qint64> blockSide(const QString &strGridFolder);

// The corner of a block file's base name; none unless it is two decimal integers joined
// by one '_'.
struct SCorner {
    qint64 nEast = 0;
    qint64 nNorth = 0;
};
std::optional<SCorner> parseBlockName(const QString &strBaseName);

// One closed ring per usable block, in the order given: five longitude, latitude pairs from
// the south-west corner round by the north-west one. The base names of the blocks left out
// go to plstSkipped.
using Ring = std::vector<double>;
QList<Ring> buildOutlines(const QStringList &lstBaseNames, qint64 nSide, const FnInverse &fnInverse,
                          QStringList *plstSkipped);

} // namespace blockoutlines
