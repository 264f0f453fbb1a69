/*
 * Turns depth records into rows of one process-wide grid and colours them. decode() walks the
 * depth buffer under its lock, takes the records that lack the consumer's bit, and marks them so
 * that they are not added twice. isDirty() compares the store count remembered by the last decode,
 * and reset() empties the grid and makes the next decode() report a change.
 */
#include "RealTimeDisplay/RtdCCDDecoder.h"

#include "RealTimeDisplay/RtdDepthBuffer.h"

// Every decoder of this class works on this same grid, so a resize or reset by one shows in all.
CRtdCCDData *CRtdCCDDecoder::getData()
{
    // Lives as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdCCDData *const s_poData = new CRtdCCDData(kRows, kCols);
    return s_poData;
}

CRtdCCDDecoder::CRtdCCDDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags), m_afDepthRow(kCols), m_aoCellRow(kCols)
{
    m_oColorMap.setHueRange(0, 270);
    m_oColorMap.setDirection(1);
    m_oColorMap.setBelowRangeMode(CGfxSbColorMap::kClamp);
    m_oColorMap.setAboveRangeMode(CGfxSbColorMap::kClamp);
}

void CRtdCCDDecoder::reset()
{
    getData()->fill(0);
    m_bResetPending = 1;
}

bool CRtdCCDDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    bool bAdded = false;
    if (m_poDepthBuffer) {
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*m_poDepthBuffer);
            CRtdCCDData &d = *getData();
            for (uint32_t i = 0; i < m_poDepthBuffer->getCount(); ++i) {
                CRtdDepthRecord *r = m_poDepthBuffer->getAt(i);
                // Skips records this consumer has already had: with bit 0x002, a record whose bits
                // are 0x003 is passed over and one with 0x001 is taken.
                if (!r || (r->m_nConsumerBits & nConsumerBit) == nConsumerBit)
                    continue;
                // The beams the record can hold: a datagram may announce more than it brings.
                const uint32_t n = std::min(r->getNumBeams(), r->getHead(0).nBeamCapacity
                                                                  + r->getHead(1).nBeamCapacity);
                // The grid follows the beam count both ways, while the row vectors just grow:
                // going from 127 to 256 and then 200 beams leaves them at 256. A record without
                // beams keeps the grid's width.
                if (n != d.m_nCols && n > 0) {
                    d.resize(m_nRows, n, 0);
                    m_nCols = n;
                    if (m_afDepthRow.size() < n) {
                        m_afDepthRow.resize(n);
                        m_aoCellRow.resize(n);
                    }
                    logData("*** Grid Size Changed ***  Rows: %d, Cols: %d", int(m_nRows), int(n));
                }
                const uint32_t nCells = std::min<uint32_t>(n, d.m_nCols);
                for (uint32_t j = 0; j < nCells && j < m_aoCellRow.size(); ++j) {
                    // Column j counts across both heads; getBeamIndex() splits it into head h and
                    // beam k.
                    unsigned h = 0;
                    unsigned k = 0;
                    r->getBeamIndex(j, h, k);
                    m_afDepthRow[j] = r->getComputedDepth(h, k);
                    m_aoCellRow[j].value = r->getDetectionType(h, k) != 0
                                               ? m_afDepthRow[j]
                                               : CRtdGridData::kEmptyValue;
                }
                r->m_nConsumerBits |= nConsumerBit;
                d.addRow(m_aoCellRow.data(), nCells);
                bAdded = true;
            }
            // Runs even when no row was added, so a changed colour map reaches the rows already
            // there.
            d.updateColors(m_oColorMap);
            m_nLastCount = m_poDepthBuffer->getStoreCount();
        });
    }
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bAdded;
}

bool CRtdCCDDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    return m_poDepthBuffer && m_poDepthBuffer->isDirty(m_nLastCount);
}
