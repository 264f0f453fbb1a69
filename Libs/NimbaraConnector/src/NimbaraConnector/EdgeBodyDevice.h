#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

// The body of one request, made as the connection takes it: the envelope's text around the
// Base64 of the record, whose "Data" text is in turn the Base64 of the payload, read from its
// source a chunk at a time. A payload of any size holds a few chunks of memory, and the bytes
// are those of the envelope built whole.
class CEdgeBodyDevice : public QIODevice
{
public:
    // The record as serialized with empty data, the payload's source (positioned at its start)
    // and its length, and the envelope's text before and after the record's Base64. Null when
    // the record is not of the form whose data text leads it.
    static std::unique_ptr<CEdgeBodyDevice> make(const QByteArray &baEmptyRecord,
                                                 std::unique_ptr<QIODevice> pSource,
                                                 qint64 nSourceBytes, const QByteArray &baHead,
                                                 const QByteArray &baTail);
    ~CEdgeBodyDevice() override;

    bool isSequential() const override { return true; }
    qint64 size() const override { return m_nTotal; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;
    // Bytes of the payload read from the source so far.
    qint64 sourceRead() const { return m_nSourceRead; }

    static qint64 base64Size(qint64 nBytes) { return (nBytes + 2) / 3 * 4; }

protected:
    qint64 readData(char *pData, qint64 nMax) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    CEdgeBodyDevice() = default;
    // Appends the next piece of the body to m_baOut; false on a short or failed read.
    bool produce();
    bool nextInner(QByteArray &baInner);

    std::unique_ptr<QIODevice> m_pSource;
    qint64 m_nSourceBytes = 0;
    qint64 m_nSourceRead = 0;
    QByteArray m_baHead;
    QByteArray m_baRecordHead;
    QByteArray m_baRecordTail;
    QByteArray m_baTail;
    qint64 m_nTotal = 0;
    qint64 m_nProduced = 0;
    int m_nStage = 0;         // 0 envelope head, 1 record, 2 envelope tail, 3 done
    int m_nInnerStage = 0;    // 0 record head, 1 payload, 2 record tail, 3 done
    QByteArray m_baInnerRest; // record bytes not yet a whole Base64 group
    QByteArray m_baOut;
    bool m_bFailed = false;
};
