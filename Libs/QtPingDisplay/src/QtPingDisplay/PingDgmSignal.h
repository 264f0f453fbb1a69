#pragma once

#include "QtAppFramework/FsmSignal.h"
#include "RealTimeDisplay/RtdDatagramPool.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Datagram bytes on their way from the classifier to the buffers. They live in the datagram
// pool because the records that keep a datagram (CRtdGenericRecord and its kin) give what
// they keep back to it; one allocation rule from the socket to the ring buffers, whoever
// ends up freeing the bytes.
struct SPingDgmDelete {
    void operator()(uint8_t *p) const { CRtdDatagramPool::release(p); }
};
using PingDgmBytes = std::unique_ptr<uint8_t, SPingDgmDelete>;

// A copy of nLen bytes in the records' allocation.
PingDgmBytes copyPingDgm(const void *pData, std::size_t nLen);

// A datagram signal: the id from the classifier and the datagram, which the signal owns
// until a job takes it. It carries no CFsmSignal payload (that one is freed with delete[]).
class CPingDgmSignal : public CAppSignal
{
public:
    CPingDgmSignal(int nId, void *pContext, PingDgmBytes pBytes, std::size_t nLen);
    CFsmSignal *clone() const override;
    bool fromPeer() const override { return true; }
    std::size_t byteCount() const override { return m_nLen; }

    const uint8_t *bytes() const { return m_pBytes.get(); }
    std::size_t length() const { return m_nLen; }
    // Hands the bytes to the caller; the signal is empty afterwards.
    PingDgmBytes takeBytes();

private:
    PingDgmBytes m_pBytes;
    std::size_t m_nLen;
};
