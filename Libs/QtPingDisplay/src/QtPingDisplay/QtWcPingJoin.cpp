/*
 * Turns the water-column records in half A of the double buffer into one datagram per head, for at
 * most two heads. copyHead copies a head's records and reads the count the last one announces;
 * joinWaterColumnPing compares that count with the copies, feeds them to the map and keeps the
 * result. The first head decides whether anything is handed over.
 */
#include "QtPingDisplay/QtWcPingJoin.h"

#include "QtPingDisplay/PingDispLoggers.h"
#include "QtPingDisplay/QtWcFragmentMap.h"
#include "RealTimeDisplay/RtdWaterColBuffer.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"

#include <QList>
#include <QtEndian>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

namespace {

// The head's datagrams, oldest first, and the partition count the newest one announces.
QList<QByteArray> copyHead(const CRtdWaterColBuffer &oHalf, unsigned nHead, int &nAnnounced)
{
    QList<QByteArray> aCopies;
    nAnnounced = 0;
    for (unsigned i = 0;; ++i) {
        const CRtdWaterColRecordNDF *poRecord = oHalf.getRecord(nHead, i);
        if (!poRecord)
            break;
        if (!poRecord->bytes() || poRecord->size() == 0)
            continue;
        aCopies.append(
            QByteArray(reinterpret_cast<const char *>(poRecord->bytes()), int(poRecord->size())));
        const QByteArray &o = aCopies.back();
        // Under 22 bytes there is no count to read; the 0 cannot equal the number of copies, so
        // the head counts as faulty.
        nAnnounced
            = o.size() >= CQtWcFragmentMap::kNumPartitionsAt + 2
                  ? qFromLittleEndian<uint16_t>(o.constData() + CQtWcFragmentMap::kNumPartitionsAt)
                  : 0;
    }
    return aCopies;
}

} // namespace

SWcJoinedPing joinWaterColumnPing(CRtdWaterColDoubleBuffer &oBuffer, CQtWcFragmentMap &oMap)
{
    SWcJoinedPing oPing;
    CRtdDoubleBuffer::CReadLock oLock(oBuffer);
    auto *poHalf = dynamic_cast<CRtdWaterColBuffer *>(oLock.getBuffer(CRtdDoubleBuffer::eBufferA));
    if (!poHalf)
        return oPing;
    QByteArray aJoined[2];
    for (unsigned nHead = 0; nHead < poHalf->getNumHeads() && nHead < 2; ++nHead) {
        if (poHalf->getNumRecords(nHead) == 0)
            break;
        int nAnnounced = 0;
        const QList<QByteArray> aCopies = copyHead(*poHalf, nHead, nAnnounced);
        if (aCopies.isEmpty())
            break;
        if (aCopies.size() != nAnnounced) {
            LOG4CPLUS_DEBUG(pingInterfaceLogger(), "Faulty MWC, missing fragments");
            oMap.clear();
            // A fresh result also drops what head 0 joined when head 1 is the faulty one.
            return SWcJoinedPing();
        }
        // clear empties the map but leaves this counter, so it is reset for each head.
        oMap.resetRefused();
        bool bJoined = false;
        for (const QByteArray &o : aCopies)
            bJoined = oMap.addWcFragment(o, aJoined[nHead]);
        // A refused partition spoils the set even when the others happen to complete one.
        if (bJoined && oMap.refused() == 0) {
            LOG4CPLUS_DEBUG(pingInterfaceLogger(), "MWC OK");
        } else {
            LOG4CPLUS_DEBUG(pingInterfaceLogger(), "Faulty MWC");
            aJoined[nHead].clear();
        }
        // Time-free partitions of both heads can have equal keys, so a leftover would pass for one
        // of the next head's.
        oMap.clear();
    }
    oPing.oHead1 = aJoined[0];
    if (oPing.handOver())
        oPing.oHead2 = aJoined[1];
    return oPing;
}
