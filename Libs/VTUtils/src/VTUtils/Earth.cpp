/*
 * Solves distance, azimuth and position problems on an ellipsoid and converts between geodetic and
 * Cartesian coordinates. The ellipsoid is the shared state: semi-axes, flattening and squared
 * eccentricity, which the setters change together and the calculations read. The direct problem
 * (start, distance, azimuth) and the inverse one (two points) use Vincenty's iterations, and the
 * inverse falls back on GeographicLib. Overloads for Cartesian points convert first and then call
 * the geodetic form. Angles are degrees at the interface and radians inside, and an ellipsoid must
 * be set before positions are computed.
 */
#include "VTUtils/Earth.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;
constexpr int kMaxIterations = 1000;
constexpr int kMaxCartesianIterations = 1024;

struct SAxes {
    double dA;
    double dB;
};

// Semi-major and semi-minor axes; index 0 stands for "no ellipsoid".
constexpr SAxes kEllipsoids[CEarth::NumEllipsoids] = {
    {0.0, 0.0},
    {6378137.0, 6378137.0},
    {6377563.396, 6356256.909237},
    {6378160.0, 6356774.719195},
    {6377397.155, 6356078.962818},
    {6377483.865, 6356165.382966},
    {6378206.4, 6356583.799999},
    {6378249.145, 6356514.86955},
    {6377276.345, 6356075.41314},
    {6378166.0, 6356784.283607},
    {6378150.0, 6356768.337244},
    {6378160.0, 6356774.516091},
    {6378137.0, 6356752.31414},
    {6378200.0, 6356818.169628},
    {6378270.0, 6356794.343434},
    {6378388.0, 6356911.946128},
    {6378245.0, 6356863.018773},
    {6377340.189, 6356034.447939},
    {6377304.063, 6356103.038993},
    {6378155.0, 6356773.320483},
    {6378160.0, 6356774.719195},
    {6378136.3, 6356751.600562938},
    {6378165.0, 6356783.286959},
    {6378145.0, 6356759.769489},
    {6378135.0, 6356750.520016},
    {6378137.0, 6356752.314245179},
};

// The reduced latitude of a geodetic latitude in radians.
struct SReduced {
    double dSin;
    double dCos;
};

// Takes sine and cosine straight from the tangent, without computing the angle. The cosine comes
// out positive and the sine takes the sign of the latitude. With dF = 0 and 45 degrees the tangent
// is 1 and both results are about 0.7071.
SReduced reduced(double dPhi, double dF)
{
    const double dTanU = (1.0 - dF) * std::tan(dPhi);
    const double dCosU = 1.0 / std::sqrt(1.0 + dTanU * dTanU);
    return {dTanU * dCosU, dCosU};
}

// Vincenty's coefficients A and B: A scales the arc to a length, B weighs the correction in
// deltaSigma.
struct SSeries {
    double dA;
    double dB;
};

// Uses the short form of the series in dK. On a sphere dU2 and dK are 0, which gives A = 1 and B =
// 0, so the arc needs no correction.
SSeries series(double dCos2Alpha, double dF)
{
    const double dOneMinusF = 1.0 - dF;
    const double dU2 = dCos2Alpha * (1.0 / (dOneMinusF * dOneMinusF) - 1.0);
    const double dRoot = std::sqrt(1.0 + dU2);
    const double dK = (dRoot - 1.0) / (dRoot + 1.0);
    return {(1.0 + dK * dK / 4.0) / (1.0 - dK), dK * (1.0 - 3.0 * dK * dK / 8.0)};
}

// The correction between the arc on the auxiliary sphere and the scaled distance on the ellipsoid.
// direct adds it in each round, while inverse subtracts it once at the end, so a change of sign or
// terms affects both.
double deltaSigma(double dB, double dSinSigma, double dCosSigma, double dCos2SigmaM)
{
    const double dC2 = dCos2SigmaM * dCos2SigmaM;
    return dB * dSinSigma
           * (dCos2SigmaM
              + dB / 4.0
                    * (dCosSigma * (2.0 * dC2 - 1.0)
                       - dB / 6.0 * dCos2SigmaM * (4.0 * dSinSigma * dSinSigma - 3.0)
                             * (4.0 * dC2 - 3.0)));
}

// Vincenty's C, used to turn a longitude difference on the auxiliary sphere into one on the
// ellipsoid and back. It is 0 on a sphere and for a line along the equator.
double lambdaTerm(double dF, double dCos2Alpha)
{
    return dF / 16.0 * dCos2Alpha * (4.0 + dF * (4.0 - 3.0 * dCos2Alpha));
}

double tripleDistance(double dX1, double dY1, double dZ1, double dX2, double dY2, double dZ2)
{
    const double dX = dX2 - dX1;
    const double dY = dY2 - dY1;
    const double dZ = dZ2 - dZ1;
    return std::sqrt(dX * dX + dY * dY + dZ * dZ);
}

// Karney's solution of the inverse problem, for the pairs near the antipode where Vincenty's
// iteration does not settle. Returns false for an ellipsoid it cannot model (no axes).
bool karneyInverse(double dA, double dF, const CPolarCoordinate &oP1, const CPolarCoordinate &oP2,
                   double &dDistance, double &dAzimuth, double &dBackAzimuth)
{
    // The comparisons are negated so that a NaN axis or flattening is refused as well.
    if (!(dA > 0.0) || !(dF < 1.0))
        return false;
    try {
        const GeographicLib::Geodesic oGeodesic(dA, dF);
        double dForwardAtP2 = 0.0;
        oGeodesic.Inverse(oP1.getLatitude(), oP1.getLongitude(), oP2.getLatitude(),
                          oP2.getLongitude(), dDistance, dAzimuth, dForwardAtP2);
        // The library gives azimuths from -180 to 180; a negative one is shifted into 0 to 360.
        if (dAzimuth < 0.0)
            dAzimuth += 360.0;
        // The library gives the heading at P2 going onward, so half a turn points it back to P1:
        // 90 becomes 270, and -180 becomes 0 and then 360.
        dBackAzimuth = dForwardAtP2 + 180.0;
        if (dBackAzimuth <= 0.0)
            dBackAzimuth += 360.0;
        return true;
    } catch (const GeographicLib::GeographicErr &) {
        return false;
    }
}

// The height of point 1 over the line through points 2 and 3, from the three sides by Heron's
// formula. Sides 3, 4 and 5 give dS = 6, an area of 6 and a height of 12 / 5 = 2.4. Points 2 and 3
// must differ, since their distance is the divisor.
double heronHeight(double d12, double d13, double d23)
{
    const double dS = (d12 + d13 + d23) / 2.0;
    const double dArea = std::sqrt(dS * (dS - d12) * (dS - d13) * (dS - d23));
    return 2.0 * dArea / d23;
}
} // namespace

CEarth::CEarth(int nEllipsoid)
{
    clear();
    setEllipsoid(nEllipsoid);
    // Ten divisions bring this to about 1e-15. It is the largest change between two rounds that
    // ends an iteration: radians in direct and inverse, a tangent in cartesianToGeodetic.
    m_dThreshold = 1e-5;
    for (int i = 0; i < 10; ++i)
        m_dThreshold /= 10.0;
}

CEarth::~CEarth() { clear(); }

void CEarth::clear()
{
    m_dB = m_dA = m_dF = m_dE2 = 0.0;
    m_nEllipsoid = 0;
}

// Returns the semi-minor axis, or 0 when the index is outside the table or is 0; the previous
// ellipsoid is then dropped, not kept.
double CEarth::setEllipsoid(int nEllipsoid)
{
    if (nEllipsoid <= 0 || nEllipsoid >= NumEllipsoids) {
        m_dA = m_dB = m_dF = m_dE2 = 0.0;
        m_nEllipsoid = 0;
        return 0.0;
    }
    m_dA = kEllipsoids[nEllipsoid].dA;
    m_dB = kEllipsoids[nEllipsoid].dB;
    // For the last table row this gives about 0.0033528, or 1/298.257, and the next line about
    // 0.0066944.
    m_dF = std::fabs(m_dA - m_dB) / m_dA;
    m_dE2 = m_dF == 0.0 ? 0.0 : 2.0 * m_dF - m_dF * m_dF;
    m_nEllipsoid = nEllipsoid;
    return m_dB;
}

void CEarth::setAxes(double dA, double dB)
{
    m_nEllipsoid = CustomEllipsoid;
    m_dA = dA;
    m_dB = dB;
    // A zero axis gives flattening 0 instead of a division by zero.
    m_dF = (dA != 0.0 && dB != 0.0) ? std::fabs(dA - dB) / dA : 0.0;
    m_dE2 = m_dF == 0.0 ? 0.0 : 2.0 * m_dF - m_dF * m_dF;
}

// Returns the squared eccentricity, unlike setEllipsoid, which returns an axis.
double CEarth::setAxisAndFlattening(double dA, double dF)
{
    m_nEllipsoid = CustomEllipsoid;
    m_dA = dA;
    m_dF = dF;
    m_dB = dA - dA * dF;
    m_dE2 = dF == 0.0 ? 0.0 : 2.0 * dF - dF * dF;
    return m_dE2;
}

// Vincenty's direct solution: iterates the arc dSigma from the start until it settles, then
// derives the destination from it. Only latitude and longitude of oDest are set; its height stays
// as the caller left it. The return value is the new longitude in degrees, not wrapped: 1 degree
// east of 179.5 returns 180.5.
double CEarth::direct(const CPolarCoordinate &oStart, double dDistance, double dAzimuth,
                      CPolarCoordinate &oDest)
{
    const double dAlpha1 = dAzimuth * kDegToRad;
    const double dSinAlpha1 = std::sin(dAlpha1);
    const double dCosAlpha1 = std::cos(dAlpha1);
    const SReduced oU1 = reduced(oStart.getLatitude() * kDegToRad, m_dF);
    const double dTanU1 = oU1.dSin / oU1.dCos;
    // Twice the arc from the equator crossing of the geodesic to the start. Adding dSigma gives
    // twice the arc to the midpoint of the line, which the correction needs.
    const double dTwoSigma1 = dCosAlpha1 == 0.0 ? 0.0 : 2.0 * std::atan2(dTanU1, dCosAlpha1);

    const double dSinAlpha = oU1.dCos * dSinAlpha1;
    const double dCos2Alpha = 1.0 - dSinAlpha * dSinAlpha;
    const SSeries oS = series(dCos2Alpha, m_dF);
    // (1 - f) * a is the semi-minor axis, so this is the arc before correction and the fixed part
    // of each round.
    const double dSigma0 = dDistance / ((1.0 - m_dF) * m_dA * oS.dA);

    double dSigma = dSigma0;
    double dSinSigma = 0.0, dCosSigma = 1.0, dCos2SigmaM = 0.0;
    for (int i = 0; i < kMaxIterations; ++i) {
        dCos2SigmaM = std::cos(dTwoSigma1 + dSigma);
        dSinSigma = std::sin(dSigma);
        dCosSigma = std::cos(dSigma);
        const double dNext = dSigma0 + deltaSigma(oS.dB, dSinSigma, dCosSigma, dCos2SigmaM);
        const bool bDone = std::fabs(dNext - dSigma) <= m_dThreshold;
        dSigma = dNext;
        if (bDone)
            break;
    }

    const double dTmp = oU1.dSin * dSinSigma - oU1.dCos * dCosSigma * dCosAlpha1;
    // The two-argument arctangent keeps the latitude accurate near the poles, where an arcsine
    // would lose digits.
    const double dPhi2 = std::atan2(oU1.dSin * dCosSigma + oU1.dCos * dSinSigma * dCosAlpha1,
                                    (1.0 - m_dF) * std::sqrt(dSinAlpha * dSinAlpha + dTmp * dTmp));
    const double dLambda = std::atan2(dSinSigma * dSinAlpha1,
                                      oU1.dCos * dCosSigma - oU1.dSin * dSinSigma * dCosAlpha1);
    const double dC = lambdaTerm(m_dF, dCos2Alpha);
    // dLambda belongs to the auxiliary sphere; this takes off the share due to flattening. With
    // flattening 0 the two are equal.
    const double dL
        = dLambda
          - (1.0 - dC) * m_dF * dSinAlpha
                * (dSigma
                   + dC * dSinSigma
                         * (dCos2SigmaM
                            + dC * dCosSigma * (2.0 * dCos2SigmaM * dCos2SigmaM - 1.0)));
    const double dLon2 = oStart.getLongitude() + dL * kRadToDeg;
    oDest.setLatitude(dPhi2 * kRadToDeg);
    oDest.setLongitude(dLon2);
    return dLon2;
}

// Reduces a straight-line range between two heights to a distance along the surface and hands that
// to direct. The range must be at least the height difference, otherwise the root below is NaN.
// dDestHeight serves the reduction only and is not written to oDest.
double CEarth::directFromSlantRange(const CPolarCoordinate &oStart, double dSlantRange,
                                    double dAzimuth, CPolarCoordinate &oDest, double dDestHeight)
{
    const double dPhi1 = oStart.getLatitude() * kDegToRad;
    const double dAlpha = dAzimuth * kDegToRad;
    const double dEp2 = (m_dA * m_dA - m_dB * m_dB) / (m_dB * m_dB);
    const double dCosPhi2 = std::cos(dPhi1) * std::cos(dPhi1);
    const double dCosAlpha2 = std::cos(dAlpha) * std::cos(dAlpha);
    // The radius of curvature at the start in the direction of the azimuth. dCosPhi2 and
    // dCosAlpha2 are squared cosines, not cosines of a second point.
    const double dR = (m_dA * m_dA / m_dB) / std::sqrt(1.0 + dEp2 * dCosPhi2)
                      / (1.0 + dEp2 * dCosPhi2 * dCosAlpha2);
    const double dH1 = oStart.getHeight();
    const double dH2 = dDestHeight;
    // Removes the height difference, then scales the line down to the surface. A range of 5000
    // with heights 3000 apart leaves 4000 before the scaling.
    const double dS0 = std::sqrt((dSlantRange * dSlantRange - (dH2 - dH1) * (dH2 - dH1))
                                 / ((1.0 + dH1 / dR) * (1.0 + dH2 / dR)));
    // Turns the chord into the arc over it; with a radius near 6371 km, a chord of 100 km gains
    // about 1 m.
    const double dS = 2.0 * dR * std::asin(dS0 / (2.0 * dR));
    return direct(oStart, dS, dAzimuth, oDest);
}

void CEarth::directToCartesian(const CPolarCoordinate &oStart, double dDistance, double dAzimuth,
                               CEarthCoordinate &oDest)
{
    // Starts as a copy because direct leaves the height alone: the destination takes the height of
    // the start.
    CPolarCoordinate oGeo = oStart;
    direct(oStart, dDistance, dAzimuth, oGeo);
    geodeticToCartesian(oGeo, oDest);
}

void CEarth::directFromCartesian(const CEarthCoordinate &oStart, double dDistance, double dAzimuth,
                                 CPolarCoordinate &oDest)
{
    CPolarCoordinate oGeo;
    cartesianToGeodetic(oStart, oGeo);
    direct(oGeo, dDistance, dAzimuth, oDest);
}

void CEarth::directCartesian(const CEarthCoordinate &oStart, double dDistance, double dAzimuth,
                             CEarthCoordinate &oDest)
{
    CPolarCoordinate oGeo;
    cartesianToGeodetic(oStart, oGeo);
    CPolarCoordinate oDestGeo = oGeo;
    direct(oGeo, dDistance, dAzimuth, oDestGeo);
    geodeticToCartesian(oDestGeo, oDest);
}

void CEarth::geodeticToCartesian(const CPolarCoordinate &oPos, CEarthCoordinate &oOut) const
{
    const double dPhi = oPos.getLatitude() * kDegToRad;
    const double dLambda = oPos.getLongitude() * kDegToRad;
    const double dSinPhi = std::sin(dPhi);
    // The radius of curvature across the meridian. At the equator it equals the semi-major axis;
    // at a pole, (1 - e2) * dN equals the semi-minor one.
    const double dN = m_dA / std::sqrt(1.0 - m_dE2 * dSinPhi * dSinPhi);
    const double dH = oPos.getHeight();
    oOut.set((dH + dN) * std::cos(dPhi) * std::cos(dLambda),
             (dH + dN) * std::cos(dPhi) * std::sin(dLambda), (dH + (1.0 - m_dE2) * dN) * dSinPhi);
}

void CEarth::cartesianToGeodetic(const CEarthCoordinate &oPos, CPolarCoordinate &oOut) const
{
    const double dX = oPos.getX();
    const double dY = oPos.getY();
    const double dZ = oPos.getZ();
    const double dP = std::sqrt(dX * dX + dY * dY);
    if (dP == 0.0) {
        // On the axis the iteration divides by zero; the answer is a pole (or the centre).
        if (dZ == 0.0)
            oOut.set(0.0, 0.0, -m_dA);
        else
            oOut.set(dZ > 0.0 ? 90.0 : -90.0, 0.0, std::fabs(dZ) - m_dB);
        return;
    }
    // Exact for a point on the ellipsoid, so the rounds below only have to account for its height.
    double dT = dZ / dP / (1.0 - m_dE2);
    double dNext = dT;
    bool bConverged = false;
    for (int i = 0; i < kMaxCartesianIterations; ++i) {
        // A fixed-point step on the tangent of the latitude, which needs no trigonometric call per
        // round.
        dNext = dZ / (dP - m_dA * m_dE2 / std::sqrt(1.0 + (1.0 - m_dE2) * dT * dT));
        if (std::fabs(dNext - dT) <= m_dThreshold) {
            bConverged = true;
            break;
        }
        dT = dNext;
    }
    if (!bConverged) {
        // Without convergence the result is the position 0, 0, 0, not the last round.
        oOut.set(0.0, 0.0, 0.0);
        return;
    }
    const double dPhi = std::atan(dNext);
    const double dLambda = std::atan2(dY, dX);
    const double dSinPhi = std::sin(dPhi);
    const double dN = m_dA / std::sqrt(1.0 - m_dE2 * dSinPhi * dSinPhi);
    // 0.7854 is about 45 degrees. Dividing by the cosine below it and by the sine above it keeps
    // the divisor at about 0.707 or more, so the height stays accurate at the equator and at the
    // poles.
    const double dH
        = std::fabs(dPhi) < 0.7854 ? dP / std::cos(dPhi) - dN : dZ / dSinPhi - dN + m_dE2 * dN;
    oOut.set(dPhi * kRadToDeg, dLambda * kRadToDeg, dH);
}

// Depends on the height alone, not on the ellipsoid or the latitude: a height of 100 gives the
// root of 1700, about 41.2. A negative height gives NaN.
double CEarth::horizonDistance(const CPolarCoordinate &oPos) const
{
    return std::sqrt(17.0 * oPos.getHeight());
}

double CEarth::horizonDistance(const CEarthCoordinate &oPos) const
{
    CPolarCoordinate oGeo;
    cartesianToGeodetic(oPos, oGeo);
    return horizonDistance(oGeo);
}

double CEarth::cartesianDistance(const CEarthCoordinate &oP1, const CEarthCoordinate &oP2) const
{
    return tripleDistance(oP1.getX(), oP1.getY(), oP1.getZ(), oP2.getX(), oP2.getY(), oP2.getZ());
}

double CEarth::cartesianDistance(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2) const
{
    return tripleDistance(oP1.getLatitude(), oP1.getLongitude(), oP1.getHeight(), oP2.getLatitude(),
                          oP2.getLongitude(), oP2.getHeight());
}

double CEarth::distanceToLine(const CEarthCoordinate &oP1, const CEarthCoordinate &oP2,
                              const CEarthCoordinate &oP3) const
{
    return heronHeight(cartesianDistance(oP1, oP2), cartesianDistance(oP1, oP3),
                       cartesianDistance(oP2, oP3));
}

double CEarth::distanceToLine(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2,
                              const CPolarCoordinate &oP3) const
{
    return heronHeight(cartesianDistance(oP1, oP2), cartesianDistance(oP1, oP3),
                       cartesianDistance(oP2, oP3));
}

// The straight line between the points through the Earth, heights included, where inverse follows
// the surface and ignores heights.
double CEarth::chord(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2) const
{
    CEarthCoordinate oC1, oC2;
    geodeticToCartesian(oP1, oC1);
    geodeticToCartesian(oP2, oC2);
    return cartesianDistance(oC1, oC2);
}

double CEarth::chord(const CEarthCoordinate &oP1, const CPolarCoordinate &oP2) const
{
    CEarthCoordinate oC2;
    geodeticToCartesian(oP2, oC2);
    return cartesianDistance(oP1, oC2);
}

double CEarth::chord(const CPolarCoordinate &oP1, const CEarthCoordinate &oP2) const
{
    return chord(oP2, oP1);
}

// Vincenty's inverse solution: iterates the longitude difference on the auxiliary sphere, then
// derives distance and azimuths from the last round. Either azimuth pointer may be null. The
// azimuth at P1 points to P2 and the back azimuth at P2 points to P1: for a line due east along
// the equator they are 90 and 270.
double CEarth::inverse(const CPolarCoordinate &oP1, const CPolarCoordinate &oP2, double *pdAzimuth,
                       double *pdBackAzimuth) const
{
    const SReduced oU1 = reduced(oP1.getLatitude() * kDegToRad, m_dF);
    const SReduced oU2 = reduced(oP2.getLatitude() * kDegToRad, m_dF);
    // Not wrapped: from 179 to -179 it is -358 degrees. Only its sine and cosine enter the
    // geometry, so it acts as 2.
    const double dL = (oP2.getLongitude() - oP1.getLongitude()) * kDegToRad;
    double dLambda = dL;
    double dSinSigma = 0.0, dCosSigma = 1.0, dSigma = 0.0, dCos2Alpha = 0.0, dCos2SigmaM = 0.0;
    bool bConverged = false;
    for (int i = 0; i < kMaxIterations; ++i) {
        const double dSinLambda = std::sin(dLambda);
        const double dCosLambda = std::cos(dLambda);
        const double dA = oU2.dCos * dSinLambda;
        const double dB = oU1.dCos * oU2.dSin - oU1.dSin * oU2.dCos * dCosLambda;
        dSinSigma = std::sqrt(dA * dA + dB * dB);
        dCosSigma = oU1.dSin * oU2.dSin + oU1.dCos * oU2.dCos * dCosLambda;
        dSigma = std::atan2(dSinSigma, dCosSigma);
        const double dNum = oU1.dCos * oU2.dCos * dSinLambda;
        // Equal points would give 0 / 0. Taking 1 makes dCos2Alpha 0 and ends the loop in its
        // first round with distance 0.
        const double dSinAlpha = (dNum == 0.0 && dSinSigma == 0.0) ? 1.0 : dNum / dSinSigma;
        dCos2Alpha = 1.0 - dSinAlpha * dSinAlpha;
        // Along the equator dCos2Alpha is 0 and cannot divide; both latitude sines are 0 there, so
        // the term becomes 0.
        dCos2SigmaM = dCos2Alpha > 0.0 ? dCosSigma - 2.0 * oU1.dSin * oU2.dSin / dCos2Alpha
                                       : 2.0 * oU1.dSin * oU2.dSin;
        const double dC = lambdaTerm(m_dF, dCos2Alpha);
        const double dNext
            = dL
              + (1.0 - dC) * m_dF * dSinAlpha
                    * (dSigma
                       + dC * dSinSigma
                             * (dCos2SigmaM
                                + dC * dCosSigma * (2.0 * dCos2SigmaM * dCos2SigmaM - 1.0)));
        // dLambda is not advanced on the last round, so it still matches the sines and cosines
        // computed from it that are used below.
        if (std::fabs(dLambda - dNext) <= m_dThreshold) {
            bConverged = true;
            break;
        }
        dLambda = dNext;
    }
    // Near the antipode the last round is tens of kilometres off: take Karney's answer there.
    double dDistance = 0.0, dAzimuth = 0.0, dBackAzimuth = 0.0;
    // When this fallback fails too, the code below uses the values of the last round.
    if (!bConverged && karneyInverse(m_dA, m_dF, oP1, oP2, dDistance, dAzimuth, dBackAzimuth)) {
        if (pdAzimuth)
            *pdAzimuth = dAzimuth;
        if (pdBackAzimuth)
            *pdBackAzimuth = dBackAzimuth;
        return dDistance;
    }
    const double dSinLambda = std::sin(dLambda);
    const double dCosLambda = std::cos(dLambda);
    if (pdAzimuth) {
        double dAz = std::atan2(oU2.dCos * dSinLambda,
                                oU1.dCos * oU2.dSin - oU1.dSin * oU2.dCos * dCosLambda)
                     * kRadToDeg;
        if (dAz < 0.0)
            dAz += 360.0;
        *pdAzimuth = dAz;
    }
    if (pdBackAzimuth)
        *pdBackAzimuth = std::atan2(oU1.dCos * dSinLambda,
                                    oU1.dCos * oU2.dSin * dCosLambda - oU1.dSin * oU2.dCos)
                             * kRadToDeg
                         + 180.0;
    // On a sphere this reduces to radius times arc: one degree at radius 6378137 is about 111319.5
    // m.
    const SSeries oS = series(dCos2Alpha, m_dF);
    return (1.0 - m_dF) * m_dA * oS.dA
           * (dSigma - deltaSigma(oS.dB, dSinSigma, dCosSigma, dCos2SigmaM));
}

double CEarth::inverse(const CPolarCoordinate &oP1, const CEarthCoordinate &oP2, double *pdAzimuth,
                       double *pdBackAzimuth) const
{
    CPolarCoordinate oG2;
    cartesianToGeodetic(oP2, oG2);
    return inverse(oP1, oG2, pdAzimuth, pdBackAzimuth);
}

double CEarth::inverse(const CEarthCoordinate &oP1, const CPolarCoordinate &oP2, double *pdAzimuth,
                       double *pdBackAzimuth) const
{
    CPolarCoordinate oG1;
    cartesianToGeodetic(oP1, oG1);
    return inverse(oG1, oP2, pdAzimuth, pdBackAzimuth);
}

double CEarth::inverse(const CEarthCoordinate &oP1, const CEarthCoordinate &oP2, double *pdAzimuth,
                       double *pdBackAzimuth) const
{
    CPolarCoordinate oG1, oG2;
    cartesianToGeodetic(oP1, oG1);
    cartesianToGeodetic(oP2, oG2);
    return inverse(oG1, oG2, pdAzimuth, pdBackAzimuth);
}

// Rounds the distance down to whole centimetres: 1234.567 m gives 123456. Half way round the Earth
// is about 2.0e9 cm, which still fits a 32-bit int. The heading is the azimuth at the first point,
// in degrees from 0 to 360.
void calcWgs84DistanceAndHeading(double dLat1, double dLon1, double dLat2, double dLon2,
                                 int &nDistanceCm, float &fHeading)
{
    const CEarth oEarth(CEarth::Wgs84);
    const CPolarCoordinate oP1(dLat1, dLon1, 0.0);
    const CPolarCoordinate oP2(dLat2, dLon2, 0.0);
    double dAzimuth = 0.0;
    const double dMetres = oEarth.inverse(oP1, oP2, &dAzimuth, nullptr);
    nDistanceCm = static_cast<int>(std::floor(dMetres * 100.0));
    fHeading = static_cast<float>(dAzimuth);
}
