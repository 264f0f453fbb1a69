#pragma once

#include "RealTimeDisplay/RtdGenericRecord.h"
#include "RealTimeDisplay/RtdRecordBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

// Byte layout of the legacy runtime-parameter datagram (52 bytes); only the fields the
// station reads are named, the rest is carried unchanged.
struct MxXRuntimeRec {
    static constexpr unsigned kSize = 52;
    static constexpr unsigned kModelOffset = 2;
    static constexpr unsigned kSerialOffset = 14;
    static constexpr unsigned kMode2Offset = 35;
    uint8_t aBytes[kSize];
};

// 40-byte ping information block: model and serial first, the rest carried unchanged.
struct SRtdPingInfo {
    static constexpr unsigned kSize = 40;
    uint8_t aBytes[kSize];
};

class CRtdRuntimeParamRecord : public CRtdGenericRecord<MxXRuntimeRec>
{
public:
    uint16_t getModel() const;
    uint16_t getSerial() const;
    uint8_t getMode2() const;
};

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
