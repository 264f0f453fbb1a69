/*
 * Converts angles, dates and sentence text for NMEA use, measures distance and heading between two
 * points, and reads fields of a binary datagram. A distance is measured on the ellipsoid when a
 * setting asks for it, through a projection inverse kept under a mutex, and on the plane otherwise
 * or when that inverse fails. The datagram readers check the length first and give an empty or
 * zero result when it is too short.
 */
#include "VTUtils/NmeaUtils.h"

#include "VTUtils/Earth.h"
#include "VTUtils/GetToken.h"
#include "Platform/CLocale.h"
#include "Platform/TraceFile.h"
#include "Projection/Projection.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {
constexpr double kRadPerDeg = 57.29577951308232;

// Scales the whole and fractional parts apart: 12.5 gives 12 * 100 + 0.5 * 60 = 1230. trunc rounds
// toward zero, so both parts keep the sign and -12.5 gives -1230.
double toDegMin(double dValue)
{
    const double dWhole = std::trunc(dValue);
    return (dValue - dWhole) * 60.0 + dWhole * 100.0;
}

double fromDegMin(double dValue)
{
    const double dDeg = std::trunc(dValue / 100.0);
    return (dValue - dDeg * 100.0) / 60.0 + dDeg;
}

QMutex &inverseMutex()
{
    static QMutex s_oMutex;
    return s_oMutex;
}

ProjectionInverse &installedInverse()
{
    static ProjectionInverse s_fnInverse;
    return s_fnInverse;
}

// Heading runs clockwise from north in degrees. asin covers only -90 to 90, so the signs pick the
// quadrant: dDN = -1, dDE = -1 gives asin -45 and 180 + 45 = 225; dDN = 1, dDE = -1 gives 315. For
// coincident points dHeading keeps the caller's value.
void planeDistanceAndHeading(double dN1, double dE1, double dN2, double dE2, double &dDistance,
                             double &dHeading)
{
    const double dDN = dN2 - dN1;
    const double dDE = dE2 - dE1;
    dDistance = std::sqrt(dDN * dDN + dDE * dDE);
    if (dDistance <= 0.0)
        return;
    const double dH = std::asin(dDE / dDistance) * 180.0 / M_PI;
    if (dDN < 0.0)
        dHeading = 180.0 - dH;
    else if (dDE < 0.0)
        dHeading = dH + 360.0;
    else
        dHeading = dH;
}

void writeDistanceDebug(const double adIn[4], const double adGeo[4], int nDistance, double dHeading)
{
    FILE *pFile
        = platform::openTraceStream(QDir::tempPath() + QStringLiteral("/distheading.txt"), true);
    if (!pFile)
        return;
    const platform::CCLocaleScope oCLocale;
    std::fprintf(pFile, "Pos1 projection cm: (%.8f, %.8f)\n", adIn[0], adIn[1]);
    std::fprintf(pFile, "Pos2 projection cm: (%.8f, %.8f)\n", adIn[2], adIn[3]);
    std::fprintf(pFile, "Pos1 geo: (%.8f, %.8f)\n", adGeo[0], adGeo[1]);
    std::fprintf(pFile, "Pos2 geo: (%.8f, %.8f)\n", adGeo[2], adGeo[3]);
    std::fprintf(pFile, "Dist(cm): %d, heading: %f\n\n", nDistance, dHeading);
    std::fclose(pFile);
}

// Geodesic measurement through the projection's inverse; false when the inverse fails, so
// that the caller can fall back to the plane.
bool geodesicDistanceAndHeading(const double adIn[4], double &dDistance, double &dHeading)
{
    ProjectionInverse fnInverse;
    {
        // Only the copy is made under the lock, so a slow inverse does not hold up other threads
        // and may itself install a new one.
        QMutexLocker oLock(&inverseMutex());
        fnInverse = installedInverse();
    }
    // The station's projection service: the survey's projection once a survey is open.
    if (!fnInverse)
        fnInverse = &CProjection::stationInverse;
    double adGeo[4] = {0, 0, 0, 0};
    if (!fnInverse || fnInverse(adIn[0], adIn[1], adGeo[0], adGeo[1]) != 0
        || fnInverse(adIn[2], adIn[3], adGeo[2], adGeo[3]) != 0)
        return false;
    int nDistance = 0;
    float fHeading = 0.0f;
    calcWgs84DistanceAndHeading(adGeo[0], adGeo[1], adGeo[2], adGeo[3], nDistance, fHeading);
    dDistance = nDistance;
    dHeading = fHeading;
    if (!qEnvironmentVariableIsEmpty("DEBUG_DIST_HEADING"))
        writeDistanceDebug(adIn, adGeo, nDistance, dHeading);
    return true;
}
} // namespace

void degToNmeaDegMin(double dLatitude, double dLongitude, double &dLatOut, double &dLonOut)
{
    dLatOut = toDegMin(dLatitude);
    dLonOut = toDegMin(dLongitude);
}

// Applying the helper twice goes on to seconds: 12.5125 becomes 1230.75, then 1230 * 100 + 0.75 *
// 60 = 123045.
void degToNmeaDegMinSec(double dLatitude, double dLongitude, double &dLatOut, double &dLonOut)
{
    dLatOut = toDegMin(toDegMin(dLatitude));
    dLonOut = toDegMin(toDegMin(dLongitude));
}

void nmeaDegMinToDeg(double dLatitude, double dLongitude, double &dLatOut, double &dLonOut)
{
    dLatOut = fromDegMin(dLatitude);
    dLonOut = fromDegMin(dLongitude);
}

// With the semi-major axis in metres, the 0.01 makes the results centimetres. Latitude uses the
// meridian radius of curvature, longitude the prime vertical radius times the cosine of the
// latitude. At the equator with 6378137 m, a degree of longitude is 6378137 / 57.29578 * 100,
// about 11131949 cm.
int calcCmPerDegree(double dLatitude, double, double dSemiMajor, double dInverseFlattening,
                    double &dCmPerDegLat, double &dCmPerDegLon)
{
    const double dF = 1.0 / dInverseFlattening;
    const double dE2 = (2.0 - dF) * dF;
    const double dPhi = dLatitude / kRadPerDeg;
    const double dSin = std::sin(dPhi);
    const double dW = 1.0 - dE2 * dSin * dSin;
    dCmPerDegLat = (1.0 - dE2) * dSemiMajor / (std::sqrt(dW * dW * dW) * kRadPerDeg * 0.01);
    dCmPerDegLon = std::cos(dPhi) * dSemiMajor / (std::sqrt(dW) * kRadPerDeg * 0.01);
    return 0;
}

// nDate holds the digits YYYYMMDD: 20220315 gives year 122, month 2, day 15, as std::tm counts.
// 45296789 ms is 12:34:56, and the 789 is added back at the end because std::tm holds no fraction.
// timegm reads the fields as UTC, whatever the local time zone.
uint64_t dateTimeToEpochMs(uint64_t nDate, uint64_t nMsOfDay)
{
    const uint64_t nSeconds = nMsOfDay / 1000;
    std::tm oTm{};
    oTm.tm_year = static_cast<int>(nDate / 10000) - 1900;
    oTm.tm_mon = static_cast<int>((nDate % 10000) / 100) - 1;
    oTm.tm_mday = static_cast<int>(nDate % 100);
    oTm.tm_hour = static_cast<int>(nSeconds / 3600);
    oTm.tm_min = static_cast<int>((nSeconds % 3600) / 60);
    oTm.tm_sec = static_cast<int>(nSeconds % 60);
    const time_t nTime = ::timegm(&oTm);
    return static_cast<uint64_t>(nTime) * 1000 + nMsOfDay % 1000;
}

// Cuts szSentence in place, at the line end and then at '*', so the checksum reaches no field; the
// buffer must be writable. Text longer than 198 characters returns -1 and leaves *pnCount unset.
int splitSentenceFields(char *szSentence, char aszFields[][SentenceFieldSize], int nCapacity,
                        int *pnCount)
{
    if (!szSentence || !pnCount || !aszFields)
        return -1;
    int nEnd = -1;
    for (int i = 0; i < 200; ++i) {
        const char c = szSentence[i];
        if (c == '\0' || c == '\n' || c == '\r') {
            nEnd = i;
            break;
        }
    }
    if (nEnd < 0 || nEnd > 198)
        return -1;
    szSentence[nEnd] = '\0';
    if (char *pStar = std::strchr(szSentence, '*'))
        *pStar = '\0';

    int nCount = 0;
    const char *p = szSentence;
    // An empty field between commas counts, but nothing after a final comma does: "A,,B" gives 3
    // fields, "A,B," gives 2. Fields beyond nCapacity are dropped, and one too long is cut to
    // leave room for its terminator.
    while (*p != '\0' && nCount < nCapacity) {
        const char *pComma = std::strchr(p, ',');
        const size_t nLen = pComma ? static_cast<size_t>(pComma - p) : std::strlen(p);
        const size_t nCopy = nLen < SentenceFieldSize - 1 ? nLen : SentenceFieldSize - 1;
        std::memcpy(aszFields[nCount], p, nCopy);
        aszFields[nCount][nCopy] = '\0';
        ++nCount;
        if (!pComma)
            break;
        p = pComma + 1;
    }
    *pnCount = nCount;
    return 0;
}

// An empty function brings back the default, CProjection::stationInverse.
void setDistanceProjectionInverse(ProjectionInverse fnInverse)
{
    QMutexLocker oLock(&inverseMutex());
    installedInverse() = std::move(fnInverse);
}

void calcDistanceAndHeading(double dNorthing1, double dEasting1, double dNorthing2,
                            double dEasting2, double &dDistance, double &dHeading)
{
    if (g_oGetToken.getTokValueInt("RERUDAZ_COMPASS_USE_GEODESY_LIB") != 0) {
        const double adIn[4] = {dNorthing1, dEasting1, dNorthing2, dEasting2};
        if (geodesicDistanceAndHeading(adIn, dDistance, dHeading))
            return;
    }
    planeDistanceAndHeading(dNorthing1, dEasting1, dNorthing2, dEasting2, dDistance, dHeading);
}

QString dgmTypeString(const QByteArray &oDatagram)
{
    if (oDatagram.size() < 8)
        return QString();
    return QString::fromUtf8(oDatagram.constData() + 4, 4);
}

// Text starts at byte 26 and ends at the first NUL, so whatever follows that NUL is left out.
QString dgmPayloadString(const QByteArray &oDatagram)
{
    if (oDatagram.size() <= 26)
        return QString();
    QByteArray oPayload = oDatagram.mid(26);
    const int nNul = oPayload.indexOf('\0');
    if (nNul >= 0)
        oPayload.truncate(nNul);
    return QString::fromUtf8(oPayload);
}

// Reads seconds at byte 12 and nanoseconds at byte 16, both 32-bit little-endian; 1 s and
// 500999999 ns give 1500. Seconds are widened to 64 bits first, since the product would overflow
// 32.
int64_t getDatagramTimeMs(const QByteArray &oDatagram)
{
    if (oDatagram.size() < 20)
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(oDatagram.constData());
    // Whole-number arithmetic: in double, 500.999999 ms past a 2022 second rounds up to 501.
    const int64_t nSeconds = qFromLittleEndian<quint32>(p + 12);
    const int64_t nNanos = qFromLittleEndian<quint32>(p + 16);
    return nSeconds * 1000 + nNanos / 1000000;
}
