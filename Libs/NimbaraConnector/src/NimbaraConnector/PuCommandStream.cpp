/*
 * Cuts a byte stream into length-prefixed datagrams, keeping an unfinished tail and its already
 * read length for the next call.
 */
#include "NimbaraConnector/PuCommandStream.h"

#include <QtEndian>

QList<QByteArray> CPuCommandStream::feed(const QByteArray &baBytes)
{
    QList<QByteArray> lstDatagrams;
    if (m_bBroken)
        return lstDatagrams;
    m_baBuffer.append(baBytes);
    int nPos = 0;
    while (true) {
        if (m_nExpected == 0) {
            if (m_baBuffer.size() - nPos < 4)
                break;
            m_nExpected = qFromLittleEndian<quint32>(m_baBuffer.constData() + nPos);
            if (m_nExpected < kMinLength || m_nExpected > kMaxLength) {
                m_bBroken = true;
                m_baBuffer.clear();
                return lstDatagrams;
            }
        }
        if (quint32(m_baBuffer.size() - nPos) < m_nExpected)
            break;
        // The length counts its own four bytes: 10 buffered bytes that declare 8 yield one
        // datagram and leave 2 waiting.
        lstDatagrams.append(m_baBuffer.mid(nPos, int(m_nExpected)));
        nPos += int(m_nExpected);
        m_nExpected = 0;
    }
    m_baBuffer.remove(0, nPos);
    return lstDatagrams;
}
