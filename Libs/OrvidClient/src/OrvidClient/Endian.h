#pragma once

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace Vorn {
namespace Orvid {
namespace Codec {

// The encoding stores floating-point values little-endian; on a little-endian host the
// bulk paths are plain copies.
constexpr bool kHostIsLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

template <class T>
inline void storeLittleEndian(uint8_t *pnOut, T value)
{
    uint8_t an[sizeof(T)];
    std::memcpy(an, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        pnOut[i] = kHostIsLittleEndian ? an[i] : an[sizeof(T) - 1 - i];
}

template <class T>
inline T loadLittleEndian(const uint8_t *pnIn)
{
    uint8_t an[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        an[i] = kHostIsLittleEndian ? pnIn[i] : pnIn[sizeof(T) - 1 - i];
    T value;
    std::memcpy(&value, an, sizeof(T));
    return value;
}

// Reads packed little-endian values as a sequence, so that a vector can be built from them
// in one pass (assign) instead of being zero-filled first and then overwritten.
template <class T>
class CPackedIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T *;
    using reference = T;

    explicit CPackedIterator(const uint8_t *pnPos) : m_pnPos(pnPos) {}

    T operator*() const { return loadLittleEndian<T>(m_pnPos); }
    CPackedIterator &operator++()
    {
        m_pnPos += sizeof(T);
        return *this;
    }
    CPackedIterator operator++(int)
    {
        CPackedIterator o = *this;
        m_pnPos += sizeof(T);
        return o;
    }
    CPackedIterator &operator--()
    {
        m_pnPos -= sizeof(T);
        return *this;
    }
    CPackedIterator &operator+=(difference_type n)
    {
        m_pnPos += n * static_cast<difference_type>(sizeof(T));
        return *this;
    }
    CPackedIterator operator+(difference_type n) const { return CPackedIterator(*this) += n; }
    T operator[](difference_type n) const { return *(*this + n); }
    difference_type operator-(const CPackedIterator &o) const
    {
        return (m_pnPos - o.m_pnPos) / static_cast<difference_type>(sizeof(T));
    }
    bool operator==(const CPackedIterator &o) const { return m_pnPos == o.m_pnPos; }
    bool operator!=(const CPackedIterator &o) const { return m_pnPos != o.m_pnPos; }
    bool operator<(const CPackedIterator &o) const { return m_pnPos < o.m_pnPos; }

private:
    const uint8_t *m_pnPos;
};

} // namespace Codec
} // namespace Orvid
} // namespace Vorn
