#pragma once

// Builders of what the depth tail reads: "#MPD" fans with their fan index, ping position,
// position state and per-beam position offsets, and "#SPO" positions.

#include "RtdDgmBuilder.h"

namespace rtdtest {

struct SMpdBeamOffset {
    float fLatOffset = 0;
    float fLonOffset = 0;
};
struct SMpdFan {
    SMpdPing ping;
    uint8_t nFanIndex = 0;                // byte 25
    double dLatitude = 0;                 // byte 56
    double dLongitude = 0;                // byte 64
    uint8_t nPositionState = 0;           // byte 72
    std::vector<SMpdBeamOffset> aOffsets; // per beam, zeros where missing
};
Bytes buildMpdFan(const SMpdFan &f);
// Head nHead (0 or 1) of a two-head ping of nBeams per head: fan index, head number and
// head count set as the processing unit sends them.
SMpdFan makeMpdFan(unsigned nBeams, uint16_t nPingCounter, uint8_t nHead, uint8_t nNumHeads);

struct SSpo {
    SNdfHeader h;
    double dLatitude = 0;
    double dLongitude = 0;
    uint32_t nTotalBytes = 100; // the datagram's length, at least 60
};
Bytes buildSpo(const SSpo &s);

} // namespace rtdtest
