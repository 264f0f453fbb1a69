#pragma once

#include "RtdDgmBuilder.h"

#include <cstdint>

// The two motion sensors of the simulated ship and the slow drift of its soundings, so that
// the station's time series have something to follow. Motion is a function of the time of
// day, so that whoever knows a sample's time knows its values.
struct SSensorMotion {
    float fHeave = 0; // metres
    float fPitch = 0; // degrees
    float fRoll = 0;  // degrees
};

// Sensor 0 is the active one, sensor 1 the inactive one: sine heave, pitch and roll, each
// of its own period, the inactive sensor smaller and out of phase.
SSensorMotion sensorMotionAt(double dSecondsOfDay, unsigned nSensor);

// One "#SKM" of a sensor (status 0x01 active, 0x00 inactive) with nSamples samples spaced
// dSpacing seconds, the last at nSeconds.nNanoSeconds (UTC).
rtdtest::SSkm makeSensorSkm(unsigned nSensor, uint32_t nSeconds, uint32_t nNanoSeconds,
                            unsigned nSamples, double dSpacing);

// The slow drift of a ping dSeconds into the run: the backscatter by a few dB and the sound
// speed at the transducer by a few m/s, over minutes. The depths are the seabed's alone, so
// the water column's echo lies where the soundings are.
void driftPing(rtdtest::SMpdPing &oPing, double dSeconds);
