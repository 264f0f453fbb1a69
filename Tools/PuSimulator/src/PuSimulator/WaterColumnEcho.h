#pragma once

#include "PuSimulator/SimulatedSeabed.h"

#include <cstdint>
#include <vector>

namespace rtdtest {
struct SMpdPing;
struct SMwc;
} // namespace rtdtest

namespace pusim {

// The simulated water column: quiet water, and the seabed as a strong echo at each beam's
// detected range (and one sample either side), so that a display shows the bottom there.
void addSeabedEcho(rtdtest::SMwc &oPing);

// The water column of a ping whose beams met the seabed as the soundings say (one per beam,
// beams in the order of their angles, starboard positive): each beam's echo at its own range,
// and its samples reaching a little beyond it, at most nMaxSamples. The sample spacing is
// chosen so the longest beam fits. A water-column beam's angle is positive to port, so
// beam j is the sounding of the mirrored beam.
void addSeabedEcho(rtdtest::SMwc &oPing, const std::vector<SSeabedSounding> &aSoundings,
                   float fSoundSpeed, unsigned nMaxSamples);

// Three extra detections in mid-water under the centre of the fan, after the ping's beams.
void addExtraDetections(rtdtest::SMpdPing &oPing);

// The quiet water's and the echo's samples (half-dB steps).
constexpr int8_t kWaterSample = -90;
constexpr int8_t kEchoSample = 100;

} // namespace pusim
