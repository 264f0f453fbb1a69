#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Every datagram field is read through this view: it knows where the received bytes end,
// so a field that would reach past them reads as 0 and a caller that walks a counted array
// asks has() before each element. Fields are little-endian whatever the host.
class CRtdByteReader
{
public:
    CRtdByteReader(const void *pData, size_t nLen)
        : m_pData(static_cast<const uint8_t *>(pData)), m_nLen(pData ? nLen : 0)
    {}

    const uint8_t *data() const { return m_pData; }
    size_t size() const { return m_nLen; }

    // True when nWidth bytes starting at nOffset lie inside the datagram.
    bool has(size_t nOffset, size_t nWidth) const
    {
        return m_pData && nOffset <= m_nLen && nWidth <= m_nLen - nOffset;
    }

    uint8_t u8(size_t nOffset) const { return has(nOffset, 1) ? m_pData[nOffset] : 0; }
    int8_t i8(size_t nOffset) const { return static_cast<int8_t>(u8(nOffset)); }
    uint16_t u16(size_t nOffset) const { return le<uint16_t>(nOffset); }
    int16_t i16(size_t nOffset) const { return static_cast<int16_t>(u16(nOffset)); }
    uint32_t u32(size_t nOffset) const { return le<uint32_t>(nOffset); }
    int32_t i32(size_t nOffset) const { return static_cast<int32_t>(u32(nOffset)); }
    uint64_t u64(size_t nOffset) const { return le<uint64_t>(nOffset); }

    float f32(size_t nOffset) const
    {
        const uint32_t nBits = u32(nOffset);
        float f;
        std::memcpy(&f, &nBits, sizeof f);
        return f;
    }

    double f64(size_t nOffset) const
    {
        const uint64_t nBits = u64(nOffset);
        double d;
        std::memcpy(&d, &nBits, sizeof d);
        return d;
    }

    // True when the n bytes at nOffset exist and equal szText (no terminator compared).
    bool equals(size_t nOffset, const char *szText, size_t n) const
    {
        return has(nOffset, n) && std::memcmp(m_pData + nOffset, szText, n) == 0;
    }

private:
    template <typename T>
    T le(size_t nOffset) const
    {
        if (!has(nOffset, sizeof(T)))
            return 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        T nValue;
        std::memcpy(&nValue, m_pData + nOffset, sizeof nValue);
        return nValue;
#else
        T nValue = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            nValue = static_cast<T>((uint64_t(nValue) << 8) | m_pData[nOffset + i]);
        return nValue;
#endif
    }

    const uint8_t *m_pData;
    size_t m_nLen;
};
