#pragma once

#include <QObject>
#include <QString>

#include <memory>

class CRtdBeamIntensityDecoder;
class CRtdCrossTrackDecoder;
class CRtdDepthRecord;
class CRtdWaterfallDecoder;
struct SPingExtraDetections;

// The workers of the depth job: each decodes one depth record into the record-path data of
// its own process-wide decoder and hands the decoder out. The record is a copy the job owns;
// the three workers share it read-only and each decodes a private copy of it.
using PingDepthRecordPtr = std::shared_ptr<const CRtdDepthRecord>;

class CBeamIntensity : public QObject
{
    Q_OBJECT
public:
    explicit CBeamIntensity(PingDepthRecordPtr pRecord, QObject *poParent = nullptr);
    static CRtdBeamIntensityDecoder *decoder();

signals:
    void signalBeamIntensityImg(void *);
    void finished();
    void error(QString err);

public slots:
    void process();

private:
    PingDepthRecordPtr m_pRecord;
};

class CCrossTrack : public QObject
{
    Q_OBJECT
public:
    CCrossTrack(PingDepthRecordPtr pRecord, SPingExtraDetections *poExtras,
                QObject *poParent = nullptr);
    static CRtdCrossTrackDecoder *decoder();

signals:
    void signalCrossTrackImg(void *);
    void finished();
    void error(QString err);

public slots:
    void process();

private:
    void collectExtraDetections(const CRtdDepthRecord &oRecord);

    PingDepthRecordPtr m_pRecord;
    SPingExtraDetections *m_poExtras = nullptr;
};

class CWaterfall : public QObject
{
    Q_OBJECT
public:
    explicit CWaterfall(PingDepthRecordPtr pRecord, QObject *poParent = nullptr);
    static CRtdWaterfallDecoder *decoder();

signals:
    void signalWaterfallImg(void *);
    void finished();
    void error(QString err);

public slots:
    void process();

private:
    PingDepthRecordPtr m_pRecord;
};
