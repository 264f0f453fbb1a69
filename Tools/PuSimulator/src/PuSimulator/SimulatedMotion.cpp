/*
 * Computes the simulated ship's motion and sounding drift as plain sine waves. It keeps no state
 * between calls, so the same arguments give the same values in any order. The motion datagram is
 * built by evaluating the motion function at each sample's own time, while the drift is added to a
 * ping the caller has already filled.
 */
#include "PuSimulator/SimulatedMotion.h"

#include "PuSimulator/SimConstants.h"

#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400.0;

struct SWave {
    double dAmplitude;
    double dPeriod;
};
// Per sensor: heave, pitch, roll.
constexpr SWave kWaves[2][3]
    = {{{0.8, 8.0}, {2.0, 6.0}, {4.0, 11.0}}, {{0.6, 8.0}, {1.5, 6.0}, {3.0, 11.0}}};
constexpr double kInactivePhase = 0.7;

constexpr double kBackscatterDrift = 4.0; // dB
constexpr double kBackscatterPeriod = 180.0;
constexpr double kSpeedDrift = 3.0; // m/s
constexpr double kSpeedPeriod = 300.0;

// Time and period are in seconds, the phase in radians: the active sensor's heave at 2 s is a
// quarter of its 8 s period, so 0.8 m.
double wave(const SWave &w, double t, double dPhase)
{
    return w.dAmplitude * std::sin(2.0 * kPi * t / w.dPeriod + dPhase);
}

} // namespace

SSensorMotion sensorMotionAt(double dSecondsOfDay, unsigned nSensor)
{
    // Any number other than 0 selects the second row, which keeps the index inside kWaves.
    const unsigned s = nSensor == 0 ? 0 : 1;
    const double dPhase = s == 0 ? 0.0 : kInactivePhase;
    SSensorMotion o;
    o.fHeave = float(wave(kWaves[s][0], dSecondsOfDay, dPhase));
    o.fPitch = float(wave(kWaves[s][1], dSecondsOfDay, dPhase));
    o.fRoll = float(wave(kWaves[s][2], dSecondsOfDay, dPhase));
    return o;
}

rtdtest::SSkm makeSensorSkm(unsigned nSensor, uint32_t nSeconds, uint32_t nNanoSeconds,
                            unsigned nSamples, double dSpacing)
{
    rtdtest::SSkm a;
    a.h.nSeconds = nSeconds;
    a.h.nNanoSeconds = nNanoSeconds;
    a.nStatus = nSensor == 0 ? 0x01 : 0x00;
    const double dLast = double(nSeconds) + double(nNanoSeconds) * 1e-9;
    for (unsigned i = 0; i < nSamples; ++i) {
        // Samples run oldest first: three spaced 0.01 s lie 0.02, 0.01 and 0 s before the header's
        // time.
        const double t = dLast - double(nSamples - 1 - i) * dSpacing;
        double dWhole = 0;
        const double dFraction = std::modf(t, &dWhole);
        rtdtest::SSkmSample s;
        s.nSeconds = uint32_t(dWhole);
        s.nNanoSeconds = uint32_t(std::lround(dFraction * 1e9)) % 1000000000u;
        // The station reads whole milliseconds of the day: the motion is taken there too.
        const double dMs = std::floor((std::fmod(dWhole, kSecondsPerDay) + dFraction) * 1000.0);
        const SSensorMotion m = sensorMotionAt(dMs / 1000.0, nSensor);
        s.fHeave = m.fHeave;
        s.fPitch = m.fPitch;
        s.fRoll = m.fRoll;
        a.aSamples.push_back(s);
    }
    return a;
}

// Adds to the values present, so a second call on the same ping drifts it twice. Both offsets
// start at zero; backscatter peaks at +4 dB after 45 s, sound speed at +3 m/s after 75 s.
void driftPing(rtdtest::SMpdPing &oPing, double dSeconds)
{
    const double dBackscatter
        = kBackscatterDrift * std::sin(2.0 * kPi * dSeconds / kBackscatterPeriod);
    oPing.fSoundSpeed += float(kSpeedDrift * std::sin(2.0 * kPi * dSeconds / kSpeedPeriod));
    for (rtdtest::SMpdBeam &b : oPing.aBeams)
        b.fReflectivity += float(dBackscatter);
}
