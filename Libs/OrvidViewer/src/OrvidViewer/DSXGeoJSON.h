#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// One user map object: a point, points, a line or a polygon of x, y pairs with a colour, a
// timestamp, an id and text properties.
class CDSXGeoJSON
{
public:
    enum EType { Point = 0, LineString = 1, Polygon = 2, MultiPoint = 3, None = 5 };

    CDSXGeoJSON();
    virtual ~CDSXGeoJSON();
    CDSXGeoJSON(const CDSXGeoJSON &) = default;
    CDSXGeoJSON &operator=(const CDSXGeoJSON &) = default;

    int32_t m_nType = None;
    // x, y pairs, x first; degrees of longitude and latitude want double precision, a float
    // moves a latitude by a decimetre.
    std::vector<double> m_vecCoordinates;
    QString m_strTimestamp;
    QString m_strColor;
    uint64_t m_nId = 0;
    int m_nValue = 0; // carried unchanged
    int32_t m_nSequence = 0;
    bool m_bFlag = false;                                           // carried unchanged
    int m_nKind = 3;                                                // carried unchanged
    std::vector<std::pair<QByteArray, QByteArray>> m_vecProperties; // UTF-8 key, value
};
