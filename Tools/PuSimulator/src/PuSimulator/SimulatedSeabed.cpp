#include "PuSimulator/SimulatedSeabed.h"

#include "PuSimulator/SimConstants.h"

#include <algorithm>
#include <cmath>

namespace {

// The seabed: 50 m deep, 3 % deeper to starboard, a 5 m undulation 900 m long along track.
constexpr double kBaseDepth = 50.0;
constexpr double kAcrossSlope = 0.03;
constexpr double kSwell = 5.0;
constexpr double kSwellLength = 900.0;
// A ridge 7 m high crossing the track obliquely every 160 m, first under the ship at 80 m.
constexpr double kRidgeHeight = 7.0;
constexpr double kRidgeWidth = 12.0;
constexpr double kRidgeSpacing = 160.0;
constexpr double kRidgeSkew = 0.4;
// A wreck 5 m high, about 30 m by 10 m, 20 m to starboard, every 400 m from 60 m on.
constexpr double kWreckHeight = 5.0;
constexpr double kWreckHalfLength = 15.0;
constexpr double kWreckHalfWidth = 5.0;
constexpr double kWreckAcross = 20.0;
constexpr double kWreckFirst = 60.0;
constexpr double kWreckSpacing = 400.0;
// The ship: 6 degrees of roll over 6 s, 1 m of heave over 5 s.
constexpr double kRollAmplitude = 6.0;
constexpr double kRollPeriod = 6.0;
constexpr double kHeaveAmplitude = 1.0;
constexpr double kHeavePeriod = 5.0;
constexpr double kHeavePhase = 0.5;
// The ray is followed in 1 m steps, then the crossing narrowed down to a millimetre.
constexpr double kStep = 1.0;
constexpr double kMaxRange = 3000.0;
constexpr int kNarrowings = 10;
constexpr double kMaxAngle = 85.0;

// The distance from the nearest feature centre, for features every dSpacing from dFirst on.
double fromNearest(double dValue, double dFirst, double dSpacing)
{
    const double d = dValue - dFirst + dSpacing / 2.0;
    return d - dSpacing * std::floor(d / dSpacing) - dSpacing / 2.0;
}

} // namespace

CSimulatedSeabed::CSimulatedSeabed(uint32_t nSeed) : m_oRandom(nSeed) {}

double CSimulatedSeabed::depthAt(double dAlong, double dAcross)
{
    double dDepth = kBaseDepth + kAcrossSlope * dAcross
                    + kSwell * std::sin(2.0 * kPi * dAlong / kSwellLength);
    const double dRidge
        = fromNearest(dAlong + kRidgeSkew * dAcross, kRidgeSpacing / 2.0, kRidgeSpacing)
          / kRidgeWidth;
    dDepth -= kRidgeHeight * std::exp(-dRidge * dRidge);
    const double dLong = fromNearest(dAlong, kWreckFirst, kWreckSpacing) / kWreckHalfLength;
    const double dSide = (dAcross - kWreckAcross) / kWreckHalfWidth;
    dDepth -= kWreckHeight * std::exp(-(std::pow(dLong, 4) + std::pow(dSide, 4)));
    return dDepth;
}

bool CSimulatedSeabed::detects(uint32_t nPing, size_t nBeam, size_t nBeams)
{
    if (nBeams < 2 * kMissedPerPing)
        return true;
    // Spread over the swath, each a prime stride further on at every ping.
    for (unsigned k = 0; k < kMissedPerPing; ++k) {
        const size_t nMissed = (size_t(nPing) * 37u + k * (nBeams / kMissedPerPing)) % nBeams;
        if (nBeam == nMissed)
            return false;
    }
    return true;
}

SShipMotion CSimulatedSeabed::motionAt(double dSeconds)
{
    SShipMotion o;
    o.dRoll = kRollAmplitude * std::sin(2.0 * kPi * dSeconds / kRollPeriod);
    o.dHeave = kHeaveAmplitude * std::sin(2.0 * kPi * dSeconds / kHeavePeriod + kHeavePhase);
    return o;
}

// Follows one beam from the transducer (dTransducer below the water line) until it meets the
// seabed; the first crossing counts, so a beam stops at the near face of a ridge or wreck.
SSeabedSounding CSimulatedSeabed::trace(double dAlong, double dTransducer, double dAngle)
{
    const double dRad = std::clamp(dAngle, -kMaxAngle, kMaxAngle) * kPi / 180.0;
    const double dSin = std::sin(dRad);
    const double dCos = std::cos(dRad);
    auto belowSeabed = [&](double dRange) {
        return dTransducer + dRange * dCos >= depthAt(dAlong, dRange * dSin);
    };
    double dNear = 0.0;
    double dFar = kStep;
    while (dFar < kMaxRange && !belowSeabed(dFar)) {
        dNear = dFar;
        dFar += kStep;
    }
    for (int i = 0; i < kNarrowings; ++i) {
        const double dMid = (dNear + dFar) / 2.0;
        (belowSeabed(dMid) ? dFar : dNear) = dMid;
    }
    const double dRange = (dNear + dFar) / 2.0;
    SSeabedSounding o;
    o.fAcross = float(dRange * dSin);
    o.fDepth = float(dTransducer + dRange * dCos);
    o.fRange = float(dRange);
    return o;
}

void CSimulatedSeabed::sound(double dAlong, const SShipMotion &oMotion, double dTxDepth,
                             const std::vector<float> &afAngles,
                             std::vector<SSeabedSounding> &aSoundings)
{
    aSoundings.resize(afAngles.size());
    // Heave lifts the transducer and the reference point alike: the seabed lies that much
    // deeper below the reference.
    const double dTransducer = dTxDepth - oMotion.dHeave;
    for (size_t j = 0; j < afAngles.size(); ++j) {
        SSeabedSounding o = trace(dAlong, dTransducer, double(afAngles[j]) + oMotion.dRoll);
        o.fDepth = float(double(o.fDepth) + oMotion.dHeave + noise());
        aSoundings[j] = o;
    }
}

double CSimulatedSeabed::noise()
{
    const double dUnit = double(m_oRandom()) / double(std::mt19937::max());
    return (2.0 * dUnit - 1.0) * kNoise;
}
