#pragma once

#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdDatagramPool.h"

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace pingtest {

// Keeps every datagram it is offered, frees with the records' rule, and may throw in dump.
class CKeepingBuffer : public CRtdBuffer
{
public:
    explicit CKeepingBuffer(bool bThrowInDump)
        : CRtdBuffer("KEEP", nullptr, 0), m_bThrow(bThrowInDump)
    {}
    ~CKeepingBuffer() override
    {
        for (void *p : m_apKept)
            CRtdDatagramPool::release(p);
    }
    bool store(void *pData, long nLen) override
    {
        m_apKept.push_back(pData);
        m_astrKept.emplace_back(static_cast<const char *>(pData), size_t(nLen));
        return false;
    }
    void dump() override
    {
        if (m_bThrow)
            throw std::runtime_error("dump failed");
    }
    std::vector<void *> m_apKept;
    std::vector<std::string> m_astrKept;

private:
    bool m_bThrow;
};

} // namespace pingtest
