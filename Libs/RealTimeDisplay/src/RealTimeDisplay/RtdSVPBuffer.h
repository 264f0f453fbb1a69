#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSVPRecord.h"
#include "RealTimeDisplay/RtdSonarConfig.h"
#include "RealTimeDisplay/RtdDgmLayout.h"

#include <vector>

class CRtdByteReader;

// The newest profile of each sounder (legacy 'U' or tagged "#SVP").
class CRtdSVPBuffer : public CRtdRecordBuffer<CRtdSVPRecord>
{
public:
    static constexpr unsigned kLegacyFixedSize = SRtdSvpLegacyLayout::kSamplesAt;
    static constexpr unsigned kNdfFixedSize = SRtdSvpLayout::kSamplesAt;

    // The format flag is taken like every buffer's; the datagram's own marker decides how a
    // profile is read, so the flag is not kept.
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
};
