#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

// Conversions around NMEA sentences, epoch times, sentence splitting, the distance and
// heading between projected points and accessors of raw processing-unit datagrams.

// Decimal degrees to NMEA degree-minute numbers (59.5125 -> 5930.75), truncating toward zero.
void degToNmeaDegMin(double dLatitude, double dLongitude, double &dLatOut, double &dLonOut);
// Decimal degrees to degree-minute-second numbers (59.2625 -> 591545).
void degToNmeaDegMinSec(double dLatitude, double dLongitude, double &dLatOut, double &dLonOut);
// NMEA degree-minute numbers to decimal degrees.
void nmeaDegMinToDeg(double dLatitude, double dLongitude, double &dLatOut, double &dLonOut);

// Centimetres per degree of latitude and of longitude at a latitude on an ellipsoid given by
// its semi-major axis and inverse flattening. The second argument is not used. Returns 0.
int calcCmPerDegree(double dLatitude, double dUnused, double dSemiMajor, double dInverseFlattening,
                    double &dCmPerDegLat, double &dCmPerDegLon);

// yyyymmdd and milliseconds of the day (UTC) to milliseconds since 1970-01-01 00:00 UTC.
// Overflowing fields are normalised (hour 25 is the next day's 01).
uint64_t dateTimeToEpochMs(uint64_t nDate, uint64_t nMsOfDay);

enum { SentenceFieldSize = 50 };

// Splits a short comma-separated sentence (at most 198 characters before its end) in place
// into NUL-terminated fields of at most 49 characters; the text after '*' is dropped.
// Returns 0, or -1 for a null sentence, count or field array, or a sentence without an end
// in its first 199 characters.
int splitSentenceFields(char *szSentence, char aszFields[][SentenceFieldSize], int nCapacity,
                        int *pnCount);

// Inverse of the current map projection: northing and easting in centimetres to latitude
// and longitude in degrees; 0 on success, -1 when it has no answer.
using ProjectionInverse
    = std::function<int(double dNorthingCm, double dEastingCm, double &dLat, double &dLon)>;

// Replaces the inverse geodesic distances go through: by default (and after nullptr) the
// station's projection service, which holds the open survey's projection.
void setDistanceProjectionInverse(ProjectionInverse fnInverse);

// Distance (centimetres) and heading (degrees clockwise from north) from the first to the
// second point, both in centimetres of the current projection. With the settings token
// "RERUDAZ_COMPASS_USE_GEODESY_LIB" set, measured on WGS 84 through the projection's inverse;
// else in the plane. A zero plane distance leaves the heading as it was.
void calcDistanceAndHeading(double dNorthing1, double dEasting1, double dNorthing2,
                            double dEasting2, double &dDistance, double &dHeading);

// The four-character type of a raw datagram; empty for fewer than 8 bytes.
QString dgmTypeString(const QByteArray &oDatagram);
// The text from byte 26 on, up to a NUL; empty when there is none.
QString dgmPayloadString(const QByteArray &oDatagram);
// The datagram's time in milliseconds; 0 for fewer than 20 bytes.
int64_t getDatagramTimeMs(const QByteArray &oDatagram);
