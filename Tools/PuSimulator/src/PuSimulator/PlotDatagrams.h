#pragma once

#include "RtdDgmBuilder.h"

#include <cstdint>

// What the beam-intensity, scope and profile displays of the station are fed from: beams
// that mix amplitude, phase and no detection with varying reflectivity and quality, one
// scope record of one beam per ping with its echo at the detection, and a sound-velocity
// profile that changes now and then.
namespace pusim {

// Beams in the middle third are found by phase, the outer ones by amplitude, and every
// seventeenth beam (moving with the ping) has no detection; reflectivity and quality wander
// with beam and ping.
void mixBeamDetections(rtdtest::SMpdPing &oPing, unsigned nPing);

// One beam's amplitude and phase over 1024 samples: noise, an echo peaking at the detection
// and a phase ramp through zero there. Phase detection on odd pings.
rtdtest::Bytes buildScopeRecord(const rtdtest::SNdfHeader &h, unsigned nPing);

// Profile number n (0 the first) taken at nSeconds since 1970: 2000 samples down to
// 12000 m whose shape shifts with n.
rtdtest::Bytes buildProfile(const rtdtest::SNdfHeader &h, unsigned nProfile, uint32_t nSeconds);

} // namespace pusim
