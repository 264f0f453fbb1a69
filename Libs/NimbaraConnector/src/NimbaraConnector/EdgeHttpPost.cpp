#include "NimbaraConnector/EdgeHttpPost.h"

#include "NimbaraConnector/EdgeConnector.h"

#include <QIODevice>
#include <QTcpSocket>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
constexpr qint64 kWriteChunk = 16 * 1024;
constexpr qint64 kMaxAnswerBytes = CEdgeConnector::kMaxReplyBytes;

// The code of a status line, "HTTP/1.1 200 OK": three digits from 100 to 599, or -1 when the
// line is none. "042" or "700" is no status a service can mean, so no answer at all.
int statusOf(const QByteArray &baLine, QString *pstrReason)
{
    const int nSpace = baLine.indexOf(' ');
    const QByteArray baCode = baLine.mid(nSpace + 1, 3);
    if (!baLine.startsWith("HTTP/") || nSpace < 0 || baCode.size() != 3
        || !std::all_of(baCode.cbegin(), baCode.cend(), [](char c) { return c >= '0' && c <= '9'; })
        || (baLine.size() > nSpace + 4 && baLine.at(nSpace + 4) != ' '))
        return -1;
    const int nStatus = baCode.toInt();
    if (nStatus < 100 || nStatus > 599)
        return -1;
    *pstrReason = QString::fromLatin1(baLine.mid(nSpace + 5));
    return nStatus;
}
} // namespace

CEdgeHttpPost::CEdgeHttpPost(std::unique_ptr<QIODevice> pBody, const QString &strName,
                             QObject *poParent)
    : QObject(poParent), m_pBody(std::move(pBody)), m_poSocket(new QTcpSocket(this))
{
    setObjectName(strName);
    m_nBodySize = m_pBody ? m_pBody->size() : 0;
    // The answer is read as it comes; the socket never holds more than this of it.
    m_poSocket->setReadBufferSize(kMaxAnswerBytes);
    connect(m_poSocket, &QTcpSocket::connected, this, &CEdgeHttpPost::onConnected);
    connect(m_poSocket, &QTcpSocket::bytesWritten, this, &CEdgeHttpPost::onBytesWritten);
    connect(m_poSocket, &QTcpSocket::readyRead, this, &CEdgeHttpPost::onReadyRead);
    connect(m_poSocket, &QTcpSocket::errorOccurred, this, &CEdgeHttpPost::onSocketError);
}

CEdgeHttpPost::~CEdgeHttpPost()
{
#ifdef Q_OS_LINUX
    if (m_nWatchFd >= 0)
        ::close(m_nWatchFd);
#endif
}

void CEdgeHttpPost::post(const QHostAddress &oHost, quint16 nPort, const QString &strPath,
                         const QByteArray &baContentType)
{
    m_baRequestHead = "POST /" + strPath.toUtf8() + " HTTP/1.1\r\nHost: "
                      + oHost.toString().toLatin1() + ':' + QByteArray::number(nPort)
                      + "\r\nContent-Type: " + baContentType + "\r\nContent-Length: "
                      + QByteArray::number(m_nBodySize) + "\r\nConnection: close\r\n\r\n";
    m_nHeadLeft = m_baRequestHead.size();
    m_poSocket->connectToHost(oHost, nPort);
}

void CEdgeHttpPost::abort(const QString &strReason) { finish(strReason); }

void CEdgeHttpPost::onConnected()
{
    // A small send buffer: the bytes written out are the bytes the service made room for.
    m_poSocket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
#ifdef Q_OS_LINUX
    m_nWatchFd = ::fcntl(int(m_poSocket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
#endif
    m_poSocket->write(m_baRequestHead);
    writeBody();
}

void CEdgeHttpPost::onBytesWritten(qint64 nBytes)
{
    const qint64 nHead = std::min(nBytes, m_nHeadLeft);
    m_nHeadLeft -= nHead;
    if (nBytes > nHead) {
        m_nBodySent += nBytes - nHead;
        Q_EMIT uploadProgress(m_nBodySent, m_nBodySize);
    }
    writeBody();
}

// Only a chunk ahead of the connection: the rest of the body stays in its file.
void CEdgeHttpPost::writeBody()
{
    if (m_bFinished || !m_pBody)
        return;
    while (m_nBodyRead < m_nBodySize && m_poSocket->bytesToWrite() < kWriteChunk) {
        QByteArray baChunk(int(std::min(kWriteChunk, m_nBodySize - m_nBodyRead)),
                           Qt::Uninitialized);
        const qint64 nRead = m_pBody->read(baChunk.data(), baChunk.size());
        if (nRead <= 0) {
            finish(m_pBody->errorString().isEmpty() ? tr("The request's body could not be read")
                                                    : m_pBody->errorString());
            return;
        }
        m_nBodyRead += nRead;
        m_poSocket->write(baChunk.constData(), nRead);
    }
}

void CEdgeHttpPost::onReadyRead()
{
    if (m_bFinished)
        return;
    const QByteArray baData = m_poSocket->readAll();
    m_nAnswerBytes += baData.size();
    Q_EMIT answerProgress(baData.size());
    m_baIn.append(baData);
    if (!m_bHeadDone) {
        // Interim answers count: a service sending them without end holds no request open.
        if (!readHead()) {
            if (!m_bFinished && m_nAnswerBytes > kMaxAnswerBytes)
                finish(tr("The edge service's answer has no end to its head"));
            return;
        }
        m_nHeadBytes = m_nAnswerBytes - m_baIn.size();
    }
    // However it is framed, the answer's body is never longer than this.
    if (m_nAnswerBytes - m_nHeadBytes > kMaxAnswerBytes) {
        finish(tr("The edge service's reply is too long (over %1 bytes)").arg(kMaxAnswerBytes));
        return;
    }
    if (readBody())
        onAnswerWhole();
}

// Anything but a 2xx after the whole body fails at once; a 2xx waits for the service's close.
void CEdgeHttpPost::onAnswerWhole()
{
    if (m_bAwaitClose)
        return;
    const bool bBodyOut = m_nBodySent >= m_nBodySize && m_poSocket->bytesToWrite() == 0;
    if (m_nStatus < 200 || m_nStatus >= 300 || !bBodyOut) {
        finish(QString());
        return;
    }
    m_bAwaitClose = true;
}

namespace {
// The connection's TCP state and the bytes of it the service has not acknowledged; false when
// they cannot be read.
bool connectionState(int nFd, int *pnState, int *pnUnacked)
{
#ifdef Q_OS_LINUX
    struct tcp_info oInfo {};
    socklen_t nSize = sizeof(oInfo);
    if (nFd < 0 || ::getsockopt(nFd, IPPROTO_TCP, TCP_INFO, &oInfo, &nSize) != 0
        || ::ioctl(nFd, SIOCOUTQ, pnUnacked) != 0)
        return false;
    *pnState = oInfo.tcpi_state;
    return true;
#else
    Q_UNUSED(nFd)
    Q_UNUSED(pnState)
    Q_UNUSED(pnUnacked)
    return false;
#endif
}
} // namespace

// The socket reports a reset as an ordinary close; the connection's state tells them apart:
// after the service's orderly close it waits for ours, after a reset it is closed already.
void CEdgeHttpPost::onServiceClosed()
{
    int nState = 0;
    int nUnacked = 0;
    if (!connectionState(m_nWatchFd, &nState, &nUnacked)) {
#ifdef Q_OS_LINUX
        finish(tr("The edge service's close could not be told from a reset"));
#else
        finish(QString());
#endif
        return;
    }
#ifdef Q_OS_LINUX
    if (nState == TCP_CLOSE_WAIT && nUnacked == 0) {
        finish(QString());
        return;
    }
#endif
    finish(nUnacked > 0 ? tr("The edge service closed the connection before it took the whole file")
                        : tr("The edge service reset the connection after its answer"));
}

// False while the head is incomplete or when the request ended over it.
bool CEdgeHttpPost::readHead()
{
    QList<QByteArray> lstLines;
    int nStatus = 0;
    // Interim answers (1xx) are passed over; the real one follows.
    while (nStatus < 200) {
        const int nEnd = m_baIn.indexOf("\r\n\r\n");
        if (nEnd < 0)
            return false;
        lstLines = m_baIn.left(nEnd).split('\n');
        m_baIn.remove(0, nEnd + 4);
        nStatus = statusOf(lstLines.first().trimmed(), &m_strReason);
        if (nStatus < 0) {
            finish(tr("The edge service's answer is not HTTP"));
            return false;
        }
    }
    m_nStatus = nStatus;
    bool bOk = false;
    for (int i = 1; i < lstLines.size(); ++i) {
        const QByteArray &baLine = lstLines.at(i);
        const int nColon = baLine.indexOf(':');
        if (nColon <= 0)
            continue;
        const QByteArray baName = baLine.left(nColon).trimmed().toLower();
        const QByteArray baValue = baLine.mid(nColon + 1).trimmed();
        if (baName == "content-length") {
            m_nContentLeft = baValue.toLongLong(&bOk);
            if (!bOk || m_nContentLeft < 0) {
                finish(tr("The edge service's answer is not HTTP"));
                return false;
            }
            if (m_nContentLeft > kMaxAnswerBytes) {
                finish(tr("The edge service's reply is too long (%1 bytes)").arg(m_nContentLeft));
                return false;
            }
        } else if (baName == "transfer-encoding" && baValue.toLower().contains("chunked")) {
            m_bChunked = true;
        }
    }
    if (m_nStatus == 204 || m_nStatus == 304)
        m_nContentLeft = 0;
    m_bHeadDone = true;
    return true;
}

// True once the answer is whole; its bytes are dropped as they come.
bool CEdgeHttpPost::readBody()
{
    if (!m_bChunked) {
        if (m_nContentLeft < 0) {
            m_baIn.clear();
            return false;
        }
        const qint64 nTaken = std::min<qint64>(m_nContentLeft, m_baIn.size());
        m_nContentLeft -= nTaken;
        m_baIn.remove(0, int(nTaken));
        return m_nContentLeft == 0;
    }
    while (true) {
        if (m_nChunkLeft > 0) {
            const qint64 nTaken = std::min<qint64>(m_nChunkLeft, m_baIn.size());
            m_nChunkLeft -= nTaken;
            m_baIn.remove(0, int(nTaken));
            if (m_nChunkLeft > 0)
                return false;
            m_nChunkLeft = -2; // the line end after the chunk's data
        }
        const int nLineEnd = m_baIn.indexOf("\r\n");
        if (nLineEnd < 0)
            return false;
        const QByteArray baLine = m_baIn.left(nLineEnd).trimmed();
        m_baIn.remove(0, nLineEnd + 2);
        if (m_bTrailer) {
            if (baLine.isEmpty())
                return true;
            continue;
        }
        if (m_nChunkLeft == -2) {
            m_nChunkLeft = -1;
            continue;
        }
        bool bOk = false;
        const qint64 nChunk = baLine.split(';').first().toLongLong(&bOk, 16);
        if (!bOk || nChunk < 0) {
            finish(tr("The edge service's answer is not HTTP"));
            return false;
        }
        if (nChunk == 0)
            m_bTrailer = true;
        else
            m_nChunkLeft = nChunk;
    }
}

void CEdgeHttpPost::onSocketError()
{
    if (m_bFinished)
        return;
    if (m_poSocket->error() == QAbstractSocket::RemoteHostClosedError && m_bAwaitClose) {
        onServiceClosed();
        return;
    }
    // A service that answers and closes, with the length unsaid, ends its answer so.
    if (m_poSocket->error() == QAbstractSocket::RemoteHostClosedError && m_bHeadDone && !m_bChunked
        && m_nContentLeft < 0) {
        onAnswerWhole();
        if (m_bAwaitClose)
            onServiceClosed();
        return;
    }
    if (m_poSocket->error() == QAbstractSocket::RemoteHostClosedError)
        finish(m_bHeadDone ? tr("The edge service closed the connection within its answer")
                           : tr("The edge service closed the connection without an answer"));
    else
        finish(m_poSocket->errorString());
}

void CEdgeHttpPost::finish(const QString &strError)
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_strError = strError;
    m_poSocket->disconnect(this);
    m_poSocket->abort();
#ifdef Q_OS_LINUX
    if (m_nWatchFd >= 0)
        ::close(m_nWatchFd);
    m_nWatchFd = -1;
#endif
    m_pBody.reset();
    if (!strError.isEmpty())
        Q_EMIT failed(strError);
    Q_EMIT finished();
}
