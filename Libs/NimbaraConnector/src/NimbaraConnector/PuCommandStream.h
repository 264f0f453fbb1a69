#pragma once

#include <QByteArray>
#include <QList>

// The framing of the processing unit's command port: each datagram carries its total length
// in its first four bytes (little-endian). Bytes go in as they arrive; whole datagrams come
// out. A declared length outside 8 bytes to 16 MiB can never be a command: the stream is
// then broken and the sender is to be dropped.
class CPuCommandStream
{
public:
    static constexpr quint32 kMinLength = 8;
    static constexpr quint32 kMaxLength = 16 * 1024 * 1024;

    // Appends the bytes and returns every datagram they complete, in order. After a bad
    // length nothing more is returned.
    QList<QByteArray> feed(const QByteArray &baBytes);
    bool isBroken() const { return m_bBroken; }
    // The length being gathered, 0 while none is declared.
    quint32 expectedSize() const { return m_nExpected; }
    int bufferedBytes() const { return m_baBuffer.size(); }

private:
    QByteArray m_baBuffer;
    quint32 m_nExpected = 0;
    bool m_bBroken = false;
};
