#pragma once

#include "RtdDgmBuilder.h"

#include <cstdint>
#include <vector>

// What the station's seabed and stave displays are fed from: one seabed-image row per ping,
// the backscatter of the simulated seabed across the track where the vessel is (slopes that
// face the sounder bright, a sand-ripple texture fixed to the ground, a quiet band under the
// keel), and the stave samples of both heads with a rising TVG curve and the seabed's echo.
namespace pusim {

// A legacy sonar-image row (type 0x7F) of nCells amplitudes (dB) for ping nPing, dAlong
// metres along the track, stamped with the model, serial number and the given date
// (YYYYMMDD) and time of day (ms).
rtdtest::Bytes buildSeabedRow(uint16_t nModel, uint16_t nSerial, unsigned nPing, unsigned nCells,
                              uint32_t nDate, uint32_t nTimeMs, double dAlong);

// The "#MST" datagrams of one ping: one per head (a two-head ping marks both), nStaves by
// nSamples each covering kStaveRange metres, the seabed's echo band at dEchoRange metres and
// the TVG curve as the row labels.
std::vector<rtdtest::Bytes> buildStavePing(const rtdtest::SNdfHeader &h, unsigned nPing,
                                           unsigned nHeads, unsigned nStaves, unsigned nSamples,
                                           double dEchoRange);
constexpr double kStaveRange = 100.0;

} // namespace pusim
