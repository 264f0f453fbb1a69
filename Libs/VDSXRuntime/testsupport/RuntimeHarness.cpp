/*
 * Drives a runtime that lives on its own thread and keeps a record of its signals for a test to
 * query. The constructor connects the signals, moves the runtime and starts the thread; call()
 * then carries work over to it, while direct connections append events from whichever thread
 * emits. The record is the state both sides share, guarded by m_oMutex. Readers work on copies,
 * and waitUntil() polls them while serving the caller's events.
 */
#include "RuntimeHarness.h"

#include "VDSXRuntime/MXRuntime.h"

#include "Platform/ThreadHandOver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

CRuntimeHarness::CRuntimeHarness(int nMode, const SRuntimeConfig &oConfig,
                                 const SRuntimeServices &oServices, QObject *poParent)
    : QObject(poParent), m_poThread(new QThread(this))
{
    // Created without a parent, since moveToThread() refuses an object that has one.
    auto *pRuntime = new CMXRuntime(nMode, oConfig, oServices);
    m_pRuntime = pRuntime;
    // Direct connections: the record names the thread that emitted.
    const auto eDirect = Qt::DirectConnection;
    connect(
        pRuntime, &CMXRuntime::relayToMapView, this,
        [this](int nCode, const QString &strText) {
            record(QStringLiteral("relayToMapView"), {nCode, strText});
        },
        eDirect);
    connect(
        pRuntime, &CMXRuntime::configureSonarDisp, this,
        [this](uint n) { record(QStringLiteral("configureSonarDisp"), {n}); }, eDirect);
    connect(
        pRuntime, &CMXRuntime::configureWCDisp, this,
        [this](bool b) { record(QStringLiteral("configureWCDisp"), {b}); }, eDirect);
    connect(
        pRuntime, &CMXRuntime::sigToggleFollowShip, this,
        [this] { record(QStringLiteral("sigToggleFollowShip"), {}); }, eDirect);
    connect(
        pRuntime, &CMXRuntime::sigUpdateTiqon, this,
        [this](const QStringList &lstNames, const QVector<int> &vecStates) {
            // The states are repacked as a QVariantList, so the event holds two arguments: the
            // names, then a list with one entry per state.
            QVariantList lstStates;
            for (int n : vecStates)
                lstStates.append(n);
            record(QStringLiteral("sigUpdateTiqon"), {lstNames, lstStates});
        },
        eDirect);
    connect(
        pRuntime, &CMXRuntime::signalSetPortCoverage, this,
        [this](int n) { record(QStringLiteral("signalSetPortCoverage"), {n}); }, eDirect);
    connect(
        pRuntime, &CMXRuntime::signalSetStarbCoverage, this,
        [this](int n) { record(QStringLiteral("signalSetStarbCoverage"), {n}); }, eDirect);
    pRuntime->moveToThread(m_poThread);
    // The runtime must be deleted in its own thread; a deferred delete posted on finished() is
    // still carried out as that thread ends. m_pRuntime then turns null by itself.
    connect(m_poThread, &QThread::finished, pRuntime, &QObject::deleteLater);
    m_poThread->start();
    // Once this returns the thread's loop runs and has taken what moving the runtime posted
    // (its timers among them), so a stop right away still finds a running loop.
    call([](CMXRuntime &) {});
}

// The QThread is a child of this object, and destroying one that still runs aborts the program, so
// the thread has to end first.
CRuntimeHarness::~CRuntimeHarness() { stop(); }

void CRuntimeHarness::call(const std::function<void(CMXRuntime &)> &fn)
{
    // After the runtime is deleted the pointer is null and fn is silently not run. fn is captured
    // by reference, which relies on callAndWait() returning only after it ran.
    CMXRuntime *pRuntime = m_pRuntime.data();
    if (!pRuntime)
        return;
    platform::callAndWait(pRuntime, [pRuntime, &fn] { fn(*pRuntime); });
}

bool CRuntimeHarness::stop(int nTimeoutMs)
{
    // Makes a second stop harmless, such as the destructor's after an explicit one.
    if (!m_poThread->isRunning())
        return true;
    // shutdown() runs in the runtime's thread and must come before quit(), because a blocking call
    // needs a loop that still takes events. For the same reason stop() must not be called from the
    // runtime's thread, where it would deadlock.
    if (CMXRuntime *pRuntime = m_pRuntime.data())
        QMetaObject::invokeMethod(pRuntime, &CMXRuntime::shutdown, Qt::BlockingQueuedConnection);
    m_poThread->quit();
    // The timeout starts counting here, once shutdown() has returned. False means the thread is
    // still running.
    return m_poThread->wait(QDeadlineTimer(nTimeoutMs));
}

void CRuntimeHarness::record(const QString &strSignal, const QVariantList &lstArgs)
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_lstEvents.append({strSignal, lstArgs, QThread::currentThread()});
}

// A list of its own, not a shared copy: the runtime thread appends to the record in place
// once the reader's copy is gone, and the shared count alone does not order the two.
QList<SRuntimeEvent> CRuntimeHarness::events() const
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    QList<SRuntimeEvent> lstEvents;
    lstEvents.reserve(m_lstEvents.size());
    for (const SRuntimeEvent &oEvent : m_lstEvents)
        lstEvents.append(oEvent);
    return lstEvents;
}

QList<QPair<int, QString>> CRuntimeHarness::relays() const
{
    QList<QPair<int, QString>> lstRelays;
    // Reads the arguments by position, so it depends on the constructor recording the code first
    // and the text second.
    for (const SRuntimeEvent &oEvent : events())
        if (oEvent.strSignal == QLatin1String("relayToMapView"))
            lstRelays.append({oEvent.lstArgs.at(0).toInt(), oEvent.lstArgs.at(1).toString()});
    return lstRelays;
}

int CRuntimeHarness::countOf(const QString &strSignal) const
{
    int nCount = 0;
    for (const SRuntimeEvent &oEvent : events())
        nCount += oEvent.strSignal == strSignal ? 1 : 0;
    return nCount;
}

bool CRuntimeHarness::waitUntil(const std::function<bool()> &pred, int nTimeoutMs) const
{
    QDeadlineTimer oDeadline(nTimeoutMs);
    // pred is tested before anything else, so a condition that already holds returns at once
    // without serving events. It runs in the calling thread with no lock held, so it may call
    // events() or countOf().
    while (!pred()) {
        // One last test at the deadline, so a condition met since the previous check still counts.
        if (oDeadline.hasExpired())
            return pred();
        // Serves events queued for the calling thread, for up to 5 ms; the short sleep keeps the
        // poll from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool CRuntimeHarness::waitForRelayCount(int nCount, int nTimeoutMs) const
{
    // More relays than asked for also satisfy it. The count starts from the last clearEvents(), so
    // clear before the action, not after.
    return waitUntil([this, nCount] { return relays().size() >= nCount; }, nTimeoutMs);
}

void CRuntimeHarness::clearEvents()
{
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_lstEvents.clear();
}

// Null once the runtime is deleted. While the thread runs the object belongs to it, so use call()
// to work on it.
CMXRuntime *CRuntimeHarness::runtime() const { return m_pRuntime.data(); }
