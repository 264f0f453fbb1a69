#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class CRtdWaterColDecoder;
struct SPingExtraDetections;

// Decodes the joined water-column datagrams of a ping's two heads into the record-path
// images of a process-wide water-column decoder, with the extra detections the depth job
// left for this ping.
class CWaterColumnLegacy : public QObject
{
    Q_OBJECT
public:
    // oHead2 empty: a one-head ping. oInstall empty: no installation record.
    CWaterColumnLegacy(QByteArray oHead1, QByteArray oHead2, SPingExtraDetections *poExtras,
                       QByteArray oInstall, QObject *poParent = nullptr);
    // The process-wide decoder; made on first use with the settings and colour map of
    // poTemplate (the interface's water-column decoder), when there is one.
    static CRtdWaterColDecoder *decoder(const CRtdWaterColDecoder *poTemplate = nullptr);

signals:
    void signalWaterColumnLegImage(void *);
    void finished();
    void error(QString err);

public slots:
    void process();

private:
    QByteArray m_oHead1;
    QByteArray m_oHead2;
    QByteArray m_oInstall;
    QByteArray m_oSpare;
    SPingExtraDetections *m_poExtras = nullptr;
};
