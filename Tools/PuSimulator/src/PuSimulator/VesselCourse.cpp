#include "PuSimulator/VesselCourse.h"

#include "PuSimulator/SimConstants.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a heading counts as due east or west: the latitude does not change.
constexpr double kEastWest = 1e-12;

double radians(double dDegrees) { return dDegrees * kPi / 180.0; }

// The stretched latitude of the Mercator chart, on which a rhumb line is straight.
double stretched(double dLatitude)
{
    return std::log(std::tan(kPi / 4.0 + radians(dLatitude) / 2.0));
}

// The longitude (degrees) a rhumb line on the heading gains from one latitude to another,
// dMetres long.
double longitudeGain(double dFrom, double dTo, double dHeading, double dMetres)
{
    const double dNorth = std::cos(radians(dHeading));
    const double dEast = std::sin(radians(dHeading));
    if (std::fabs(dNorth) < kEastWest)
        return dMetres * dEast / (kMetresPerDegree * std::cos(radians(dFrom)));
    return dEast / dNorth * (stretched(dTo) - stretched(dFrom)) * 180.0 / kPi;
}

} // namespace

SCoursePoint SVesselCourse::at(double dSeconds) const
{
    SCoursePoint o;
    o.dLatitude = dLatitude;
    o.dLongitude = dLongitude;
    o.dHeading = dHeading;
    o.dMetres = dSpeed * std::max(0.0, dSeconds);
    double dLeft = o.dMetres;
    // Leg by leg: each ends at the turning latitude or where the distance runs out.
    while (dLeft > 0.0) {
        const double dNorth = std::cos(radians(o.dHeading));
        double dTo = o.dLatitude + dLeft * dNorth / kMetresPerDegree;
        double dLeg = dLeft;
        const bool bTurn = std::fabs(dTo) > kMaxLatitude;
        if (bTurn) {
            dTo = std::copysign(kMaxLatitude, dTo);
            dLeg = std::min(dLeft, (dTo - o.dLatitude) * kMetresPerDegree / dNorth);
        }
        o.dLongitude += longitudeGain(o.dLatitude, dTo, o.dHeading, dLeg);
        o.dLatitude = dTo;
        dLeft -= dLeg;
        if (bTurn)
            o.dHeading = std::fmod(540.0 - o.dHeading, 360.0);
    }
    // A long voyage may go round the world more than once.
    o.dLongitude = std::remainder(o.dLongitude, 360.0);
    return o;
}
