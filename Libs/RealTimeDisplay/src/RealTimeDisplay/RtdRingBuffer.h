#pragma once

#include <cstdint>
#include <stdexcept>

// Fixed-capacity ring of record pointers; a full ring hands back its oldest record when a
// new one is added. The ring owns only its slot array: the buffer that contains it creates,
// recycles and deletes the records.
template <typename T>
class CRtdRingBuffer
{
public:
    explicit CRtdRingBuffer(uint32_t nCapacity)
        : m_nCapacity(nCapacity), m_ppSlots(nCapacity ? new T *[nCapacity]() : nullptr)
    {
        // Every slot computation divides by the capacity.
        if (nCapacity == 0)
            throw std::invalid_argument("real-time ring buffer of capacity 0");
    }
    virtual ~CRtdRingBuffer() { delete[] m_ppSlots; }
    CRtdRingBuffer(const CRtdRingBuffer &) = delete;
    CRtdRingBuffer &operator=(const CRtdRingBuffer &) = delete;

    // Appends p as the newest record; returns the record that left the ring, or null.
    T *add(T *p)
    {
        if (m_nCount == m_nCapacity) {
            T *pLeft = m_ppSlots[m_nOldest];
            m_nOldest = (m_nOldest + 1) % m_nCapacity;
            m_nHead = (m_nHead + 1) % m_nCapacity;
            m_ppSlots[m_nHead] = p;
            return pLeft;
        }
        if (m_nCount != 0)
            m_nHead = (m_nHead + 1) % m_nCapacity;
        ++m_nCount;
        m_ppSlots[m_nHead] = p;
        return nullptr;
    }

    uint32_t getCapacity() const { return m_nCapacity; }
    uint32_t getCount() const { return m_nCount; }
    bool isFull() const { return m_nCount == m_nCapacity; }

    // The record at position i counted from the oldest, null past the newest.
    T *getAt(uint32_t i) const
    {
        return i < m_nCount ? m_ppSlots[(m_nOldest + i) % m_nCapacity] : nullptr;
    }
    T *getNewest() const { return m_nCount ? m_ppSlots[m_nHead] : nullptr; }
    T *getOldest() const { return m_nCount ? m_ppSlots[m_nOldest] : nullptr; }

    bool holds(const T *p) const
    {
        for (uint32_t i = 0; i < m_nCount; ++i)
            if (m_ppSlots[i] == p)
                return true;
        return false;
    }

protected:
    // Deletes the records in slots 0 to count-1 and empties the ring.
    void deleteRecords()
    {
        for (uint32_t i = 0; i < m_nCount; ++i) {
            delete m_ppSlots[i];
            m_ppSlots[i] = nullptr;
        }
        m_nCount = m_nHead = m_nOldest = 0;
    }

    // Deletes the records from the oldest to the newest; for destructors.
    void deleteRecordsInOrder()
    {
        for (uint32_t i = 0; i < m_nCount; ++i) {
            const uint32_t nSlot = (m_nOldest + i) % m_nCapacity;
            delete m_ppSlots[nSlot];
            m_ppSlots[nSlot] = nullptr;
        }
        m_nCount = m_nHead = m_nOldest = 0;
    }

    uint32_t m_nCapacity;
    uint32_t m_nCount = 0;
    uint32_t m_nHead = 0;
    uint32_t m_nOldest = 0;
    T **m_ppSlots;
};
