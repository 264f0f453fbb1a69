#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QSemaphore>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

class QTcpSocket;
class QThread;

// Pauses and waits of the sender. The defaults are the station's; tests shorten them.
struct STcpSendTiming {
    int nInitialPauseMs = 500; // first retry pause of a sender
    int nSuccessPauseMs = 25;  // retry pause after a successful send
    int nMaxPauseMs = 500000;
    int nWriteWaitMs = 30000; // how long one attempt waits for the packet to leave
    int nConnectWaitMs = 1000;
    int nIdlePauseMs = 1000; // between reports while no socket is connected
    int nMaxAttempts = 50;
};

// Pushes queued packets to the grid engine over an already connected TCP socket, in order,
// from a thread of its own. A packet is retried with a growing pause until it has left
// completely; it is never written twice into the same connection, and after a drop it is
// sent again whole on the next socket the owner hands over. Reports through debug messages
// and finished().
class CTCPCommThread : public QObject
{
    Q_OBJECT

public:
    using SleepFunction = std::function<void(int nMs)>;

    // No parent: start() moves the sender into its own thread.
    CTCPCommThread();
    ~CTCPCommThread() override;

    // Configuration, before start().
    void setTiming(const STcpSendTiming &oTiming);
    void setVerbose(bool bVerbose) { m_bVerbose = bVerbose; }
    void setReportSuccesses(bool bReport) { m_bReportSuccesses = bReport; }
    // How retry pauses are spent; the default sleeps and wakes early on stop().
    void setSleepFunction(SleepFunction fnSleep);

    // The connected socket to adopt; may be called again after a drop with a new one.
    void setSocketDescriptor(qintptr nDescriptor);
    // Producer side, from any thread: the data is copied.
    void enqueue(const QByteArray &abData);

    // Runs connectToServer() and process() in a thread owned by this object (once).
    void start();
    // Ends the send loop (after the current pause) and joins the thread. Queued packets stay.
    void stop();

    int retryPause() const { return m_nRetryPause.load(); }
    int queuedCount();

    void send_data();

Q_SIGNALS:
    void finished();

public Q_SLOTS:
    void connectToServer();
    void process();
    void disconnected();
    void socketError(QAbstractSocket::SocketError eError);

private:
    bool isConnected() const;
    void refreshState();
    bool sendFirst(const QByteArray &abPacket);
    bool attempt(const QByteArray &abPacket);
    void onFailedAttempt(int nAttempt);
    void onSuccess(int nBytes);
    void pause(int nMs);
    void progress(const char *szMark) const;

    std::deque<QByteArray> m_aPackets;
    std::atomic<int> m_nStop{0};
    QTcpSocket *m_poSocket = nullptr;
    qintptr m_nSocketDescriptor = 0;
    std::atomic<qintptr> m_nNewDescriptor{0};
    bool m_bPacketInSocket = false;
    int m_nSuccessCount = 0;
    bool m_bReportSuccesses = false;
    std::mutex m_oQueueLock; // guards the packet queue
    QSemaphore m_oAvailable{0};
    QSemaphore m_oWake{0}; // cuts a pause short on stop()
    bool m_bVerbose = false;
    std::atomic<int> m_nRetryPause{500};
    STcpSendTiming m_oTiming;
    SleepFunction m_fnSleep;
    QThread *m_poThread = nullptr;
};
