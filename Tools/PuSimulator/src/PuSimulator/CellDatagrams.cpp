#include "PuSimulator/CellDatagrams.h"

#include "PuSimulator/SimulatedSeabed.h"

#include "RtdPingDgmBuilder.h"

#include <algorithm>
#include <cmath>

namespace pusim {

namespace {

// A fixed pseudo-random value in 0..1 per cell and ping, so that runs repeat.
float grain(unsigned a, unsigned b)
{
    uint32_t x = a * 2654435761u ^ (b + 0x9E3779B9u) * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return float(x & 0xFFFF) / 65535.0f;
}

// The row spans this far to either side; the texture's grains are this long along the track.
constexpr double kRowHalfWidth = 100.0;
constexpr double kGrainLength = 0.5;
// How much brighter a slope that faces the sounder is, dB per unit of slope.
constexpr float kFacingGain = 60.0f;

} // namespace

rtdtest::Bytes buildSeabedRow(uint16_t nModel, uint16_t nSerial, unsigned nPing, unsigned nCells,
                              uint32_t nDate, uint32_t nTimeMs, double dAlong)
{
    rtdtest::SSonarImageLine a;
    a.h.nModel = nModel;
    a.h.nSerial = nSerial;
    a.h.nCounter = uint16_t(nPing);
    a.h.nDate = nDate;
    a.h.nTime = nTimeMs;
    a.aCells.resize(nCells);
    const float fCentre = float(nCells) / 2.0f;
    const auto nGround = unsigned(std::llround(dAlong / kGrainLength));
    for (unsigned i = 0; i < nCells; ++i) {
        const float fSide = (float(i) - fCentre) / std::max(1.0f, fCentre);
        const float fAcross = std::fabs(fSide);
        const double dX = double(fSide) * kRowHalfWidth;
        // Ground that rises away from the ship faces the sounder.
        const double dRise = CSimulatedSeabed::depthAt(dAlong, dX - 1.0)
                             - CSimulatedSeabed::depthAt(dAlong, dX + 1.0);
        const float fFacing = float(dRise / 2.0) * (fSide < 0.0f ? -1.0f : 1.0f);
        const float fRipple = 8.0f * float(std::sin(dX * 0.4 + dAlong * 0.3));
        float fDb = -40.0f + fRipple + 10.0f * grain(i, nGround) - 15.0f * fAcross
                    + kFacingGain * fFacing;
        if (fAcross < 0.04f)
            fDb = -70.0f; // the quiet band under the keel
        a.aCells[i] = int8_t(std::clamp(int(std::lround(fDb)), -127, 0));
    }
    return rtdtest::buildSonarImage(a);
}

std::vector<rtdtest::Bytes> buildStavePing(const rtdtest::SNdfHeader &h, unsigned nPing,
                                           unsigned nHeads, unsigned nStaves, unsigned nSamples,
                                           double dEchoRange)
{
    std::vector<rtdtest::Bytes> aDgms;
    const auto nEcho = unsigned(std::lround(std::max(0.0, dEchoRange) / kStaveRange * nSamples));
    for (unsigned nHead = 0; nHead < std::max(1u, std::min(2u, nHeads)); ++nHead) {
        rtdtest::SMst m = rtdtest::makeMstPing(nStaves, nSamples, uint16_t(nPing));
        m.h = h;
        m.fSampleRate = float(double(m.fSoundSpeed) * nSamples / (2.0 * kStaveRange));
        m.nHeadIndex = uint8_t(nHead);
        m.nHeadMark = nHeads == 2 ? 2 : 0;
        for (unsigned s = 0; s < nSamples; ++s) {
            // The gain rises with range: spreading and absorption.
            m.aSamples[s].fLabel = (20.0f * std::log10(float(s) + 1.0f) + 0.02f * float(s)) / 10.0f;
            for (unsigned l = 0; l < nStaves; ++l) {
                const bool bEcho = s + 3 >= nEcho && s <= nEcho + 3;
                const float fDb = bEcho ? -5.0f - 2.0f * float(nHead)
                                        : -50.0f + 15.0f * grain(s * nStaves + l, nPing + nHead);
                m.aSamples[s].aStaves[l] = int16_t(std::lround(fDb * 10.0f));
            }
        }
        aDgms.push_back(rtdtest::buildMst(m));
    }
    return aDgms;
}

} // namespace pusim
