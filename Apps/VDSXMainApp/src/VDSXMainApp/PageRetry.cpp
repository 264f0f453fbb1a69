/*
 * Alternates between waiting and probing: retry() arms a one-shot timer, and probe() asks the web
 * server for the page and either reloads the view or goes back to retry(). Each probe has its own
 * socket and done flag, and its first outcome, be it an answer, an error or a timeout, settles it.
 */
#include "VDSXMainApp/PageRetry.h"

#include "VDSXMainApp/WebView.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

constexpr int kMaxStatusLine = 1024;

// "HTTP/1.x 2xx ..." or a redirect: the server has the page (or says where it is).
bool pageThere(const QByteArray &baStatusLine)
{
    // "HTTP/1.1 302 Found" passes with 302; a 404 fails, and so does a status that is no number,
    // since toInt() then gives 0.
    const QList<QByteArray> lstParts = baStatusLine.split(' ');
    if (lstParts.size() < 2 || !lstParts[0].startsWith("HTTP/"))
        return false;
    const int nStatus = lstParts[1].toInt();
    return nStatus >= 200 && nStatus < 400;
}

} // namespace

CPageRetry::CPageRetry(int nPeriodMs, QObject *poParent) : QObject(poParent), m_nPeriodMs(nPeriodMs)
{}

void CPageRetry::retry(CWebView *poView)
{
    // Becomes null if the view is deleted during the wait, which ends the retries.
    QPointer<CWebView> poGuard(poView);
    QTimer::singleShot(m_nPeriodMs, this, [this, poGuard] { probe(poGuard); });
}

void CPageRetry::probe(const QPointer<CWebView> &poView)
{
    if (!poView)
        return;
    const QUrl oUrl = poView->url();
    // Only a web server can be asked first; anything else is simply loaded again.
    if (oUrl.scheme() != QLatin1String("http")) {
        poView->reload();
        return;
    }
    auto *poSocket = new QTcpSocket(this);
    // Shared because every connection below copies finish; a plain bool would be a separate flag
    // in each copy.
    auto bDone = std::make_shared<bool>(false);
    auto finish = [this, poSocket, poView, bDone](bool bThere) {
        if (*bDone)
            return;
        *bDone = true;
        // Disconnected first so that abort() calls nothing here again; deleted later because this
        // may run inside one of the socket's own signals.
        poSocket->disconnect(this);
        poSocket->abort();
        poSocket->deleteLater();
        if (!poView)
            return;
        if (bThere)
            poView->reload();
        else
            retry(poView);
    };
    connect(poSocket, &QTcpSocket::connected, this, [poSocket, oUrl] {
        const QByteArray baPath = oUrl.path(QUrl::FullyEncoded).isEmpty()
                                      ? QByteArray("/")
                                      : oUrl.path(QUrl::FullyEncoded).toLatin1();
        poSocket->write("GET " + baPath + " HTTP/1.0\r\nHost: " + oUrl.host().toLatin1() + ':'
                        + QByteArray::number(oUrl.port(80)) + "\r\nConnection: close\r\n\r\n");
    });
    // The status line may arrive in pieces: wait for its line end, but give up once more than
    // kMaxStatusLine bytes come without one.
    connect(poSocket, &QTcpSocket::readyRead, this, [poSocket, finish] {
        if (poSocket->canReadLine())
            finish(pageThere(poSocket->readLine(kMaxStatusLine).trimmed()));
        else if (poSocket->bytesAvailable() > kMaxStatusLine)
            finish(false);
    });
    connect(poSocket, &QTcpSocket::errorOccurred, this, [finish] { finish(false); });
    // A server that takes the connection and never answers is asked again next period.
    QTimer::singleShot(m_nPeriodMs, poSocket, [finish] { finish(false); });
    poSocket->connectToHost(oUrl.host(), quint16(oUrl.port(80)));
}
