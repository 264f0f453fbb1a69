#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>

// Key of one water-column partition: fragments of one ping are ordered by type, time and
// partition number. For the datagram versions whose partitions carry their own time stamps
// (see timeFree) the time is left at 0, so that partitions match by number alone.
struct SWcFragmentKey {
    char szType[4] = {};
    uint64_t nTimeNs = 0;
    uint16_t nPartition = 0;
    uint16_t nNumPartitions = 0; // carried, not compared

    bool operator<(const SWcFragmentKey &o) const;
};

struct SWcFragment {
    int64_t nInsertedMs = 0;
    QByteArray oDatagram;
};

using WcFragmentSet = std::map<SWcFragmentKey, SWcFragment>;

// Joins the partitions of one water-column ping back into one datagram. Fragments are added
// one at a time; the addition that completes the set 1..N joins it and takes it out of the
// map. A partition whose framing cannot be trusted (too short for its header and common
// part, length field not its size, partition fields out of range) is refused: it never
// enters the map, and the caller treats the set as faulty.
class CQtWcFragmentMap
{
public:
    // Header fields of a tagged datagram read here.
    static constexpr int kLengthAt = 0;
    static constexpr int kTypeAt = 4;
    static constexpr int kVersionAt = 8;
    static constexpr int kSecondsAt = 12;
    static constexpr int kNanoSecondsAt = 16;
    static constexpr int kNumPartitionsAt = 20;
    static constexpr int kPartitionAt = 22;
    static constexpr int kCommonLengthAt = 24;
    static constexpr int kHeaderBytes = 24;
    static constexpr int kTrailerBytes = 4;

    // True when oDatagram completed a set, which is then joined into oOut.
    bool addWcFragment(QByteArray oDatagram, QByteArray &oOut);
    // Joins a complete set in key order; false (and oOut empty) when partition 1 is missing
    // or the set does not hold the count partition 1 announces.
    static bool joinWcFragments(WcFragmentSet &&oSet, QByteArray &oOut, bool bTimeFree);

    // Whether fragments of this type and version match by partition number alone.
    static bool timeFree(const char *szType, uint8_t nVersion);
    // Whether the framing of a partition can be trusted (see the class comment).
    static bool wellFormed(const QByteArray &oDatagram);

    void clear() { m_oMap.clear(); }
    std::size_t size() const { return m_oMap.size(); }
    // Partitions refused since the last clear.
    int refused() const { return m_nRefused; }
    void resetRefused() { m_nRefused = 0; }

private:
    WcFragmentSet m_oMap;
    int m_nRefused = 0;
};
