#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CProjection;

namespace Vorn {
namespace Orvid {
namespace QtClient {
class MessageDispatcher;
}
} // namespace Orvid
} // namespace Vorn

// Position and style of one named dynamic object, in the order the component reads them.
struct SDynObj {
    double dReserved1 = 0.0;
    double dReserved2 = 0.0;
    double dLon = 0.0; // degrees
    double dLat = 0.0; // degrees
    double dZ = 0.0;
    int nSize = 10;
    std::string strColor = "#ff0000";
};

// The user-objects component (markers, lines and areas the operator keeps). Until it lands it
// holds nothing: every call is accepted and changes nothing.
class COrvidObjs
{
public:
    COrvidObjs();
    virtual ~COrvidObjs();
    COrvidObjs(const COrvidObjs &) = delete;
    COrvidObjs &operator=(const COrvidObjs &) = delete;

    virtual void setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher>) {}
    virtual void setProjection(CProjection *) {}

    // Positions: longitude, latitude in degrees per point.
    virtual uint64_t newVornLine(const std::vector<float> &, int, bool, const QString &, int)
    {
        return 0;
    }
    virtual uint64_t newVornPolygon(const std::vector<float> &, int, bool, const QString &, int)
    {
        return 0;
    }
    virtual uint64_t newVornPoint(const std::vector<float> &, bool, int, bool, const QString &,
                                  double)
    {
        return 0;
    }
    virtual void addMarker(const std::vector<float> &) {}
    virtual bool updateDynObj(const std::string &, const SDynObj &) { return false; }

    virtual bool isPlanObject(uint64_t) { return false; }
    virtual void viewObject(uint64_t) {}
    virtual void editObject(uint64_t) {}
    virtual void deleteObj(uint64_t, bool, bool) {}

    virtual bool readGeoJsonFile(const QString &) { return false; }
    virtual bool saveGeoJsonFile(const QString &) { return false; }
    virtual bool addFromDatabase() { return false; }
    virtual bool addObjectsToDB() { return false; }
    virtual void addFromGeoid(const QString &) {}
    virtual void loadSavedPos() {}
    virtual void removeAll() {}
    virtual bool isDirty() { return false; }
    virtual void setColor(int, const QColor &) {}

    // Set by the station from its application settings.
    QString m_strObjectsAddress;
    bool m_bSendAll = false;
};
