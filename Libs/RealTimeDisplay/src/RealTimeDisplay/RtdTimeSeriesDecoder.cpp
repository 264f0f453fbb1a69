/*
 * Turns newly arrived sonar records into scrolling time series. A decode locks the buffers that
 * the selected kinds read, then for each kind gathers the values of the records not yet marked in
 * one scratch series, marks those records and merges the scratch into the kind's own series. All
 * sample times go through one time base carried over midnight, so a shift of that base has to move
 * every series at once. The series are static and shared by all decoders, while the stamps and
 * last times belong to each decoder. A kind whose buffer pointer is null is left out.
 */
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"

#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr unsigned kSingleKind = 15;
constexpr unsigned kNadirKind = 16;
constexpr unsigned kHeightKind = 19;
constexpr unsigned kSpeedKind = 24;
// The order in which a decode updates the selected series.
constexpr unsigned kOrder[CRtdTimeSeriesDecoder::kNumSeries]
    = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 24, 15, 19, 17, 18, 20, 21, 22, 23};

// The bit that marks a record as read for one kind. It only has to be unique among kinds that read
// the same buffer: 15, 17 and 19 share 0x10000 because they mark single-beam, attitude and height
// records.
uint32_t subBitOf(unsigned nKind)
{
    if (nKind <= 14)
        return 0x10000u << nKind;
    switch (nKind) {
    case kNadirKind:
        return 0x80000000u;
    case kSpeedKind:
        return 0x1000u;
    case 17:
    case kSingleKind:
    case kHeightKind:
        return 0x10000u;
    case 18:
        return 0x20000u;
    case 20:
        return 0x40000u;
    case 21:
        return 0x80000u;
    case 22:
        return 0x100000u;
    default:
        return 0x200000u;
    }
}

bool isDepthKind(unsigned nKind)
{
    return nKind <= 14 || nKind == kNadirKind || nKind == kSpeedKind;
}
bool isAttitudeKind(unsigned nKind)
{
    return nKind == 17 || nKind == 18 || (nKind >= 20 && nKind <= 23);
}

// Attitude kinds: the quantity (1 roll, 2 pitch, 3 heave), its descriptor bit and state.
struct SAttitudeKind {
    unsigned nQuantity;
    uint8_t nBit;
    unsigned nState;
};
// Counts and last times are kept at nQuantity * 2 + nState: kind 18 gives 3 * 2 + 1 = 7, and the
// six attitude kinds fill slots 2 to 7.
SAttitudeKind attitudeKindOf(unsigned nKind)
{
    switch (nKind) {
    case 17:
        return {3, 0x08, 0};
    case 18:
        return {3, 0x08, 1};
    case 20:
        return {2, 0x04, 0};
    case 21:
        return {2, 0x04, 1};
    case 22:
        return {1, 0x02, 0};
    default:
        return {1, 0x02, 1};
    }
}

// Built on first use with one series more than there are kinds; the extra one, at index
// kNumSeries, is the scratch.
std::vector<std::unique_ptr<CRtdCoordsS2F>> &allSeries()
{
    static std::vector<std::unique_ptr<CRtdCoordsS2F>> s_aoSeries = [] {
        std::vector<std::unique_ptr<CRtdCoordsS2F>> a;
        for (unsigned i = 0; i <= CRtdTimeSeriesDecoder::kNumSeries; ++i)
            a.emplace_back(new CRtdCoordsS2F(CRtdTimeSeriesDecoder::kPoints));
        return a;
    }();
    return s_aoSeries;
}

CRtdCoordsS2F &scratch() { return *allSeries()[CRtdTimeSeriesDecoder::kNumSeries]; }

// The consumer's bit and the kind's bit must both be set; with only one of them the record still
// counts as unread.
bool hasMark(uint32_t nBits, uint32_t nMark) { return (nBits & nMark) == nMark; }

} // namespace

CRtdCoordsS2F *CRtdTimeSeriesDecoder::getSeries(unsigned nKind)
{
    return allSeries()[std::min(nKind, kNumSeries)].get();
}

CRtdTimeSeriesDecoder::CRtdTimeSeriesDecoder(const char *szName, gcn::ILogger *poLogger,
                                             uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags)
{}

// Empties the series but leaves the marks on the records, so the history starts again with records
// that were not read before.
void CRtdTimeSeriesDecoder::reset()
{
    for (auto &p : allSeries())
        p->setCount(0);
    std::fill(std::begin(m_anSeriesStamp), std::end(m_anSeriesStamp), 0u);
}

void CRtdTimeSeriesDecoder::setSeriesParameter(unsigned nKind, int32_t nValue)
{
    // Kind 8 has no beam number, so kinds 9 to 12 sit one slot lower: kind 9 uses index 8.
    if (nKind <= 7)
        m_anBeamNumber[nKind] = nValue;
    else if (nKind >= 9 && nKind <= 12)
        m_anBeamNumber[nKind - 1] = nValue;
}

CRtdBuffer *CRtdTimeSeriesDecoder::sourceOf(unsigned nKind) const
{
    if (isDepthKind(nKind))
        return m_poDepthBuffer;
    if (nKind == kSingleKind)
        return m_poSingleDepthBuffer;
    if (nKind == kHeightKind)
        return m_poHeightBuffer;
    return m_poAttitudeBuffer;
}

// One attitude buffer serves six kinds, so these compare a count for their own quantity and state.
// The other kinds compare the buffer's last time, where any difference counts, even a step back.
bool CRtdTimeSeriesDecoder::isSeriesUpdated(unsigned nKind)
{
    if (nKind >= kNumSeries)
        return false;
    if (isAttitudeKind(nKind)) {
        if (!m_poAttitudeBuffer)
            return false;
        const SAttitudeKind k = attitudeKindOf(nKind);
        return m_poAttitudeBuffer->isDirty(CRtdAttitudeBuffer::EType(k.nQuantity),
                                           CRtdAttitudeBuffer::ESensor(k.nState),
                                           m_anAttitudeCount[k.nQuantity * 2 + k.nState]);
    }
    CRtdBuffer *poSource = sourceOf(nKind);
    if (!poSource)
        return false;
    // The input thread writes the time under the buffer's lock.
    CRtdBufferLock oLock(*poSource);
    return poSource->getLastTime() != m_anSeriesStamp[nKind];
}

// With the last sample at 23:59:50 (86390000 ms), one at 00:00:05 first becomes 5000, which lies
// more than half a day back, so a day is added: 86405000. A late 23:59:55 after that first becomes
// 172795000 and loses a day again: 86395000.
int64_t CRtdTimeSeriesDecoder::carriedTime(uint64_t nTimeMs)
{
    const auto nOfDay = static_cast<int64_t>(nTimeMs % uint64_t(kMsPerDay));
    if (!m_bCarried) {
        m_bCarried = true;
        m_nCarriedMs = nOfDay;
        return nOfDay;
    }
    // The day nearest the sample before.
    int64_t t = m_nCarriedMs / kMsPerDay * kMsPerDay + nOfDay;
    if (t - m_nCarriedMs > kMsPerDay / 2)
        t -= kMsPerDay;
    else if (m_nCarriedMs - t > kMsPerDay / 2)
        t += kMsPerDay;
    // Stored before the shift, since shiftBase moves this member along with everything else.
    m_nCarriedMs = t;
    // The base stays before every point, where the axis labels read the time of day right,
    // and within three days of them: seconds as floats keep a hundredth of a second that far.
    if (t < 0)
        shiftBase(kMsPerDay);
    else if (t >= 3 * kMsPerDay)
        shiftBase(-kMsPerDay);
    // Not t, which is out of date once the base has moved.
    return m_nCarriedMs;
}

// This can run in the middle of a decode, so the scratch points taken so far and the last times
// move too; otherwise the next spacing test would be a day off.
void CRtdTimeSeriesDecoder::shiftBase(int64_t nMs)
{
    const auto fSeconds = static_cast<float>(nMs / 1000);
    for (auto &p : allSeries())
        for (unsigned i = 0; i < p->getCount(); ++i)
            (*p)[i].x += fSeconds;
    m_nCarriedMs += nMs;
    for (int64_t *pnLast :
         {&m_nLastDepthTime, &m_nLastSingleTime, &m_nLastNadirTime, &m_nLastHeightTime})
        *pnLast += nMs;
    for (int64_t &nLast : m_anLastAttitudeTime)
        nLast += nMs;
}

void CRtdTimeSeriesDecoder::take(int64_t t, int64_t &nLast, bool bHasValue, float fValue)
{
    // Only a sample 1 to 99 ms after the last one is dropped. A difference of zero or less must
    // pass: the depth kinds other than nadir share one last time, so the second kind to read a
    // record meets the very time the first one left behind.
    const int64_t nDiff = t - nLast;
    if (nDiff < kMinSpacingMs && nDiff > 0)
        return;
    if (bHasValue) {
        // Writing at index getCount() appends the point. The division is done in double because
        // milliseconds over several days are too large for a float to hold exactly.
        CRtdCoordsS2F &s = scratch();
        s[s.getCount()]
            = SGfxSbPoint2f{static_cast<float>(static_cast<double>(t) / 1000.0), fValue};
    }
    // Moves on without a value as well, so a ping without detection still counts for the spacing.
    nLast = t;
}

// Appends the scratch points to the series, keeping its newest points when it is full.
void CRtdTimeSeriesDecoder::merge(unsigned nKind)
{
    CRtdCoordsS2F &s = *getSeries(nKind);
    const CRtdCoordsS2F &oNew = scratch();
    const unsigned nCap = s.getCapacity();
    const unsigned n = oNew.getCount();
    // With a capacity of 1800, 1795 points held and 10 new ones, the newest 1790 move to the front
    // and the 10 follow. If more points arrive than fit, only the newest 1800 are kept and the old
    // ones all go.
    const unsigned k = std::min(nCap, n);
    const unsigned m = s.getCount();
    if (nCap - m < k) {
        const unsigned nKeep = nCap - k;
        // Copying upwards is right for this overlap: each source index lies above its target, as m
        // is greater than nKeep here.
        for (unsigned i = 0; i < nKeep; ++i)
            s[i] = s.at(m - nKeep + i);
        s.setCount(nKeep);
    }
    const unsigned nAt = s.getCount();
    for (unsigned i = 0; i < k; ++i)
        s[nAt + i] = oNew.at(n - k + i);
}

uint32_t CRtdTimeSeriesDecoder::updateDepth(unsigned nKind, uint32_t nMark)
{
    CRtdDepthBuffer &b = *m_poDepthBuffer;
    for (uint32_t i = 0; i < b.getCount(); ++i) {
        CRtdDepthRecord *r = b.getAt(i);
        if (!r || hasMark(r->m_nConsumerBits, nMark))
            continue;
        // getFirstHead() counts from 1; a value of 0 falls back to head 0.
        const unsigned nFirst = r->getFirstHead() > 0 ? r->getFirstHead() - 1 : 0;
        const int64_t t = carriedTime(r->getHead(nFirst).nTime);
        unsigned h = 0;
        unsigned j = 0;
        if (nKind == kNadirKind) {
            r->getNadirBeam(h, j);
            if (r->getDetectionType(h, j) != 0) {
                // Half the width of the cone on the bottom, for a small angle: a cone of 2 degrees
                // at 100 m gives 100 * (2 / 57.3) * 0.5, about 1.75 m to either side. The
                // shallowest detected beam within it is taken.
                const float fLimit = r->getComputedDepth(h, j) * (m_fNadirCone / 57.3f) * 0.5f;
                float fBest = 15000.0f;
                bool bFound = false;
                for (unsigned hh = 0; hh < 2; ++hh)
                    for (unsigned jj = 0; jj < r->getHead(hh).nNumBeams; ++jj)
                        if (r->getDetectionType(hh, jj) != 0
                            && std::fabs(r->getComputedAcross(hh, jj)) <= fLimit) {
                            fBest = std::min(fBest, r->getComputedDepth(hh, jj));
                            bFound = true;
                        }
                // No beam in the cone (a negative nadir depth leaves none) is no sounding: a
                // 0 m point would stand on the plot as if the vessel had touched bottom.
                take(t, m_nLastNadirTime, bFound, fBest);
            }
            r->m_nConsumerBits |= nMark;
            continue;
        }
        // Picks the beam whose detection decides whether there is a value. Beam numbers count from
        // 1, hence the - 1, and kinds 9 to 12 use the lowered slot also used by
        // setSeriesParameter.
        if (nKind == 8 || nKind == 14)
            r->getCenterBeam(h, j);
        else if (nKind == 13)
            r->getNadirBeam(h, j);
        else if (nKind == kSpeedKind)
            j = 1;
        else
            r->getBeamIndex(
                static_cast<unsigned>(m_anBeamNumber[nKind <= 7 ? nKind : nKind - 1] - 1), h, j);
        const bool bDetected = r->getDetectionType(h, j) != 0;
        float fValue = 0.0f;
        if (nKind <= 3)
            fValue = r->getComputedAcross(h, j);
        else if (nKind <= 8)
            fValue = r->getComputedReflectivity(h, j);
        else if (nKind <= 14)
            fValue = r->getComputedDepth(h, j);
        else
            fValue = r->m_fSoundSpeed;
        take(t, m_nLastDepthTime, bDetected, fValue);
        // Marked even if no point came of it, or the ping would be read again at every decode.
        r->m_nConsumerBits |= nMark;
    }
    return b.getLastTime();
}

uint32_t CRtdTimeSeriesDecoder::updateSingle(uint32_t nMark)
{
    CRtdSingleDepthBuffer &b = *m_poSingleDepthBuffer;
    for (uint32_t i = 0; i < b.getCount(); ++i) {
        CRtdSingleDepthRecord *r = b.getAt(i);
        if (!r || hasMark(r->m_nConsumerBits, nMark))
            continue;
        // The record holds hundredths: 1234 becomes 12.34.
        take(carriedTime(r->m_nTime), m_nLastSingleTime, true,
             static_cast<float>(r->m_nDepth) * 0.01f);
        r->m_nConsumerBits |= nMark;
    }
    return b.getLastTime();
}

uint32_t CRtdTimeSeriesDecoder::updateHeight(uint32_t nMark)
{
    CRtdHeightBuffer &b = *m_poHeightBuffer;
    for (uint32_t i = 0; i < b.getCount(); ++i) {
        CRtdHeightRecord *r = b.getAt(i);
        if (!r || hasMark(r->m_nConsumerBits, nMark))
            continue;
        take(carriedTime(r->m_nTime), m_nLastHeightTime, true,
             static_cast<float>(r->m_nHeight) * 0.01f);
        r->m_nConsumerBits |= nMark;
    }
    return b.getLastTime();
}

uint32_t CRtdTimeSeriesDecoder::updateAttitude(unsigned nKind, uint32_t nMark)
{
    CRtdAttitudeBuffer &b = *m_poAttitudeBuffer;
    const SAttitudeKind k = attitudeKindOf(nKind);
    const unsigned nSlot = k.nQuantity * 2 + k.nState;
    for (uint32_t i = 0; i < b.getCount(); ++i) {
        CRtdAttitudeRecord *r = b.getAt(i);
        if (!r || hasMark(r->m_nConsumerBits, nMark))
            continue;
        // State 1 wants the descriptor bit set, state 0 wants it clear. A record in the other
        // state gives no samples but is marked all the same.
        const bool bSet = (r->m_nDescriptor & k.nBit) != 0;
        if (bSet == (k.nState == 1)) {
            const std::vector<float> &afValues
                = k.nQuantity == 3 ? r->m_afHeave : (k.nQuantity == 2 ? r->m_afPitch : r->m_afRoll);
            const unsigned n = std::min<unsigned>(r->m_nNumSamples, r->m_nCapacity);
            for (unsigned s = 0; s < n && s < afValues.size(); ++s) {
                // A sample without a time of its own takes the record's time plus its offset.
                const uint64_t nSampleTime = r->m_anSampleTime[s]
                                                 ? r->m_anSampleTime[s]
                                                 : uint64_t(r->m_nTime) + r->m_anTimeOffset[s];
                take(carriedTime(nSampleTime), m_anLastAttitudeTime[nSlot], true, afValues[s]);
            }
            m_anAttitudeCount[nSlot] = b.getStatusCount(CRtdAttitudeBuffer::EType(k.nQuantity),
                                                        CRtdAttitudeBuffer::ESensor(k.nState));
        }
        r->m_nConsumerBits |= nMark;
    }
    return b.getLastTime();
}

// Expects a source that is not null and is already locked by decode. The scratch is emptied first
// and given room for the most points this pass can take, one per record or one per attitude
// sample.
uint32_t CRtdTimeSeriesDecoder::updateSeries(unsigned nKind, uint32_t nMark)
{
    CRtdBuffer *poSource = sourceOf(nKind);
    const uint32_t nStamp = poSource->getLastTime();
    CRtdCoordsS2F &s = scratch();
    s.setCount(0);
    unsigned nRoom = 0;
    if (isAttitudeKind(nKind)) {
        for (uint32_t i = 0; i < m_poAttitudeBuffer->getCount(); ++i)
            nRoom += m_poAttitudeBuffer->getAt(i)->m_nNumSamples;
        if (m_poAttitudeBuffer->getCount() == 0)
            return nStamp;
    } else {
        nRoom = isDepthKind(nKind)     ? m_poDepthBuffer->getCount()
                : nKind == kSingleKind ? m_poSingleDepthBuffer->getCount()
                                       : m_poHeightBuffer->getCount();
        if (nRoom == 0)
            return nStamp;
    }
    // A request of 0 would double the room: records without samples ask for none.
    if (nRoom > 0)
        s.reserve(nRoom);
    if (isDepthKind(nKind))
        updateDepth(nKind, nMark);
    else if (nKind == kSingleKind)
        updateSingle(nMark);
    else if (nKind == kHeightKind)
        updateHeight(nMark);
    else
        updateAttitude(nKind, nMark);
    merge(nKind);
    return nStamp;
}

bool CRtdTimeSeriesDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    auto selected = [&](unsigned nKind) { return (nSelect >> nKind) & 1u; };
    bool bDepth = false, bSingle = false, bHeight = false, bAttitude = false;
    for (unsigned k = 0; k < kNumSeries; ++k) {
        if (!selected(k))
            continue;
        bDepth |= isDepthKind(k);
        bSingle |= k == kSingleKind;
        bHeight |= k == kHeightKind;
        bAttitude |= isAttitudeKind(k);
    }
    // Always in this order: depth, single-beam depth, height, attitude.
    std::vector<CRtdBuffer *> aoLocked;
    for (auto oEntry : {std::pair<CRtdBuffer *, bool>{m_poDepthBuffer, bDepth},
                        {m_poSingleDepthBuffer, bSingle},
                        {m_poHeightBuffer, bHeight},
                        {m_poAttitudeBuffer, bAttitude}}) {
        if (oEntry.first && oEntry.second) {
            // Taking the locks in one fixed order keeps two decodes from each holding a buffer the
            // other waits for.
            oEntry.first->lock();
            aoLocked.push_back(oEntry.first);
        }
    }
    for (unsigned nKind : kOrder) {
        if (!selected(nKind) || !sourceOf(nKind))
            continue;
        guardedVoid(RTD_SITE, [&] {
            // The stamp is written only after updateSeries returns; if it throws, the old stamp
            // stays.
            m_anSeriesStamp[nKind] = updateSeries(nKind, nConsumerBit | subBitOf(nKind));
        });
    }
    // Held until the last series is done, so that all kinds of one buffer see the same records.
    for (CRtdBuffer *p : aoLocked)
        p->unlock();
    return false;
}
