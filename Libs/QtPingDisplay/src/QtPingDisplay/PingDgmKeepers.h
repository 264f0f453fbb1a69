#pragma once

#include "QtPingDisplay/PingDgmSignal.h"

#include <cstddef>
#include <cstdint>
#include <list>

// Offers one received datagram to the records registered under its id. A record that keeps
// the bytes (store() answers false) owns them and frees them with the records' rule; once one
// has, a further keeper gets its own copy, so that no two records free the same bytes.
class CPingDgmKeepers
{
public:
    // pfWarn reports each exception a record throws.
    CPingDgmKeepers(uint8_t *pData, std::size_t nLen, void (*pfWarn)())
        : m_pData(pData), m_nLen(nLen), m_pfWarn(pfWarn)
    {}

    // Stores into one record and lets it dump; answers store()'s answer. A throwing record
    // counts as a keeper: whether it took the bytes is unknown, so they are never freed.
    template <typename B>
    bool offer(B *poBuffer)
    {
        uint8_t *pOffer = m_pData;
        if (m_bKept) {
            m_aExtra.push_back(copyPingDgm(m_pData, m_nLen));
            pOffer = m_aExtra.back().get();
        }
        bool bReturned = true;
        try {
            bReturned = poBuffer->store(pOffer, long(m_nLen));
        } catch (...) {
            m_pfWarn();
            bReturned = false;
        }
        if (!bReturned) {
            if (pOffer == m_pData)
                m_bKept = true;
            else
                (void)m_aExtra.back().release();
        }
        try {
            poBuffer->dump();
        } catch (...) {
            m_pfWarn();
        }
        return bReturned;
    }
    // True while no record kept the offered bytes themselves: the caller still frees them.
    bool callerOwns() const { return !m_bKept; }

private:
    uint8_t *m_pData;
    std::size_t m_nLen;
    void (*m_pfWarn)();
    bool m_bKept = false;
    std::list<PingDgmBytes> m_aExtra; // copies nobody kept go with this
};
