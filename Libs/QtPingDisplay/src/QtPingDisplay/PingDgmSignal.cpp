#include "QtPingDisplay/PingDgmSignal.h"

#include <cstring>

PingDgmBytes copyPingDgm(const void *pData, std::size_t nLen)
{
    PingDgmBytes p(static_cast<uint8_t *>(::operator new(nLen ? nLen : 1)));
    if (nLen)
        std::memcpy(p.get(), pData, nLen);
    return p;
}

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
