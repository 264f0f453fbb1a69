/*
 * Depth datagrams become records along one path: makeTail sends a ping to makeSingle or makeDual,
 * collect turns its beams into points, and sendTail packs them and hands the bytes to the sink. In
 * interpolation mode keepDepth and keepPosition fill two maps, and each position datagram runs
 * pair, which writes the interpolated position into the kept depth bytes and then uses the same
 * makeTail. The process-wide time slot is taken before the beams are looked at, so a ping that
 * yields no record can still use it up.
 */
#include "QtPingDisplay/PingDepthTail.h"

#include "Platform/GuiIni.h"
#include "VDSXRuntime/NetworkLog.h"
#include "QtPingDisplay/PingDgmLayout.h"
#include "QtPingDisplay/PingDispLoggers.h"
#include "QtPingDisplay/PingTailSink.h"

#include <QByteArray>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

using namespace pingdgm;

namespace {

// Shared by every state machine of the process.
std::atomic<int64_t> g_nLastRecordMs{0};
// While set, rateLimited lets every record through. A setting that does not parse as a number
// leaves it as it was.
std::atomic<bool> g_bHiResTail{false};
// The first record carries 1, and 65535 is followed by 0.
std::atomic<uint16_t> g_nTailCounter{0};
// Counts the depth entries pair has looked at, not its calls; it decides when old positions are
// pruned.
std::atomic<unsigned> g_nVisited{0};

// Every ping a unit sends may have none: a line a minute.
void noValidBeams()
{
    // Allocated once and never deleted, so a late call during process exit still finds it.
    static CNetworkLog &s_oLog = *new CNetworkLog("PingDispFSM", 1);
    s_oLog.write(CNetworkLog::Info, QStringLiteral("the pings"), QStringLiteral("no valid beams"),
                 QStringLiteral("makeTail: No valid beams"));
}

// Added in 32 bits because two full 16-bit counts, 65535 + 65535 = 131070, would wrap in 16.
uint32_t beamSum(const uint8_t *p)
{
    return uint32_t(rd<uint16_t>(p, mpd::kNumValid)) + rd<uint16_t>(p, mpd::kNumExtra);
}

// Fans pair as 0 with 1 and 2 with 3. The index must not exceed kMaxFanIndex, which makeDual
// checks first.
uint8_t partnerFan(uint8_t nFan)
{
    static const uint8_t anPartner[4] = {1, 0, 3, 2};
    return anPartner[nFan];
}

constexpr uint8_t kMaxFanIndex = 3;

// The length is tested first, so the tag is not compared in a shorter buffer.
bool isSpo(const uint8_t *p, std::size_t n)
{
    return n >= spo::kMinSize && std::memcmp(p + ndf::kTag, "#SPO", 4) == 0;
}

} // namespace

// The gap between records is measured on the steady clock: on the wall clock a time
// correction back would hold every record for as long as the step.
CQtPingDepthTail::CQtPingDepthTail()
    : m_fnNowMs([] {
          return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
      })
{}

CQtPingDepthTail::~CQtPingDepthTail() = default;

void CQtPingDepthTail::setSink(IPingTailSink *poSink) { m_poSink.store(poSink); }

// The function is replaced without a lock, so set it before datagrams arrive. An empty one would
// throw when rateLimited calls it.
void CQtPingDepthTail::setClock(std::function<int64_t()> fnNowMs)
{
    m_fnNowMs = std::move(fnNowMs);
}

void CQtPingDepthTail::resetProcessState()
{
    g_nLastRecordMs = 0;
    g_bHiResTail = false;
    g_nTailCounter = 0;
    g_nVisited = 0;
}

int64_t CQtPingDepthTail::timeNs(const uint8_t *p)
{
    // At present-day times, near 1.7e18 ns, a double holds only multiples of 256 ns. Depth and
    // position keys are rounded alike, so they stay comparable.
    const double d = double(rd<uint32_t>(p, ndf::kSeconds)) * 1000000000.0
                     + double(rd<uint32_t>(p, ndf::kNanoSeconds));
    return int64_t(d);
}

int32_t CQtPingDepthTail::depthCm(float fDepth, float fReference)
{
    const double d = double(fDepth - fReference) * 100.0;
    // NaN fails both comparisons below, and converting it to an integer is undefined, so it is
    // caught first.
    if (std::isnan(d))
        return std::numeric_limits<int32_t>::min();
    if (d >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (d <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    // The conversion cuts toward zero: depth 12.375 with reference 2.25 gives 1012.5 and so 1012.
    return int32_t(d);
}

// Asks for the time slot and takes it in one call, so call it once per record attempt. With the
// last record at 1000 ms, 1499 is held and 1500 passes.
bool CQtPingDepthTail::rateLimited()
{
    if (g_nLastRecordMs.load() == 0) {
        // Read once, before the first record decision: the settings file is not read again
        // for every datagram that never gets this far.
        bool bOk = false;
        const int nValue = platform::getGuiIniValue("PARAMSETUP", "HiResTail").toInt(&bOk);
        if (bOk)
            g_bHiResTail = nValue != 0;
    }
    const int64_t nNow = m_fnNowMs();
    if (!g_bHiResTail && nNow - g_nLastRecordMs.load() < kMinRecordGapMs)
        return true;
    g_nLastRecordMs = nNow;
    return false;
}

void CQtPingDepthTail::makeTail(const uint8_t *pData, std::size_t nLen)
{
    if (!pData || nLen < mpd::kBeams) {
        ++m_oCounts.nTooShort; // no beam header: nothing to read a tail from
        return;
    }
    // Kept as a member because sendTail needs it later to choose where the ids come from.
    m_bDualHead = pData[mpd::kNumHeads] >= 2;
    if (m_bDualHead)
        makeDual(pData, nLen);
    else
        makeSingle(pData, nLen);
}

void CQtPingDepthTail::makeSingle(const uint8_t *pData, std::size_t nLen)
{
    // Asked before the beams are checked, so a held ping is neither logged nor counted as empty.
    if (rateLimited())
        return;
    if (beamSum(pData) == 0) {
        ++m_oCounts.nNoValidBeams;
        noValidBeams();
        return;
    }
    std::vector<SPoint> aPoints;
    collect(pData, nLen, aPoints);
    sendTail(aPoints, pData);
}

// Fans of a ping may come in either order. If fan 1 of ping 40 arrives first it waits in
// m_oPending; when fan 0 of ping 40 follows, the two are joined with fan 0 first, and only then is
// the rate limit asked.
void CQtPingDepthTail::makeDual(const uint8_t *pData, std::size_t nLen)
{
    const uint8_t nFan = pData[mpd::kFanIndex];
    if (nFan > kMaxFanIndex) {
        ++m_oCounts.nUnpairedFanIndex; // no partner exists for it
        return;
    }
    tagFanInfo oFan;
    // A copy, since the fan may have to wait for its partner long after this call.
    oFan.pBytes = copyPingDgm(pData, nLen);
    oFan.nLen = nLen;
    oFan.nPingCounter = rd<uint16_t>(pData, mpd::kPingCounter);
    oFan.nFanIndex = nFan;
    const uint8_t nPartner = partnerFan(nFan);
    auto it = std::find_if(m_oPending.begin(), m_oPending.end(), [&](const tagFanInfo &f) {
        return f.nPingCounter == oFan.nPingCounter && f.nFanIndex == nPartner;
    });
    if (it == m_oPending.end()) {
        // New fans go in at the front, so the back holds the one that has waited longest.
        if (m_oPending.size() >= kMaxPendingFans)
            m_oPending.pop_back();
        m_oPending.push_front(std::move(oFan));
        return;
    }
    // Moved out before the erase, which destroys the list node.
    tagFanInfo oOther = std::move(*it);
    m_oPending.erase(it);
    const bool bNewIsFirst = nFan == 0 || nFan == 2;
    m_oFirstFan = bNewIsFirst ? std::move(oFan) : std::move(oOther);
    m_oSecondFan = bNewIsFirst ? std::move(oOther) : std::move(oFan);
    // Both fans have left m_oPending by now, so a held pair is dropped whole and no half of it can
    // match a later datagram.
    if (rateLimited())
        return;
    const uint8_t *p1 = m_oFirstFan.pBytes.get();
    const uint8_t *p2 = m_oSecondFan.pBytes.get();
    if (beamSum(p1) + beamSum(p2) == 0) {
        ++m_oCounts.nNoValidBeams;
        noValidBeams();
        return;
    }
    std::vector<SPoint> aPoints;
    for (const tagFanInfo *f : {&m_oFirstFan, &m_oSecondFan}) {
        // One empty fan is only logged; the other still makes the record.
        if (beamSum(f->pBytes.get()) == 0)
            noValidBeams();
        else
            collect(f->pBytes.get(), f->nLen, aPoints);
    }
    sendTail(aPoints, pData);
    // The record carries the ids of the first fan and the time of the newest datagram.
}

// Appends to aPoints, so two fans can share one list. Each beam holds an offset from the ping's
// own position, which pairOne has already overwritten in interpolation mode.
void CQtPingDepthTail::collect(const uint8_t *p, std::size_t nLen, std::vector<SPoint> &aPoints)
{
    const double dLat = rd<double>(p, mpd::kLatitude);
    const double dLon = rd<double>(p, mpd::kLongitude);
    const float fReference = rd<float>(p, mpd::kReference);
    const std::size_t nBeams
        = std::size_t(rd<uint16_t>(p, mpd::kNumBeams)) + rd<uint16_t>(p, mpd::kNumExtra);
    for (std::size_t i = 0; i < nBeams; ++i) {
        const std::size_t nAt = mpd::kBeams + i * mpd::kBeamSize;
        // The beam count comes from the datagram itself. The first beam that does not fit whole
        // into nLen ends the loop, so a cut datagram gives just the beams it holds.
        if (nAt + mpd::kBeamSize > nLen)
            break;
        const uint8_t *b = p + nAt;
        const uint8_t nKind = b[mpd::kBeamDetection];
        if (nKind == mpd::kDetectionRejected
            || (nKind == mpd::kDetectionQualityChecked && b[mpd::kBeamQuality] > mpd::kMaxQuality))
            continue;
        const float fDepth = rd<float>(b, mpd::kBeamDepth);
        // A depth equal to the reference gives no point. NaN is not equal to zero and goes on to
        // depthCm, and a difference of 0.005 m still makes a point, of 0 cm.
        if (double(fDepth - fReference) * 100.0 == 0.0)
            continue;
        // A point nowhere is no point on the map; a depth the link cannot hold keeps its mark.
        const float fLatOffset = rd<float>(b, mpd::kBeamLatOffset);
        const float fLonOffset = rd<float>(b, mpd::kBeamLonOffset);
        if (!std::isfinite(fLatOffset) || !std::isfinite(fLonOffset))
            continue;
        aPoints.push_back(SPoint{dLat + double(fLatOffset), dLon + double(fLonOffset),
                                 depthCm(fDepth, fReference)});
    }
}

void CQtPingDepthTail::sendTail(const std::vector<SPoint> &aPoints, const uint8_t *pNewest)
{
    // The record is dropped whole, not cut to the limit, and its time slot stays used.
    if (aPoints.size() > kMaxPoints) {
        ++m_oCounts.nTooManyPoints;
        return;
    }
    if (aPoints.empty()) {
        ++m_oCounts.nNoValidBeams; // the link refuses a record without points
        return;
    }
    // A pair takes its ids from the first fan whichever arrived last; a single ping takes them
    // from its own datagram.
    const uint8_t *pIds = m_bDualHead && m_oFirstFan.pBytes ? m_oFirstFan.pBytes.get() : pNewest;
    const std::size_t n = aPoints.size();
    // Zero-filled, so bytes not written below have a defined value.
    std::vector<uint8_t> aRecord(tld::kPoints + n * tld::kPointSize, 0);
    uint8_t *r = aRecord.data();
    const uint16_t nCounter = uint16_t(g_nTailCounter.fetch_add(1) + 1);
    // The sink is given the same number of bytes as this field states; change both together.
    wr<uint32_t>(r, tld::kLength, uint32_t(tld::kLengthBase + n * tld::kPointSize));
    std::memcpy(r + tld::kTag, "#TLD", 4);
    r[tld::kVersion] = 0;
    r[tld::kSystemId] = pIds[ndf::kSystemId];
    wr<uint16_t>(r, tld::kEchoSounderId, rd<uint16_t>(pIds, ndf::kModel));
    wr<uint32_t>(r, tld::kSeconds, rd<uint32_t>(pNewest, ndf::kSeconds));
    wr<uint32_t>(r, tld::kNanoSeconds, rd<uint32_t>(pNewest, ndf::kNanoSeconds));
    wr<uint16_t>(r, tld::kCounter, nCounter);
    wr<uint16_t>(r, tld::kNumPoints, uint16_t(n));
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t *pt = r + tld::kPoints + i * tld::kPointSize;
        wr<double>(pt, tld::kPointLat, aPoints[i].dLatitude);
        wr<double>(pt, tld::kPointLon, aPoints[i].dLongitude);
        wr<int32_t>(pt, tld::kPointDepth, aPoints[i].nDepthCm);
        wr<int32_t>(pt, tld::kPointDepth2, aPoints[i].nDepthCm);
    }
    ++m_oCounts.nRecords;
    // Loaded once, so setSink(nullptr) on another thread cannot come between the test and the
    // call. The record has been counted and numbered even without a sink.
    IPingTailSink *poSink = m_poSink.load();
    if (!poSink)
        return;
    // QByteArray copies the bytes, so the sink's data does not depend on aRecord.
    poSink->processRTDepths(
        QByteArray(reinterpret_cast<const char *>(r), int(tld::kLengthBase + n * tld::kPointSize)));
}

void CQtPingDepthTail::keepDepth(const uint8_t *pData, std::size_t nLen)
{
    if (!pData || nLen < mpd::kBeams) {
        ++m_oCounts.nTooShort;
        return;
    }
    if (nLen > kMaxEntryBytes) {
        ++m_oCounts.nOversize; // would stop every later pairing step
        return;
    }
    const DepthKey oKey(rd<uint16_t>(pData, mpd::kPingCounter), pData[mpd::kFanIndex]);
    // The first datagram of a ping counter and fan index stays; a repeat is ignored.
    if (m_oDepths.count(oKey))
        return;
    if (m_oDepths.size() >= kMaxDepthEntries) {
        // The map is ordered by key, so the entry with the lowest ping counter goes, not the
        // earliest arrival.
        m_oDepths.erase(m_oDepths.begin());
        ++m_oCounts.nDepthEvicted;
    }
    SEntry &oEntry = m_oDepths[oKey];
    oEntry.pBytes = copyPingDgm(pData, nLen);
    oEntry.nLen = nLen;
}

void CQtPingDepthTail::keepPosition(const uint8_t *pData, std::size_t nLen)
{
    if (!pData || !isSpo(pData, nLen)) {
        ++m_oCounts.nTooShort;
        return;
    }
    const int64_t nTime = timeNs(pData);
    // A second position with the same time is not kept, but pairing still runs.
    if (!m_oPositions.count(nTime)) {
        if (m_oPositions.size() >= kMaxPositionEntries) {
            m_oPositions.erase(m_oPositions.begin());
            ++m_oCounts.nPositionEvicted;
        }
        SEntry &oEntry = m_oPositions[nTime];
        oEntry.pBytes = copyPingDgm(pData, nLen);
        oEntry.nLen = nLen;
    }
    // An exception ends this round only. The entry being handled is not yet marked done, so the
    // next position tries it again.
    try {
        pair();
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {}
}

void CQtPingDepthTail::pair()
{
    if (m_oPositions.size() < 2)
        return;
    // Finished entries are only marked here and erased in the next loop, because pairOne may also
    // finish another entry of the map.
    for (auto &oItem : m_oDepths) {
        ++g_nVisited;
        if (!oItem.second.bDone)
            pairOne(oItem.second, oItem.first);
    }
    for (auto it = m_oDepths.begin(); it != m_oDepths.end();)
        it = it->second.bDone ? m_oDepths.erase(it) : std::next(it);
    // Tested on the total after the loop, so pruning waits for an exact multiple: going from 248
    // to 251 skips it.
    if (g_nVisited.load() % kPruneEvery != 0)
        return;
    for (auto it = m_oPositions.begin(); it != m_oPositions.end();) {
        // Keeps the positions within kMaxGapNs on either side of the last interpolated ping.
        const int64_t nGap = it->first - m_nLastTailTime;
        it = (nGap > kMaxGapNs || nGap < -kMaxGapNs) ? m_oPositions.erase(it) : std::next(it);
    }
}

// Returns true once the entry has gone through makeTail; false leaves it in the map for a later
// position.
bool CQtPingDepthTail::pairOne(SEntry &oEntry, const DepthKey &oKey)
{
    uint8_t *p = oEntry.pBytes.get();
    const bool bTwoHeads = p[mpd::kNumHeads] == 2;
    if (bTwoHeads && p[mpd::kHeadNumber] == 0)
        return false; // handled with its second head
    const int64_t t = timeNs(p);
    // Strictly after t: a position at exactly the ping's time does not serve as the later one.
    auto itLater = m_oPositions.upper_bound(t);
    if (itLater == m_oPositions.end())
        return false; // waits for a later position
    auto itAtOrAfter = m_oPositions.lower_bound(t);
    // Nothing precedes begin(), so the first position then serves as the earlier one. If it is
    // also the later one, both ends are equal and its position is used unchanged.
    auto itEarlier = itAtOrAfter == m_oPositions.begin() ? itAtOrAfter : std::prev(itAtOrAfter);
    double dLat = 0, dLon = 0;
    if (!interpolate(t, itEarlier->second, itEarlier->first, itLater->second, itLater->first, dLat,
                     dLon)) {
        // Without a usable pair of positions the datagram goes out with the position it already
        // carries.
        makeTail(oEntry.pBytes.get(), oEntry.nLen);
        oEntry.bDone = true;
        return true;
    }
    // Written into the kept copy, because collect reads the ping position from these bytes.
    wr<double>(p, mpd::kLatitude, dLat);
    wr<double>(p, mpd::kLongitude, dLon);
    p[mpd::kPositionState] = mpd::kPositionInterpolated;
    if (bTwoHeads && p[mpd::kHeadNumber] == 1) {
        // The second head brings the first along with the same position. Head 0 goes through
        // makeTail first and waits in m_oPending, where the call below finds it if this entry is
        // fan 1.
        auto itFirst = m_oDepths.find(DepthKey(oKey.first, 0));
        if (itFirst != m_oDepths.end() && !itFirst->second.bDone) {
            uint8_t *q = itFirst->second.pBytes.get();
            wr<double>(q, mpd::kLatitude, dLat);
            wr<double>(q, mpd::kLongitude, dLon);
            q[mpd::kPositionState] = mpd::kPositionInterpolated;
            makeTail(itFirst->second.pBytes.get(), itFirst->second.nLen);
            itFirst->second.bDone = true;
        }
    }
    makeTail(oEntry.pBytes.get(), oEntry.nLen);
    oEntry.bDone = true;
    m_nLastTailTime = t;
    return true;
}

bool CQtPingDepthTail::interpolate(int64_t t, const SEntry &oP1, int64_t a, const SEntry &oP2,
                                   int64_t c, double &dLat, double &dLon) const
{
    // A time of zero counts as not set.
    if (t == 0 || a == 0 || c == 0 || c < a)
        return false;
    if (!isSpo(oP1.pBytes.get(), oP1.nLen) || !isSpo(oP2.pBytes.get(), oP2.nLen))
        return false;
    const double dLat1 = rd<double>(oP1.pBytes.get(), spo::kLatitude);
    const double dLon1 = rd<double>(oP1.pBytes.get(), spo::kLongitude);
    if (std::isnan(dLat1) || std::isnan(dLon1))
        return false;
    const int64_t d1 = a > t ? a - t : t - a;
    const int64_t d2 = c > t ? c - t : t - c;
    if (c - a > kMaxGapNs || d1 > kMaxGapNs || d2 > kMaxGapNs)
        return false;
    // The weight of the earlier position grows as the ping nears it. With a = 10 s, t = 11 s and c
    // = 14 s, w is 3 / 4, so latitudes 50 and 54 give 54 - 4 * 0.75 = 51. The test avoids dividing
    // zero by zero.
    const double w = d1 + d2 == 0 ? 1.0 : double(d2) / double(d1 + d2);
    const double dLat2 = rd<double>(oP2.pBytes.get(), spo::kLatitude);
    const double dLon2 = rd<double>(oP2.pBytes.get(), spo::kLongitude);
    dLat = dLat2 + (dLat1 - dLat2) * w;
    dLon = dLon2 + (dLon1 - dLon2) * w;
    return true;
}
