#pragma once

#include "QtAppFramework/AppFsm.h"
#include "QtPingDisplay/QtSocketInterface.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CRtdBuffer;
class CRtdCommand;

// The sounder set-up the main window hands to the seabed-image chain.
struct SSnrImgDispSetup {
    int nModel = 0;
    int nSerial = 0;
    int nKind = 2;     // takes part in the change test with model and serial
    int nRecvPort = 0; // 0: 16149
    int nSetup = 0;    // the local port the configure sentence goes to
    uint8_t nNewFormat = 0;
};

// Receives the seabed-image datagrams (signal 127) on their own port and queue, stores each
// into the buffers registered for its id and runs the commands registered for it; sends the
// configure sentence to the processing unit's local relay, at once or after a delay. Control
// operations run on the GUI thread and post signals; all jobs run on the machine's input
// thread.
class CQtSnrImgDispFsm : public CAppFsm
{
    Q_OBJECT
public:
    enum ESignal : int {
        SigInitialize = 55001,
        SigOpen = 55002,
        SigClose = 55003,
        SigActivate = 55004,
        SigDeactivate = 55005,
        SigTerminate = 55006,
        SigUpdateData = 55007,
        SigSendRequest = 55008,
        SigSonarImage = 127,
        SigConfigure = 50027,
    };
    enum EState : int { StateIdle = 1, StateActive = 2 };
    static constexpr uint16_t kDefaultRecvPort = 16149;
    static constexpr int kOpenPayload = 100;
    // Starts the one-shot timer whose expiry arrives as a send request without payload.
    using FStartTimer = std::function<void(int nTimerId, int nDelayMs)>;

    CQtSnrImgDispFsm();
    ~CQtSnrImgDispFsm() override;

    // Builds the tables (once per process) and sets them up with the initial state.
    void setupFsm(const char *szName, int nInitialState, gcn::ILogger *poTrace,
                  uint8_t nTraceFlags);
    void open(const SSnrImgDispSetup &oSetup);
    void close();
    void activate();
    void deactivate();
    // A delay other than 0 holds the sentence until the timer fires; a request still
    // pending is replaced and dropped.
    void send(const void *pSentence, int nLength, int nDelayMs);
    void registerBuffer(CRtdBuffer *poBuffer, int nId);
    void registerCommand(CRtdCommand *poCommand, int nId);
    // Tests replace the machine's timer (100 ms steps) with their own.
    void setTimerStarter(FStartTimer fStart);

    bool isActivated() const { return m_bActivated.load(); }
    bool socketsOpen() const { return m_bSocketsOpen.load(); }
    CSocketInterf *currentSocket() const { return m_poCurrent.load(); }
    SSnrImgDispSetup setupCopy() const;
    bool hasPendingSend() const;
    // Configure sentences handed to send, at once or delayed.
    std::uint64_t sendRequests() const { return m_nSendRequests.load(); }
    std::uint64_t storedCount() const { return m_nStored.load(); }
    // Sentences handed to an open receiver's socket, and those that never went: replaced while
    // delayed, their timer fired while idle, or no receiver open to send through.
    std::uint64_t sentCount() const { return m_nSent.load(); }
    std::uint64_t droppedSends() const { return m_nDroppedSends.load(); }

    // Jobs.
    void JobDiscardSignal(CFsmSignal *poSignal);
    void JobOpenSockets(CFsmSignal *poSignal);
    void JobCloseSockets(CFsmSignal *poSignal);
    void JobReceiveSignal(CFsmSignal *poSignal);
    void JobSendVtdsx27(CFsmSignal *poSignal);
    // Store then dump of every buffer under the id; true only when every store returned true
    // (the caller then frees the bytes).
    bool StoreDatagram(int nId, uint8_t *pData, std::size_t nLen);

private:
    static void buildTables();
    void closeRoutine();
    // False, and the sentence counted as dropped, without an open receiver to send through.
    bool postToSocket(std::unique_ptr<CFsmSignal> pSignal);

    std::atomic<bool> m_bActivated{false};
    std::atomic<bool> m_bSocketsOpen{false};
    std::unique_ptr<CSocketInterf> m_pSocket;
    std::atomic<CSocketInterf *> m_poCurrent{nullptr};
    mutable std::mutex m_oSocketMutex;
    std::multimap<int, CRtdBuffer *> m_oBuffers;
    std::multimap<int, CRtdCommand *> m_oCommands;
    SSnrImgDispSetup m_oSetup;
    mutable std::mutex m_oSetupMutex;
    std::unique_ptr<CFsmSignal> m_pPendingSend;
    mutable std::mutex m_oPendingMutex;
    FStartTimer m_fStartTimer;
    std::atomic<std::uint64_t> m_nSendRequests{0};
    std::atomic<std::uint64_t> m_nStored{0};
    std::atomic<std::uint64_t> m_nSent{0};
    std::atomic<std::uint64_t> m_nDroppedSends{0};
};
