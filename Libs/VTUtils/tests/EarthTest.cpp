/*
 * Checks geodesic, Cartesian and ellipsoid-table calculations on CEarth and the free function
 * calcWgs84DistanceAndHeading with GoogleTest. Expected values come from reference geodesics, from
 * closed formulas, or from round trips in which one CEarth method undoes another. Distances are in
 * metres and angles in degrees, except that the free function reports whole centimetres. The tests
 * share no state: they build their own CEarth objects, and two helpers supply wrap-safe azimuth
 * comparison and ellipsoids by index.
 */
#include "VTUtils/Earth.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Gives the smallest angle between two azimuths, so values either side of north compare as close:
// 359.9 against 0.1 gives 899.8, then 179.8 after fmod, then 0.2. Adding 540 keeps the fmod
// argument non-negative as long as dA - dB is at least -540. Signed azimuths also work, since
// -15.9 and 344.1 compare equal apart from rounding.
double azimuthDifference(double dA, double dB)
{
    return std::fabs(std::fmod(dA - dB + 540.0, 360.0) - 180.0);
}

// Every table ellipsoid plus one given by its axes.
CEarth ellipsoid(int nIndex)
{
    CEarth oEarth(nIndex);
    // The custom index gets its shape from setAxes, whose two arguments are the semi-major and
    // semi-minor axis; these give a flattening of about 1/289.9.
    if (nIndex == CEarth::CustomEllipsoid)
        oEarth.setAxes(6378000.0, 6356000.0);
    return oEarth;
}
} // namespace

TEST(Earth, Wgs84DistanceAndHeadingAlongTheEquator)
{
    int nDistance = 0;
    float fHeading = 0.0f;
    calcWgs84DistanceAndHeading(0.0, 0.0, 0.0, 1.0, nDistance, fHeading);
    // The integer holds centimetres: one degree of equator is 111319.49079 m, hence 11131949.
    EXPECT_EQ(nDistance, 11131949);
    EXPECT_FLOAT_EQ(fHeading, 90.0f);

    CEarth oEarth(CEarth::Wgs84);
    CPolarCoordinate oDest;
    // Along the equator the arc is the semi-major axis times the longitude difference, so
    // 111319.49079 / 6378137 rad is one degree, the number the return value must match.
    EXPECT_NEAR(oEarth.direct(CPolarCoordinate(0, 0, 0), 111319.49079, 90.0, oDest), 1.0, 1e-9);
    EXPECT_NEAR(oDest.getLatitude(), 0.0, 1e-12);
}

TEST(Earth, SurveyedLineBetweenTwoTrigStations)
{
    // A classic published geodesic on GRS 80: 54972.271 m, 306 52 05.37, reverse 127 10 25.07.
    const CEarth oEarth(12);
    // The minus sign stands outside the sum so that minutes and seconds push the latitude further
    // south, giving about -37.95103. Dividing by 60.0 avoids integer division, which would turn 57
    // / 60 into 0.
    const CPolarCoordinate oP1(-(37 + 57 / 60.0 + 3.72030 / 3600),
                               144 + 25 / 60.0 + 29.52440 / 3600, 0);
    const CPolarCoordinate oP2(-(37 + 39 / 60.0 + 10.15610 / 3600),
                               143 + 55 / 60.0 + 35.38390 / 3600, 0);
    double dAz = 0, dBack = 0;
    EXPECT_NEAR(oEarth.inverse(oP1, oP2, &dAz, &dBack), 54972.271, 1e-3);
    EXPECT_NEAR(dAz, 306 + 52 / 60.0 + 5.37 / 3600, 1e-5);
    // The reverse azimuth points from the second station back to the first. It differs from
    // 306.868 - 180 = 126.868 because the meridians of the two stations are not parallel.
    EXPECT_NEAR(dBack, 127 + 10 / 60.0 + 25.07 / 3600, 1e-5);
}

TEST(Earth, AzimuthsOfDegenerateAndMeridianLines)
{
    const CEarth oEarth(CEarth::Wgs84);
    const struct {
        double dLat1, dLon1, dLat2, dLon2;
        double dDistance, dAzimuth, dBack;
    } kCases[] = {
        {10.0, 20.0, 10.0, 20.0, 0.0, 0.0, 180.0},      // the same position
        {10.0, 20.0, 11.0, 20.0, 110611.2, 0.0, 180.0}, // due north (a meridian degree near 10.5 N)
        {10.0, 20.0, 9.0, 20.0, 110604.6, 180.0, 360.0}, // due south
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(testing::Message() << "row " << (&oCase - kCases));
        // Starting at -1, which no row expects, shows that inverse really writes both outputs.
        double dAz = -1.0, dBack = -1.0;
        const double dDist
            = oEarth.inverse(CPolarCoordinate(oCase.dLat1, oCase.dLon1, 0.0),
                             CPolarCoordinate(oCase.dLat2, oCase.dLon2, 0.0), &dAz, &dBack);
        EXPECT_NEAR(dDist, oCase.dDistance, 0.1);
        EXPECT_DOUBLE_EQ(dAz, oCase.dAzimuth);
        // An exact comparison pins the range convention: a due south line has a back azimuth of
        // 360, not 0. azimuthDifference would treat the two as equal.
        EXPECT_DOUBLE_EQ(dBack, oCase.dBack);
    }
    // The outputs are optional.
    EXPECT_GT(
        oEarth.inverse(CPolarCoordinate(0, 0, 0), CPolarCoordinate(1, 1, 0), nullptr, nullptr),
        0.0);
}

TEST(Earth, EllipsoidTableAndOutOfRangeIndices)
{
    CEarth oSphere(1);
    EXPECT_EQ(oSphere.flattening(), 0.0);
    EXPECT_EQ(oSphere.eccentricitySquared(), 0.0);
    CEarth oWgs(CEarth::Wgs84);
    EXPECT_NEAR(1.0 / oWgs.flattening(), 298.257223563, 1e-6);
    EXPECT_DOUBLE_EQ(oWgs.semiMajorAxis(), 6378137.0);
    for (const int nIndex : {26, -1, 0}) {
        SCOPED_TRACE(testing::Message() << "ellipsoid " << nIndex);
        // Starting from a valid ellipsoid makes the reset visible: a rejected index must clear the
        // previous index and axis, not leave WGS 84 in place.
        CEarth oEarth(CEarth::Wgs84);
        EXPECT_EQ(oEarth.setEllipsoid(nIndex), 0.0);
        EXPECT_EQ(oEarth.ellipsoid(), 0);
        EXPECT_EQ(oEarth.semiMajorAxis(), 0.0);
    }
    CEarth oCustom(0);
    // The return value is the squared eccentricity, f * (2 - f). With f = 1 / 298.257223563 that
    // is about 0.00669438.
    EXPECT_NEAR(oCustom.setAxisAndFlattening(6378137.0, 1.0 / 298.257223563), 0.00669437999014,
                1e-12);
    EXPECT_EQ(oCustom.ellipsoid(), CEarth::CustomEllipsoid);
    EXPECT_NEAR(oCustom.semiMinorAxis(), 6356752.314245, 1e-5);
}

TEST(Earth, DirectThenInverseRoundTripsOnEveryEllipsoid)
{
    const double adLatitudes[] = {-60.0, 0.0, 45.0, 80.0};
    const double adAzimuths[] = {0.0, 37.0, 90.0, 135.0, 200.0, 315.0};
    // The longest distance, 10000 km, stays well short of half the Earth's circumference, so the
    // shortest line back is the one that direct followed.
    const double adDistances[] = {1.0, 1000.0, 1.0e5, 1.0e6, 1.0e7};
    for (int nIndex = 1; nIndex <= CEarth::CustomEllipsoid; ++nIndex) {
        CEarth oEarth = ellipsoid(nIndex);
        for (const double dLat : adLatitudes)
            for (const double dAzimuth : adAzimuths)
                for (const double dDistance : adDistances) {
                    const CPolarCoordinate oStart(dLat, 10.0, 0.0);
                    CPolarCoordinate oDest;
                    oEarth.direct(oStart, dDistance, dAzimuth, oDest);
                    double dAz = 0.0;
                    const double dBack = oEarth.inverse(oStart, oDest, &dAz, nullptr);
                    ASSERT_NEAR(dBack, dDistance, 1e-3) << "ellipsoid " << nIndex << " lat " << dLat
                                                        << " az " << dAzimuth << " s " << dDistance;
                    // Azimuth is skipped for the 1 m lines, where 1e-6 degree is a sideways shift
                    // of under 2e-8 m and tiny position errors would dominate. At 1000 m the same
                    // angle allows about 1.7e-5 m.
                    if (dDistance >= 1000.0) {
                        ASSERT_LT(azimuthDifference(dAz, dAzimuth), 1e-6)
                            << "ellipsoid " << nIndex << " lat " << dLat << " az " << dAzimuth
                            << " s " << dDistance;
                    }
                }
    }
}

TEST(Earth, CartesianRoundTripsFromBelowSeaToHighAltitude)
{
    for (int nIndex = 1; nIndex <= CEarth::CustomEllipsoid; ++nIndex) {
        const CEarth oEarth = ellipsoid(nIndex);
        for (const double dLat : {-89.5, -45.0, 0.0, 30.0, 60.0, 89.9})
            for (const double dHeight : {-1000.0, 0.0, 500.0, 100000.0}) {
                SCOPED_TRACE(testing::Message() << "ellipsoid " << nIndex << ", latitude " << dLat
                                                << ", height " << dHeight);
                const CPolarCoordinate oGeo(dLat, -123.4, dHeight);
                CEarthCoordinate oXyz, oBack;
                CPolarCoordinate oRound;
                oEarth.geodeticToCartesian(oGeo, oXyz);
                oEarth.cartesianToGeodetic(oXyz, oRound);
                // Converting back a second time lets the error be measured in metres. Comparing
                // longitudes directly would be uneven, because a degree of longitude shrinks
                // towards the poles.
                oEarth.geodeticToCartesian(oRound, oBack);
                ASSERT_LT(oEarth.cartesianDistance(oXyz, oBack), 1e-3)
                    << nIndex << " " << dLat << " " << dHeight;
                ASSERT_NEAR(oRound.getHeight(), dHeight, 1e-3);
            }
    }
}

TEST(Earth, PointsOnTheAxisAreThePoles)
{
    const CEarth oEarth(CEarth::Wgs84);
    CPolarCoordinate oGeo;
    // On the axis, longitude has no defined value, so just latitude and height are checked. Height
    // is the distance beyond the semi-minor axis, here 10 m.
    oEarth.cartesianToGeodetic(CEarthCoordinate(0.0, 0.0, oEarth.semiMinorAxis() + 10.0), oGeo);
    EXPECT_DOUBLE_EQ(oGeo.getLatitude(), 90.0);
    EXPECT_NEAR(oGeo.getHeight(), 10.0, 1e-9);
    oEarth.cartesianToGeodetic(CEarthCoordinate(0.0, 0.0, -oEarth.semiMinorAxis()), oGeo);
    EXPECT_DOUBLE_EQ(oGeo.getLatitude(), -90.0);
    EXPECT_NEAR(oGeo.getHeight(), 0.0, 1e-9);
}

TEST(Earth, CartesianVariantsAgreeWithTheGeodeticOnes)
{
    CEarth oEarth(CEarth::Wgs84);
    const CPolarCoordinate oStart(59.9, 10.7, 0.0);
    CPolarCoordinate oDest = oStart;
    oEarth.direct(oStart, 25000.0, 60.0, oDest);

    CEarthCoordinate oStartXyz, oDestXyz, oViaCartesian;
    oEarth.geodeticToCartesian(oStart, oStartXyz);
    oEarth.geodeticToCartesian(oDest, oDestXyz);
    oEarth.directToCartesian(oStart, 25000.0, 60.0, oViaCartesian);
    EXPECT_LT(oEarth.cartesianDistance(oViaCartesian, oDestXyz), 1e-6);
    oEarth.directCartesian(oStartXyz, 25000.0, 60.0, oViaCartesian);
    // This tolerance is looser than the one above because the start point must first be recovered
    // from Cartesian coordinates.
    EXPECT_LT(oEarth.cartesianDistance(oViaCartesian, oDestXyz), 1e-3);
    CPolarCoordinate oGeoDest;
    oEarth.directFromCartesian(oStartXyz, 25000.0, 60.0, oGeoDest);
    EXPECT_NEAR(oGeoDest.getLatitude(), oDest.getLatitude(), 1e-9);

    EXPECT_NEAR(oEarth.inverse(oStartXyz, oDestXyz, nullptr, nullptr), 25000.0, 1e-3);
    EXPECT_NEAR(oEarth.inverse(oStart, oDestXyz, nullptr, nullptr), 25000.0, 1e-3);
    EXPECT_NEAR(oEarth.inverse(oStartXyz, oDest, nullptr, nullptr), 25000.0, 1e-3);
    const double dChord = oEarth.cartesianDistance(oStartXyz, oDestXyz);
    EXPECT_DOUBLE_EQ(oEarth.chord(oStart, oDest), dChord);
    EXPECT_DOUBLE_EQ(oEarth.chord(oStartXyz, oDest), dChord);
    EXPECT_DOUBLE_EQ(oEarth.chord(oStart, oDestXyz), dChord);
    EXPECT_LT(dChord, 25000.0);
    // The chord cuts below the surface by roughly s^3 / (24 R^2), about 0.016 m for 25 km, so it
    // falls between these two bounds.
    EXPECT_GT(dChord, 24999.9);
}

TEST(Earth, SlantRangeLineAndHorizon)
{
    CEarth oEarth(CEarth::Wgs84);
    const CPolarCoordinate oStart(45.0, 5.0, 0.0);
    CPolarCoordinate oDest;
    oEarth.directFromSlantRange(oStart, 1000.0, 30.0, oDest, 0.0);
    EXPECT_NEAR(oEarth.inverse(oStart, oDest, nullptr, nullptr), 1000.0, 1e-3);
    // A destination 600 m higher at a slant range of 1000 m lies about 800 m away.
    oEarth.directFromSlantRange(oStart, 1000.0, 30.0, oDest, 600.0);
    // The height difference is one leg of a right triangle: sqrt(1000^2 - 600^2) = 800. The
    // tolerance leaves room for the Earth's curvature, which changes the result by a few
    // centimetres.
    EXPECT_NEAR(oEarth.inverse(oStart, oDest, nullptr, nullptr), 800.0, 0.1);

    EXPECT_DOUBLE_EQ(oEarth.distanceToLine(CEarthCoordinate(5, 3, 0), CEarthCoordinate(0, 0, 0),
                                           CEarthCoordinate(10, 0, 0)),
                     3.0);
    // This value and the 34 below both fit sqrt(17 * height): sqrt(17 * 17) = 17 and sqrt(17 * 68)
    // = 34. Four times the height doubles the distance.
    EXPECT_DOUBLE_EQ(oEarth.horizonDistance(CPolarCoordinate(0.0, 0.0, 17.0)), 17.0);
    CEarthCoordinate oHigh;
    oEarth.geodeticToCartesian(CPolarCoordinate(10.0, 10.0, 68.0), oHigh);
    EXPECT_NEAR(oEarth.horizonDistance(oHigh), 34.0, 1e-6);
}

TEST(Earth, InverseNearTheAntipodeAgreesWithKarney)
{
    // Reference answers from GeographicLib's geodesic solver on WGS 84 (distance, azimuth at
    // the first point, forward azimuth at the second). The last row is far enough from the
    // antipode for Vincenty's iteration to settle and must keep its answer.
    const CEarth oEarth(CEarth::Wgs84);
    // Near the antipode, flattening makes a route off the equator shorter. Half the equator is
    // about 20037508 m, while the path over a pole is 20003931 m. One degree short, the equator
    // wins again: 179 * 111319.49 gives the last row's distance and an azimuth of 90.
    const struct {
        const char *pszName;
        double dLat1, dLon1, dLat2, dLon2;
        double dDistance, dAzimuth, dForwardAtP2;
    } kCases[] = {
        {"exact antipode on the equator", 0, 0, 0, 180, 20003931.4586, 0.0, 180.0},
        {"equator 0.1 degree short", 0, 0, 0, 179.9, 20003008.4215, 9.545672695, 170.454327305},
        {"equator 0.5 degree short", 0, 0, 0, 179.5, 19980861.9089, 55.966495140, 124.033504860},
        {"just off the equator", 0.1, 0, -0.1, 179.8, 20000239.4377, 19.368657011, 160.631342989},
        {"north of the equator", 0, 0, 0.5, 179.7, 19944127.4208, 15.556882793, 164.442513891},
        {"mid latitudes", 30, 0, -30, 179.6, 19989165.4160, 49.911235258, 130.088764742},
        {"across the date line", 10, 20, -10.2, -160.1, 19981121.5978, 172.795759342, 7.208716058},
        {"west-going", -41.3, 174.8, 41.5, -5.0, 19979408.5545, -15.893512676, -164.056388358},
        {"equator one degree short", 0, 0, 0, 179, 19926188.8520, 90.0, 90.0},
    };
    for (const auto &oCase : kCases) {
        SCOPED_TRACE(oCase.pszName);
        double dAz = -1.0, dBack = -1.0;
        const double dDistance
            = oEarth.inverse(CPolarCoordinate(oCase.dLat1, oCase.dLon1, 0),
                             CPolarCoordinate(oCase.dLat2, oCase.dLon2, 0), &dAz, &dBack);
        EXPECT_NEAR(dDistance, oCase.dDistance, 1e-3);
        EXPECT_LT(azimuthDifference(dAz, oCase.dAzimuth), 1e-6) << dAz;
        EXPECT_GE(dAz, 0.0);
        EXPECT_LT(dAz, 360.0);
        // The table holds the direction of travel at the second point, whereas inverse returns the
        // direction back, hence the added 180. For the first row this gives 360, which the upper
        // bound below must admit.
        EXPECT_LT(azimuthDifference(dBack, oCase.dForwardAtP2 + 180.0), 1e-6) << dBack;
        EXPECT_GT(dBack, 0.0);
        EXPECT_LE(dBack, 360.0);
    }

    int nDistance = 0;
    float fHeading = -1.0f;
    calcWgs84DistanceAndHeading(0.0, 0.0, 0.0, 180.0, nDistance, fHeading);
    // The distance 20003931.4586 m is cut to whole centimetres, not rounded, which would give
    // 2000393146. Half the way round the Earth still fits a 32-bit int, whose limit is 2147483647.
    EXPECT_EQ(nDistance, 2000393145);
    // Routes over either pole are equally long here; the expected heading fixes the choice to
    // north.
    EXPECT_FLOAT_EQ(fHeading, 0.0f);
}
