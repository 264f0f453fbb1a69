/*
 * Computes test data for three displays from closed formulas, without random numbers, so the same
 * ping or profile number gives the same values. mixBeamDetections() alters a ping's beams in
 * place, while buildScopeRecord() and buildProfile() fill a record and hand it to the rtdtest
 * builders for its bytes. The functions share no state and can be called in any order.
 */
#include "PuSimulator/PlotDatagrams.h"

#include "PuSimulator/SimConstants.h"

#include <algorithm>
#include <cmath>

namespace pusim {

namespace {
constexpr unsigned kScopeSamples = 1024;
constexpr unsigned kProfileSamples = 2000;
} // namespace

void mixBeamDetections(rtdtest::SMpdPing &oPing, unsigned nPing)
{
    const size_t n = oPing.aBeams.size();
    for (size_t j = 0; j < n; ++j) {
        rtdtest::SMpdBeam &b = oPing.aBeams[j];
        // A beam the seabed left without a detection stays a hole.
        if (b.nType != 0 || b.nMethod == 0)
            continue;
        // With 256 beams, n / 3 is 85, so beams 85 to 170 are the middle ones.
        const bool bMiddle = j >= n / 3 && j < n - n / 3;
        // The holes move down one beam with each ping: beams 14, 31, ... on ping 3, then 13, 30,
        // ... on ping 4.
        const bool bNone = (j + nPing) % 17 == 0;
        b.nMethod = bNone ? 0 : bMiddle ? 2 : 1;
        const double dWave = std::sin(double(j) * 0.07 + double(nPing) * 0.1);
        b.fReflectivity = float(-22.0 + 10.0 * dWave - (bMiddle ? 0.0 : 6.0));
        b.nQuality = uint8_t(bMiddle ? 20 + (j + nPing) % 40 : 60 + (j * 3 + nPing) % 60);
        b.fQualityFactor = float(0.2 + 0.8 * (1.0 + std::cos(double(j) * 0.05 + nPing * 0.2)));
    }
}

rtdtest::Bytes buildScopeRecord(const rtdtest::SNdfHeader &h, unsigned nPing)
{
    rtdtest::SMsc a;
    a.h = h;
    a.nBeam = uint16_t(1 + nPing % 256);
    a.nStartSample = 0;
    a.fNominalRange = 0.01f; // 1 cm a sample: 10.24 m of range
    // Adding 150 keeps the value non-negative before the unsigned cast. The detection wanders
    // between samples 400 and 700, inside the 1024; ping 0 has it at 550, or 5.5 m.
    const unsigned nDetect = 400 + unsigned(150.0 * std::sin(double(nPing) * 0.05) + 150.0);
    a.nDetectedRange = uint16_t(nDetect);
    a.nAmplFactor = uint16_t(20 + nPing % 30);
    const bool bPhase = nPing % 2 == 1;
    // The remainder stays below 40 and cannot touch the 0x80 bit of odd pings: ping 41 gives 0x81.
    a.nPhaseFactor = uint16_t(bPhase ? 0x80 | (nPing % 40) : nPing % 40);
    a.aSamples.resize(kScopeSamples);
    for (unsigned i = 0; i < kScopeSamples; ++i) {
        // Both sides are made signed first, since samples before the detection need a negative
        // distance.
        const double d = double(int(i) - int(nDetect));
        const double dNoise = std::sin(double(i) * 1.7 + nPing) * 3.0;
        const double dEcho = 80.0 * std::exp(-d * d / 800.0);
        const double dAmpl = std::clamp(-110.0 + dEcho + dNoise, -128.0, 0.0);
        const double dFilt = std::clamp(-110.0 + dEcho * 0.9, -128.0, 0.0);
        // Half-dB steps; the phase ramps through zero at the detection, in tenths of a degree.
        const double dPhase = std::clamp(d * 6.0, -1800.0, 1800.0) + dNoise * 20.0;
        a.aSamples[i] = rtdtest::SScopeSample{int8_t(dAmpl), int8_t(dFilt), int16_t(dPhase)};
    }
    return rtdtest::buildMsc(a);
}

rtdtest::Bytes buildProfile(const rtdtest::SNdfHeader &h, unsigned nProfile, uint32_t nSeconds)
{
    rtdtest::SSvpNdf a;
    a.h = h;
    a.nProfileTime = nSeconds;
    a.aSamples.resize(kProfileSamples);
    const double dShift = 6.0 * std::sin(double(nProfile) * 1.3);
    for (unsigned i = 0; i < kProfileSamples; ++i) {
        // Squaring packs the samples near the surface: the first step is about 3 mm, the last
        // about 12 m, and the last sample lies at 12000 m.
        const double z = 12000.0 * std::pow(double(i) / (kProfileSamples - 1), 2.0);
        // A warm surface layer over the thermocline, then the pressure's slow rise.
        const double dThermo = 25.0 * std::exp(-z / (300.0 + 40.0 * double(nProfile % 5)));
        // Profile 0 starts at 1482 + 25 = 1507 at the surface, where its other terms are zero.
        const double dSpeed
            = 1482.0 + dShift + dThermo + 0.016 * z + 2.0 * std::sin(z / 150.0 * kPi + nProfile);
        a.aSamples[i] = rtdtest::SSvpNdfSample{float(z), float(dSpeed)};
    }
    return rtdtest::buildSvpNdf(a);
}

} // namespace pusim
