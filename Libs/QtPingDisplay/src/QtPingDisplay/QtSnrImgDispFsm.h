#pragma once

#include "QtPingDisplay/PingDgmFsm.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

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
// configure sentence to the processing unit's local relay, at once or after a delay.
class CQtSnrImgDispFsm : public CPingDgmFsm
{
    Q_OBJECT
public:
    enum ESignal : int {
        SigSonarImage = 127,
        SigConfigure = 50027,
    };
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
    // A delay other than 0 holds the sentence until the timer fires; a request still
    // pending is replaced and dropped.
    void send(const void *pSentence, int nLength, int nDelayMs);
    // Tests replace the machine's timer (100 ms steps) with their own.
    void setTimerStarter(FStartTimer fStart);

    SSnrImgDispSetup setupCopy() const;
    bool hasPendingSend() const;
    // Configure sentences handed to send, at once or delayed.
    std::uint64_t sendRequests() const { return m_nSendRequests.load(); }
    std::uint64_t storedCount() const { return storedTotal(); }
    // Sentences handed to an open receiver's socket, and those that never went: replaced while
    // delayed, their timer fired while idle, or no receiver open to send through.
    std::uint64_t sentCount() const { return m_nSent.load(); }
    std::uint64_t droppedSends() const { return m_nDroppedSends.load(); }

    // Jobs. The discard job also drops a delayed sentence whose timer fires while idle.
    void JobDiscardSignal(CFsmSignal *poSignal);
    void JobOpenSockets(CFsmSignal *poSignal);
    void JobSendVtdsx27(CFsmSignal *poSignal);

private:
    // False, and the sentence counted as dropped, without an open receiver to send through.
    bool postToSocket(std::unique_ptr<CFsmSignal> pSignal);

    SSnrImgDispSetup m_oSetup;
    mutable std::mutex m_oSetupMutex;
    std::unique_ptr<CFsmSignal> m_pPendingSend;
    mutable std::mutex m_oPendingMutex;
    FStartTimer m_fStartTimer;
    std::atomic<std::uint64_t> m_nSendRequests{0};
    std::atomic<std::uint64_t> m_nSent{0};
    std::atomic<std::uint64_t> m_nDroppedSends{0};
};
