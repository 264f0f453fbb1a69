#pragma once

#include "RealTimeDisplay/RtdDatagramPool.h"

#include <cstdint>

// A record that keeps a datagram as it arrived and lets its users view it as the plain
// structure T. The record owns the bytes (a block of CRtdDatagramPool).
template <typename T>
class CRtdGenericRecord
{
public:
    CRtdGenericRecord() = default;
    virtual ~CRtdGenericRecord() { freeData(); }
    CRtdGenericRecord(const CRtdGenericRecord &) = delete;
    CRtdGenericRecord &operator=(const CRtdGenericRecord &) = delete;

    // Frees the held bytes; returns false.
    virtual bool reset()
    {
        freeData();
        return false;
    }

    // Takes over nLen bytes at pData; true (failure) for a null pointer, false on success.
    virtual bool set(void *pData, unsigned nLen)
    {
        reset();
        if (!pData)
            return true;
        m_pData = static_cast<T *>(pData);
        m_pEnd = static_cast<uint8_t *>(pData) + nLen;
        m_nSize = nLen;
        return false;
    }

    virtual bool isEmpty() { return m_pData == nullptr; }
    virtual bool hasData() { return !isEmpty(); }

    // True when p points into the held bytes.
    virtual bool contains(const void *p)
    {
        const uint8_t *pByte = static_cast<const uint8_t *>(p);
        return m_pData && pByte >= reinterpret_cast<const uint8_t *>(m_pData) && pByte < m_pEnd;
    }

    const T *getData() const { return m_pData; }
    const uint8_t *getBytes() const { return reinterpret_cast<const uint8_t *>(m_pData); }
    uint32_t getSize() const { return m_nSize; }

    uint32_t m_nConsumerBits = 0;

private:
    void freeData()
    {
        CRtdDatagramPool::release(m_pData);
        m_pData = nullptr;
        m_pEnd = nullptr;
        m_nSize = 0;
    }

    T *m_pData = nullptr;
    const uint8_t *m_pEnd = nullptr;
    uint32_t m_nSize = 0;
};
