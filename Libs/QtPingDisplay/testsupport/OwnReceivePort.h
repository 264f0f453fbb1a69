#pragma once

// Receive ports of the loopback tests that are theirs alone. The tests wait through the event
// loop, so this lives apart from the plain socket helpers.
#include "PingTestPorts.h"
#include "TestEnvironment.h"

#include <cstdint>

namespace pingtest {

// Waits until a socket of this process holds the UDP port; true when one does and no other
// process shares the port through address reuse, since a sharer would take the datagrams.
inline bool holdsPortAlone(uint16_t nPort, int nMs = 5000)
{
    SUdpPortHolders o;
    return vdsxtest::waitFor(
               [&] {
                   o = udpPortHolders(nPort);
                   return o.bOwn;
               },
               nMs)
           && o.nOthers == 0;
}

// A receive port that the receiver holds alone: setUp(nPort) sets the receiver up on a port
// found free a moment ago. Another process can bind such a port before the receiver does, or
// share it and take the datagrams; either would leave the receiver without data, so the
// receiver is set up again on a fresh one. 0 when no port was its own in a few tries.
template <typename SetUp>
uint16_t setUpOnOwnPort(SetUp &&setUp)
{
    constexpr int kTries = 5;
    for (int nTry = 0; nTry < kTries; ++nTry) {
        const uint16_t nPort = freePortWithMstPort();
        if (nPort == 0)
            continue;
        setUp(nPort);
        if (holdsPortAlone(nPort))
            return nPort;
    }
    return 0;
}

} // namespace pingtest
