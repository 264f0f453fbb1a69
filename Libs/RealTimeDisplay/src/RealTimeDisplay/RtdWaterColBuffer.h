#pragma once

#include "RealTimeDisplay/RtdHeadRingBuffer.h"
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"

#include <vector>

// One half of the water-column double buffer: the "#MWC" datagrams of a ping, one ring per
// head, with the beam walk and the CSV dump of debug flag 0x80.
class CRtdWaterColBuffer : public CRtdHeadRingBuffer<CRtdWaterColRecordNDF>
{
public:
    static constexpr unsigned kMaxBeamEntries = 800;
    static constexpr unsigned kBeamEntryBytes = 24;
    static constexpr uint16_t kFirstCsvPing = 24601;
    static constexpr uint16_t kLastCsvPing = 24609;

    // The first bytes of a beam block (header and first samples) and where its samples lie.
    struct SBeamEntry {
        uint8_t aBytes[kBeamEntryBytes] = {};
        size_t nSamplesOffset = 0;
        uint16_t nNumSamples = 0;
    };

    CRtdWaterColBuffer(unsigned nCapacity, unsigned nHeads, bool bCreateNow, const char *szName,
                       gcn::ILogger *poLogger, int nDebugFlags);

    bool store(void *pData, long nLen) override;

    // Clears nBits from every record, so their consumers see them again.
    void makeDirty(unsigned nBits);
    // Range of the current head's datagram times in ms (kept in 32 bits).
    void getRangeTime(unsigned &nMin, unsigned &nMax);

    // Fills the beam table from the record; nMaxSamples also counts beams past the table.
    // Outputs stay untouched when the record has no beams.
    void parseBeams(const CRtdWaterColRecordNDF &r, uint16_t &nMaxSamples, uint16_t &nBeams);
    void dumpCsv(const CRtdWaterColRecordNDF &r);
    const std::vector<SBeamEntry> &getBeamTable() const { return m_aoBeamTable; }

    void dumpBuffer() override;
    void dumpRecord(unsigned nIndex) override;

protected:
    void recordKept(CRtdWaterColRecordNDF &r) override;

private:
    std::vector<SBeamEntry> m_aoBeamTable;
    std::vector<float> m_afCsvWork;
};
