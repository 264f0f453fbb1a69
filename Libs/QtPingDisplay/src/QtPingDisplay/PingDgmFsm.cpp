/*
 * Receives datagrams as signals, stores them in the registered buffers and then runs the commands
 * registered for their id. The control operations post signals to the same machine, while the
 * sockets sit in a list guarded by a mutex. Ownership of the datagram bytes passes from the signal
 * to the job, and on to a record if one keeps them.
 */
#include "QtPingDisplay/PingDgmFsm.h"

#include "QtPingDisplay/PingDgmKeepers.h"
#include "QtPingDisplay/PingDgmRegistry.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdCommand.h"

// The entry with a null name ends the table.
const SFsmSignalName CPingDgmFsm::s_aSignalNames[8] = {{SigInitialize, "INITIALIZE"},
                                                       {SigOpen, "OPEN"},
                                                       {SigClose, "CLOSE"},
                                                       {SigActivate, "ACTIVATE"},
                                                       {SigDeactivate, "DEACTIVATE"},
                                                       {SigTerminate, "TERMINATE"},
                                                       {SigUpdateData, "UPDATE DATA"},
                                                       {0, nullptr}};

CPingDgmFsm::CPingDgmFsm(void (*pfWarn)()) : m_pfWarn(pfWarn) {}

// ---- control operations (GUI thread)

void CPingDgmFsm::activate()
{
    // m_bActivated changes right after the post, without waiting for the signal's job.
    postSignal(new CAppSignal(SigActivate), this);
    m_bActivated = true;
}

void CPingDgmFsm::deactivate()
{
    postSignal(new CAppSignal(SigDeactivate), this);
    m_bActivated = false;
}

void CPingDgmFsm::closeAndPost()
{
    // The sockets are closed on the calling thread before the signal is posted. If JobCloseSockets
    // runs later, closeRoutine finds an empty list and no current socket.
    closeRoutine();
    postSignal(new CAppSignal(SigClose), this);
}

void CPingDgmFsm::registerBuffer(CRtdBuffer *poBuffer, int nId)
{
    pingDgmRegistry::addOnce(m_oBuffers, nId, poBuffer);
}

void CPingDgmFsm::registerCommand(CRtdCommand *poCommand, int nId)
{
    pingDgmRegistry::addOnce(m_oCommands, nId, poCommand);
}

std::uint64_t CPingDgmFsm::storedOf(int nId) const
{
    std::lock_guard<std::mutex> oLock(m_oStatsMutex);
    // Looked up with find, so asking for an id that was never stored adds no entry.
    auto it = m_oStored.find(nId);
    return it == m_oStored.end() ? 0 : it->second;
}

// ---- socket threads

void CPingDgmFsm::keepSocket(SSocketEntry oEntry, bool bReplace)
{
    std::list<SSocketEntry> oReplaced;
    {
        std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
        if (bReplace)
            oReplaced.swap(m_oSockets);
        // Taken before oEntry is moved into the list and gives up its socket.
        m_poCurrent = oEntry.pSocket.get();
        m_oSockets.push_back(std::move(oEntry));
        m_nSocketCount = int(m_oSockets.size());
    }
    oReplaced.clear(); // outside the lock: each socket thread ends its receivers and consumers
}

void CPingDgmFsm::closeRoutine()
{
    m_bSocketsOpen = false;
    std::list<SSocketEntry> oSockets;
    {
        std::lock_guard<std::mutex> oLock(m_oSocketsMutex);
        // The list still owns the socket here, so it is closed before the clear below destroys it.
        // The exchange leaves no pointer to it behind.
        if (CSocketInterf *poCurrent = m_poCurrent.exchange(nullptr))
            poCurrent->closeWcTcp();
        oSockets.swap(m_oSockets);
        m_nSocketCount = 0;
    }
    oSockets.clear(); // each socket thread ends its receivers and consumers
}

// ---- jobs (input thread)

void CPingDgmFsm::JobDiscardSignal(CFsmSignal *) { traceJob("JobDiscardSignal"); }

void CPingDgmFsm::JobCloseSockets(CFsmSignal *)
{
    traceJob("JobCloseSockets");
    closeRoutine();
}

CPingDgmFsm::EAdmission CPingDgmFsm::admit(int, const uint8_t *, std::size_t)
{
    // With this answer JobReceiveSignal stores the datagram but does not call afterCommands.
    return EAdmission::Store;
}

void CPingDgmFsm::afterCommands(int, const uint8_t *, std::size_t) {}

void CPingDgmFsm::offerMore(CPingDgmKeepers &, int) {}

void CPingDgmFsm::JobReceiveSignal(CFsmSignal *poSignal)
{
    traceJob("JobReceiveSignal");
    auto *poDgm = dynamic_cast<CPingDgmSignal *>(poSignal);
    // Signals of another type, and those without bytes, are ignored.
    if (!poDgm || !poDgm->bytes())
        return;
    const int nId = poDgm->getId();
    const std::size_t nLen = poDgm->length();
    // From here pBytes owns the datagram, so the early return for Drop frees it.
    PingDgmBytes pBytes = poDgm->takeBytes();
    const EAdmission eAdmission = admit(nId, pBytes.get(), nLen);
    if (eAdmission == EAdmission::Drop)
        return;
    const bool bFree = StoreDatagram(nId, pBytes.get(), nLen);
    // Commands run after the store, so they find the new datagram in place.
    pingDgmRegistry::executeAll(m_oCommands, nId);
    if (eAdmission == EAdmission::StoreAndFollow)
        afterCommands(nId, pBytes.get(), nLen);
    // Done last because afterCommands still reads through pBytes. Without the release, the bytes
    // would be freed while a record holds them.
    if (!bFree)
        (void)pBytes.release(); // a record keeps them
}

// Returns true if the caller still owns the bytes, false if a record took them over. Registered
// buffers are offered the datagram before offerMore adds its own takers.
bool CPingDgmFsm::StoreDatagram(int nId, uint8_t *pData, std::size_t nLen)
{
    CPingDgmKeepers oKeepers(pData, nLen, m_pfWarn);
    pingDgmRegistry::offerAll(oKeepers, m_oBuffers, nId);
    offerMore(oKeepers, nId);
    {
        // storedOf reads this map under the same mutex; the lock is not held while buffers are
        // offered the datagram.
        std::lock_guard<std::mutex> oLock(m_oStatsMutex);
        ++m_oStored[nId];
    }
    ++m_nStored;
    return oKeepers.callerOwns();
}
