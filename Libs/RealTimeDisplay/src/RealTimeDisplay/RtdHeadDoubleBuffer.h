#pragma once

#include "RealTimeDisplay/RtdDoubleBuffer.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <mutex>

// A double buffer whose halves are per-head rings of kept datagrams (THalf: the stave or the
// water-column half), embedded as members. What stays to the derived class is the rule that
// tells a datagram of a new ping.
template <typename THalf>
class CRtdHeadDoubleBuffer : public CRtdDoubleBuffer
{
public:
    class CReadLock : public CRtdDoubleBuffer::CReadLock
    {
    public:
        explicit CReadLock(CRtdHeadDoubleBuffer &oOwner) : CRtdDoubleBuffer::CReadLock(oOwner) {}
        THalf *getHalf(EBuffer e) const { return static_cast<THalf *>(getBuffer(e)); }
    };

    CRtdHeadDoubleBuffer(unsigned nCapacity, const char *szName, gcn::ILogger *poLogger,
                         unsigned nDebugFlags)
        : CRtdDoubleBuffer(nullptr, nullptr),
          m_oHalf1(nCapacity, 1, true, szName, poLogger, int(nDebugFlags)),
          m_oHalf2(nCapacity, 1, true, szName, poLogger, int(nDebugFlags))
    {
        attachHalves(m_oHalf1, m_oHalf2, szName);
    }

    // Hands a sounder description to both halves, as they are embedded.
    void setSonarConfig(const CRtdSonarConfig &oConfig)
    {
        m_oHalf1.setSonarConfig(oConfig);
        m_oHalf2.setSonarConfig(oConfig);
    }

protected:
    // Stores into half B; first, when fNewPing() says the datagram begins a new ping, swaps
    // the halves and clears B. fStored() runs after the store. Answers as store does.
    template <typename FNewPing, typename FStored>
    bool storeInPing(const SRtdSite &oSite, void *pData, long nLen, FNewPing &&fNewPing,
                     FStored &&fStored)
    {
        bool bResult = true;
        guarded(oSite, 0, [&] {
            // Held across the ping change, so a reader sees the swapped halves only with B
            // cleared.
            std::lock_guard<std::recursive_mutex> oLock(readLock());
            if (fNewPing()) {
                swap();
                clear(eBufferB);
            }
            bResult = CRtdDoubleBuffer::store(pData, nLen);
            fStored();
            return 0;
        });
        return bResult;
    }

private:
    THalf m_oHalf1;
    THalf m_oHalf2;
};
