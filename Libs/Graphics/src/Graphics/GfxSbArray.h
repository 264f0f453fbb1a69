#pragma once

#include <algorithm>
#include <new>

// A growable array that counts what it hands out: reading or writing element i below the
// capacity raises the count to i + 1. Indexes at or past the capacity give a default
// element whose writes are lost. Up to four elements live inside the object.
template <typename T>
class CGfxSbArray
{
public:
    static constexpr unsigned kBuiltIn = 4;

    CGfxSbArray() = default;
    explicit CGfxSbArray(unsigned n)
    {
        if (n > kBuiltIn)
            reserve(n);
    }
    virtual ~CGfxSbArray()
    {
        if (m_pData != m_aBuiltIn)
            delete[] m_pData;
        delete[] m_pExtra;
    }
    CGfxSbArray(const CGfxSbArray &) = delete;
    CGfxSbArray &operator=(const CGfxSbArray &) = delete;

    // Room for n elements (n = 0: twice the capacity); answers true when no block could be
    // had, leaving the array as it was.
    bool reserve(unsigned n)
    {
        if (n == 0)
            n = m_nCapacity * 2;
        if (n <= m_nCapacity)
            return false;
        T *pNew = new (std::nothrow) T[n];
        if (!pNew)
            return true;
        std::copy(m_pData, m_pData + m_nCount, pNew);
        if (m_pData != m_aBuiltIn)
            delete[] m_pData;
        m_pData = pNew;
        m_nCapacity = n;
        m_nFlag = 1;
        return false;
    }

    T &operator[](unsigned i)
    {
        if (i >= m_nCapacity) {
            m_oDefault = T();
            return m_oDefault;
        }
        if (m_nCount < i + 1)
            m_nCount = i + 1;
        return m_pData[i];
    }

    // Reads without counting; for scans that must not extend the array.
    const T &at(unsigned i) const { return i < m_nCapacity ? m_pData[i] : m_oDefault; }

    unsigned getCount() const { return m_nCount; }
    // Sets the count directly (at most the capacity); 0 empties the array.
    void setCount(unsigned n) { m_nCount = std::min(n, m_nCapacity); }
    unsigned getCapacity() const { return m_nCapacity; }
    const T *data() const { return m_pData; }

protected:
    unsigned m_nCapacity = kBuiltIn;
    unsigned m_nCount = 0;
    T *m_pData = m_aBuiltIn;
    T m_aBuiltIn[kBuiltIn] = {};
    T m_oDefault = T();
    int m_nFlag = 1;
    int m_nUnused = -1;
    T *m_pExtra = nullptr;
};
