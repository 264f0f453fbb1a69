#pragma once

#include "RealTimeDisplay/RtdDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterColBuffer.h"

// The water-column pings ("#MWC") in two halves; a new ping (by time stamp before version 2,
// by ping counter and swath from version 2) swaps them.
class CRtdWaterColDoubleBuffer : public CRtdDoubleBuffer
{
public:
    // The fixed fields before the transmit sectors.
    static constexpr unsigned kMinMwcSize = 48;

    class CReadLock : public CRtdDoubleBuffer::CReadLock
    {
    public:
        explicit CReadLock(CRtdWaterColDoubleBuffer &oOwner) : CRtdDoubleBuffer::CReadLock(oOwner)
        {}
        CRtdWaterColBuffer *getHalf(EBuffer e) const
        {
            return static_cast<CRtdWaterColBuffer *>(getBuffer(e));
        }
    };

    CRtdWaterColDoubleBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                             unsigned nDebugFlags);
    ~CRtdWaterColDoubleBuffer() override;

    bool store(void *pData, long nLen) override;

    // Hands a sounder description to both halves, as they are embedded.
    void setSonarConfig(const CRtdSonarConfig &oConfig);

private:
    void forgetPing();

    CRtdWaterColBuffer m_oHalf1;
    CRtdWaterColBuffer m_oHalf2;
    int m_nLastPingCounter = -1;
    uint8_t m_nLastSwath = 0xFF;
    uint8_t m_nLastTransducer = 0xFF;
    int64_t m_nLastPingTime = 0;
};
