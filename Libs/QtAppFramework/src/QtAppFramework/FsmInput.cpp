/*
 * Feeds a state machine from one thread: loop() empties the internal queue, then takes one
 * external signal, and repeats. Posted signals belong to this class and are deleted after their
 * job, when dropped, or in the destructor. m_oExternalMutex guards the external queue, the sleep
 * flags and the peer totals; m_oInternalMutex guards the internal and deferred queues. Deferred
 * signals move to the front of the internal queue when processSignal() reports a change of state.
 */
#include "QtAppFramework/FsmInput.h"

#include "QtAppFramework/Fsm.h"
#include "QtAppFramework/FrameworkLogger.h"
#include "Platform/HeldCounts.h"
#include "Platform/PrintableText.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

CFsmInput::CFsmInput(CFsm *poFsm, SFsmPeerBound oBound)
    : m_poFsm(poFsm), m_oBound(std::move(oBound)), m_oDropLog(m_oBound.nLogIntervalMs)
{
    if (!m_oBound.fnNowMs)
        m_oBound.fnNowMs = [] { return CHeldCounts::nowMs(); };
    m_oDropLog.tellHeldTo(
        [this](const CRefusalLog::SHeld &oHeld) { writeDrops(oHeld.strSource, oHeld.nCount); },
        m_oBound.fnNowMs);
}

CFsmInput::~CFsmInput()
{
    // loop() uses the queues, so its end is awaited before their signals are deleted.
    requestStop();
    waitForEnd(-1);
    qDeleteAll(m_oExternal);
    qDeleteAll(m_oInternal);
    qDeleteAll(m_oDeferred);
}

// Lets a loop asleep on the condition look at its stop flag.
void CFsmInput::wake()
{
    {
        std::lock_guard<std::mutex> oLock(m_oExternalMutex);
        // The flag is remembered under the lock, so a wake that comes while the loop is not
        // waiting is not lost.
        m_bWoken = true;
        m_bSleeping = false;
    }
    m_oExternalCondition.notify_one();
}

void CFsmInput::postExternal(CFsmSignal *poSignal, bool bAppend)
{
    if (!poSignal)
        return;
    bool bWake = false;
    bool bDropped = false;
    {
        std::lock_guard<std::mutex> oLock(m_oExternalMutex);
        if (poSignal->fromPeer() && !admitPeerLocked(*poSignal)) {
            bDropped = true;
        } else {
            if (bAppend)
                m_oExternal.append(poSignal);
            else
                m_oExternal.prepend(poSignal);
            // Reading and clearing the flag under one lock makes the first poster of a burst the
            // one that notifies.
            bWake = m_bSleeping;
            m_bSleeping = false;
        }
    }
    if (bDropped) {
        // Outside the lock: the log's appenders may take their time.
        delete poSignal;
        noteDrop();
    } else if (bWake) {
        m_oExternalCondition.notify_one();
    }
}

bool CFsmInput::admitPeerLocked(const CFsmSignal &oSignal)
{
    const qint64 nBytes = qint64(oSignal.byteCount());
    // The caller holds m_oExternalMutex. Both bounds count what is still waiting: with nMaxSignals
    // at 8192, the 8192nd waiting signal is taken and the next refused. A single signal larger
    // than nMaxBytes is refused even when the queue is empty.
    if (m_nPeerQueued >= m_oBound.nMaxSignals || m_nPeerBytes + nBytes > m_oBound.nMaxBytes)
        return false;
    ++m_nPeerQueued;
    m_nPeerBytes += nBytes;
    if (m_nPeerQueued > m_nPeerPeak.load())
        m_nPeerPeak.store(m_nPeerQueued);
    return true;
}

void CFsmInput::noteDrop()
{
    ++m_nPeerDropped;
    const QString strMachine = QString::fromUtf8(m_poFsm->getName());
    // A count above zero means that a line is due now, and says how many drops it covers.
    const int nCount = m_oDropLog.note(strMachine, QString(), m_oBound.fnNowMs());
    if (nCount > 0)
        writeDrops(strMachine, nCount);
}

void CFsmInput::writeDrops(const QString &strMachine, int nCount) const
{
    const QString strLine
        = QStringLiteral("*F: %1: input queue full (%2 datagrams or %3 MB waiting): "
                         "%4 dropped since the last line, %5 in all")
              .arg(platform::printableText(strMachine))
              .arg(m_oBound.nMaxSignals)
              .arg(double(m_oBound.nMaxBytes) / (1024.0 * 1024.0), 0, 'f', 1)
              .arg(nCount)
              .arg(m_nPeerDropped.load());
    LOG4CPLUS_WARN(qtappframework::frameworkLogger(), strLine.toStdString());
}

void CFsmInput::postInternal(CFsmSignal *poSignal, bool bAppend)
{
    if (!poSignal)
        return;
    // Nothing is notified here, so a loop waiting for external input does not notice this signal
    // until that wait ends.
    std::lock_guard<std::mutex> oLock(m_oInternalMutex);
    if (bAppend)
        m_oInternal.append(poSignal);
    else
        m_oInternal.prepend(poSignal);
}

void CFsmInput::postDeferred(CFsmSignal *poSignal)
{
    if (!poSignal)
        return;
    std::lock_guard<std::mutex> oLock(m_oInternalMutex);
    m_oDeferred.append(poSignal);
}

QList<int> CFsmInput::internalIds()
{
    std::lock_guard<std::mutex> oLock(m_oInternalMutex);
    QList<int> oIds;
    for (const CFsmSignal *poSignal : qAsConst(m_oInternal))
        oIds << poSignal->getId();
    return oIds;
}

void CFsmInput::loop()
{
    while (!stopRequested()) {
        drainInternal();
        CFsmSignal *poSignal = takeExternal();
        if (!poSignal)
            continue;
        // WakeUp never reaches the table: its arrival ends the wait, and the next round drains the
        // internal queue.
        if (poSignal->getId() == CFsmSignal::WakeUp)
            delete poSignal;
        else
            runSignal(poSignal);
    }
}

// The next external signal, waiting for one; null after wake().
CFsmSignal *CFsmInput::takeExternal()
{
    std::unique_lock<std::mutex> oLock(m_oExternalMutex);
    // The condition is checked again after each wait, since a condition variable may return
    // without a notification.
    while (m_oExternal.isEmpty() && !m_bWoken) {
        m_bSleeping = true;
        m_oExternalCondition.wait(oLock);
    }
    m_bSleeping = false;
    m_bWoken = false;
    if (m_oExternal.isEmpty())
        return nullptr;
    CFsmSignal *poSignal = m_oExternal.takeFirst();
    // Takes back what admitPeerLocked() added, so byteCount() must give the same number at both
    // times or the total drifts.
    if (poSignal->fromPeer()) {
        --m_nPeerQueued;
        m_nPeerBytes -= qint64(poSignal->byteCount());
    }
    return poSignal;
}

void CFsmInput::drainInternal()
{
    // A stop request leaves the remaining signals queued for the destructor to delete.
    while (!stopRequested()) {
        CFsmSignal *poSignal = nullptr;
        {
            std::lock_guard<std::mutex> oLock(m_oInternalMutex);
            if (m_oInternal.isEmpty())
                return;
            poSignal = m_oInternal.takeFirst();
        }
        // Runs after the lock is released, because a job may post to this queue and std::mutex
        // cannot be locked twice by one thread.
        runSignal(poSignal);
    }
}

void CFsmInput::runSignal(CFsmSignal *poSignal)
{
    const bool bChanged = m_poFsm->processSignal(poSignal);
    // The signal is gone once its job returns, so a job that wants it later has to post a clone().
    delete poSignal;
    if (bChanged)
        releaseDeferred();
}

void CFsmInput::releaseDeferred()
{
    std::lock_guard<std::mutex> oLock(m_oInternalMutex);
    // Taking from the back and putting in front keeps the order: deferred A, B and waiting C
    // become A, B, C.
    while (!m_oDeferred.isEmpty())
        m_oInternal.prepend(m_oDeferred.takeLast());
}
