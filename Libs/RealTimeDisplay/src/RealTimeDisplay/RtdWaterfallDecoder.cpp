/*
 * Turns depth records into rows of one of two process-wide data sets, one for the buffer path and
 * one for the record path. decode takes either the single record it is given or walks the depth
 * buffer, and both ways end in pushRecord, which gathers the beams into scratch arrays and pushes
 * them as one row. A consumer bit left on the record keeps the same consumer from pushing it
 * twice. The record path runs under recordDataMutex, the buffer path under the depth buffer's own
 * lock.
 */
#include "RealTimeDisplay/RtdWaterfallDecoder.h"

#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdWaterfallData.h"

#include <algorithm>

namespace {
// Above this many beams a two-head ping's swaths are drawn apart.
constexpr uint32_t kJoinLimit = 255;
} // namespace

CRtdWaterfallData *CRtdWaterfallDecoder::getData(bool bRecordPath)
{
    // Lives as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdWaterfallData *const s_poBuffer = new CRtdWaterfallData(kRows, kMaxBeams);
    static CRtdWaterfallData *const s_poRecord = new CRtdWaterfallData(kRows, kMaxBeams);
    return bRecordPath ? s_poRecord : s_poBuffer;
}

std::recursive_mutex &CRtdWaterfallDecoder::recordDataMutex()
{
    // Recursive because the display already holds it when it calls setAcrossUnits, which locks it
    // again.
    static std::recursive_mutex s_oMutex;
    return s_oMutex;
}

CRtdWaterfallDecoder::CRtdWaterfallDecoder(const char *szName, gcn::ILogger *poLogger,
                                           uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags), m_anValid(kMaxBeams), m_anDepth(kMaxBeams),
      m_anAcross(kMaxBeams)
{}

void CRtdWaterfallDecoder::reset()
{
    const std::lock_guard<std::recursive_mutex> oLock(recordDataMutex());
    getData(false)->reset();
    getData(true)->reset();
    // Makes the next decode return true even if it visits no record, so the emptied grid gets
    // shown.
    m_bResetPending = 1;
}

void CRtdWaterfallDecoder::setAcrossUnits(int nUnits)
{
    m_nAcrossUnits = nUnits;
    // Both sets are cleared so that rows pushed under the old units do not stay beside new ones.
    const std::lock_guard<std::recursive_mutex> oLock(recordDataMutex());
    getData(false)->reset();
    getData(true)->reset();
}

void CRtdWaterfallDecoder::pushRecord(CRtdWaterfallData &d, CRtdDepthRecord &r,
                                      uint32_t nConsumerBit)
{
    // A push reads a full grid row, so beams past this ping's count must go out as invalid zeros,
    // not as leftovers of the previous ping.
    std::fill(m_anValid.begin(), m_anValid.end(), uint8_t(0));
    std::fill(m_anDepth.begin(), m_anDepth.end(), 0);
    std::fill(m_anAcross.begin(), m_anAcross.end(), 0);
    if ((r.m_nConsumerBits & nConsumerBit) == nConsumerBit)
        return;
    // The beams the record can hold: a datagram may announce more than it brings.
    const uint32_t nLen
        = std::min(r.getNumBeams(), r.getHead(0).nBeamCapacity + r.getHead(1).nBeamCapacity);
    // The grid only grows here, and growing lays it out again, which drops the earlier pings.
    if (d.m_nBeams < nLen)
        d.setSize(kRows, nLen);
    const size_t nRow = std::max<size_t>(d.m_nBeams, kMaxBeams);
    if (m_anValid.size() < nRow) {
        m_anValid.resize(nRow);
        m_anDepth.resize(nRow);
        m_anAcross.resize(nRow);
    }
    const uint32_t nCount = std::min({nLen, d.m_nBeams, kMaxBeams});
    for (uint32_t i = 0; i < nCount; ++i) {
        unsigned h = 0;
        unsigned j = 0;
        r.getBeamIndex(i, h, j);
        // Values are kept in hundredths, so 12.5 becomes 1250. The int32 limits matter because
        // converting a double outside them is undefined.
        m_anDepth[i] = static_cast<int32_t>(
            rtdTruncate(double(r.getComputedDepth(h, j) * 100.0f), INT32_MIN, INT32_MAX));
        m_anAcross[i] = static_cast<int32_t>(
            rtdTruncate(double(r.getComputedAcross(h, j) * 100.0f), INT32_MIN, INT32_MAX));
        m_anValid[i] = r.getDetectionType(h, j) != 0 ? 1 : 0;
    }
    // Marks the second head's first beam invalid to part the swaths: two heads of 200 beams make
    // 400, above the limit, so beam 200 is dropped. The last test keeps the write within the beams
    // just filled.
    const uint32_t nHead1 = r.getHead(0).nNumBeams;
    if (r.getNumHeads() == 2 && nLen > kJoinLimit && m_nAcrossUnits == 1 && nHead1 < nCount)
        m_anValid[nHead1] = 0;
    if (m_nAcrossUnits == 1)
        d.pushRow(m_anValid.data(), m_anDepth.data(), m_anAcross.data());
    else
        d.pushRowDepthOnly(m_anValid.data(), m_anDepth.data());
    // Set only after the push, so an exception before this point leaves the record unmarked.
    r.m_nConsumerBits |= nConsumerBit;
}

bool CRtdWaterfallDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect,
                                  CRtdDepthRecord *poRecord)
{
    bool bVisited = false;
    if (poRecord) {
        const std::lock_guard<std::recursive_mutex> oLock(recordDataMutex());
        guardedVoid(RTD_SITE, [&] {
            // Set before the push, so a record this consumer has already taken still counts as
            // visited.
            bVisited = true;
            pushRecord(*getData(true), *poRecord, nConsumerBit);
        });
    } else if (m_poDepthBuffer) {
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*m_poDepthBuffer);
            const uint32_t nCount = m_poDepthBuffer->getCount();
            // Without m_bDecodeAll only the last entry is taken: of 8 records, just number 7.
            const uint32_t nFirst = m_bDecodeAll || nCount == 0 ? 0 : nCount - 1;
            for (uint32_t i = nFirst; i < nCount; ++i) {
                CRtdDepthRecord *r = m_poDepthBuffer->getAt(i);
                if (!r)
                    continue;
                bVisited = true;
                pushRecord(*getData(false), *r, nConsumerBit);
            }
            // Read while the buffer is still locked, so a ping stored later still shows up as
            // dirty.
            m_nLastCount = m_poDepthBuffer->getStoreCount();
        });
    }
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bVisited;
}

bool CRtdWaterfallDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    return m_poDepthBuffer && m_poDepthBuffer->isDirty(m_nLastCount);
}
