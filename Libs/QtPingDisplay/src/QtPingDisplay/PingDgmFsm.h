#pragma once

#include "QtAppFramework/AppFsm.h"
#include "QtPingDisplay/QtSocketInterface.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>

class CPingDgmKeepers;
class CRtdBuffer;
class CRtdCommand;

// What the ping-display and seabed-image machines share. IDLE discards datagrams and ACTIVE
// receives them; OPEN and CLOSE start and end the machine's socket threads in either state.
// A received datagram is stored into the buffers registered for its id, then the commands
// registered for it run. Control operations run on the GUI thread and post signals; all jobs
// run on the machine's input thread.
class CPingDgmFsm : public CAppFsm
{
    Q_OBJECT
public:
    enum EControlSignal : int {
        SigInitialize = 55001,
        SigOpen = 55002,
        SigClose = 55003,
        SigActivate = 55004,
        SigDeactivate = 55005,
        SigTerminate = 55006,
        SigUpdateData = 55007,
        SigSendRequest = 55008,
    };
    enum EState : int { StateIdle = 1, StateActive = 2 };

    void activate();
    void deactivate();
    void registerBuffer(CRtdBuffer *poBuffer, int nId);
    void registerCommand(CRtdCommand *poCommand, int nId);

    bool isActivated() const { return m_bActivated.load(); }
    bool socketsOpen() const { return m_bSocketsOpen.load(); }
    // The current socket thread; input thread or between jobs only.
    CSocketInterf *currentSocket() const { return m_poCurrent.load(); }

    // Jobs.
    void JobDiscardSignal(CFsmSignal *poSignal);
    void JobCloseSockets(CFsmSignal *poSignal);
    void JobReceiveSignal(CFsmSignal *poSignal);

    // Offers the bytes to every record under the id; false when one of them kept them (the
    // caller must then not free them).
    bool StoreDatagram(int nId, uint8_t *pData, std::size_t nLen);

protected:
    // What the receive job does with a datagram: free it unread, store it (and run the
    // commands), or store it and then hand it to afterCommands.
    enum class EAdmission { Drop, Store, StoreAndFollow };

    struct SSocketEntry {
        QString strHost;
        int nPort;
        std::unique_ptr<CSocketInterf> pSocket;
    };

    // The one signal a machine adds to the shared rows: it keeps the state and runs its job,
    // in ACTIVE only or in both states.
    template <class T>
    struct SOwnRow {
        int nSignal;
        void (T::*pfnJob)(CFsmSignal *);
        bool bInIdle;
    };

    // pfWarn reports an exception a buffer throws, on the machine's own logger. A derived
    // machine stops its threads and runs the close routine in its destructor, before its own
    // members go.
    explicit CPingDgmFsm(void (*pfWarn)());

    // Builds T's tables once per process, sets the machine up with them and the shared
    // signal names, and traces "InitJob".
    template <class T>
    void setupTables(const SOwnRow<T> &oOwn, const char *szName, int nInitialState,
                     gcn::ILogger *poTrace, uint8_t nTraceFlags);

    // Stores every datagram unless a machine screens them (the ping display by sounder).
    virtual EAdmission admit(int nId, const uint8_t *pData, std::size_t nLen);
    // Runs while the receive job still holds the bytes, after the commands.
    virtual void afterCommands(int nId, const uint8_t *pData, std::size_t nLen);
    // Further records under the id, offered after the buffers.
    virtual void offerMore(CPingDgmKeepers &oKeepers, int nId);

    // Ends the socket threads at once on the caller's thread, then posts CLOSE.
    void closeAndPost();
    // Ends every socket thread; close () and the close job run it.
    void closeRoutine();
    // Makes the started socket thread current; bReplace ends those of earlier opens.
    void keepSocket(SSocketEntry oEntry, bool bReplace);

    std::uint64_t storedTotal() const { return m_nStored.load(); }
    std::uint64_t storedOf(int nId) const;

    std::atomic<bool> m_bSocketsOpen{false};
    // The list, and the current thread while it is used, under the mutex: close () runs on
    // the GUI thread while a job may be using them.
    std::atomic<CSocketInterf *> m_poCurrent{nullptr};
    std::atomic<int> m_nSocketCount{0};
    std::list<SSocketEntry> m_oSockets;
    mutable std::mutex m_oSocketsMutex;

private:
    template <class T>
    static void fillTables(SFsmTransition *paIdle, SFsmTransition *paActive,
                           const SOwnRow<T> &oOwn);

    static const SFsmSignalName s_aSignalNames[8];

    void (*m_pfWarn)();
    std::atomic<bool> m_bActivated{false};
    std::multimap<int, CRtdBuffer *> m_oBuffers;
    std::multimap<int, CRtdCommand *> m_oCommands;
    std::map<int, std::uint64_t> m_oStored;
    mutable std::mutex m_oStatsMutex;
    std::atomic<std::uint64_t> m_nStored{0};
};

template <class T>
void CPingDgmFsm::setupTables(const SOwnRow<T> &oOwn, const char *szName, int nInitialState,
                              gcn::ILogger *poTrace, uint8_t nTraceFlags)
{
    // The engine keeps pointers into the tables: one set per machine class, for the process.
    static SFsmTransition s_aIdle[5];
    static SFsmTransition s_aActive[6];
    static SFsmStateDef s_aTable[2] = {{s_aIdle, "IDLE"}, {s_aActive, "ACTIVE"}};
    static std::once_flag s_oBuilt;
    std::call_once(s_oBuilt, [&oOwn] { fillTables<T>(s_aIdle, s_aActive, oOwn); });
    setup(s_aTable, szName, nInitialState, s_aSignalNames, poTrace, nTraceFlags);
    traceJob("InitJob");
}

// Each block starts with its head: the number of rows that follow, the default next state and
// the default job (IDLE discards, ACTIVE receives).
template <class T>
void CPingDgmFsm::fillTables(SFsmTransition *paIdle, SFsmTransition *paActive,
                             const SOwnRow<T> &oOwn)
{
    auto &oFactory = CAppFunctorFactory<T>::shared();
    CFsmFunctor *poDiscard = oFactory.getFunctor(&T::JobDiscardSignal);
    CFsmFunctor *poClose = oFactory.getFunctor(&T::JobCloseSockets);
    CFsmFunctor *poOpen = oFactory.getFunctor(&T::JobOpenSockets);
    CFsmFunctor *poOwn = oFactory.getFunctor(oOwn.pfnJob);
    int n = 0;
    paIdle[++n] = {SigActivate, StateActive, poDiscard};
    paIdle[++n] = {SigClose, StateIdle, poClose};
    paIdle[++n] = {SigOpen, StateIdle, poOpen};
    if (oOwn.bInIdle)
        paIdle[++n] = {oOwn.nSignal, StateIdle, poOwn};
    paIdle[0] = {n, StateIdle, poDiscard};
    n = 0;
    paActive[++n] = {SigActivate, StateActive, poDiscard};
    paActive[++n] = {SigDeactivate, StateIdle, poDiscard};
    paActive[++n] = {SigClose, StateActive, poClose};
    paActive[++n] = {SigOpen, StateActive, poOpen};
    paActive[++n] = {oOwn.nSignal, StateActive, poOwn};
    paActive[0] = {n, StateActive, oFactory.getFunctor(&T::JobReceiveSignal)};
}
