/*
 * Spreads each log text over the base logger, standard error, UDP datagrams and Qt signals. The
 * log overloads emit msgToFile and go through logLocked, which holds the lock while outputStep
 * writes and emits msg once the lock is free. UDP leaves through the logUDP signal, whose directly
 * connected slot sends on the logging thread. Device bits, socket and destinations share that one
 * lock.
 */
#include "QtAppFramework/QtLogger.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Where no debugger output exists, standard error stands in for it.
void outputDebugString(const char *szText)
{
    std::fputs(szText, stderr);
    std::fflush(stderr);
}

int openUdpSocket()
{
    const int nFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (nFd < 0)
        return -1;
    sockaddr_in oAddr{};
    oAddr.sin_family = AF_INET;
    oAddr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the kernel pick a free local port; this socket only sends.
    oAddr.sin_port = 0;
    if (::bind(nFd, reinterpret_cast<sockaddr *>(&oAddr), sizeof oAddr) != 0) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}
} // namespace

CQtLogger::CQtLogger(const char *szFileName, unsigned nMaxFileSize, int nSenderId,
                     QObject *poParent)
    : QObject(poParent), CLogger(szFileName, nMaxFileSize, &m_oLock), m_nSenderId(nSenderId)
{
    // The connection must be direct: szMsg is a bare pointer that holds good only while the
    // emitting call runs, so a queued delivery would read it too late.
    connect(this, &CQtLogger::logUDP, this, &CQtLogger::handleLogUDP, Qt::DirectConnection);
}

CQtLogger::~CQtLogger()
{
    disableOutput(Debugger | Signal | Udp);
    CLogger::disableOutput(0xFF);
    {
        CLock oLock(lockObject());
        m_oDestinations.clear();
    }
    // The lock is a member and dies before the base part runs its destructor.
    releaseLock();
}

void CQtLogger::log(const char *szText, unsigned nType)
{
    if (!szText)
        return;
    const QString strText = QString::fromUtf8(szText);
    // Emitted outside the lock and before the enabled check, so receivers also get texts that
    // logLocked drops.
    Q_EMIT msgToFile(strText);
    logLocked(szText, strText, nType);
}

void CQtLogger::log(const QString &strText, unsigned nType)
{
    Q_EMIT msgToFile(strText);
    // The named array keeps the bytes alive for the whole logLocked call.
    const QByteArray oLatin1 = strText.toLatin1();
    logLocked(oLatin1.constData(), strText, nType);
}

void CQtLogger::log(const QString &strText) { log(strText, 1); }

// The signal goes out after the lock is released: a receiver connected directly may wait
// for another thread that logs through this same logger.
void CQtLogger::logLocked(const char *szText, const QString &strText, unsigned nType)
{
    bool bSignal = false;
    {
        CLock oLock(lockObject());
        if (!isEnabled())
            return;
        outputStep(szText, nType);
        bSignal = hasDeviceBits(Signal) && typeAccepted(nType);
    }
    if (bSignal)
        Q_EMIT msg(strText, nType, uint(m_nSenderId));
}

void CQtLogger::outputStep(const char *szText, unsigned nType)
{
    // The base logger gets the text whatever its type; the type check below holds back only the
    // debugger and UDP outputs.
    CLogger::log(szText, nType);
    if (!typeAccepted(nType))
        return;
    if (hasDeviceBits(Debugger))
        outputDebugString(szText);
    if (m_nUdpSocket < 0)
        return;
    // Unique keys visit a host once and values() lists its ports: one host with ports 5000 and
    // 5001 gets two datagrams, where plain keys would give four. Both lists are copies, so a
    // logUDP receiver may change the destinations meanwhile.
    const QStringList oHosts = m_oDestinations.uniqueKeys();
    for (const QString &strHost : oHosts) {
        const QList<ushort> oPorts = m_oDestinations.values(strHost);
        for (ushort nPort : oPorts)
            Q_EMIT logUDP(szText, QHostAddress(strHost), nPort);
    }
}

void CQtLogger::handleLogUDP(const char *szMsg, QHostAddress oDestAddr, ushort nDestPort)
{
    // During logging this thread already holds the lock, so it has to be recursive.
    CLock oLock(lockObject());
    if (m_nUdpSocket < 0 || !szMsg)
        return;
    bool bIpv4 = false;
    // A host name is not resolved by QHostAddress and ends here as a null address, without a
    // datagram.
    const quint32 nAddr = oDestAddr.toIPv4Address(&bIpv4);
    if (!bIpv4)
        return;
    sockaddr_in oTo{};
    oTo.sin_family = AF_INET;
    oTo.sin_addr.s_addr = htonl(nAddr);
    oTo.sin_port = htons(nDestPort);
    (void)::sendto(m_nUdpSocket, szMsg, std::strlen(szMsg), MSG_NOSIGNAL,
                   reinterpret_cast<sockaddr *>(&oTo), sizeof oTo);
}

void CQtLogger::enableOutput(unsigned nDevices)
{
    CLogger::enableOutput(nDevices);
    CLock oLock(lockObject());
    if (nDevices & Debugger)
        setDeviceBits(Debugger, true);
    if (nDevices & Signal)
        setDeviceBits(Signal, true);
    if (nDevices & Udp) {
        setDeviceBits(Udp, true);
        // If opening fails the socket stays -1 and nothing is sent; the next call with Udp tries
        // again.
        if (m_nUdpSocket < 0)
            m_nUdpSocket = openUdpSocket();
    }
}

void CQtLogger::disableOutput(unsigned nDevices)
{
    {
        CLock oLock(lockObject());
        if (nDevices & Debugger)
            setDeviceBits(Debugger, false);
        if (nDevices & Signal)
            setDeviceBits(Signal, false);
        if (nDevices & Udp) {
            setDeviceBits(Udp, false);
            closeUdpSocket();
        }
    }
    CLogger::disableOutput(nDevices);
}

void CQtLogger::closeUdpSocket()
{
    if (m_nUdpSocket >= 0)
        ::close(m_nUdpSocket);
    // Resetting to -1 makes a second close harmless and stops the UDP step in outputStep.
    m_nUdpSocket = -1;
}

void CQtLogger::addDestination(const QString &strHost, ushort nPort)
{
    CLock oLock(lockObject());
    // A pair added twice is kept twice and gets two datagrams per text; one removeDestination call
    // drops both.
    m_oDestinations.insert(strHost, nPort);
}

void CQtLogger::removeDestination(const QString &strHost, ushort nPort)
{
    CLock oLock(lockObject());
    m_oDestinations.remove(strHost, nPort);
}
