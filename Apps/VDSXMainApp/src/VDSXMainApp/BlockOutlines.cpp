/*
 * Turns block file names into closed rings of longitude and latitude. The side length comes from
 * the grid index, each name gives the south-west corner, and the caller's inverse projection
 * converts that corner and the opposite one. A name that fails at any step is skipped, so the
 * other blocks are still drawn.
 */
#include "VDSXMainApp/BlockOutlines.h"

#include "VTUtils/SurveyData.h"

#include <QDebug>

#include <QtGlobal>

namespace blockoutlines {

std::optional<qint64> blockSide(const QString &strGridFolder)
{
    SGridIndexInfo oIndex{};
    if (!readGridIndexProperties(oIndex, strGridFolder.toStdString()))
        return std::nullopt;
    // Both factors are ints: their product only fits in 64 bits.
    const qint64 nSide = qint64(oIndex.NoX) * qint64(oIndex.DX);
    if (nSide <= 0)
        return std::nullopt;
    return nSide;
}

std::optional<SCorner> parseBlockName(const QString &strBaseName)
{
    const QStringList lstParts = strBaseName.split(QLatin1Char('_'));
    // "500_4000" gives east 500 and north 4000; "500" and "500_4000_1" have the wrong number of
    // parts and give none.
    if (lstParts.size() != 2)
        return std::nullopt;
    bool bEast = false;
    bool bNorth = false;
    SCorner oCorner;
    oCorner.nEast = lstParts.at(0).toLongLong(&bEast, 10);
    oCorner.nNorth = lstParts.at(1).toLongLong(&bNorth, 10);
    if (!bEast || !bNorth)
        return std::nullopt;
    return oCorner;
}

QList<Ring> buildOutlines(const QStringList &lstBaseNames, qint64 nSide, const FnInverse &fnInverse,
                          QStringList *plstSkipped)
{
    QList<Ring> lstOutlines;
    for (const QString &strName : lstBaseNames) {
        const std::optional<SCorner> optCorner = parseBlockName(strName);
        double dLat1 = 0.0;
        double dLon1 = 0.0;
        double dLat2 = 0.0;
        double dLon2 = 0.0;
        // The corners go through doubles: a side added to a corner cannot overflow there.
        const bool bUsable
            = optCorner && nSide > 0 && fnInverse
              && fnInverse(double(optCorner->nNorth), double(optCorner->nEast), dLat1, dLon1) == 0
              && fnInverse(double(optCorner->nNorth) + double(nSide),
                           double(optCorner->nEast) + double(nSide), dLat2, dLon2)
                     == 0;
        // The chain above stops at its first failure, so optCorner is read only when it holds a
        // value and an empty fnInverse is not called.
        if (!bUsable) {
            if (plstSkipped)
                *plstSkipped << strName;
            continue;
        }
        qDebug() << strName << "X/Y: " << optCorner->nEast << "/" << optCorner->nNorth;
        // Just two corners are projected; the other two reuse their latitudes and longitudes, so
        // the ring is a rectangle in degrees. The first pair is repeated to close it.
        lstOutlines << Ring{dLon1, dLat1, dLon1, dLat2, dLon2, dLat2, dLon2, dLat1, dLon1, dLat1};
    }
    return lstOutlines;
}

} // namespace blockoutlines
