/*
 * Collects the partitions of a datagram in a map sorted by type, time and partition number, and
 * joins them once 1 to N are there. addWcFragment checks the framing with wellFormed before it
 * reads a field, builds the key, looks for a gapless run and moves that run out of the map into
 * joinWcFragments. The joined datagram keeps the first partition's header, takes only the payload
 * of the others and gets a new length and trailer. Incomplete sets stay in the map until clear.
 */
#include "QtPingDisplay/QtWcFragmentMap.h"

#include <QtEndian>

#include <chrono>
#include <cstring>
#include <tuple>

namespace {

// Reads without a bounds check, so the caller must have checked the size; the offset need not be
// aligned.
template <typename T>
T readLe(const QByteArray &o, int nAt)
{
    return qFromLittleEndian<T>(o.constData() + nAt);
}

bool partitioned(const char *szType)
{
    return std::memcmp(szType, "#MRZ", 4) == 0 || std::memcmp(szType, "#MWC", 4) == 0;
}

int64_t tickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

bool SWcFragmentKey::operator<(const SWcFragmentKey &o) const
{
    const int nType = std::memcmp(szType, o.szType, 4); // unsigned byte comparison
    if (nType != 0)
        return nType < 0;
    return std::tie(nTimeNs, nPartition) < std::tie(o.nTimeNs, o.nPartition);
}

bool CQtWcFragmentMap::timeFree(const char *szType, uint8_t nVersion)
{
    struct SFrom {
        const char *szType;
        uint8_t nVersion;
    };
    static const SFrom aFrom[] = {{"#MRZ", 3}, {"#MWC", 2}, {"#MST", 1}, {"#MSC", 1}};
    for (const SFrom &f : aFrom)
        if (std::memcmp(szType, f.szType, 4) == 0)
            return nVersion >= f.nVersion;
    return false;
}

bool CQtWcFragmentMap::wellFormed(const QByteArray &o)
{
    // This first check covers the fixed header reads up to byte 23; the common length at 24 has
    // its own check below.
    if (o.size() < kHeaderBytes + kTrailerBytes)
        return false;
    if (readLe<uint32_t>(o, kLengthAt) != uint32_t(o.size()))
        return false;
    const char *szType = o.constData() + kTypeAt;
    const bool bPartitioned = partitioned(szType);
    const uint16_t nCount = bPartitioned ? readLe<uint16_t>(o, kNumPartitionsAt) : 0;
    const uint16_t nNumber = bPartitioned ? readLe<uint16_t>(o, kPartitionAt) : 0;
    if (bPartitioned && (nCount == 0 || nNumber == 0 || nNumber > nCount))
        return false;
    // The common part leads the first partition, and every partition of the time-free
    // versions; elsewhere the bytes at its place are payload.
    if (nNumber > 1 && !timeFree(szType, uint8_t(o.at(kVersionAt))))
        return true;
    if (o.size() < kCommonLengthAt + 2 + kTrailerBytes)
        return false;
    const uint16_t nCommon = readLe<uint16_t>(o, kCommonLengthAt);
    return o.size() >= kHeaderBytes + nCommon + kTrailerBytes;
}

bool CQtWcFragmentMap::addWcFragment(QByteArray oDatagram, QByteArray &oOut)
{
    if (!wellFormed(oDatagram)) {
        ++m_nRefused;
        return false;
    }
    SWcFragmentKey k;
    std::memcpy(k.szType, oDatagram.constData() + kTypeAt, 4);
    const bool bTimeFree = timeFree(k.szType, uint8_t(oDatagram.at(kVersionAt)));
    if (!bTimeFree) {
        const double fNs = double(readLe<uint32_t>(oDatagram, kSecondsAt)) * 1e9
                           + double(readLe<uint32_t>(oDatagram, kNanoSecondsAt));
        k.nTimeNs = uint64_t(fNs);
    }
    if (partitioned(k.szType)) {
        k.nNumPartitions = readLe<uint16_t>(oDatagram, kNumPartitionsAt);
        k.nPartition = readLe<uint16_t>(oDatagram, kPartitionAt);
    }
    // An equal key keeps the fragment already there.
    m_oMap.emplace(k, SWcFragment{tickMs(), std::move(oDatagram)});

    // The range spans numbers 1 to N of this type and time. For a type without partitions it runs
    // from 1 to 0 and is empty, so such a datagram never completes a set.
    SWcFragmentKey kFirst = k, kLast = k;
    kFirst.nPartition = 1;
    kLast.nPartition = k.nNumPartitions;
    const auto itFirst = m_oMap.lower_bound(kFirst);
    const auto itEnd = m_oMap.upper_bound(kLast);
    uint16_t i = 1;
    bool bComplete = false;
    // With N = 3 and partitions 1 and 3 present, i is 2 at the second entry and the walk stops
    // incomplete; with 1, 2 and 3 it reaches 3 = N.
    for (auto it = itFirst; it != itEnd && it->first.nPartition == i; ++it, ++i) {
        if (i == it->first.nNumPartitions) {
            bComplete = true;
            break;
        }
        if (i > it->first.nNumPartitions)
            break;
    }
    if (!bComplete)
        return false;
    WcFragmentSet oSet;
    for (auto it = itFirst; it != itEnd;) {
        // extract invalidates only the iterator of the node taken out, so the next one is fetched
        // first. The nodes move without copying a datagram, and they have left the map even if the
        // join then fails.
        auto itNext = std::next(it);
        oSet.insert(m_oMap.extract(it));
        it = itNext;
    }
    return joinWcFragments(std::move(oSet), oOut, bTimeFree);
}

bool CQtWcFragmentMap::joinWcFragments(WcFragmentSet &&oSet, QByteArray &oOut, bool bTimeFree)
{
    oOut.clear();
    int nRepeated = 0;
    int nExpected = -1;
    int nEntries = 0;
    for (auto &e : oSet) {
        QByteArray &o = e.second.oDatagram;
        if (e.first.nPartition == 1) {
            nRepeated = bTimeFree ? readLe<uint16_t>(o, kCommonLengthAt) : 0;
            nExpected = e.first.nNumPartitions;
            oOut = o;
            oOut.chop(kTrailerBytes);
        } else if (nExpected < 0 || e.first.nNumPartitions != nExpected) {
            oOut.clear();
            return false;
        } else {
            // Every partition repeats the header and, from the time-free versions on, the
            // common part; wellFormed guaranteed the bytes for both and the trailer.
            const int nDrop = std::min(o.size(), kHeaderBytes + nRepeated);
            // wellFormed measured each partition against its own common length, while nRepeated is
            // the first one's, which may be longer.
            if (o.size() - nDrop < kTrailerBytes) {
                oOut.clear();
                return false;
            }
            // A second partition of 100 bytes with a common length of 12 loses 24 + 12 in front
            // and 4 behind, so 60 are appended.
            oOut.append(o.constData() + nDrop, o.size() - nDrop - kTrailerBytes);
        }
        o.clear();
        ++nEntries;
    }
    if (nExpected < 0 || nEntries != nExpected) {
        oOut.clear();
        return false;
    }
    // The result presents itself as partition 1 of 1. Its length counts the trailer not yet
    // appended: 96 bytes kept of the first plus 60 give 156, so 160 is written in the header and
    // again in the trailer.
    qToLittleEndian<uint16_t>(1, oOut.data() + kNumPartitionsAt);
    qToLittleEndian<uint16_t>(1, oOut.data() + kPartitionAt);
    const uint32_t nLen = uint32_t(oOut.size() + kTrailerBytes);
    qToLittleEndian<uint32_t>(nLen, oOut.data() + kLengthAt);
    char aTrailer[kTrailerBytes];
    qToLittleEndian<uint32_t>(nLen, aTrailer);
    oOut.append(aTrailer, kTrailerBytes);
    return true;
}
