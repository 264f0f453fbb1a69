#include "VTUtils/TCPCommThread.h"

#include "Platform/ThreadHandOver.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QThread>
#include <QtDebug>

namespace {
// How often a long wait for the peer looks whether stop() was called.
constexpr qint64 kStopCheckMs = 100;
} // namespace

CTCPCommThread::CTCPCommThread() = default;

CTCPCommThread::~CTCPCommThread()
{
    stop();
    delete m_poThread;
    delete m_poSocket; // only left when process() never ran
}

void CTCPCommThread::setTiming(const STcpSendTiming &oTiming)
{
    m_oTiming = oTiming;
    m_nRetryPause = oTiming.nInitialPauseMs;
}

void CTCPCommThread::setSleepFunction(SleepFunction fnSleep) { m_fnSleep = std::move(fnSleep); }

void CTCPCommThread::setSocketDescriptor(qintptr nDescriptor) { m_nNewDescriptor = nDescriptor; }

void CTCPCommThread::enqueue(const QByteArray &abData)
{
    {
        std::lock_guard<std::mutex> lock(m_oQueueLock);
        m_aPackets.push_back(abData);
    }
    m_oAvailable.release();
}

int CTCPCommThread::queuedCount()
{
    std::lock_guard<std::mutex> lock(m_oQueueLock);
    return int(m_aPackets.size());
}

void CTCPCommThread::start()
{
    if (m_poThread)
        return;
    m_nStop = 0;
    m_oWake.tryAcquire(m_oWake.available());
    m_poThread = new QThread;
    moveToThread(m_poThread);
    connect(m_poThread, &QThread::started, this, &CTCPCommThread::connectToServer,
            Qt::DirectConnection);
    connect(m_poThread, &QThread::started, this, &CTCPCommThread::process, Qt::DirectConnection);
    // Qt's threads are detached and wait() blocks on Qt's own condition, which the thread
    // checker does not see: the end of the thread is marked here and taken in stop().
    connect(
        m_poThread, &QThread::finished, this, [this] { platform::handOverRelease(this); },
        Qt::DirectConnection);
    m_poThread->start();
}

void CTCPCommThread::stop()
{
    m_nStop = 1;
    m_oAvailable.release();
    m_oWake.release();
    if (m_poThread) {
        m_poThread->quit();
        m_poThread->wait();
        platform::handOverAcquire(this);
    }
}

bool CTCPCommThread::isConnected() const
{
    return m_poSocket && m_poSocket->state() == QAbstractSocket::ConnectedState;
}

void CTCPCommThread::connectToServer()
{
    const qintptr nNew = m_nNewDescriptor.exchange(0);
    if (nNew != 0)
        m_nSocketDescriptor = nNew;
    if (m_poSocket) { // a drop left the old one behind
        m_poSocket->disconnect(this);
        delete m_poSocket;
        m_poSocket = nullptr;
    }
    m_bPacketInSocket = false;
    if (m_nSocketDescriptor == 0) {
        qDebug() << "CTCPCommThread::connectToServer - ERROR - Socket descriptor not set. Unable "
                    "to connect.";
        return;
    }
    m_poSocket = new QTcpSocket;
    if (!m_poSocket->setSocketDescriptor(m_nSocketDescriptor, QAbstractSocket::ConnectedState,
                                         QIODevice::ReadWrite)) {
        qDebug() << "CTCPCommThread::connectToServer - WARNING - socket desc failed";
        return;
    }
    if (!m_poSocket->waitForConnected(m_oTiming.nConnectWaitMs)) {
        qDebug() << "CTCPCommThread::connectToServer - ERROR - Could not connect to socket";
        return;
    }
    qDebug() << "CTCPCommThread::connectToServer - INFO - Connectet to " << m_nSocketDescriptor;
    connect(m_poSocket, &QTcpSocket::disconnected, this, &CTCPCommThread::disconnected);
    connect(m_poSocket, &QAbstractSocket::errorOccurred, this, &CTCPCommThread::socketError);
}

void CTCPCommThread::process()
{
    for (;;) {
        m_oAvailable.acquire();
        if (m_nStop)
            break;
        send_data();
    }
    // The socket belongs to this thread; it goes before the thread does.
    if (m_poSocket) {
        m_poSocket->disconnect(this);
        delete m_poSocket;
        m_poSocket = nullptr;
    }
}

void CTCPCommThread::send_data()
{
    std::unique_lock<std::mutex> lock(m_oQueueLock);
    if (m_aPackets.empty())
        return;
    m_oAvailable.release();
    while (!m_aPackets.empty() && !m_nStop) {
        const QByteArray abPacket = m_aPackets.front();
        lock.unlock();
        m_oAvailable.tryAcquire();
        const bool bSent = sendFirst(abPacket);
        lock.lock();
        if (bSent)
            m_aPackets.pop_front();
    }
}

void CTCPCommThread::refreshState()
{
    // Without an event loop the socket learns of a closed peer only while waiting on it.
    // Nothing is expected from the grid engine, so whatever it sends is dropped.
    if (m_poSocket && m_poSocket->state() == QAbstractSocket::ConnectedState) {
        m_poSocket->waitForReadyRead(0);
        if (m_poSocket)
            m_poSocket->readAll();
    }
}

bool CTCPCommThread::sendFirst(const QByteArray &abPacket)
{
    refreshState();
    if (!isConnected()) {
        qDebug()
            << "CTCPCommThread::send_data(): Problem transferring data. TCP socket not conneted.";
        // Without a socket the loop would spin: take a newly handed-over one, else wait.
        if (m_nNewDescriptor.load() != 0)
            connectToServer();
        else
            pause(m_oTiming.nIdlePauseMs);
        return false;
    }
    for (int nAttempt = 0; nAttempt < m_oTiming.nMaxAttempts; ++nAttempt) {
        if (!isConnected())
            break;
        const bool bOk = attempt(abPacket);
        if (m_poSocket)
            m_poSocket->flush();
        if (bOk) {
            onSuccess(abPacket.size());
            return true;
        }
        pause(m_nRetryPause);
        if (m_nStop)
            break;
        onFailedAttempt(nAttempt);
    }
    return false;
}

bool CTCPCommThread::attempt(const QByteArray &abPacket)
{
    // A packet handed to the socket earlier is still on its way: wait for the rest of it
    // instead of writing it a second time into the stream.
    if (!m_bPacketInSocket) {
        if (m_poSocket->write(abPacket) != abPacket.size())
            return false;
        m_bPacketInSocket = true;
    }
    // Waited for in slices: a peer that has stopped reading must not hold up stop().
    QDeadlineTimer deadline(m_oTiming.nWriteWaitMs);
    while (m_poSocket && m_poSocket->bytesToWrite() > 0 && !deadline.hasExpired() && !m_nStop) {
        const int nSlice = int(qMin<qint64>(deadline.remainingTime(), kStopCheckMs));
        if (!m_poSocket->waitForBytesWritten(nSlice)
            && (!isConnected() || m_poSocket->error() != QAbstractSocket::SocketTimeoutError))
            break;
    }
    return m_poSocket && isConnected() && m_poSocket->bytesToWrite() == 0;
}

void CTCPCommThread::onSuccess(int nBytes)
{
    m_bPacketInSocket = false;
    m_nRetryPause = m_oTiming.nSuccessPauseMs;
    progress("-");
    qDebug() << "CTCPCommThread::send_data(): Wrote " << nBytes << " bytes of data";
    if (!m_bReportSuccesses)
        return;
    if (m_nSuccessCount++ > 1000) {
        qDebug() << "VuroDad_Ez::CTCPCommThread(): Transmit of data to Grid Engine successful.";
        m_nSuccessCount = 0;
    }
}

void CTCPCommThread::onFailedAttempt(int nAttempt)
{
    m_nRetryPause = int(m_nRetryPause * 1.75);
    progress("+");
    if (m_nRetryPause > m_oTiming.nMaxPauseMs) {
        m_nRetryPause = m_oTiming.nMaxPauseMs;
        progress("S");
    }
    if (nAttempt == m_oTiming.nMaxAttempts - 2)
        qDebug() << "CTCPCommThread::send_data(): Problem transferring data. Max failed transmit "
                    "attempts for package reached.";
}

void CTCPCommThread::pause(int nMs)
{
    if (m_fnSleep)
        m_fnSleep(nMs);
    else
        m_oWake.tryAcquire(1, nMs);
}

void CTCPCommThread::progress(const char *szMark) const
{
    if (m_bVerbose)
        qDebug().noquote() << szMark;
}

void CTCPCommThread::disconnected()
{
    qDebug() << "CTCPCommThread::disconnected - INFO - tcp" << m_nSocketDescriptor << " is closing";
    Q_EMIT finished();
}

void CTCPCommThread::socketError(QAbstractSocket::SocketError eError)
{
    // A wait that timed out leaves the connection intact; ending the sender for it would
    // strand the queued packets.
    if (eError == QAbstractSocket::SocketTimeoutError)
        return;
    qDebug() << "CTCPCommThread::socketError -" << int(eError) << ""
             << (m_poSocket ? m_poSocket->errorString() : QString());
    Q_EMIT finished();
}
