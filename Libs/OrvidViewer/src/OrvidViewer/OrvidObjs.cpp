/*
 * Keeps the operator's points, lines and polygons in memory as flat longitude, latitude pairs and
 * mirrors them to the viewer. Objects from the builders, GeoJSON files and the database go through
 * add(), which settles the id and colour, stores the object and calls draw(). draw() sends nothing
 * until both a dispatcher and a projection are set, so their setters draw everything held again.
 * Dynamic objects, updated by name, sit in the same map, with a list ordered by last update and a
 * name index that must change together. m_bDirty tells whether there is something to save, so
 * loads and dynamic updates put it back as it was.
 */
#include "OrvidViewer/OrvidObjs.h"

#include "Platform/RegularFile.h"

#include "OrvidViewer/ObjectIds.h"
#include "OrvidViewer/UserObjDB.h"
#include "OrvidViewer/UserObjs.h"
#include "OrvidViewer/ViewerShared.h"

#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/OrvidSchema.h"
#include "Projection/Projection.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_set>

namespace {

using namespace Vantrel::Vorn::Orvid;

// The function-local static looks the logger up on first use, so nothing depends on the order in
// which global objects are constructed.
log4cplus::Logger orvidObjsLogger()
{
    static const log4cplus::Logger s_oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("COrvidObjs"));
    return s_oLogger;
}

// Run before each save, so IF NOT EXISTS must stay. The coordinates column holds the text made by
// coordinatesText, and properties holds a compact JSON object.
const char *const kCreateTable
    = "CREATE TABLE IF NOT EXISTS user_objects (id INTEGER PRIMARY KEY, type INTEGER NOT NULL, "
      "coordinates TEXT NOT NULL, color TEXT, timestamp TEXT, properties TEXT)";

// Writes the numbers separated by single spaces. Seventeen significant digits are enough for a
// double to read back as exactly the same value, so repeated saving and loading does not move a
// point.
QString coordinatesText(const std::vector<double> &vec)
{
    QStringList lst;
    for (double d : vec)
        lst << QString::number(d, 'g', 17);
    return lst.join(QLatin1Char(' '));
}

// Reads back what coordinatesText wrote. One bad token empties the whole result, and add() then
// drops the object, rather than shifting later numbers into the wrong half of a pair. An odd last
// number is cut: "10 54 11" gives 10, 54.
std::vector<double> coordinatesOf(const QString &strText)
{
    std::vector<double> vec;
    for (const QString &str : strText.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool bOk = false;
        const double d = str.toDouble(&bOk);
        if (!bOk || !std::isfinite(d))
            return {};
        vec.push_back(d);
    }
    if (vec.size() % 2)
        vec.pop_back();
    return vec;
}

// A JSON object holds each key once, so when a property name occurs twice the later value is the
// one written.
QByteArray propertiesText(const CDSXGeoJSON &oObject)
{
    QJsonObject o;
    for (const auto &oProperty : oObject.m_vecProperties)
        o.insert(QString::fromUtf8(oProperty.first), QString::fromUtf8(oProperty.second));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Appends whole [x, y] positions of a JSON array; false when one is not two numbers.
bool appendPositions(const QJsonArray &aPositions, std::vector<double> &vec)
{
    // Values are taken in file order, longitude then latitude, and a third one such as a height is
    // ignored. On failure the positions before the bad one stay in vec, so the caller must go by
    // the result and not by whether vec is empty.
    for (const QJsonValue &oValue : aPositions) {
        const QJsonArray a = oValue.toArray();
        if (a.size() < 2 || !a.at(0).isDouble() || !a.at(1).isDouble())
            return false;
        vec.push_back(a.at(0).toDouble());
        vec.push_back(a.at(1).toDouble());
    }
    return true;
}

// The "valty" connection, opened on the database file when it is there by now (the
// connection may have been added before the file existed).
QSqlDatabase userDatabase()
{
    CUserObjDB().open();
    // The false keeps Qt from opening the connection here, so that the refusal check below comes
    // before an open by this function. The result may be closed or invalid, and callers must test
    // isOpen().
    QSqlDatabase oDb = QSqlDatabase::database(QString::fromLatin1(CUserObjDB::kConnection), false);
    // An open connection checks for a hot journal at each read: a FIFO put there since would
    // hold this thread as surely as at the open.
    if (CUserObjDB::isFileRefused()) {
        if (oDb.isOpen())
            oDb.close();
        return oDb;
    }
    if (oDb.isValid() && !oDb.isOpen() && QFileInfo::exists(CUserObjDB::filePath())) {
        // writer-checked: isFileRefused accepted the file above
        oDb.setDatabaseName(CUserObjDB::filePath());
        // SQLite keeps the foreign key setting per connection, not in the file, so it has to be
        // set after each open.
        if (oDb.open())
            QSqlQuery(oDb).exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
    }
    return oDb;
}

// Why the connection is not open, for the operator: the file, then the refusal, its
// absence or the library's error.
QString closedDatabaseReason(const QSqlDatabase &oDb)
{
    const QString strPath = CUserObjDB::filePath();
    QString strWhy = CUserObjDB::refusal();
    if (strWhy.isEmpty() && !QFileInfo::exists(strPath))
        strWhy = COrvidObjs::tr("no such file");
    if (strWhy.isEmpty())
        strWhy = oDb.lastError().text();
    return strPath + QStringLiteral(": ") + strWhy;
}

} // namespace

COrvidObjs::COrvidObjs(QObject *poParent) : QObject(poParent)
{
    // Entry 8 is the colour add() gives to objects that come without one; setColor can change it.
    m_mapColors[8] = QColor(Qt::darkMagenta);
}

COrvidObjs::~COrvidObjs() = default;

// Objects may be added before there is a dispatcher. They are kept undrawn, and this call sends
// them, provided a projection is set too.
void COrvidObjs::setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr)
{
    m_ptrDispatcher = std::move(ptr);
    for (const auto &oEntry : m_mapObjects)
        draw(oEntry.second);
}

// Stored coordinates stay geographic, so a new projection only needs a redraw. The pointer is used
// by every later draw and must stay valid until it is replaced.
void COrvidObjs::setProjection(CProjection *poProjection)
{
    m_poProjection = poProjection;
    for (const auto &oEntry : m_mapObjects)
        draw(oEntry.second);
}

// Returns the id under which the object is held, or 0 when no whole pair is left: {10, 54, 11} is
// cut to {10, 54}, while {10} is refused. A non-zero id not yet held is kept, so ids from a file
// or the database survive a reload. An id already held is replaced by a new one, so add() never
// overwrites an object; loading the same rows twice gives second copies.
uint64_t COrvidObjs::add(CDSXGeoJSON oObject)
{
    if (oObject.m_vecCoordinates.size() % 2)
        oObject.m_vecCoordinates.pop_back();
    if (oObject.m_vecCoordinates.empty())
        return 0;
    // An id handed out now is none the viewer has: nothing of it to take away first.
    const bool bNewId = oObject.m_nId == 0 || m_mapObjects.count(oObject.m_nId);
    if (bNewId)
        oObject.m_nId = objectIdAllocator().allocate();
    // The default is written into the object itself, so it is also saved, and a later change of
    // the default leaves this object as it is.
    if (oObject.m_strColor.isEmpty())
        oObject.m_strColor = m_mapColors[8].name();
    m_mapObjects[oObject.m_nId] = oObject;
    m_bDirty = true;
    draw(oObject, !bNewId);
    return oObject.m_nId;
}

// The points are longitude, latitude pairs. As in the other builders, the text becomes a "name"
// property only when it is not empty, and the result is add()'s: 0 when there is no whole pair.
uint64_t COrvidObjs::newVornLine(const std::vector<double> &vecPoints, int nValue, bool bFlag,
                                 const QString &strText, int nKind)
{
    CDSXGeoJSON o;
    o.m_nType = CDSXGeoJSON::LineString;
    o.m_vecCoordinates = vecPoints;
    o.m_nValue = nValue;
    o.m_bFlag = bFlag;
    o.m_nKind = nKind;
    if (!strText.isEmpty())
        o.m_vecProperties.emplace_back("name", strText.toUtf8());
    return add(o);
}

// The ring is stored as given. It need not repeat its first point, because draw() closes polygons
// itself.
uint64_t COrvidObjs::newVornPolygon(const std::vector<double> &vecPoints, int nValue, bool bFlag,
                                    const QString &strText, int nKind)
{
    CDSXGeoJSON o;
    o.m_nType = CDSXGeoJSON::Polygon;
    o.m_vecCoordinates = vecPoints;
    o.m_nValue = nValue;
    o.m_bFlag = bFlag;
    o.m_nKind = nKind;
    if (!strText.isEmpty())
        o.m_vecProperties.emplace_back("name", strText.toUtf8());
    return add(o);
}

// The type follows from the count of numbers: {10, 54} is a Point, {10, 54, 11, 55} a MultiPoint.
// A marker differs from a plain point only in its kind, 1 instead of 0.
uint64_t COrvidObjs::newVornPoint(const std::vector<double> &vecPoints, bool bMarker, int nValue,
                                  bool bFlag, const QString &strText, double)
{
    CDSXGeoJSON o;
    o.m_nType = vecPoints.size() > 2 ? CDSXGeoJSON::MultiPoint : CDSXGeoJSON::Point;
    o.m_vecCoordinates = vecPoints;
    o.m_nValue = nValue;
    o.m_bFlag = bFlag;
    o.m_nKind = bMarker ? 1 : 0;
    if (!strText.isEmpty())
        o.m_vecProperties.emplace_back("name", strText.toUtf8());
    return add(o);
}

void COrvidObjs::addMarker(const std::vector<double> &vecPoints)
{
    newVornPoint(vecPoints, true, 0, false, QString(), 0.0);
}

// Creates or moves the point known by that name. False means the update was refused and nothing
// held has changed, so the caller may send it again later.
bool COrvidObjs::updateDynObj(const std::string &strName, const SDynObj &oObject)
{
    if (strName.size() > kMaxDynamicNameBytes) {
        orvidviewer::logDynamicObjects(
            true, QStringLiteral("name too long"),
            QStringLiteral("Dynamic object name of %1 bytes refused (at most %2): %3...")
                .arg(strName.size())
                .arg(kMaxDynamicNameBytes)
                .arg(QString::fromLocal8Bit(strName.data(), 64)));
        return false;
    }
    // Refused before it is kept, so that the station and the viewer never disagree: the
    // writer itself drops nothing.
    if (m_ptrDispatcher && m_ptrDispatcher->waitingMessages() > kMaxWaitingViewerMessages) {
        orvidviewer::logDynamicObjects(
            true, QStringLiteral("viewer behind"),
            QStringLiteral("Dynamic object %1 refused: more than %2 messages wait for the viewer")
                .arg(QString::fromLocal8Bit(strName.c_str()))
                .arg(kMaxWaitingViewerMessages));
        return false;
    }
    CDSXGeoJSON o;
    o.m_nType = CDSXGeoJSON::Point;
    o.m_vecCoordinates = {oObject.dLongitude, oObject.dLatitude};
    o.m_strColor = QString::fromStdString(oObject.strColor);
    o.m_vecProperties.emplace_back("name", QByteArray::fromStdString(strName));
    const auto it = m_mapDynamic.find(strName);
    if (it != m_mapDynamic.end()) {
        // Moves the entry to the end, making it the most recently updated. splice relinks the node
        // without copying it, so the iterator in m_mapDynamic and the name string stay valid.
        m_lstDynamic.splice(m_lstDynamic.end(), m_lstDynamic, it->second);
        o.m_nId = it->second->nId;
        // Stored directly because add() would give a held id a new number. With the id kept, a
        // selected object stays selected, and drawn in red, while it moves.
        m_mapObjects[o.m_nId] = o;
        draw(o);
        return true;
    }
    // Reached only for a new name. Making room before the insert keeps the count from ever passing
    // the limit.
    if (m_mapDynamic.size() >= kMaxDynamicObjects)
        removeOldestDynamic(strName);
    const bool bWasDirty = m_bDirty;
    const uint64_t nId = add(o);
    m_bDirty = bWasDirty; // a dynamic object is not the operator's to save
    m_lstDynamic.push_back({strName, nId});
    // The key is taken from the string inside the list node, not from the caller's argument, which
    // may be gone after the call.
    m_mapDynamic.emplace(m_lstDynamic.back().strName, std::prev(m_lstDynamic.end()));
    return true;
}

// The front of the list is the object whose last update lies furthest back, not the one created
// first, since each update moves its entry to the end. The list must not be empty.
void COrvidObjs::removeOldestDynamic(const std::string &strNewName)
{
    const SDynamic &oOldest = m_lstDynamic.front();
    orvidviewer::logDynamicObjects(
        true, QStringLiteral("oldest removed"),
        QStringLiteral("Dynamic object %1 removed to make room for %2: %3 are kept at most")
            .arg(QString::fromLocal8Bit(oOldest.strName.c_str()),
                 QString::fromLocal8Bit(strNewName.c_str()))
            .arg(kMaxDynamicObjects));
    // The object may already be gone: deleteObj takes it out of m_mapObjects but leaves its name
    // entry. The viewer is told only when there was something to erase.
    if (m_mapObjects.erase(oOldest.nId))
        undraw(oOldest.nId);
    if (m_nSelected == oOldest.nId)
        m_nSelected = 0;
    // The index entry has to go first: oOldest refers into the front node, and its name is needed
    // for the lookup until pop_front destroys it.
    m_mapDynamic.erase(std::string_view(oOldest.strName));
    m_lstDynamic.pop_front();
}

// Also true for dynamic objects, which share the map.
bool COrvidObjs::isPlanObject(uint64_t nId) const { return m_mapObjects.count(nId) > 0; }

// An id that is not held clears the selection; 0 stands for none. m_nSelected must change before
// the redraws, because draw() compares against it to choose the colour: the old object returns to
// its own colour and the new one turns red. The old one is looked up again since it may have been
// deleted meanwhile.
void COrvidObjs::selectedObject(uint64_t nId, int, int)
{
    const uint64_t nWas = m_nSelected;
    m_nSelected = m_mapObjects.count(nId) ? nId : 0;
    if (nWas && m_mapObjects.count(nWas))
        draw(m_mapObjects.at(nWas));
    if (m_nSelected)
        draw(m_mapObjects.at(m_nSelected));
}

void COrvidObjs::viewObject(uint64_t nId)
{
    if (m_mapObjects.count(nId))
        LOG4CPLUS_INFO(orvidObjsLogger(), "User object " << nId);
}

void COrvidObjs::editObject(uint64_t nId) { viewObject(nId); }

// An id that is not held returns false before anything is touched, including the database. True
// means that the object was held and is now out of memory; it does not report on the database row.
// With bFromViewer false the viewer gets no message.
bool COrvidObjs::deleteObj(uint64_t nId, bool bFromViewer, bool bFromDatabase)
{
    if (!m_mapObjects.count(nId))
        return false;
    m_mapObjects.erase(nId);
    if (bFromViewer)
        undraw(nId);
    if (bFromDatabase) {
        QSqlDatabase oDb = userDatabase();
        if (oDb.isOpen()) {
            QSqlQuery oQuery(oDb);
            oQuery.prepare(QStringLiteral("DELETE FROM user_objects WHERE id = ?"));
            oQuery.addBindValue(QVariant::fromValue<qulonglong>(nId));
            oQuery.exec();
        }
    }
    m_bDirty = true;
    return true;
}

// False means the file could not be opened or is not a JSON object. A feature that cannot be read
// is skipped and the others are still added, so true does not mean that anything was added.
bool COrvidObjs::readGeoJsonFile(const QString &strPath)
{
    QFile oFile(strPath);
    if (!CRegularFile::open(oFile, CRegularFile::kMaxLayoutBytes))
        return false;
    const QJsonDocument oDoc = QJsonDocument::fromJson(oFile.readAll());
    if (!oDoc.isObject())
        return false;
    for (const QJsonValue &oValue : oDoc.object().value(QStringLiteral("features")).toArray()) {
        const QJsonObject oFeature = oValue.toObject();
        const QJsonObject oGeometry = oFeature.value(QStringLiteral("geometry")).toObject();
        const QJsonObject oProperties = oFeature.value(QStringLiteral("properties")).toObject();
        const QString strType = oGeometry.value(QStringLiteral("type")).toString();
        const QJsonValue oCoordinates = oGeometry.value(QStringLiteral("coordinates"));
        CDSXGeoJSON o;
        bool bOk = false;
        if (strType == QLatin1String("Point")) {
            o.m_nType = CDSXGeoJSON::Point;
            // A Point has one bare position where the other types have an array of them. Wrapping
            // it turns [10, 54] into [[10, 54]], which appendPositions can read.
            bOk = appendPositions(QJsonArray{oCoordinates}, o.m_vecCoordinates);
        } else if (strType == QLatin1String("MultiPoint")
                   || strType == QLatin1String("LineString")) {
            o.m_nType = strType == QLatin1String("MultiPoint") ? CDSXGeoJSON::MultiPoint
                                                               : CDSXGeoJSON::LineString;
            bOk = appendPositions(oCoordinates.toArray(), o.m_vecCoordinates);
        } else if (strType == QLatin1String("Polygon")) {
            o.m_nType = CDSXGeoJSON::Polygon;
            // Only the first ring, the outline, is read; holes are dropped. With no ring at all,
            // at(0) yields an undefined value and so an empty list, which the check below skips.
            bOk = appendPositions(oCoordinates.toArray().at(0).toArray(), o.m_vecCoordinates);
        }
        // bOk is still false for a geometry type not handled above, and also when a position
        // failed part way, where the vector may hold the earlier ones.
        if (!bOk || o.m_vecCoordinates.empty())
            continue;
        // A missing or unreadable id becomes 0, which makes add() allocate one.
        o.m_nId = oProperties.value(QStringLiteral("VORN_ID")).toString().toULongLong();
        o.m_strColor
            = oProperties
                  .value(o.m_nType == CDSXGeoJSON::LineString || o.m_nType == CDSXGeoJSON::Polygon
                             ? QStringLiteral("stroke")
                             : QStringLiteral("marker-color"))
                  .toString();
        o.m_strTimestamp = oProperties.value(QStringLiteral("timestamp")).toString();
        // The four keys left out already have their own place in the object; keeping them here too
        // would store them twice.
        for (auto it = oProperties.begin(); it != oProperties.end(); ++it) {
            if (it.key() == QLatin1String("VORN_ID") || it.key() == QLatin1String("stroke")
                || it.key() == QLatin1String("marker-color")
                || it.key() == QLatin1String("timestamp"))
                continue;
            o.m_vecProperties.emplace_back(it.key().toUtf8(), it.value().toString().toUtf8());
        }
        add(o);
    }
    return true;
}

// Dynamic objects are left out. Their ids are gathered into a set first, so the list is walked
// once instead of once per object. m_bDirty is cleared only when the write succeeded.
bool COrvidObjs::saveGeoJsonFile(const QString &strPath)
{
    std::unordered_set<uint64_t> setDynamic;
    for (const SDynamic &oDynamic : m_lstDynamic)
        setDynamic.insert(oDynamic.nId);
    CUserObjs oList;
    for (const auto &oEntry : m_mapObjects)
        if (!setDynamic.count(oEntry.first))
            oList.addObject(oEntry.second);
    const bool bSaved = oList.saveGeoJson(geoJsonFileName(strPath));
    if (bSaved)
        m_bDirty = false;
    return bSaved;
}

// Only the part after the last dot counts, in any case: "plan.GeoJSON" stays as it is, "plan"
// becomes "plan.json" and "plan.v2" becomes "plan.v2.json".
QString COrvidObjs::geoJsonFileName(const QString &strChosen)
{
    const QString strSuffix = QFileInfo(strChosen).suffix();
    if (strSuffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0
        || strSuffix.compare(QLatin1String("geojson"), Qt::CaseInsensitive) == 0)
        return strChosen;
    return strChosen + QStringLiteral(".json");
}

// Adds the stored objects to those already held. On failure it returns false and leaves the reason
// in m_strDatabaseError. The table is not created here, so a database without it fails with the
// query's error.
bool COrvidObjs::addFromDatabase()
{
    m_strDatabaseError.clear();
    QSqlDatabase oDb = userDatabase();
    if (!oDb.isOpen()) {
        m_strDatabaseError = closedDatabaseReason(oDb);
        return false;
    }
    QSqlQuery oQuery(oDb);
    if (!oQuery.exec(QStringLiteral(
            "SELECT id, type, coordinates, color, timestamp, properties FROM user_objects"))) {
        m_strDatabaseError
            = CUserObjDB::filePath() + QStringLiteral(": ") + oQuery.lastError().text();
        return false;
    }
    // add() marks the set as changed, but rows just read are already stored, so the earlier state
    // is put back after the loop.
    const bool bWasDirty = m_bDirty;
    while (oQuery.next()) {
        CDSXGeoJSON o;
        o.m_nId = oQuery.value(0).toULongLong();
        o.m_nType = oQuery.value(1).toInt();
        o.m_vecCoordinates = coordinatesOf(oQuery.value(2).toString());
        o.m_strColor = oQuery.value(3).toString();
        o.m_strTimestamp = oQuery.value(4).toString();
        const QJsonObject oProperties
            = QJsonDocument::fromJson(oQuery.value(5).toByteArray()).object();
        for (auto it = oProperties.begin(); it != oProperties.end(); ++it)
            o.m_vecProperties.emplace_back(it.key().toUtf8(), it.value().toString().toUtf8());
        // A row whose coordinates cannot be read arrives here empty and is dropped by add().
        add(o);
    }
    m_bDirty = bWasDirty;
    return true;
}

// Writes each held object over the row with the same id. Rows whose ids are not held stay in the
// table; deleteObj with bFromDatabase removes those.
bool COrvidObjs::addObjectsToDB()
{
    QSqlDatabase oDb = userDatabase();
    if (!oDb.isOpen())
        return false;
    QSqlQuery oQuery(oDb);
    if (!oQuery.exec(QString::fromLatin1(kCreateTable)))
        return false;
    // One transaction makes the save all or nothing: when a row fails, the rollback restores the
    // earlier rows and m_bDirty stays set. It also spares SQLite a separate commit for each
    // object.
    oDb.transaction();
    for (const auto &oEntry : m_mapObjects) {
        const CDSXGeoJSON &o = oEntry.second;
        oQuery.prepare(QStringLiteral("INSERT OR REPLACE INTO user_objects (id, type, coordinates, "
                                      "color, timestamp, properties) VALUES (?, ?, ?, ?, ?, ?)"));
        oQuery.addBindValue(QVariant::fromValue<qulonglong>(o.m_nId));
        oQuery.addBindValue(o.m_nType);
        oQuery.addBindValue(coordinatesText(o.m_vecCoordinates));
        oQuery.addBindValue(o.m_strColor);
        oQuery.addBindValue(o.m_strTimestamp);
        oQuery.addBindValue(QString::fromUtf8(propertiesText(o)));
        if (!oQuery.exec()) {
            oDb.rollback();
            return false;
        }
    }
    if (!oDb.commit())
        return false;
    m_bDirty = false;
    return true;
}

void COrvidObjs::addFromGeoid(const QString &strPath) { readGeoJsonFile(strPath); }

void COrvidObjs::loadSavedPos() {}

// Clears the memory and the viewer but not the database, so stored objects can be loaded again.
// The ids are sent to undraw while the map still has them, and the name index goes before the list
// that holds its strings.
void COrvidObjs::removeAll()
{
    for (const auto &oEntry : m_mapObjects)
        undraw(oEntry.first);
    m_mapObjects.clear();
    m_mapDynamic.clear();
    m_lstDynamic.clear();
    m_nSelected = 0;
    m_bDirty = false;
}

// Indexes below 8 are ignored. A change at 8 reaches only objects added later, because add()
// copies the colour into the object.
void COrvidObjs::setColor(int nIndex, const QColor &oColor)
{
    if (nIndex >= 8)
        m_mapColors[nIndex] = oColor;
}

// Builds the rectangle around the line x1, y1, x2, y2 by moving both ends sideways by half the
// width. One unit of fWidth is 100 units of the line: from (0, 0) to (1000, 0) with width 5, half
// is 250 and the corners are (0, 250), (1000, 250), (1000, -250), (0, -250). On false oPolygon is
// left untouched.
bool COrvidObjs::setCorridorWidth(const int anLine[4], float fWidth, QPolygon &oPolygon)
{
    // Converted before subtracting, since the difference of two large ints could overflow.
    const double dX = double(anLine[2]) - double(anLine[0]);
    const double dY = double(anLine[3]) - double(anLine[1]);
    const double dLength = std::hypot(dX, dY);
    // A line without length has no direction and would divide by zero below. The negated
    // comparison also turns away a NaN width.
    if (dLength <= 0.0 || !(fWidth > 0.0f))
        return false;
    const double dHalf = double(fWidth) * 100.0 / 2.0;
    const int nOx = int(std::lround(-dY / dLength * dHalf));
    const int nOy = int(std::lround(dX / dLength * dHalf));
    oPolygon = QPolygon(
        {QPoint(anLine[0] + nOx, anLine[1] + nOy), QPoint(anLine[2] + nOx, anLine[3] + nOy),
         QPoint(anLine[2] - nOx, anLine[3] - nOy), QPoint(anLine[0] - nOx, anLine[1] - nOy)});
    return true;
}

void COrvidObjs::undraw(uint64_t nId)
{
    if (!m_ptrDispatcher)
        return;
    DestroyObjectMessage oDestroy;
    oDestroy.Id = nId;
    m_ptrDispatcher->send(oDestroy);
}

// Sends every type as one line object. Indices number the projected points and end with -1; a
// polygon repeats index 0 before it to close the ring. Three points give 0, 1, 2, -1 as a line and
// 0, 1, 2, 0, -1 as a polygon.
void COrvidObjs::draw(const CDSXGeoJSON &oObject, bool bReplace)
{
    if (!m_ptrDispatcher || !m_poProjection)
        return;
    CreateLineMessage oLine;
    oLine.Id = oObject.m_nId;
    oLine.Layer = "MAPS";
    const std::vector<double> &vec = oObject.m_vecCoordinates;
    int32_t nIndex = 0;
    for (size_t n = 0; n + 1 < vec.size(); n += 2) {
        double dNorthing = 0.0;
        double dEasting = 0.0;
        // forward takes latitude first, while the pairs hold longitude first, hence the swapped
        // indexes. A point that fails is left out and its neighbours are joined; nIndex advances
        // only for points kept, so indices and positions stay in step.
        if (m_poProjection->forward(vec[n + 1], vec[n], dNorthing, dEasting) != 0)
            continue;
        // The viewer wants x east and y north, the reverse of forward's output order, at a
        // hundredth of the projected value: an easting of 123400 is sent as 1234.
        oLine.LineData.Positions.insert(oLine.LineData.Positions.end(),
                                        {float(dEasting / 100.0), float(dNorthing / 100.0), 0.0f});
        oLine.LineData.Indices.push_back(nIndex++);
    }
    if (nIndex == 0)
        return;
    if (oObject.m_nType == CDSXGeoJSON::Polygon)
        oLine.LineData.Indices.push_back(0);
    oLine.LineData.Indices.push_back(-1);
    // Red is used for this message only; the object's own colour stays stored and returns when the
    // selection moves on.
    const QColor oColor(oObject.m_nId == m_nSelected ? QColor(Qt::red)
                                                     : QColor(oObject.m_strColor));
    oLine.MaterialData.Material.DiffuseColor.R = float(oColor.redF());
    oLine.MaterialData.Material.DiffuseColor.G = float(oColor.greenF());
    oLine.MaterialData.Material.DiffuseColor.B = float(oColor.blueF());
    // The old drawing has the same id, so its removal must be sent before the new line; the other
    // way round would remove the new one.
    if (bReplace)
        undraw(oObject.m_nId);
    m_ptrDispatcher->send(oLine);
}
