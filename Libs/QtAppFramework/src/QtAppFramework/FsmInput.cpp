#include "QtAppFramework/FsmInput.h"

#include "QtAppFramework/Fsm.h"

CFsmInput::CFsmInput(CFsm *poFsm) : m_poFsm(poFsm) {}

CFsmInput::~CFsmInput()
{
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
    {
        std::lock_guard<std::mutex> oLock(m_oExternalMutex);
        if (bAppend)
            m_oExternal.append(poSignal);
        else
            m_oExternal.prepend(poSignal);
        bWake = m_bSleeping;
        m_bSleeping = false;
    }
    if (bWake)
        m_oExternalCondition.notify_one();
}

void CFsmInput::postInternal(CFsmSignal *poSignal, bool bAppend)
{
    if (!poSignal)
        return;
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
    while (m_oExternal.isEmpty() && !m_bWoken) {
        m_bSleeping = true;
        m_oExternalCondition.wait(oLock);
    }
    m_bSleeping = false;
    m_bWoken = false;
    return m_oExternal.isEmpty() ? nullptr : m_oExternal.takeFirst();
}

void CFsmInput::drainInternal()
{
    while (!stopRequested()) {
        CFsmSignal *poSignal = nullptr;
        {
            std::lock_guard<std::mutex> oLock(m_oInternalMutex);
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
    std::lock_guard<std::mutex> oLock(m_oInternalMutex);
    while (!m_oDeferred.isEmpty())
        m_oInternal.prepend(m_oDeferred.takeLast());
}
