#pragma once

#include <cstdint>

// Only pointers to these cross the header.
struct tiff;
struct gtiff;

// The GeoTIFF keys of one open TIFF file and the checks that tell which projection the
// station can take from them. Diagnostics go to standard error, as the key dump of the
// constructor goes to standard output. Owns the TIFF handle it is given and closes it.
class geotiff_header
{
public:
    // Takes over poTiff (may be null: no keys, every check fails).
    explicit geotiff_header(tiff *poTiff);
    virtual ~geotiff_header();
    geotiff_header(const geotiff_header &) = delete;
    geotiff_header &operator=(const geotiff_header &) = delete;

    // Projected UTM on WGS 84 by EPSG code (32601..32660 north, 32701..32760 south).
    bool getWgs84UtmZone(int &nZone, bool &bNorth) const;
    // Projected UTM by projection code (16001..16060 north, 16101..16160 south).
    bool getUtmProjectionZone(int &nZone, bool &bNorth) const;
    // Projected UTM on NAD83 (26903..26998, north).
    bool getNad83UtmZone(int &nZone, bool &bNorth) const;
    // Geographic with linear units in metres and angular units in degrees.
    bool isGeographicMetersDegrees() const;
    bool isMercator() const;
    bool isPseudoMercator() const;

    bool hasKeys() const { return m_poKeys != nullptr; }
    int keyCount() const { return m_nKeyCount; }
    uint16_t version(int nIndex) const { return m_anVersions[nIndex]; }

private:
    enum class EKey { Ok, Missing, NotShort };
    // The model type; false (with the message) when missing.
    bool modelType(int &nType) const;
    EKey singleShort(int nKey, int &nValue) const;
    // A single short or false with the message for what is wrong with it.
    bool requireShort(int nKey, const char *pszName, int &nValue) const;

    tiff *m_poTiff = nullptr;
    gtiff *m_poKeys = nullptr;
    uint16_t m_anVersions[3] = {0, 0, 0};
    int m_nKeyCount = 0;
};
