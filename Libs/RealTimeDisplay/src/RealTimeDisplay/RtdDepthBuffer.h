#pragma once

#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdDgmLayout.h"
#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

class CRtdByteReader;

// The newest pings of "#MPD" bottom detections. The two datagrams of a dual-head ping are
// joined into one record, which is published when the next ping begins.
class CRtdDepthBuffer : public CRtdRecordBuffer<CRtdDepthRecord>
{
public:
    // Bytes before the first beam entry, and the size of each entry.
    static constexpr unsigned kFixedSize = SRtdMpdLayout::kEntriesAt;
    static constexpr unsigned kEntrySize = SRtdMpdLayout::kEntrySize;

    CRtdDepthBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger, int nDebugFlags,
                    int bNdf);
    ~CRtdDepthBuffer() override;

    void dump() override;
    bool store(void *pData, long nLen) override;

    void getRangeAcross(float &fMin, float &fMax);
    void getRangeDepth(float &fMin, float &fMax);
    void getRangeQualityFactor(unsigned short &nMin, unsigned short &nMax);
    void getRangeQualityFactorNDF(float &fMin, float &fMax);
    void getRangeReflectivity(short &nMin, short &nMax);
    void getRangeReflectivity(float &fMin, float &fMax);
    void getRangeComputedAcross(float &fMin, float &fMax, bool bAbsolute);
    void getRangeComputedDepth(float &fMin, float &fMax);
    void getRangeComputedReflectivity(float &fMin, float &fMax);
    void getRangeTime(unsigned &nMin, unsigned &nMax);
    void getRangeTimeNDF(unsigned long long &nMin, unsigned long long &nMax);

    void dumpBuffer() override;
    void dumpRecord(unsigned nIndex) override;

    CRtdSonarConfig &sonarConfig() { return m_oSonarConfig; }
    bool isNdf() const { return m_bNdf != 0; }

protected:
    void clearLocked() override;

private:
    bool storeLocked(const CRtdByteReader &oDgm);
    // One head, or receiver 0 or 1 of two: the only heads a record has room for.
    static bool hasValidHeads(const CRtdByteReader &oDgm);
    void publish(CRtdDepthRecord *poRecord);
    CRtdDepthRecord *joinablePending(const CRtdByteReader &oDgm) const;
    void logStore(const char *szText) const;
    template <typename V, typename F>
    void rangeOverRecords(V &vMin, V &vMax, V vStartMin, V vStartMax, F &&fRecordRange);

    uint8_t m_bNdf;
    CRtdSonarConfig m_oSonarConfig;
    CRtdDepthRecord *m_poPending = nullptr;
    uint8_t m_bStoreLog;
};
