/*
 * Starts worker threads for the ping images and brings their results and ends back to the GUI
 * thread. A trigger starts a job only when its kind is idle and input has been appended, then
 * empties the input lists either way, so input that meets a busy job is lost. Each worker is wired
 * in a fixed order: results first, then runOnThread, which starts the thread. The thread's end
 * comes back as a queued call that deletes the worker and then clears the busy state. Nadir and
 * seabed jobs also store their image here as the starting point of the next job.
 */
#include "QtPingDisplay/PingDispGenerator.h"

#include "QtPingDisplay/Nadir.h"
#include "QtPingDisplay/Seabed.h"
#include "QtPingDisplay/WaterColumn.h"
#include "QtPingDisplay/WaterColumnLegacy.h"

#include <QThread>

namespace {
constexpr int kMpdWorkers = 3;
}

CPingDispGenerator::CPingDispGenerator(QObject *poParent) : QObject(poParent) {}

CPingDispGenerator::~CPingDispGenerator()
{
    // All threads are waited for before anything is deleted. Workers hold pointers into this
    // object, such as the one to m_oExtras, and members are destroyed only after this body, so no
    // worker can outlive what it points to.
    for (const SJob &o : m_aJobs)
        if (o.poThread)
            o.poThread->wait();
    // The ends of jobs whose threads finished unseen by this thread: every worker published
    // its end before its thread ended.
    m_nFence.load(std::memory_order_acquire);
    for (const SJob &o : m_aJobs) {
        delete o.poWorker;
        delete o.poThread.data();
    }
}

int CPingDispGenerator::runningThreads() const
{
    int n = 0;
    // A thread that has finished is not counted even though its job stays in m_aJobs until endJob
    // runs. The number can therefore be 0 while a busy flag is still set.
    for (const SJob &o : m_aJobs)
        n += o.poThread && !o.poThread->isFinished() ? 1 : 0;
    return n;
}

void CPingDispGenerator::endJob(QThread *poThread)
{
    for (auto it = m_aJobs.begin(); it != m_aJobs.end(); ++it) {
        if (it->poThread != poThread)
            continue;
        // The thread has sent its last signal; what remains of its run is brief.
        poThread->wait();
        // Deleting an object that was moved to another thread is allowed here only because that
        // thread has ended.
        delete it->poWorker;
        // The erase invalidates the iterator, so the loop must not go on; the return below sees to
        // that.
        m_aJobs.erase(it);
        poThread->deleteLater();
        return;
    }
}

template <typename W>
void CPingDispGenerator::runOnThread(W *poWorker, void (CPingDispGenerator::*pDone)())
{
    auto *poThread = new QThread;
    poWorker->moveToThread(poThread);
    // Direct: the thread ends by itself, also while the GUI thread waits for it.
    connect(poWorker, &W::finished, poThread, &QThread::quit, Qt::DirectConnection);
    // The worker was moved before the thread starts, so process runs on the new thread and not on
    // the GUI thread.
    connect(poThread, &QThread::started, poWorker, &W::process);
    connect(
        poWorker, &W::finished, poWorker,
        [this] { m_nFence.fetch_add(1, std::memory_order_release); }, Qt::DirectConnection);
    // The worker is deleted here, not at its thread's end: its connections' slot objects,
    // which this thread calls when the queued results arrive, are freed with it, and they
    // must not be freed by the worker's thread while this one may still be calling them.
    connect(poThread, &QThread::finished, this, [this, pDone, poThread] {
        m_nFence.load(std::memory_order_acquire);
        // The job is removed before pDone clears the busy state, so a new job of the same kind
        // cannot start while the old worker still exists. Results were posted to this object
        // before the thread's end, so they are delivered while their worker is alive.
        endJob(poThread);
        (this->*pDone)();
    });
    // Registered before the start, so that the destructor and endJob find every thread that was
    // ever started.
    m_aJobs.push_back({poThread, poWorker});
    poThread->start(QThread::InheritPriority);
}

template <typename W, typename... A>
void CPingDispGenerator::relay(W *poWorker, void (W::*pSignal)(A...),
                               void (CPingDispGenerator::*pOut)(A...))
{
    // This connection must come before the queued one below: slots are called in the order they
    // were connected, so the release is done before the result is posted.
    connect(
        poWorker, pSignal, poWorker,
        [this](A...) { m_nFence.fetch_add(1, std::memory_order_release); }, Qt::DirectConnection);
    connect(poWorker, pSignal, this, [this, pOut](A... a) {
        m_nFence.load(std::memory_order_acquire);
        Q_EMIT(this->*pOut)(a...);
    });
}

void CPingDispGenerator::triggerMPDGeneration()
{
    if (m_nMpdRunning == 0 && !m_aDepth.isEmpty()) {
        // Set to the full count before any thread starts. Each worker's end takes one off, 3, 2,
        // 1, 0, and only at 0 can the next depth job begin.
        m_nMpdRunning = kMpdWorkers;
        ++m_nJobsStarted;
        // Only the newest record is drawn; older ones waiting in the list are skipped. The three
        // workers share this one record.
        const PingDepthRecordPtr pRecord = m_aDepth.back();
        auto *poBeam = new CBeamIntensity(pRecord);
        auto *poCross = new CCrossTrack(pRecord, &m_oExtras);
        auto *poFall = new CWaterfall(pRecord);
        relay(poBeam, &CBeamIntensity::signalBeamIntensityImg,
              &CPingDispGenerator::signalBeamIntImg);
        // A signal connected to a signal: beamIntFinished goes out for each worker of the job, not
        // once for the whole job, and before that worker's thread has been counted off.
        connect(poBeam, &CBeamIntensity::finished, this, &CPingDispGenerator::beamIntFinished);
        runOnThread(poBeam, &CPingDispGenerator::beamintProcFinished);
        relay(poCross, &CCrossTrack::signalCrossTrackImg, &CPingDispGenerator::signalCrossImg);
        connect(poCross, &CCrossTrack::finished, this, &CPingDispGenerator::beamIntFinished);
        runOnThread(poCross, &CPingDispGenerator::beamintProcFinished);
        relay(poFall, &CWaterfall::signalWaterfallImg, &CPingDispGenerator::signalWaterfallImg);
        connect(poFall, &CWaterfall::finished, this, &CPingDispGenerator::beamIntFinished);
        runOnThread(poFall, &CPingDispGenerator::beamintProcFinished);
    }
    m_aDepth.clear();
}

void CPingDispGenerator::beamintProcFinished()
{
    if (m_nMpdRunning > 0)
        --m_nMpdRunning;
}

void CPingDispGenerator::triggerWcGeneration()
{
    // The busy flag is shared with the legacy job, so the two water-column kinds exclude each
    // other. They also share m_aWcHead1, which either trigger empties.
    if (!m_bWcBusy && !m_aWcHead1.isEmpty()) {
        m_bWcBusy = true;
        ++m_nJobsStarted;
        auto *poWorker = new CWaterColumn(m_aWcHead1.first());
        poWorker->setImageSize(QSize(m_nWcWidth, m_nWcHeight));
        poWorker->setLimits(m_fWcLow, m_fWcHigh);
        relay(poWorker, &CWaterColumn::signalWaterColumnImage,
              &CPingDispGenerator::signalWaterColumnImage);
        connect(poWorker, &CWaterColumn::finished, this, &CPingDispGenerator::waterColumnFinished);
        runOnThread(poWorker, &CPingDispGenerator::waterColumnProcessingFinished);
    }
    m_aWcHead1.clear();
}

void CPingDispGenerator::triggerWcGenerationLeg()
{
    // Both heads are needed. If one is missing, the other is dropped below as well, so a later
    // trigger cannot pair datagrams left over from different calls.
    if (!m_bWcBusy && !m_aWcHead1.isEmpty() && !m_aWcHead2.isEmpty()) {
        m_bWcBusy = true;
        ++m_nJobsStarted;
        // Done on this thread before the worker is made, and only while no water-column job is
        // running.
        CWaterColumnLegacy::decoder(m_poWcTemplate);
        auto *poWorker = new CWaterColumnLegacy(m_aWcHead1.first(), m_aWcHead2.first(), &m_oExtras,
                                                m_oInstallation);
        relay(poWorker, &CWaterColumnLegacy::signalWaterColumnLegImage,
              &CPingDispGenerator::signalWaterColumnImageLeg);
        connect(poWorker, &CWaterColumnLegacy::finished, this,
                &CPingDispGenerator::waterColumnFinishedLeg);
        runOnThread(poWorker, &CPingDispGenerator::waterColumnProcessingFinished);
    }
    m_aWcHead1.clear();
    m_aWcHead2.clear();
}

void CPingDispGenerator::triggerNadirGeneration()
{
    if (!m_bNadirBusy && !m_aNadir.isEmpty()) {
        m_bNadirBusy = true;
        ++m_nJobsStarted;
        // Unlike the water-column job, this one takes all the datagrams waiting, together with the
        // image the last job left.
        auto *poWorker = new CNadir(m_aNadir, m_oNadirImage);
        poWorker->setLimits(m_fWcLow, m_fWcHigh);
        poWorker->setBeamAngle(m_fNadirAngle);
        relay(poWorker, &CNadir::signalNadirImage, &CPingDispGenerator::signalNadirImage);
        // Connected after the relay, so a directly connected receiver of signalNadirImage still
        // finds the previous picture in nadirImage(). The store is done before the busy flag
        // clears, so the next job continues from the newest image.
        connect(poWorker, &CNadir::signalNadirImage, this, &CPingDispGenerator::storeNadir);
        runOnThread(poWorker, &CPingDispGenerator::nadirProcessingFinished);
    }
    m_aNadir.clear();
}

void CPingDispGenerator::triggerSeabedGeneration()
{
    if (!m_bSeabedBusy && !m_aSeabed.isEmpty()) {
        m_bSeabedBusy = true;
        ++m_nJobsStarted;
        auto *poWorker = new CSeabed(m_aSeabed, m_oSeabedImage);
        poWorker->setSeabedScalingX(m_nSeabedPort, m_nSeabedStbd);
        poWorker->setWidth(m_nSeabedWidth);
        poWorker->setHeight(m_nSeabedHeight);
        relay(poWorker, &CSeabed::signalSeabedImage, &CPingDispGenerator::signalSeabedImage);
        connect(poWorker, &CSeabed::signalSeabedImage, this, &CPingDispGenerator::storeSeabed);
        // The worker reports its across scaling back, and seabedScaling keeps it as the start
        // values for the next job's setSeabedScalingX.
        connect(poWorker, &CSeabed::seabedScaling, this, &CPingDispGenerator::seabedScaling);
        runOnThread(poWorker, &CPingDispGenerator::seabedProcessingFinished);
    }
    m_aSeabed.clear();
}

void CPingDispGenerator::seabedScaling(int p, int s)
{
    m_nSeabedPort = p;
    m_nSeabedStbd = s;
}
