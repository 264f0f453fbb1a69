#include "RealTimeDisplay/RtdStaveDecoder.h"

#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDgmHeader.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"

#include <algorithm>
#include <cmath>

CRtdStaveData *CRtdStaveDecoder::getData(unsigned nHead)
{
    // The images live as long as the process and go with it: freed at exit they would be
    // walked row by row, tens of thousands of blocks and a hundred megabytes touched once more
    // (read back from swap on a busy machine) after the station had closed, which held the
    // end of a terminated station for seconds. Nor can a decoder thread still at work meet
    // an image that was taken apart.
    static CRtdStaveData *const s_poHead1 = new CRtdStaveData(kRows, kCols);
    static CRtdStaveData *const s_poHead2 = new CRtdStaveData(kRows, kCols);
    return nHead == 0 ? s_poHead1 : s_poHead2;
}

CRtdStaveDecoder::CRtdStaveDecoder(const char *szName, gcn::ILogger *poLogger, uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags), m_aoCellRow(kCols), m_afValueRow(kCols)
{
    m_oColorMap.setHueRange(270, 310);
    m_oColorMap.setDirection(0);
    m_oColorMap.setRange(-60, 10);
    m_oColorMap.setBelowRangeMode(CGfxSbColorMap::kClamp);
    m_oColorMap.setAboveRangeMode(CGfxSbColorMap::kClamp);
    const float aBase[6][3]
        = {{1, 0, 0}, {1, 1, 0}, {0.5f, 1, 0.5f}, {0, 1, 1}, {0, 0, 1}, {0.5f, 0, 0}};
    m_oColorMap.setBaseColors(&aBase[0][0], 6);
    for (unsigned h = 0; h < 2; ++h)
        getData(h)->setSize(m_nRows, m_nCols, true);
}

void CRtdStaveDecoder::reset()
{
    for (unsigned h = 0; h < 2; ++h)
        getData(h)->clear(true, m_nEmptyColor);
}

bool CRtdStaveDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    if (!m_poStaveBuffer)
        return false;
    if (m_bForce)
        return true;
    return m_poStaveBuffer->isDirty(CRtdDoubleBuffer::eBufferA, nConsumerBit);
}

// The blocks are bounded by the datagram and by their own size: a block holds its label
// and at most (size - 4) / 2 staves, and no block reaches past the datagram's end.
void CRtdStaveDecoder::drawRecord(CRtdStaveData &d, const CRtdStaveRecordNDF &r, bool bFirst,
                                  uint32_t &j)
{
    const CRtdByteReader oDgm(r.getBytes(), r.getSize());
    const uint16_t nStart = oDgm.u16(kStartSampleAt);
    const uint16_t nStaves = oDgm.u16(kNumStavesAt);
    const uint32_t nSamples = oDgm.u32(kNumSamplesAt);
    const float fSpeed = oDgm.f32(kSoundSpeedAt);
    const float fRate = oDgm.f32(kSampleRateAt);
    const uint16_t nBlockBytes = oDgm.u16(kBlockBytesAt);
    if (bFirst) {
        d.m_fSampleRate = fRate;
        d.m_fSoundSpeed = fSpeed;
        d.m_nStartSample = nStart;
        d.m_nNumSamples = static_cast<uint16_t>(nSamples);
        d.m_nOne = 1;
        d.m_nNumStaves = nStaves;
        // Without a usable sample rate there is no distance per sample: the ranges stay 0
        // rather than becoming infinite or no number for the axes.
        const bool bRate = std::isfinite(fRate) && fRate != 0.0f;
        d.m_fStartRange = bRate ? nStart * fSpeed / (2.0f * fRate) : 0.0f;
        d.m_fEndRange = bRate ? (static_cast<float>(nStart) + static_cast<float>(nSamples)) * fSpeed
                                    / (2.0f * fRate)
                              : 0.0f;
    }
    if (nBlockBytes < 4 || oDgm.size() < kBlocksAt)
        return;
    const uint32_t nCells = std::min<uint32_t>(
        {nStaves, m_nCols, (nBlockBytes - 4u) / 2u, static_cast<uint32_t>(m_aoCellRow.size())});
    const size_t nBlocks = std::min<size_t>(nSamples, (oDgm.size() - kBlocksAt) / nBlockBytes);
    for (size_t s = 0; s < nBlocks && j < d.m_nRows; ++s) {
        const size_t nAt = kBlocksAt + s * nBlockBytes;
        const auto fLabel
            = static_cast<float>(rtdTruncate(double(oDgm.f32(nAt) * 100.0f), INT32_MIN, INT32_MAX));
        for (uint32_t l = 0; l < nCells; ++l) {
            const int16_t nRaw = oDgm.i16(nAt + 4 + 2 * l);
            CRtdStaveData::SGridCell &c = m_aoCellRow[l];
            m_afValueRow[l] = static_cast<float>(nRaw) / 10.0f;
            m_oColorMap.getColor(m_afValueRow[l], c.r, c.g, c.b, false);
            c.nSample = static_cast<uint16_t>(s);
            c.nStave = static_cast<uint16_t>(l + 1);
            c.fLabel = fLabel;
            c.nRaw = nRaw;
        }
        d.addRow(m_aoCellRow.data(), nCells);
        d.setRowLabel(j, fLabel);
        ++j;
    }
}

bool CRtdStaveDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    if (!m_poStaveBuffer) {
        m_bForce = 0;
        return false;
    }
    bool bDrawn = false;
    guardedVoid(RTD_SITE, [&] {
        CRtdStaveDoubleBuffer::CReadLock oLock(*m_poStaveBuffer);
        CRtdStaveBuffer *poHalf = oLock.getHalf(CRtdDoubleBuffer::eBufferA);
        if (!poHalf)
            return;
        if (poHalf->getNumHeads() == 1 && getData(1)->m_bAllocated)
            getData(1)->free();
        for (unsigned h = 0; h < poHalf->getNumHeads() && h < 2; ++h) {
            CRtdStaveData &d = *getData(h);
            d.ensureAllocated();
            d.clear(true, m_nEmptyColor);
            uint32_t j = 0;
            bool bFirst = true;
            for (unsigned i = 0; CRtdStaveRecordNDF *r = poHalf->getRecord(h, i); ++i) {
                if (!r->hasData()
                    || ((r->m_nConsumerBits & nConsumerBit) == nConsumerBit && !m_bForce))
                    continue;
                drawRecord(d, *r, bFirst, j);
                bFirst = false;
                r->m_nConsumerBits |= nConsumerBit;
                bDrawn = true;
            }
        }
    });
    m_bForce = 0;
    return bDrawn;
}
