#pragma once

#include "QtPingDisplay/QtPingDisplayFsm.h"

#include <cstdint>
#include <cstring>

namespace pingtest {

// The ping-display set-up that takes what one sounder sends to this machine in the tagged
// framing: its model and serial, one head, its receive port.
inline SPingDispSetup loopbackSetup(int nModel, int nSerial, uint16_t nRecvPort)
{
    SPingDispSetup s;
    s.nModel = nModel;
    s.nSerial = nSerial;
    s.nNumHeads = 1;
    s.nRecvPort = nRecvPort;
    s.nNewFormat = 1;
    std::strcpy(s.szStationHost, "127.0.0.1");
    return s;
}

} // namespace pingtest
