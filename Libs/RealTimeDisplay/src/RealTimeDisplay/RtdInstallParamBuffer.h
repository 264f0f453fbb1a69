#pragma once

#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdInstallParamRecord.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <string>

// The installation datagrams (legacy 'I', "#IIP") of up to capacity sounders, one record
// each, and the receiver state ("#IPU") of those sounders.
class CRtdInstallParamBuffer : public CRtdRecordBuffer<CRtdInstallParamRecord>
{
public:
    CRtdInstallParamBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                           int nDebugFlags, int bNdf);

    // Dumps the buffer only.
    void dump() override;
    // False when a record took the datagram over.
    bool store(void *pData, long nLen) override;

    // The record of that sounder; use it under the buffer lock.
    CRtdInstallParamRecord *getInstallParam(unsigned short nModel, unsigned short nSerial);
    void dumpBuffer() override;

    CRtdSonarConfig &sonarConfig() { return m_oSonarConfig; }
    uint16_t m_nSelModel = 0;
    uint16_t m_nSelSerial = 0;

protected:
    void clearLocked() override;

private:
    bool storeLocked(void *pData, unsigned nLen, bool bIpu);
    CRtdInstallParamRecord *find(uint16_t nModel, uint16_t nSerial) const;

    uint8_t m_bNdf;
    CRtdSonarConfig m_oSonarConfig;
};
