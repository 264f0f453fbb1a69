#pragma once

#include "RealTimeDisplay/RtdDoubleBuffer.h"
#include "RealTimeDisplay/RtdStaveBuffer.h"

// The stave pings ("#MST", and the legacy 'm' datagrams) in two halves; a new ping counter
// swaps them.
class CRtdStaveDoubleBuffer : public CRtdDoubleBuffer
{
public:
    // A stave datagram shorter than this holds no whole ping.
    static constexpr unsigned kMinMstSize = 1080;
    static constexpr unsigned kMinLegacySize = 20;

    class CReadLock : public CRtdDoubleBuffer::CReadLock
    {
    public:
        explicit CReadLock(CRtdStaveDoubleBuffer &oOwner) : CRtdDoubleBuffer::CReadLock(oOwner) {}
        CRtdStaveBuffer *getHalf(EBuffer e) const
        {
            return static_cast<CRtdStaveBuffer *>(getBuffer(e));
        }
    };

    CRtdStaveDoubleBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                          unsigned nDebugFlags);
    ~CRtdStaveDoubleBuffer() override;

    bool store(void *pData, long nLen) override;

    // Hands a sounder description to both halves, as they are embedded.
    void setSonarConfig(const CRtdSonarConfig &oConfig);

private:
    CRtdStaveBuffer m_oHalf1;
    CRtdStaveBuffer m_oHalf2;
    int m_nLegacyMarker = -1;
    int m_nLastPingCounter = -1;
};
