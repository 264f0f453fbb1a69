#pragma once

#include "QtPingDisplay/PingExtraDetections.h"
#include "QtPingDisplay/PingRecordWorkers.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <vector>

class CRtdWaterColDecoder;
class QThread;

// Runs the costly ping images off the GUI thread: each job's workers get a thread of their
// own, at most one job of a kind runs at a time, and an input that comes while its job runs
// is dropped rather than queued. The displays take the re-emitted results; the interface
// takes the finished signals to release its copies. GUI thread only, apart from the workers.
class CPingDispGenerator : public QObject
{
    Q_OBJECT
public:
    explicit CPingDispGenerator(QObject *poParent = nullptr);
    // Waits for the threads of running jobs: every job ends by itself in bounded time.
    ~CPingDispGenerator() override;

    void appendWcHead1(const QByteArray &o) { m_aWcHead1.append(o); }
    void appendWcHead2(const QByteArray &o) { m_aWcHead2.append(o); }
    void appendSeabed(const QByteArray &o) { m_aSeabed.append(o); }
    void appendNadir(const QByteArray &o) { m_aNadir.append(o); }
    // A copy of the newest depth record, made under the depth buffer's lock.
    void appendDepth(PingDepthRecordPtr pRecord) { m_aDepth.append(std::move(pRecord)); }
    void setInstallation(const QByteArray &o) { m_oInstallation = o; }
    // The interface's water-column decoder, whose settings the legacy worker's decoder copies
    // when it is made.
    void setWaterColumnTemplate(const CRtdWaterColDecoder *p) { m_poWcTemplate = p; }
    void setSeabedHeight(int nHeight) { m_nSeabedHeight = nHeight; }

    bool isWcBusy() const { return m_bWcBusy; }
    bool isMpdBusy() const { return m_nMpdRunning > 0; }
    bool isNadirBusy() const { return m_bNadirBusy; }
    bool isSeabedBusy() const { return m_bSeabedBusy; }
    // Threads started and not yet finished, all jobs together.
    int runningThreads() const;
    int jobsStarted() const { return m_nJobsStarted; }
    // A water-column job is running or its thread is still ending: a trigger now drops its ping.
    bool waterColumnBusy() const { return m_bWcBusy; }
    const QImage &nadirImage() const { return m_oNadirImage; }
    const QImage &seabedImage() const { return m_oSeabedImage; }
    SPingExtraDetections &extraDetections() { return m_oExtras; }

signals:
    void signalSeabedImage(QImage seabedImage);
    void signalNadirImage(QImage seabedImage);
    void signalWaterColumnImage(QImage wcImage);
    void signalBeamIntImg(void *);
    void signalCrossImg(void *);
    void signalWaterfallImg(void *);
    void signalWaterColumnImageLeg(void *);
    void waterColumnFinished();
    void waterColumnFinishedLeg();
    void beamIntFinished();

public slots:
    void triggerNadirGeneration();
    void triggerSeabedGeneration();
    void triggerMPDGeneration();
    void triggerWcGeneration();
    void triggerWcGenerationLeg();
    void seabedScaling(int p, int s);
    void storeNadir(QImage image) { m_oNadirImage = image; }
    void storeSeabed(QImage image) { m_oSeabedImage = image; }
    void nadirProcessingFinished() { m_bNadirBusy = false; }
    void waterColumnProcessingFinished() { m_bWcBusy = false; }
    void seabedProcessingFinished() { m_bSeabedBusy = false; }
    // One of the depth job's three workers is done; the job ends with the last of them, so
    // their decoders' record-path data is never written by two jobs at once.
    void beamintProcFinished();

private:
    template <typename W>
    void runOnThread(W *poWorker, void (CPingDispGenerator::*pDone)());
    // Re-emits a worker's result on the GUI thread. The worker's writes are published with a
    // release before the result leaves its thread and taken with an acquire before anyone
    // here sees it: the order the queued signal gives, in a form the thread checker sees.
    template <typename W, typename... A>
    void relay(W *poWorker, void (W::*pSignal)(A...), void (CPingDispGenerator::*pOut)(A...));

    QList<QByteArray> m_aWcHead1;
    QList<QByteArray> m_aWcHead2;
    QList<QByteArray> m_aSeabed;
    QList<QByteArray> m_aNadir;
    QList<PingDepthRecordPtr> m_aDepth;
    QImage m_oNadirImage;
    float m_fNadirAngle = 0.0f;
    bool m_bNadirBusy = false;
    float m_fWcLow = -50.0f;
    float m_fWcHigh = 0.0f;
    bool m_bWcBusy = false;
    int m_nWcWidth = 800;
    int m_nWcHeight = 200;
    QImage m_oSeabedImage;
    int m_nSeabedPort = 0;
    int m_nSeabedStbd = 0;
    int m_nSeabedWidth = 1000;
    int m_nSeabedHeight = 0;
    bool m_bSeabedBusy = false;
    int m_nMpdRunning = 0;
    SPingExtraDetections m_oExtras;
    QByteArray m_oInstallation;
    const CRtdWaterColDecoder *m_poWcTemplate = nullptr;
    // A job's thread and its worker, from the start until the thread's end reaches this
    // thread; the worker is deleted here then, or by the destructor.
    struct SJob {
        QPointer<QThread> poThread;
        QObject *poWorker = nullptr;
    };
    void endJob(QThread *poThread);

    std::vector<SJob> m_aJobs;
    int m_nJobsStarted = 0;
    std::atomic<unsigned> m_nFence{0};
};
