#pragma once

#include <cstddef>
#include <cstdint>

// Signal ids of the datagrams the ping input passes on; a legacy frame's id is its type byte.
enum EPingDgmId : int {
    PingDgmSPO = 52017,
    PingDgmSVP = 52018,
    PingDgmIIP = 52020,
    PingDgmMPD = 52021,
    PingDgmSKM = 52022,
    PingDgmMWC = 52023,
    PingDgmMST = 52024,
    PingDgmMSC = 52030,
};

// What the classifier reads of a datagram.
struct SPingDgmClass {
    int nId = 0; // 0: dropped
    bool bLegacy = false;
    uint16_t nCounter = 0;
    uint16_t nSerial = 0;
};

// Classifies one datagram. Legacy frames (first byte 0x02) give their type byte, tagged ones
// the id of their tag; anything else, and anything too short to hold the fields read
// (16 bytes of a legacy frame, 28 of a tagged datagram), gives id 0. A legacy frame of type
// 0 gives id 0 with bLegacy set and its counter and serial read.
SPingDgmClass classifyPingDgm(const uint8_t *pData, std::size_t nLen);
