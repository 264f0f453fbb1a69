#pragma once

#include <cstdint>

namespace rtdtest {
struct SMpdPing;
struct SMwc;
} // namespace rtdtest

namespace pusim {

// The simulated water column: quiet water, and the seabed as a strong echo at each beam's
// detected range (and one sample either side), so that a display shows the bottom there.
void addSeabedEcho(rtdtest::SMwc &oPing);

// Three extra detections in mid-water under the centre of the fan, after the ping's beams.
void addExtraDetections(rtdtest::SMpdPing &oPing);

// The quiet water's and the echo's samples (half-dB steps).
constexpr int8_t kWaterSample = -90;
constexpr int8_t kEchoSample = 100;

} // namespace pusim
