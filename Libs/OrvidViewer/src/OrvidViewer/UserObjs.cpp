#include "OrvidViewer/UserObjs.h"

#include "Platform/SafeSave.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

log4cplus::Logger objsLogger()
{
    // Created at the first call, not during static initialisation, and kept for the later ones.
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CUserObjs"));
    return s_oLogger;
}

// Whole pairs only: a trailing odd number has no partner.
QJsonArray positions(const std::vector<double> &vec)
{
    QJsonArray aPositions;
    // Testing n + 1 rather than size() - 1 keeps an empty vector right, as the unsigned difference
    // would wrap round. Five numbers give two pairs and the fifth is dropped.
    for (size_t n = 0; n + 1 < vec.size(); n += 2)
        aPositions.append(QJsonArray{vec[n], vec[n + 1]});
    return aPositions;
}

} // namespace

CUserObjs::CUserObjs()
{
    m_aoDefaultColors[0] = QColor(Qt::darkMagenta);
    m_aoDefaultColors[1] = QColor(Qt::cyan);
    m_aoDefaultColors[2] = QColor(Qt::darkCyan);
    // The result is not looked at: collecting and saving objects work without the database.
    m_oDatabase.open();
}

// Appends without comparing, so an object added twice is written as two features.
void CUserObjs::addObject(const CDSXGeoJSON &oObject)
{
    m_lstObjects.append(oObject);
    m_bChanged = true;
}

// Builds the document afresh from the list at each call and changes nothing, neither the list nor
// its changed mark.
QJsonDocument CUserObjs::toDocument() const
{
    QJsonArray aFeatures;
    for (const CDSXGeoJSON &oObject : m_lstObjects) {
        QJsonObject oProperties;
        QJsonObject oGeometry;
        // The id goes out as text, so a reader finds a JSON string here, not a number.
        oProperties.insert(QStringLiteral("VORN_ID"), QString::number(oObject.m_nId));
        switch (oObject.m_nType) {
        case CDSXGeoJSON::Point:
            // Guards the two indexed reads below. The continue belongs to the for loop, so the
            // object is skipped altogether and not written with an empty geometry.
            if (oObject.m_vecCoordinates.size() < 2)
                continue; // no position, no feature
            oGeometry.insert(QStringLiteral("type"), QStringLiteral("Point"));
            oGeometry.insert(QStringLiteral("coordinates"),
                             QJsonArray{oObject.m_vecCoordinates[0], oObject.m_vecCoordinates[1]});
            oProperties.insert(QStringLiteral("marker-color"), oObject.m_strColor);
            if (!oObject.m_strTimestamp.isEmpty())
                oProperties.insert(QStringLiteral("timestamp"), oObject.m_strTimestamp);
            break;
        case CDSXGeoJSON::MultiPoint:
            oGeometry.insert(QStringLiteral("type"), QStringLiteral("MultiPoint"));
            oGeometry.insert(QStringLiteral("coordinates"), positions(oObject.m_vecCoordinates));
            // The name has the form #rrggbb, without alpha: dark magenta is written as #800080.
            oProperties.insert(QStringLiteral("marker-color"),
                               m_aoDefaultColors[0].name(QColor::HexRgb));
            if (!oObject.m_strTimestamp.isEmpty())
                oProperties.insert(QStringLiteral("timestamp"), oObject.m_strTimestamp);
            break;
        case CDSXGeoJSON::LineString:
            oGeometry.insert(QStringLiteral("type"), QStringLiteral("LineString"));
            oGeometry.insert(QStringLiteral("coordinates"), positions(oObject.m_vecCoordinates));
            oProperties.insert(QStringLiteral("stroke"), oObject.m_strColor);
            break;
        case CDSXGeoJSON::Polygon:
            oGeometry.insert(QStringLiteral("type"), QStringLiteral("Polygon"));
            // GeoJSON wants a list of rings for a polygon, hence one array level more than for a
            // line. The object's coordinates form the single ring.
            oGeometry.insert(QStringLiteral("coordinates"),
                             QJsonArray{positions(oObject.m_vecCoordinates)});
            oProperties.insert(QStringLiteral("stroke"), oObject.m_strColor);
            break;
        default:
            LOG4CPLUS_DEBUG(objsLogger(), "Unsupported type");
            continue;
        }
        // Inserted last, and insert replaces an existing key: a pair named "stroke" overrides the
        // colour set above, and one named "VORN_ID" overrides the id.
        for (const auto &oProperty : oObject.m_vecProperties)
            oProperties.insert(QString::fromUtf8(oProperty.first),
                               QString::fromUtf8(oProperty.second));
        QJsonObject oFeature;
        oFeature.insert(QStringLiteral("type"), QStringLiteral("Feature"));
        oFeature.insert(QStringLiteral("properties"), oProperties);
        oFeature.insert(QStringLiteral("geometry"), oGeometry);
        aFeatures.append(oFeature);
    }
    QJsonObject oCollection;
    oCollection.insert(QStringLiteral("type"), QStringLiteral("FeatureCollection"));
    oCollection.insert(QStringLiteral("features"), aFeatures);
    return QJsonDocument(oCollection);
}

bool CUserObjs::saveGeoJson(const QString &strPath)
{
    // An empty list is refused before the file is touched.
    if (m_lstObjects.isEmpty())
        return false;
    // A save that fails keeps the file as it was and the list marked as changed.
    QString strWhy;
    if (!CSafeSave::writeFile(strPath, toDocument().toJson(QJsonDocument::Indented), &strWhy)) {
        LOG4CPLUS_WARN(objsLogger(), "Couldn't write save file: " << strPath.toStdString() << " ("
                                                                  << strWhy.toStdString() << ")");
        return false;
    }
    m_bChanged = false;
    return true;
}
