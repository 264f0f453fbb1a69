#pragma once

#include "RealTimeDisplay/RtdGenericRecord.h"
#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamRecord.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

// The newest runtime-parameter datagram of each sounder; its records keep the datagrams.
class CRtdRuntimeParamBuffer : public CRtdRecordBuffer<CRtdRuntimeParamRecord>
{
public:
    CRtdRuntimeParamBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                           int nDebugFlags);

    // False when a record took the datagram over.
    bool store(void *pData, long nLen) override;

    CRtdRuntimeParamRecord *getRecord(unsigned short nModel, unsigned short nSerial);
    CRtdRuntimeParamRecord *getRecord();

    CRtdSonarConfig m_oSonarConfig;
};

// The newest ping information block of each sounder; its records keep the blocks.
class CRtdPingInfoBuffer : public CRtdRecordBuffer<CRtdGenericRecord<SRtdPingInfo>>
{
public:
    using CRtdRecordBuffer::CRtdRecordBuffer;

    bool store(void *pData, long nLen) override;

    CRtdGenericRecord<SRtdPingInfo> *getRecord();

    CRtdSonarConfig m_oSonarConfig;
};
