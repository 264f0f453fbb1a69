#pragma once

// The builders' bytes in the forms the ping display's parts take them, for every test.

#include "RtdDgmBuilder.h"

#include "QtPingDisplay/QtWcFragmentMap.h"
#include "RealTimeDisplay/RtdDatagramPool.h"

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <string>

inline QByteArray toQt(const rtdtest::Bytes &a)
{
    return QByteArray(reinterpret_cast<const char *>(a.data()), int(a.size()));
}

inline std::string str(const rtdtest::Bytes &b) { return std::string(b.begin(), b.end()); }

// The whole ping with its partition fields as the join writes them (1 of 1).
inline QByteArray joinedForm(const rtdtest::Bytes &oFull)
{
    QByteArray o = toQt(oFull);
    qToLittleEndian<uint16_t>(1, o.data() + CQtWcFragmentMap::kNumPartitionsAt);
    qToLittleEndian<uint16_t>(1, o.data() + CQtWcFragmentMap::kPartitionAt);
    return o;
}

// Hands a pool copy of d to the buffer, as the receiving thread does; the copy goes back to the
// pool when the buffer refuses it.
template <typename B>
void storeCopy(B &oBuffer, const rtdtest::Bytes &d)
{
    void *p = CRtdDatagramPool::copy(d.data(), d.size());
    if (oBuffer.store(p, long(d.size())))
        CRtdDatagramPool::release(p);
}
