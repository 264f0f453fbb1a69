#pragma once

#include "QtPingDisplay/PingDgmSignal.h"

#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <utility>
#include <vector>

class IPingTailSink;

// Turns depth datagrams ("#MPD") into depth-tail records ("#TLD") for the runtime link:
// straight from each datagram (direct mode), or after the ping position was interpolated
// between the two "#SPO" datagrams around the ping (interpolation mode). Lives on the
// ping-display state machine's input thread.
//
// The rate limit, the HiResTail flag and the record counter are shared by the process.
class CQtPingDepthTail
{
public:
    // One kept "#MPD" datagram of a two-head ping, waiting for its partner fan.
    struct tagFanInfo {
        tagFanInfo() = default;
        tagFanInfo(tagFanInfo &&) = default;
        tagFanInfo &operator=(tagFanInfo &&) = default;
        virtual ~tagFanInfo() = default;
        PingDgmBytes pBytes;
        std::size_t nLen = 0;
        uint16_t nPingCounter = 0;
        uint8_t nFanIndex = 0;
    };

    struct SPoint {
        double dLatitude;
        double dLongitude;
        int32_t nDepthCm;
    };

    // What the tail kept and dropped, for the monitor and the tests.
    struct SCounts {
        std::uint64_t nRecords = 0;
        std::uint64_t nTooManyPoints = 0;
        std::uint64_t nNoValidBeams = 0;
        std::uint64_t nTooShort = 0;
        std::uint64_t nOversize = 0;
        std::uint64_t nDepthEvicted = 0;
        std::uint64_t nPositionEvicted = 0;
        std::uint64_t nUnpairedFanIndex = 0;
    };

    static constexpr std::size_t kMaxPendingFans = 8;
    // The runtime link takes 1 to 1199 points.
    static constexpr std::size_t kMaxPoints = 1199;
    static constexpr std::size_t kMaxEntryBytes = 800000;
    static constexpr std::size_t kMaxDepthEntries = 512;
    static constexpr std::size_t kMaxPositionEntries = 1024;
    static constexpr int64_t kMinRecordGapMs = 500;
    static constexpr int64_t kMaxGapNs = 10000000000LL;
    static constexpr unsigned kPruneEvery = 250;

    CQtPingDepthTail();
    ~CQtPingDepthTail();
    CQtPingDepthTail(const CQtPingDepthTail &) = delete;
    CQtPingDepthTail &operator=(const CQtPingDepthTail &) = delete;

    // Null drops the records; callable from any thread while records are made.
    void setSink(IPingTailSink *poSink);
    // Milliseconds on a clock that only goes forward (the steady clock unless set); the rate
    // limit reads it.
    void setClock(std::function<int64_t()> fnNowMs);

    // Direct mode: builds a record from one datagram (or from a completed pair of fans).
    void makeTail(const uint8_t *pData, std::size_t nLen);
    // Interpolation mode: keeps a copy of a depth datagram that has no position yet.
    void keepDepth(const uint8_t *pData, std::size_t nLen);
    // Interpolation mode: keeps a copy of a position datagram, then pairs what it can.
    void keepPosition(const uint8_t *pData, std::size_t nLen);

    std::size_t pendingFans() const { return m_oPending.size(); }
    std::size_t depthEntries() const { return m_oDepths.size(); }
    std::size_t positionEntries() const { return m_oPositions.size(); }
    const SCounts &counts() const { return m_oCounts; }

    // Ping time in nanoseconds as the tail keys it (seconds at 12, nanoseconds at 16).
    static int64_t timeNs(const uint8_t *pData);
    // The tail depth of a beam: NaN gives INT32_MIN, values beyond int32 are clamped.
    static int32_t depthCm(float fDepth, float fReference);
    // Forgets the process-wide rate limit, HiResTail flag, counters; for tests.
    static void resetProcessState();

private:
    struct SEntry {
        PingDgmBytes pBytes;
        std::size_t nLen = 0;
        bool bDone = false;
    };
    using DepthKey = std::pair<uint16_t, uint8_t>;

    bool rateLimited();
    void makeSingle(const uint8_t *pData, std::size_t nLen);
    void makeDual(const uint8_t *pData, std::size_t nLen);
    void collect(const uint8_t *pData, std::size_t nLen, std::vector<SPoint> &aPoints);
    void sendTail(const std::vector<SPoint> &aPoints, const uint8_t *pNewest);
    void pair();
    bool pairOne(SEntry &oEntry, const DepthKey &oKey);
    bool interpolate(int64_t t, const SEntry &oP1, int64_t a, const SEntry &oP2, int64_t c,
                     double &dLat, double &dLon) const;

    std::atomic<IPingTailSink *> m_poSink{nullptr};
    std::function<int64_t()> m_fnNowMs;
    bool m_bDualHead = false;
    std::list<tagFanInfo> m_oPending; // newest first
    tagFanInfo m_oFirstFan;
    tagFanInfo m_oSecondFan;
    std::map<DepthKey, SEntry> m_oDepths;
    std::map<int64_t, SEntry> m_oPositions;
    int64_t m_nLastTailTime = 0;
    SCounts m_oCounts;
};
