#include "RealTimeDisplay/RtdSonarImageDecoder.h"

#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "VTUtils/NmeaUtils.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace {
std::atomic<int64_t> g_nNewestTime{0};

int64_t timeOf(const CRtdSonarImageRecord &r)
{
    return static_cast<int64_t>(dateTimeToEpochMs(r.m_nDate, r.m_nTime));
}
} // namespace

CRtdSonarImageData *CRtdSonarImageDecoder::getData()
{
    // Lives as long as the process, freed with it (see CRtdStaveDecoder::getData).
    static CRtdSonarImageData *const s_poData = new CRtdSonarImageData(kRows, kCols);
    return s_poData;
}

int64_t CRtdSonarImageDecoder::getNewestTime() { return g_nNewestTime.load(); }

CRtdSonarImageDecoder::CRtdSonarImageDecoder(const char *szName, gcn::ILogger *poLogger,
                                             uint32_t nDebugFlags)
    : CRtdDecoder(szName, poLogger, nDebugFlags), m_afIntensity(getData()->m_nCols),
      m_nRows(getData()->m_nRows), m_nCols(getData()->m_nCols), m_aoCellRow(getData()->m_nCols)
{
    resetMarks();
}

void CRtdSonarImageDecoder::resetMarks()
{
    for (CSIDTimeMark &m : getData()->m_aoMarks)
        m.reset();
}

// A reset starts a blank image (a new connection): lines older than the last image's newest
// must be drawn again, and no mark may label a row that is gone.
void CRtdSonarImageDecoder::reset()
{
    getData()->fill(fillColor());
    resetMarks();
    g_nNewestTime.store(0);
    m_nPingCount = 0;
    m_nCounterSeen = 0;
    m_bResetPending = 1;
}

void CRtdSonarImageDecoder::resize(uint32_t nRows, uint32_t nCols)
{
    if (nCols > m_afIntensity.size()) {
        m_afIntensity.resize(nCols);
        m_aoCellRow.resize(nCols);
    }
    // A display resized by a few pixels (a band, a layout, a neighbour floated out) keeps the
    // picture the surveyor looks back at: the rows drawn stay, fitted into the new size, and
    // so do the time marks of the rows that stay.
    const uint32_t nOldRows = getData()->m_nRows;
    if (nRows != m_nRows || nCols != m_nCols) {
        getData()->resizeKeepingRows(nRows, nCols, fillColor());
        if (nRows && nCols) {
            m_nRows = nRows;
            m_nCols = nCols;
        }
    }
    keepMarks(nOldRows, getData()->m_nRows);
    m_nPingCount = 0;
}

// The newest rows stay newest through a resize: a mark keeps its distance from the newest
// row, and goes with its row when that row no longer fits.
void CRtdSonarImageDecoder::keepMarks(uint32_t nOldRows, uint32_t nNewRows)
{
    for (CSIDTimeMark &m : getData()->m_aoMarks) {
        if (!m.m_bValid)
            continue;
        m.m_nRow = int32_t(int64_t(m.m_nRow) - int64_t(nOldRows) + int64_t(nNewRows));
        if (m.m_nRow < 1)
            m.reset();
    }
}

void CRtdSonarImageDecoder::setColorCode(int32_t nCode)
{
    if (nCode == m_nColorCode)
        return;
    m_nColorCode = nCode;
    getData()->invert();
}

// From a brightness of 0 every colour is black and nothing can scale it back: the cells
// are then left as they are rather than divided by zero.
void CRtdSonarImageDecoder::setBrightness(float fBrightness)
{
    m_fBrightness = fBrightness;
    CRtdSonarImageData &d = *getData();
    if (d.m_fBrightness != 0.0f) {
        const float fScale = fBrightness / d.m_fBrightness;
        for (uint32_t nRow = 0; nRow < d.m_nRows; ++nRow)
            for (uint32_t nCol = 0; nCol < d.m_nCols; ++nCol) {
                CRtdGridData::SGridCell *c = d.getCell(nRow, nCol);
                c->r *= fScale;
                c->g *= fScale;
                c->b *= fScale;
            }
    }
    d.m_fBrightness = fBrightness;
}

// A window whose top equals its bottom has no width: everything at or above it is 0,
// everything below it 1.
float CRtdSonarImageDecoder::intensityOf(int8_t nAmplitude) const
{
    if (nAmplitude == kNoData)
        return 1.0f;
    const int nHi = m_nAmplMax + 128;
    const int nLo = m_nAmplMin + 128;
    const int nClamped = std::min(nHi, std::max(nLo, nAmplitude + 128));
    if (nHi == nLo)
        return nAmplitude + 128 >= nHi ? 0.0f : 1.0f;
    return static_cast<float>(nHi - nClamped) / static_cast<float>(nHi - nLo);
}

// Fewer than five rows would give a spacing of 0; marks then come every ping.
uint32_t CRtdSonarImageDecoder::markSpacing() const
{
    const double dRatio = m_nCols ? double(m_nRows) / double(m_nCols) : 1.0;
    const uint32_t nDiv = dRatio <= 0.25 ? 2 : dRatio <= 0.5 ? 3 : dRatio <= 0.75 ? 4 : 5;
    return std::max(1u, m_nRows / nDiv);
}

void CRtdSonarImageDecoder::drawRecord(CRtdSonarImageRecord &r, uint32_t nConsumerBit,
                                       int64_t nTime)
{
    CRtdSonarImageData &d = *getData();
    const uint32_t w = std::min<uint32_t>(d.m_nCols, static_cast<uint32_t>(m_afIntensity.size()));
    const uint32_t k = r.m_nNumCells;
    if (k == w) {
        for (uint32_t j = 0; j < w; ++j)
            m_afIntensity[j] = intensityOf(r.getCell(static_cast<uint16_t>(j)));
    } else if (k > w) {
        // A line made for a wider picture (sent before the unit heard of this picture's width)
        // still spans the unit's swath: it is fitted into the columns, each taking the cell
        // under its middle, so nadir stays in the middle. Its first columns alone drew the
        // port side across the whole picture, a smeared band with nadir's bright edge off
        // centre until the lines of the new width came.
        for (uint32_t j = 0; j < w; ++j)
            m_afIntensity[j] = intensityOf(
                r.getCell(static_cast<uint16_t>((2 * uint64_t(j) + 1) * k / (2 * uint64_t(w)))));
    } else {
        std::fill(m_afIntensity.begin(), m_afIntensity.begin() + w, 1.0f);
        const uint32_t nFirst = (w - k) / 2;
        for (uint32_t j = 0; j < k; ++j)
            m_afIntensity[nFirst + j] = intensityOf(r.getCell(static_cast<uint16_t>(j)));
    }
    r.m_nConsumerBits |= nConsumerBit;
    ++m_nRecordsProcessed;
    for (uint32_t j = 0; j < w; ++j) {
        const float f = m_nColorCode == 0 ? m_fBrightness * m_afIntensity[j]
                                          : (1.0f - m_afIntensity[j]) * m_fBrightness;
        m_aoCellRow[j] = CRtdGridData::SGridCell{f, f, f, m_afIntensity[j]};
    }
    d.addRow(m_aoCellRow.data(), w);
    for (CSIDTimeMark &m : d.m_aoMarks)
        if (m.m_bValid)
            --m.m_nRow;
    ++m_nPingCount;
    if (m_nPingCount % markSpacing() == 0) {
        CSIDTimeMark &m = d.nextMark();
        m.reset();
        m.m_nRow = static_cast<int32_t>(d.m_nRows);
        m.m_nTime = r.m_nTime;
        m.m_nDate = r.m_nDate;
        m.m_bValid = 1;
    }
    int64_t nNewest = g_nNewestTime.load();
    while (nTime > nNewest && !g_nNewestTime.compare_exchange_weak(nNewest, nTime)) {}
}

bool CRtdSonarImageDecoder::decode(uint32_t nConsumerBit, uint32_t nSelect)
{
    bool bAdded = false;
    if (m_poSonarBuffer) {
        guardedVoid(RTD_SITE, [&] {
            CRtdBufferLock oLock(*m_poSonarBuffer);
            const uint32_t nStores = m_poSonarBuffer->getStoreCount();
            m_nRecordsBuffered = nStores - m_nCounterSeen;
            m_nCounterSeen = nStores;
            m_nRecordsProcessed = 0;
            // The lines not read yet, oldest first.
            std::vector<std::pair<int64_t, CRtdSonarImageRecord *>> aoOrder;
            for (uint32_t i = 0; i < m_poSonarBuffer->getCount(); ++i) {
                CRtdSonarImageRecord *r = m_poSonarBuffer->getAt(i);
                if (r && (r->m_nConsumerBits & nConsumerBit) != nConsumerBit)
                    aoOrder.emplace_back(timeOf(*r), r);
            }
            std::stable_sort(aoOrder.begin(), aoOrder.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            bool bNearSeen = false;
            for (std::size_t i = 0; i < aoOrder.size(); ++i) {
                CRtdSonarImageRecord &r = *aoOrder[i].second;
                const int64_t nTime = aoOrder[i].first;
                const int64_t nNewest = g_nNewestTime.load();
                if (nNewest != 0 && nTime > nNewest + kMaxLeadMs) {
                    if (bNearSeen) {
                        r.m_nConsumerBits |= nConsumerBit;
                        ++m_nRecordsAhead;
                        continue;
                    }
                    // Alone it waits for the next line to tell a jump from a bad clock.
                    if (i + 1 == aoOrder.size() || aoOrder[i + 1].first - nTime > kMaxLeadMs)
                        continue;
                } else if (nTime < nNewest) {
                    if (nNewest - nTime <= kMaxLeadMs) {
                        r.m_nConsumerBits |= nConsumerBit;
                        bNearSeen = true;
                        continue;
                    }
                    g_nNewestTime.store(nTime);
                }
                bNearSeen = true;
                drawRecord(r, nConsumerBit, nTime);
                bAdded = true;
            }
            m_nLastCount = nStores;
        });
    }
    if (m_bResetPending) {
        m_bResetPending = 0;
        return true;
    }
    return bAdded;
}

bool CRtdSonarImageDecoder::isDirty(uint32_t nConsumerBit, uint32_t nSelect)
{
    return m_poSonarBuffer && m_poSonarBuffer->isDirty(m_nLastCount);
}

void CRtdSonarImageDecoder::dump()
{
    dumpWith("Sonar Image Data", [&] {
        writeLine("\n # Records Buffered:  %9u", m_nRecordsBuffered);
        writeLine("\n # Records Processed: %9u", m_nRecordsProcessed);
        writeLine("\n # Records Dated Ahead: %9u", m_nRecordsAhead);
    });
}
