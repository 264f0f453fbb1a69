/*
 * Copies datagram bytes into pool memory and passes them on in a signal, with one owner at a time.
 */
#include "QtPingDisplay/PingDgmSignal.h"

#include "RealTimeDisplay/RtdDatagramPool.h"

PingDgmBytes copyPingDgm(const void *pData, std::size_t nLen)
{
    return PingDgmBytes(static_cast<uint8_t *>(CRtdDatagramPool::copy(pData, nLen)));
}

// m_pBytes is declared before m_nLen, so the length test sees the pointer already moved in.
CPingDgmSignal::CPingDgmSignal(int nId, void *pContext, PingDgmBytes pBytes, std::size_t nLen)
    : CAppSignal(nId), m_pBytes(std::move(pBytes)), m_nLen(m_pBytes ? nLen : 0)
{
    setContext(pContext);
}

CFsmSignal *CPingDgmSignal::clone() const
{
    return new CPingDgmSignal(getId(), getContext(),
                              m_pBytes ? copyPingDgm(m_pBytes.get(), m_nLen) : PingDgmBytes(),
                              m_nLen);
}

PingDgmBytes CPingDgmSignal::takeBytes()
{
    m_nLen = 0;
    return std::move(m_pBytes);
}
