#pragma once

#include "OrvidViewer/DSXGeoJSON.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPolygon>
#include <QString>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CProjection;

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

// A dynamic object's position and style, as the viewer object fills it.
struct SDynObj {
    double dReserved0 = 0.0;
    double dReserved1 = 0.0;
    double dLongitude = 0.0;
    double dLatitude = 0.0;
    double dZ = 0.0;
    int nSize = 10;
    std::string strColor = "#ff0000";
};

// The station's user-objects component: markers, points, lines and areas the operator keeps.
// Each is drawn in the viewer's "MAPS" layer through the dispatcher, kept in the database
// "userobjects.sqlite" (connection "valty", table "user_objects") and read and written as
// GeoJSON (longitude, latitude in degrees).
class COrvidObjs : public QObject
{
    Q_OBJECT
public:
    explicit COrvidObjs(QObject *poParent = nullptr);
    ~COrvidObjs() override;
    COrvidObjs(const COrvidObjs &) = delete;
    COrvidObjs &operator=(const COrvidObjs &) = delete;

    virtual void setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr);
    virtual void setProjection(CProjection *poProjection);

    // Points as longitude, latitude pairs in degrees. Return the new object's id.
    virtual uint64_t newVornLine(const std::vector<double> &vecPoints, int nValue, bool bFlag,
                                 const QString &strText, int nKind);
    virtual uint64_t newVornPolygon(const std::vector<double> &vecPoints, int nValue, bool bFlag,
                                    const QString &strText, int nKind);
    virtual uint64_t newVornPoint(const std::vector<double> &vecPoints, bool bMarker, int nValue,
                                  bool bFlag, const QString &strText, double dValue);
    virtual void addMarker(const std::vector<double> &vecPoints);
    // Anyone on the network may name a new dynamic object in every datagram: the component
    // keeps kMaxDynamicObjects of them, far more than the buoys, towed bodies and transponders
    // of any survey, and past it takes the least recently placed one out of the view to make
    // room. A name longer than kMaxDynamicNameBytes is refused (false), and so is any object
    // while more than kMaxWaitingViewerMessages wait for a viewer that reads too slowly.
    virtual bool updateDynObj(const std::string &strName, const SDynObj &oObject);
    static constexpr size_t kMaxDynamicObjects = 4096;
    static constexpr size_t kMaxDynamicNameBytes = 256;
    static constexpr size_t kMaxWaitingViewerMessages = 2000;
    size_t dynamicObjectCount() const { return m_mapDynamic.size(); }

    virtual bool isPlanObject(uint64_t nId) const;
    virtual void selectedObject(uint64_t nId, int nXcm, int nYcm);
    virtual void viewObject(uint64_t nId);
    virtual void editObject(uint64_t nId);
    virtual bool deleteObj(uint64_t nId, bool bFromViewer, bool bFromDatabase);

    virtual bool readGeoJsonFile(const QString &strPath);
    // A name that is not a ".json" or ".geojson" one gets ".json", so that the file is among
    // those the open dialog lists.
    virtual bool saveGeoJsonFile(const QString &strPath);
    static QString geoJsonFileName(const QString &strChosen);
    // False when the database could not be read; databaseError() then says why.
    virtual bool addFromDatabase();
    QString databaseError() const { return m_strDatabaseError; }
    virtual bool addObjectsToDB();
    virtual void addFromGeoid(const QString &strPath);
    virtual void loadSavedPos();
    virtual void removeAll();
    virtual bool isDirty() const { return m_bDirty; }

    virtual void setColor(int nIndex, const QColor &oColor);
    // The corridor of width fWidth metres around the line {x1, y1, x2, y2} in centimetres.
    static bool setCorridorWidth(const int anLine[4], float fWidth, QPolygon &oPolygon);

    const std::map<uint64_t, CDSXGeoJSON> &objects() const { return m_mapObjects; }

    QString m_strObjectsAddress; // ObjectsIPPort
    bool m_bSendAll = false;     // ObjSendAll

protected:
    QString m_strDatabaseError; // why the last load from the database failed

private:
    uint64_t add(CDSXGeoJSON oObject);
    // bReplace: the viewer may have the object drawn already, and takes it away first.
    void draw(const CDSXGeoJSON &oObject, bool bReplace = true);
    void undraw(uint64_t nId);
    void removeOldestDynamic(const std::string &strNewName);

    std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> m_ptrDispatcher;
    CProjection *m_poProjection = nullptr;
    std::map<uint64_t, CDSXGeoJSON> m_mapObjects;
    struct SDynamic {
        std::string strName;
        uint64_t nId = 0;
    };
    // The dynamic objects, least recently placed first; the map's keys are the names held
    // here, so that placing, moving to the end and removing the oldest cost the same however
    // many are kept.
    std::list<SDynamic> m_lstDynamic;
    std::unordered_map<std::string_view, std::list<SDynamic>::iterator> m_mapDynamic;
    std::map<int, QColor> m_mapColors;
    uint64_t m_nSelected = 0;
    bool m_bDirty = false;
};
