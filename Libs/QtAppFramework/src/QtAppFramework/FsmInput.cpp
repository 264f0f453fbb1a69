#include "QtAppFramework/FsmInput.h"

#include "QtAppFramework/Fsm.h"

CFsmInput::CFsmInput(CFsm *poFsm) : m_poFsm(poFsm) {}

CFsmInput::~CFsmInput()
{
    requestStop();
    m_oExternalSemaphore.release(); // leaves a wait on the semaphore
    wait();
    qDeleteAll(m_oExternal);
    qDeleteAll(m_oInternal);
    qDeleteAll(m_oDeferred);
}

void CFsmInput::postExternal(CFsmSignal *poSignal, bool bAppend)
{
    if (!poSignal)
        return;
    {
        QMutexLocker oLock(&m_oExternalMutex);
        if (bAppend)
            m_oExternal.append(poSignal);
        else
            m_oExternal.prepend(poSignal);
    }
    m_oExternalSemaphore.release();
}

void CFsmInput::postInternal(CFsmSignal *poSignal, bool bAppend)
{
    if (!poSignal)
        return;
    QMutexLocker oLock(&m_oInternalMutex);
    if (bAppend)
        m_oInternal.append(poSignal);
    else
        m_oInternal.prepend(poSignal);
}

void CFsmInput::postDeferred(CFsmSignal *poSignal)
{
    if (!poSignal)
        return;
    QMutexLocker oLock(&m_oInternalMutex);
    m_oDeferred.append(poSignal);
}

void CFsmInput::requestStop()
{
    QMutexLocker oLock(&m_oStopMutex);
    m_bStop = true;
}

bool CFsmInput::stopRequested() const
{
    QMutexLocker oLock(&m_oStopMutex);
    return m_bStop;
}

QList<int> CFsmInput::internalIds() const
{
    QMutexLocker oLock(&m_oInternalMutex);
    QList<int> oIds;
    for (const CFsmSignal *poSignal : m_oInternal)
        oIds << poSignal->getId();
    return oIds;
}

void CFsmInput::run()
{
    while (!stopRequested()) {
        drainInternal();
        m_oExternalSemaphore.acquire();
        CFsmSignal *poSignal = nullptr;
        {
            QMutexLocker oLock(&m_oExternalMutex);
            if (!m_oExternal.isEmpty())
                poSignal = m_oExternal.takeFirst();
        }
        if (!poSignal)
            continue;
        if (poSignal->getId() == CFsmSignal::WakeUp)
            delete poSignal;
        else
            runSignal(poSignal);
    }
}

void CFsmInput::drainInternal()
{
    while (!stopRequested()) {
        CFsmSignal *poSignal = nullptr;
        {
            QMutexLocker oLock(&m_oInternalMutex);
            if (m_oInternal.isEmpty())
                return;
            poSignal = m_oInternal.takeFirst();
        }
        runSignal(poSignal);
    }
}

void CFsmInput::runSignal(CFsmSignal *poSignal)
{
    const bool bChanged = m_poFsm->processSignal(poSignal);
    delete poSignal;
    if (bChanged)
        releaseDeferred();
}

void CFsmInput::releaseDeferred()
{
    QMutexLocker oLock(&m_oInternalMutex);
    while (!m_oDeferred.isEmpty())
        m_oInternal.prepend(m_oDeferred.takeLast());
}
