/*
 * Fills simulated pings with a seabed echo in the water column and with extra detections above the
 * seabed. With soundings, the sample spacing is chosen first, each beam gets its range and length
 * in samples, and the overload without soundings then paints the samples around that range.
 */
#include "PuSimulator/WaterColumnEcho.h"

#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"

#include <algorithm>
#include <cmath>

namespace pusim {

namespace {
// A beam's samples reach this far beyond its echo, and never closer than a quarter metre.
constexpr double kBeyondEcho = 1.15;
constexpr unsigned kSamplesPastEcho = 3;
constexpr double kFinestSpacing = 0.25;
} // namespace

void addSeabedEcho(rtdtest::SMwc &oPing, const std::vector<SSeabedSounding> &aSoundings,
                   float fSoundSpeed, unsigned nMaxSamples)
{
    const size_t nBeams = oPing.aBeams.size();
    // Without one sounding per beam and positive limits, the ping keeps its own ranges and lengths
    // and only its samples are repainted.
    if (aSoundings.size() != nBeams || nBeams == 0 || nMaxSamples == 0 || fSoundSpeed <= 0.0f) {
        addSeabedEcho(oPing);
        return;
    }
    float fLongest = 0.0f;
    for (const SSeabedSounding &o : aSoundings)
        fLongest = std::max(fLongest, o.fRange);
    // With a longest range of 100 m and 400 samples this is (115 + 3) / 400 = 0.295 m, so that
    // echo lies at sample 339 and its beam has 394 samples.
    const double dSpacing = std::max(
        kFinestSpacing, (double(fLongest) * kBeyondEcho + kSamplesPastEcho) / double(nMaxSamples));
    oPing.fSoundSpeed = fSoundSpeed;
    oPing.fSampleFreq = float(double(fSoundSpeed) / (2.0 * dSpacing));
    for (size_t j = 0; j < nBeams; ++j) {
        rtdtest::SMwcBeam &b = oPing.aBeams[j];
        const double dEcho = double(aSoundings[nBeams - 1 - j].fRange) / dSpacing;
        const auto nSamples = unsigned(
            std::min<double>(nMaxSamples, std::ceil(dEcho * kBeyondEcho) + kSamplesPastEcho + 1.0));
        b.nStartSample = 0;
        b.nDetectedRange = uint16_t(std::lround(dEcho));
        b.nNumSamples = -1;
        b.aSamples.assign(nSamples, kWaterSample);
    }
    addSeabedEcho(oPing);
}

void addSeabedEcho(rtdtest::SMwc &oPing)
{
    for (rtdtest::SMwcBeam &b : oPing.aBeams) {
        const size_t nRange = b.nDetectedRange;
        for (size_t k = 0; k < b.aSamples.size(); ++k) {
            // Subtracts the smaller from the larger, because size_t would wrap below zero.
            const size_t nDistance = k > nRange ? k - nRange : nRange - k;
            b.aSamples[k] = nDistance <= 1 ? kEchoSample : int8_t(kWaterSample + int(k % 7));
        }
    }
}

void addExtraDetections(rtdtest::SMpdPing &oPing)
{
    const size_t nBeams = oPing.nNumBeams >= 0 ? size_t(oPing.nNumBeams) : oPing.aBeams.size();
    if (nBeams == 0 || oPing.aBeams.size() < nBeams)
        return;
    // Fixes the beam count before the extras are appended, and drops extras left by an earlier
    // call.
    oPing.nNumBeams = int(nBeams);
    oPing.aBeams.resize(nBeams);
    for (int i = -1; i <= 1; ++i) {
        // For 64 beams the sources are beams 31, 32 and 33; the clamps let a single beam serve all
        // three times.
        const size_t nFrom = std::min(nBeams - 1, size_t(std::max<long>(0, long(nBeams / 2) + i)));
        rtdtest::SMpdBeam e = oPing.aBeams[nFrom];
        e.nType = 1;
        e.fDepth *= 0.6f;
        e.fAcross *= 0.6f;
        e.nRangeSamples = uint16_t(float(e.nRangeSamples) * 0.6f);
        oPing.aBeams.push_back(e);
    }
    oPing.nNumExtra = 3;
}

} // namespace pusim
