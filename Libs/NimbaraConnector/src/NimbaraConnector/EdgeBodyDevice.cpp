/*
 * Produces a request body piece by piece as it is read, with two layers of Base64: the payload
 * inside the record, and the record inside the envelope. readData calls produce until enough bytes
 * wait in m_baOut; produce walks the outer stages and takes the record's bytes from nextInner,
 * which walks the inner ones. make computes all lengths beforehand from the payload's length, so
 * the source must deliver exactly that many bytes.
 */
#include "NimbaraConnector/EdgeBodyDevice.h"

#include <algorithm>
#include <cstring>

namespace {
// The payload is read in whole Base64 groups, so that only the last chunk ends padded.
constexpr qint64 kSourceChunk = 3 * 16 * 1024;

// The head of a CBOR text string of nLength bytes, in its shortest form.
QByteArray cborTextHead(quint64 nLength)
{
    // The low five bits hold the length itself below 24, else a code for 1, 2, 4 or 8 length bytes
    // that follow, highest first. Length 5 gives 65, 200 gives 78 C8 and 1000 gives 79 03 E8
    // (hex).
    constexpr char kText = char(0x60);
    QByteArray baHead;
    int nBytes = 0;
    if (nLength < 24) {
        baHead.append(char(kText | char(nLength)));
        return baHead;
    }
    if (nLength <= 0xff) {
        baHead.append(char(kText | 24));
        nBytes = 1;
    } else if (nLength <= 0xffff) {
        baHead.append(char(kText | 25));
        nBytes = 2;
    } else if (nLength <= 0xffffffffULL) {
        baHead.append(char(kText | 26));
        nBytes = 4;
    } else {
        baHead.append(char(kText | 27));
        nBytes = 8;
    }
    for (int i = nBytes - 1; i >= 0; --i)
        baHead.append(char((nLength >> (8 * i)) & 0xff));
    return baHead;
}
} // namespace

std::unique_ptr<CEdgeBodyDevice>
CEdgeBodyDevice::make(const QByteArray &baEmptyRecord, std::unique_ptr<QIODevice> pSource,
                      qint64 nSourceBytes, const QByteArray &baHead, const QByteArray &baTail)
{
    // A map of five items whose first key is "Data", its text empty.
    static const QByteArray kLead = QByteArrayLiteral("\xa5\x64"
                                                      "Data\x60");
    if (!pSource || nSourceBytes < 0 || !baEmptyRecord.startsWith(kLead))
        return nullptr;
    std::unique_ptr<CEdgeBodyDevice> pBody(new CEdgeBodyDevice);
    pBody->m_pSource = std::move(pSource);
    pBody->m_nSourceBytes = nSourceBytes;
    pBody->m_baHead = baHead;
    pBody->m_baTail = baTail;
    // The last byte of the lead is the head of an empty text; it gives way to the head for the
    // real length. A payload of 4 bytes has 8 Base64 characters, so 60 becomes 68 (hex).
    pBody->m_baRecordHead
        = kLead.left(kLead.size() - 1) + cborTextHead(quint64(base64Size(nSourceBytes)));
    pBody->m_baRecordTail = baEmptyRecord.mid(kLead.size());
    const qint64 nRecord
        = pBody->m_baRecordHead.size() + base64Size(nSourceBytes) + pBody->m_baRecordTail.size();
    pBody->m_nTotal = baHead.size() + base64Size(nRecord) + baTail.size();
    pBody->open(QIODevice::ReadOnly);
    return pBody;
}

CEdgeBodyDevice::~CEdgeBodyDevice() = default;

qint64 CEdgeBodyDevice::bytesAvailable() const
{
    return m_baOut.size() + QIODevice::bytesAvailable();
}

bool CEdgeBodyDevice::atEnd() const { return m_nStage >= 3 && m_baOut.isEmpty(); }

bool CEdgeBodyDevice::nextInner(QByteArray &baInner)
{
    switch (m_nInnerStage) {
    case 0:
        baInner = m_baRecordHead;
        m_nInnerStage = 1;
        return true;
    case 1: {
        // A payload of 0 bytes reads nothing and goes straight on to the record tail. Bytes added
        // to the source after make are not read.
        const qint64 nWant = std::min(kSourceChunk, m_nSourceBytes - m_nSourceRead);
        if (nWant > 0) {
            const QByteArray baChunk = m_pSource->read(nWant);
            if (baChunk.size() != nWant)
                return false; // the file shrank or could not be read: the body is not whole
            m_nSourceRead += nWant;
            baInner = baChunk.toBase64();
        }
        if (m_nSourceRead >= m_nSourceBytes)
            m_nInnerStage = 2;
        return true;
    }
    case 2:
        baInner = m_baRecordTail;
        m_nInnerStage = 3;
        return true;
    default:
        return true;
    }
}

bool CEdgeBodyDevice::produce()
{
    switch (m_nStage) {
    case 0:
        m_baOut.append(m_baHead);
        m_nStage = 1;
        return true;
    case 1: {
        QByteArray baInner;
        if (!nextInner(baInner))
            return false;
        m_baInnerRest.append(baInner);
        const bool bLast = m_nInnerStage >= 3;
        // Only whole groups of three are encoded before the end, as padding may not stand in the
        // middle. A record head of 11 bytes leaves 2 over; with the 65536 characters of a full
        // chunk they make 65538, which divides evenly.
        const int nWhole = bLast ? m_baInnerRest.size() : m_baInnerRest.size() / 3 * 3;
        m_baOut.append(m_baInnerRest.left(nWhole).toBase64());
        m_baInnerRest.remove(0, nWhole);
        if (bLast)
            m_nStage = 2;
        return true;
    }
    case 2:
        m_baOut.append(m_baTail);
        m_nStage = 3;
        return true;
    default:
        return true;
    }
}

qint64 CEdgeBodyDevice::readData(char *pData, qint64 nMax)
{
    // A failure is final: later reads fail too, so a body cut short is never continued.
    if (m_bFailed)
        return -1;
    while (m_baOut.size() < nMax && m_nStage < 3) {
        if (!produce()) {
            m_bFailed = true;
            setErrorString(QStringLiteral("The file changed size while it was sent"));
            return -1;
        }
    }
    const qint64 n = std::min<qint64>(nMax, m_baOut.size());
    std::memcpy(pData, m_baOut.constData(), size_t(n));
    m_baOut.remove(0, int(n));
    m_nProduced += n;
    return n;
}
