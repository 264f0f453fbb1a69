#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <vector>

class CRtdByteReader;

// One sound-velocity profile: depths and sound speeds as integers.
class CRtdSVPRecord
{
public:
    static constexpr unsigned kDefaultSamples = 2000;

    explicit CRtdSVPRecord(uint16_t nCapacity = kDefaultSamples);
    virtual ~CRtdSVPRecord() = default;

    void reset();
    void getRangeDepth(uint32_t &nMin, uint32_t &nMax) const;
    void getRangeSpeed(uint32_t &nMin, uint32_t &nMax) const;

    uint16_t m_nCapacity;
    uint16_t m_nModel = 0;
    uint32_t m_nDate = 0;
    uint32_t m_nTime = 0;
    uint16_t m_nSeqCount = 0;
    uint16_t m_nSerial = 0;
    uint32_t m_nSvpDate = 0;
    uint32_t m_nSvpTime = 0;
    uint16_t m_nNumSamples = 0; // as announced; readers use the smaller of this and the capacity
    uint16_t m_nDepthResolution = 0;
    std::vector<int32_t> m_anDepth; // legacy: in depth-resolution units; tagged: cm
    std::vector<int32_t> m_anSpeed; // dm/s
    uint32_t m_nConsumerBits = 0;
};

// The newest profile of each sounder (legacy 'U' or tagged "#SVP").
class CRtdSVPBuffer : public CRtdRecordBuffer<CRtdSVPRecord>
{
public:
    static constexpr unsigned kLegacyFixedSize = 28;
    static constexpr unsigned kNdfFixedSize = SRtdSvpLayout::kSamplesAt;

    CRtdSVPBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger, int nDebugFlags,
                  int bNdf);

    bool store(void *pData, long nLen) override;
    bool storeMxxFmt(void *pData, long nLen);
    bool storeNDF(void *pData, long nLen);

    // The profile of the configured sounder, else the newest one; use under the lock.
    CRtdSVPRecord *getCurrentSVP();

    void dumpRecord(unsigned nIndex) override;

    CRtdSonarConfig m_oSonarConfig;

private:
    CRtdSVPRecord *recordFor(uint16_t nModel, uint16_t nSerial, bool bTell);

    uint8_t m_bNdf;
};
