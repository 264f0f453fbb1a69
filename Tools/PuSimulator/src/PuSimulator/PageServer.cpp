/*
 * Serves files from one folder over HTTP, answering a single GET or HEAD request on each
 * connection. onNewConnection() gives a socket an empty buffer in m_oPending and an idle timer;
 * onReadyRead() fills the buffer up to the blank line; answer() parses the request line, resolve()
 * turns the target into a file, and respond() writes the reply and closes. An entry in m_oPending
 * means the socket is still unanswered, so it is erased before a reply goes out. The work is
 * driven by Qt signals and needs a running event loop.
 */
#include "PuSimulator/PageServer.h"

#include <QPair>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QByteArray kEndOfHeader = QByteArrayLiteral("\r\n\r\n");

} // namespace

// The root is stored in canonical form because resolve() compares canonical paths with it. For a
// folder that does not exist canonicalFilePath() gives an empty string, which listen() turns into
// an error.
CPageServer::CPageServer(const QString &strRoot, const SPageServerLimits &oLimits,
                         QObject *poParent)
    : QObject(poParent), m_poServer(new QTcpServer(this)),
      m_strRoot(QFileInfo(strRoot).canonicalFilePath()), m_oLimits(oLimits)
{
    connect(m_poServer, &QTcpServer::newConnection, this, &CPageServer::onNewConnection);
}

bool CPageServer::listen(const QHostAddress &oAddress, quint16 nPort, QString *pstrError)
{
    if (m_strRoot.isEmpty() || !QFileInfo(m_strRoot).isDir()) {
        if (pstrError)
            *pstrError = QStringLiteral("no page folder");
        return false;
    }
    if (!m_poServer->listen(oAddress, nPort)) {
        if (pstrError)
            *pstrError = m_poServer->errorString();
        return false;
    }
    return true;
}

// After listening on port 0 this gives the port the system picked.
quint16 CPageServer::port() const { return m_poServer->serverPort(); }

QByteArray CPageServer::contentType(const QString &strFileName)
{
    static const QList<QPair<QString, QByteArray>> aTypes = {
        {QStringLiteral("html"), QByteArrayLiteral("text/html; charset=utf-8")},
        {QStringLiteral("htm"), QByteArrayLiteral("text/html; charset=utf-8")},
        {QStringLiteral("js"), QByteArrayLiteral("text/javascript; charset=utf-8")},
        {QStringLiteral("css"), QByteArrayLiteral("text/css; charset=utf-8")},
        {QStringLiteral("json"), QByteArrayLiteral("application/json")},
        {QStringLiteral("txt"), QByteArrayLiteral("text/plain; charset=utf-8")},
        {QStringLiteral("svg"), QByteArrayLiteral("image/svg+xml")},
        {QStringLiteral("png"), QByteArrayLiteral("image/png")},
        {QStringLiteral("jpg"), QByteArrayLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QByteArrayLiteral("image/jpeg")},
        {QStringLiteral("gif"), QByteArrayLiteral("image/gif")},
        {QStringLiteral("ico"), QByteArrayLiteral("image/x-icon")},
    };
    // Lower-casing lets "Index.HTML" find "html"; suffix() takes what follows the last dot. A
    // suffix not in the table falls through to the generic binary type.
    const QString strSuffix = QFileInfo(strFileName).suffix().toLower();
    for (const auto &oType : aTypes)
        if (oType.first == strSuffix)
            return oType.second;
    return QByteArrayLiteral("application/octet-stream");
}

void CPageServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket *poSocket = m_poServer->nextPendingConnection()) {
        // Qt stops taking bytes from the kernel once this much waits unread, so a client
        // that sends without end costs no more than one request's worth.
        poSocket->setReadBufferSize(m_oLimits.nMaxRequestBytes + 1);
        m_oPending.insert(poSocket, QByteArray());
        // The timer is a child of the socket and goes with it. It keeps running after the reply,
        // so a client that never takes its response is dropped too.
        auto *poIdle = new QTimer(poSocket);
        poIdle->setSingleShot(true);
        connect(poIdle, &QTimer::timeout, this, [this, poSocket] { drop(poSocket); });
        connect(poSocket, &QTcpSocket::readyRead, this, [this, poSocket, poIdle] {
            // Restarts with the interval set at the first start below: the limit is on silence
            // between arrivals, not on the whole request.
            poIdle->start();
            onReadyRead(poSocket);
        });
        connect(poSocket, &QTcpSocket::disconnected, this, [this, poSocket] { drop(poSocket); });
        poIdle->start(m_oLimits.nIdleMs);
    }
}

void CPageServer::onReadyRead(QTcpSocket *poSocket)
{
    const auto it = m_oPending.find(poSocket);
    if (it == m_oPending.end()) {
        // Answered already: whatever else comes is not read.
        poSocket->readAll();
        return;
    }
    QByteArray &baRequest = it.value();
    // Reads at most one byte past the limit, enough to tell a full buffer from an oversized one.
    // With a limit of 8192 and 8000 bytes held, up to 193 more are taken; reaching 8193 leads to
    // the 431 reply.
    baRequest += poSocket->read(m_oLimits.nMaxRequestBytes + 1 - baRequest.size());
    const int nEnd = baRequest.indexOf(kEndOfHeader);
    // The blank line counts towards the limit, so a header of exactly nMaxRequestBytes still
    // passes. Without an end and within the limit, nothing happens until more bytes come.
    if (nEnd >= 0 && nEnd + kEndOfHeader.size() <= m_oLimits.nMaxRequestBytes) {
        // A copy without the blank line, needed because the next line destroys the buffer that
        // baRequest refers to.
        const QByteArray baHeader = baRequest.left(nEnd);
        m_oPending.erase(it);
        answer(poSocket, baHeader);
    } else if (baRequest.size() > m_oLimits.nMaxRequestBytes) {
        m_oPending.erase(it);
        respond(poSocket, QByteArrayLiteral("431 Request Header Fields Too Large"),
                QByteArrayLiteral("text/plain; charset=utf-8"),
                QByteArrayLiteral("Request too large\n"), true);
    }
}

void CPageServer::answer(QTcpSocket *poSocket, const QByteArray &baHeader)
{
    const int nLineEnd = baHeader.indexOf("\r\n");
    const QByteArray baLine = nLineEnd < 0 ? baHeader : baHeader.left(nLineEnd);
    const QList<QByteArray> aParts = baLine.split(' ');
    const QByteArray baText = QByteArrayLiteral("text/plain; charset=utf-8");
    // The split is on single spaces, so "GET /a  HTTP/1.1" with two of them has four parts and is
    // refused.
    if (aParts.size() != 3 || !aParts[2].startsWith("HTTP/1.")) {
        respond(poSocket, QByteArrayLiteral("400 Bad Request"), baText,
                QByteArrayLiteral("Bad request\n"), true);
        return;
    }
    const bool bHead = aParts[0] == "HEAD";
    if (aParts[0] != "GET" && !bHead) {
        respond(poSocket, QByteArrayLiteral("405 Method Not Allowed"), baText,
                QByteArrayLiteral("Only GET and HEAD\n"), true);
        return;
    }
    const QString strFile = resolve(aParts[1]);
    QFile oFile(strFile);
    // writer-checked: the pages of the simulator's own folder
    if (strFile.isEmpty() || oFile.size() > m_oLimits.nMaxFileBytes
        || !oFile.open(QIODevice::ReadOnly)) {
        respond(poSocket, QByteArrayLiteral("404 Not Found"), baText,
                QByteArrayLiteral("Not found\n"), !bHead);
        return;
    }
    respond(poSocket, QByteArrayLiteral("200 OK"), contentType(strFile), oFile.readAll(), !bHead);
}

QString CPageServer::resolve(const QByteArray &baTarget) const
{
    // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the file name
    // instead of starting a query.
    QByteArray baPath = baTarget;
    const int nQuery = baPath.indexOf('?');
    if (nQuery >= 0)
        baPath.truncate(nQuery);
    const int nFragment = baPath.indexOf('#');
    if (nFragment >= 0)
        baPath.truncate(nFragment);
    if (!baPath.startsWith('/'))
        return {};
    // Decoding comes before the checks below, so "%2e%2e" is seen as ".." and "%2F" as a
    // separator.
    const QString strPath = QString::fromUtf8(QByteArray::fromPercentEncoding(baPath));
    if (strPath.contains(QChar(0)) || strPath.contains(QLatin1Char('\\')))
        return {};
    const QStringList astrSegments = strPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Neither a step up nor a hidden file: the folder's visible files are all there is.
    for (const QString &strSegment : astrSegments)
        if (strSegment.startsWith(QLatin1Char('.')))
            return {};
    QFileInfo oInfo(m_strRoot + QLatin1Char('/') + astrSegments.join(QLatin1Char('/')));
    // A folder stands for its index page: "/docs/?x=1" becomes docs/index.html under the root, and
    // "/" the root's own.
    if (oInfo.isDir())
        oInfo = QFileInfo(oInfo.filePath() + QStringLiteral("/index.html"));
    if (!oInfo.isFile())
        return {};
    // A link inside the folder may still lead out of it.
    const QString strCanonical = oInfo.canonicalFilePath();
    // The slash after the root matters: with a root of /srv/pages, a link to /srv/pages2/a would
    // otherwise match the prefix.
    if (!strCanonical.startsWith(m_strRoot + QLatin1Char('/')))
        return {};
    return strCanonical;
}

void CPageServer::respond(QTcpSocket *poSocket, const QByteArray &baStatus,
                          const QByteArray &baType, const QByteArray &baBody, bool bWithBody)
{
    // Content-Length gives the body's size even when the body is held back, as HEAD requires.
    QByteArray baResponse
        = QByteArrayLiteral("HTTP/1.1 ") + baStatus + QByteArrayLiteral("\r\nContent-Type: ")
          + baType + QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(baBody.size())
          + QByteArrayLiteral("\r\nCache-Control: no-cache\r\n"
                              "Connection: close\r\n\r\n");
    if (bWithBody)
        baResponse += baBody;
    poSocket->write(baResponse);
    // Qt sends what is still queued before it closes; abort() here would lose the response.
    poSocket->disconnectFromHost();
}

// Reached from the idle timer and from disconnected. Aborting an open socket emits disconnected
// and so enters here again, which the removal and deleteLater() both tolerate. Deletion is
// deferred because the socket may be in the middle of emitting.
void CPageServer::drop(QTcpSocket *poSocket)
{
    m_oPending.remove(poSocket);
    poSocket->abort();
    poSocket->deleteLater();
}
