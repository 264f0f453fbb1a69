/*
 * Reads the GeoTIFF keys of an open TIFF and matches them against fixed codes to tell which
 * projection the image uses. Each check follows one path: modelType() rejects a file without keys,
 * the model is compared, requireShort() fetches the deciding code or reports what is wrong with
 * it, and that code is compared in turn. The checks do not depend on each other and can run in any
 * order. Zone and hemisphere are written only when a check succeeds.
 */
#include "OrvidViewer/GeoTiffHeader.h"

#include <geotiffio.h>
#include <xtiffio.h>

#include <cstdio>

namespace {

constexpr int kModelTypeKey = 1024;
constexpr int kGeogLinearUnitsKey = 2052;
constexpr int kGeogAngularUnitsKey = 2054;
constexpr int kProjectedCsTypeKey = 3072;
constexpr int kProjectionKey = 3074;
constexpr int kProjCoordTransKey = 3075;

constexpr int kModelProjected = 1;
constexpr int kModelGeographic = 2;
constexpr int kLinearMeter = 9001;
constexpr int kAngularDegree = 9102;
constexpr int kCtMercator = 7;
constexpr int kPseudoMercator = 3857;

bool inRange(int n, int nLow, int nHigh) { return n >= nLow && n <= nHigh; }

} // namespace

geotiff_header::geotiff_header(tiff *poTiff) : m_poTiff(poTiff)
{
    if (!m_poTiff)
        return;
    // The keys refer to the TIFF handle, so the handle has to outlive them. If this call fails,
    // the handle is still kept and closed by the destructor.
    m_poKeys = GTIFNew(m_poTiff);
    if (!m_poKeys)
        return;
    GTIFPrint(m_poKeys, nullptr, nullptr);
    int anVersions[3] = {0, 0, 0};
    GTIFDirectoryInfo(m_poKeys, anVersions, &m_nKeyCount);
    for (int i = 0; i < 3; ++i)
        m_anVersions[i] = uint16_t(anVersions[i]);
}

geotiff_header::~geotiff_header()
{
    if (m_poKeys)
        GTIFFree(m_poKeys);
    // Nothing is read after the checks: the file goes with its keys.
    if (m_poTiff)
        XTIFFClose(m_poTiff);
}

// m_poKeys must not be null here; modelType(), which each check calls first, sees to that. nValue
// is written only for Ok.
geotiff_header::EKey geotiff_header::singleShort(int nKey, int &nValue) const
{
    int nSize = 0;
    tagtype_t eType = TYPE_UNKNOWN;
    const int nCount = GTIFKeyInfo(m_poKeys, geokey_t(nKey), &nSize, &eType);
    if (nCount == 0)
        return EKey::Missing;
    // The type must be settled before the read, as GTIFKeyGet() copies the value in its stored
    // type: a double would not fit into the unsigned short.
    if (nCount != 1 || eType != TYPE_SHORT)
        return EKey::NotShort;
    unsigned short nShort = 0;
    if (GTIFKeyGet(m_poKeys, geokey_t(nKey), &nShort, 0, 1) != 1)
        return EKey::NotShort;
    nValue = nShort;
    return EKey::Ok;
}

bool geotiff_header::modelType(int &nType) const
{
    if (!m_poKeys)
        return false;
    // A model key of another type or count ends here too, with the same message.
    if (singleShort(kModelTypeKey, nType) != EKey::Ok) {
        std::fputs("NO Model Type defined!!!!\n", stderr);
        return false;
    }
    return true;
}

bool geotiff_header::requireShort(int nKey, const char *pszName, int &nValue) const
{
    switch (singleShort(nKey, nValue)) {
    case EKey::Ok:
        return true;
    case EKey::Missing:
        std::fprintf(stderr, "KeyID=%d is not valid\n", nKey);
        std::fprintf(stderr, "Missing %s (%d) key!\n", pszName, nKey);
        return false;
    case EKey::NotShort:
        break;
    }
    std::fputs("Expected a single value with type int16 (short)!\n", stderr);
    return false;
}

// The code holds both answers: 32633 is zone 33 north, 32733 is zone 33 south. A code outside both
// ranges gives false without a message.
bool geotiff_header::getWgs84UtmZone(int &nZone, bool &bNorth) const
{
    int nModel = 0;
    int nCode = 0;
    if (!modelType(nModel) || nModel != kModelProjected
        || !requireShort(kProjectedCsTypeKey, "ProjectedCSTypeGeoKey", nCode))
        return false;
    if (inRange(nCode, 32601, 32660)) {
        nZone = nCode - 32600;
        bNorth = true;
        return true;
    }
    if (inRange(nCode, 32701, 32760)) {
        nZone = nCode - 32700;
        bNorth = false;
        return true;
    }
    return false;
}

// Asks the projection key rather than the coordinate system key, so the result says nothing about
// the datum: 16033 is zone 33 north, 16133 zone 33 south.
bool geotiff_header::getUtmProjectionZone(int &nZone, bool &bNorth) const
{
    int nModel = 0;
    int nCode = 0;
    if (!modelType(nModel) || nModel != kModelProjected
        || !requireShort(kProjectionKey, "ProjectedCSTypeGeoKey", nCode))
        return false;
    if (inRange(nCode, 16001, 16060)) {
        nZone = nCode - 16000;
        bNorth = true;
        return true;
    }
    if (inRange(nCode, 16101, 16160)) {
        nZone = nCode - 16100;
        bNorth = false;
        return true;
    }
    return false;
}

bool geotiff_header::getNad83UtmZone(int &nZone, bool &bNorth) const
{
    int nModel = 0;
    int nCode = 0;
    if (!modelType(nModel) || nModel != kModelProjected
        || !requireShort(kProjectedCsTypeKey, "ProjectedCSTypeGeoKey", nCode))
        return false;
    if (!inRange(nCode, 26903, 26998)) {
        std::fputs("NOT in RANGE PCS_NAD83_UTM_zone_3N and PCS_NAD83_Missouri_West!\n", stderr);
        return false;
    }
    // The zone is the offset from 26900: 26917 gives 17.
    nZone = nCode - 26900;
    bNorth = true;
    return true;
}

// Both unit keys must be present: a geographic file without the linear units key fails even if its
// angles are in degrees.
bool geotiff_header::isGeographicMetersDegrees() const
{
    int nModel = 0;
    int nLinear = 0;
    int nAngular = 0;
    if (!modelType(nModel) || nModel != kModelGeographic
        || !requireShort(kGeogLinearUnitsKey, "GeogLinearUnitsGeoKey", nLinear))
        return false;
    if (nLinear != kLinearMeter) {
        std::fputs("Linear units are not in Meters!\n", stderr);
        return false;
    }
    if (!requireShort(kGeogAngularUnitsKey, "GeogAngularUnitsGeoKey", nAngular))
        return false;
    if (nAngular != kAngularDegree) {
        std::fputs("Angular units are not in Degrees!\n", stderr);
        return false;
    }
    return true;
}

// Looks at the transformation key alone; a file that states its system only by code 3857 is
// matched by isPseudoMercator() instead.
bool geotiff_header::isMercator() const
{
    int nModel = 0;
    int nTransform = 0;
    if (!modelType(nModel) || nModel != kModelProjected
        || !requireShort(kProjCoordTransKey, "ProjectedCSTypeGeoKey", nTransform))
        return false;
    if (nTransform != kCtMercator) {
        std::fputs("NOT CT_Mercator!\n", stderr);
        return false;
    }
    return true;
}

// Another system code gives false silently, while a missing one is reported by requireShort().
bool geotiff_header::isPseudoMercator() const
{
    int nModel = 0;
    int nCode = 0;
    return modelType(nModel) && nModel == kModelProjected
           && requireShort(kProjectedCsTypeKey, "ProjectedCSTypeGeoKey", nCode)
           && nCode == kPseudoMercator;
}
