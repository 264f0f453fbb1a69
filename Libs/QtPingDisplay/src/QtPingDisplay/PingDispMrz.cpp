/*
 * Cuts the blocks of an MRZ datagram out as byte arrays. locate walks from the common part to the
 * soundings, each position following from the lengths announced before it, and stops where the
 * datagram ends too early. The getters each call locate anew and cut through inside or
 * wholeBlocks, so a short datagram gives fewer or empty blocks and no read past its end.
 */
#include "QtPingDisplay/PingDispMrz.h"

#include "QtPingDisplay/PingDispCommon.h"
#include "RealTimeDisplay/RtdByteReader.h"

#include <algorithm>

namespace {

// Block positions; 0 where the datagram ends before the block's own length field.
struct SMrzBlocks {
    size_t nPingInfo = 0, nPingInfoLen = 0;
    size_t nTx = 0, nTxCount = 0, nTxBytes = 0;
    size_t nRx = 0, nRxLen = 0;
    size_t nSoundings = 0, nSoundingCount = 0, nSoundingBytes = 0, nExtra = 0;
    bool bRx = false;
};

SMrzBlocks locate(const QByteArray &oDgm)
{
    SMrzBlocks b;
    const CRtdByteReader r = readerOf(oDgm);
    if (!r.has(mrz::kCommonLength, 2))
        return b;
    // Every term is 16-bit (or a product of two), so no sum overflows a 64-bit size.
    b.nPingInfo = mrz::kCommonLength + r.u16(mrz::kCommonLength);
    // On this early return nPingInfo is already set but its length is still 0, so getMrzPingInfo
    // gives an empty array.
    if (!r.has(b.nPingInfo, 2))
        return b;
    b.nPingInfoLen = r.u16(b.nPingInfo);
    b.nTx = b.nPingInfo + b.nPingInfoLen;
    b.nTxCount = r.u16(mrz::kNumTxSectors);
    b.nTxBytes = r.u16(mrz::kBytesPerTxSector);
    // With ping info at 24 and 150 bytes long, the sectors start at 174; three of 48 bytes put the
    // receive block at 318.
    b.nRx = b.nTx + b.nTxCount * b.nTxBytes;
    if (!r.has(b.nRx, mrz::kRxFieldsSize))
        return b;
    b.bRx = true;
    b.nRxLen = r.u16(b.nRx + mrz::kRxLength);
    b.nSoundingCount = r.u16(b.nRx + mrz::kRxNumSoundings);
    b.nSoundingBytes = r.u16(b.nRx + mrz::kRxBytesPerSounding);
    b.nExtra = r.u16(b.nRx + mrz::kRxNumExtra);
    // The extra-detection classes lie between the receive block and the soundings: 318 + 32 + 2 *
    // 4 gives 358. The cast makes the product a size_t, as two 16-bit values can overflow an int.
    b.nSoundings = b.nRx + b.nRxLen
                   + size_t(r.u16(b.nRx + mrz::kRxNumExtraClasses))
                         * r.u16(b.nRx + mrz::kRxBytesPerExtraClass);
    return b;
}

QByteArray inside(const QByteArray &oDgm, size_t nAt, size_t nLen)
{
    if (nAt >= size_t(oDgm.size()))
        return QByteArray();
    // The check above keeps the subtraction from wrapping; a block longer than the datagram is cut
    // to what is there.
    return oDgm.mid(int(nAt), int(std::min(nLen, size_t(oDgm.size()) - nAt)));
}

// Unlike inside, this never returns part of a block: it stops at the first that does not fit.
// Three blocks of 48 from 174 in a 300-byte datagram give two, as the third would end at 318. A
// block size of 0 gives an empty list.
QList<QByteArray> wholeBlocks(const QByteArray &oDgm, size_t nAt, size_t nCount, size_t nBytes)
{
    QList<QByteArray> a;
    const CRtdByteReader r = readerOf(oDgm);
    for (size_t k = 0; k < nCount && nBytes > 0 && r.has(nAt + k * nBytes, nBytes); ++k)
        a.append(oDgm.mid(int(nAt + k * nBytes), int(nBytes)));
    return a;
}

} // namespace

QByteArray getMrzPingInfo(const QByteArray &oDgm)
{
    const SMrzBlocks b = locate(oDgm);
    return b.nPingInfo ? inside(oDgm, b.nPingInfo, b.nPingInfoLen) : QByteArray();
}

QList<QByteArray> getMrzTxSectors(const QByteArray &oDgm)
{
    const SMrzBlocks b = locate(oDgm);
    return b.nTx ? wholeBlocks(oDgm, b.nTx, b.nTxCount, b.nTxBytes) : QList<QByteArray>();
}

QByteArray getMrzRxInfo(const QByteArray &oDgm)
{
    const SMrzBlocks b = locate(oDgm);
    return b.bRx ? inside(oDgm, b.nRx, b.nRxLen) : QByteArray();
}

QList<QByteArray> getMrzSoundings(const QByteArray &oDgm)
{
    const SMrzBlocks b = locate(oDgm);
    return b.bRx ? wholeBlocks(oDgm, b.nSoundings, b.nSoundingCount, b.nSoundingBytes)
                 : QList<QByteArray>();
}

QByteArray getMrzSeabedSamples(const QByteArray &oDgm)
{
    const SMrzBlocks b = locate(oDgm);
    if (!b.bRx)
        return QByteArray();
    // The extra detections use the same block size as the soundings and are stepped over with
    // them: 358 + (400 + 10) * 120 gives 49558.
    const size_t nAt = b.nSoundings + (b.nSoundingCount + b.nExtra) * b.nSoundingBytes;
    // The whole size as length means everything up to the datagram's end.
    QByteArray o = inside(oDgm, nAt, size_t(oDgm.size()));
    // Clearing the lowest bit drops a trailing odd byte, 101 to 100, so only whole 16-bit samples
    // remain.
    o.truncate(o.size() & ~1);
    return o;
}

uint32_t getPingCounter(const QByteArray &oDgm)
{
    const CRtdByteReader r = readerOf(oDgm);
    // A datagram without "#M" at byte 4 gives a value no 16-bit counter can reach, so it cannot be
    // mistaken for a ping.
    if (!r.equals(4, "#M", 2))
        return 0xFFFFFFFFu;
    return r.u16(mrz::kPingCounter);
}
