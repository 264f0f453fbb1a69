#pragma once

#include <QByteArray>

class CQtWcFragmentMap;
class CRtdWaterColDoubleBuffer;

// The water-column ping of the newest complete half, one joined datagram per head.
struct SWcJoinedPing {
    // Head 0's datagram; empty when nothing is to be handed over this tick.
    QByteArray oHead1;
    // Head 1's datagram; empty when the ping has one head or head 1 did not join.
    QByteArray oHead2;

    bool handOver() const { return !oHead1.isEmpty(); }
};

// Copies every datagram of half A under the double buffer's read lock and joins each head's
// partitions with oMap, head by head, until the first head without records. A head that
// does not hold exactly the announced partitions ends the tick ("Faulty MWC, missing
// fragments": nothing is handed over); a head whose set does not join ("Faulty MWC") hands
// nothing over. The map is empty again on return.
SWcJoinedPing joinWaterColumnPing(CRtdWaterColDoubleBuffer &oBuffer, CQtWcFragmentMap &oMap);
