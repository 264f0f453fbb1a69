// Bytes as the edge service answers a post of the station's, over a loopback connection: the
// status line, headers and body (of a length, chunked or until the close) that follow, then
// the service shuts its side. The first byte's low bit makes the service answer as soon as
// the connection is made, before the request has come; else it reads the whole request first.
// Whatever comes, the post finishes; one that finished without an error holds the status of
// its final answer: three digits from 200 to 599, never an interim one nor a code outside the
// range a status line can carry.
#include "NimbaraConnector/EdgeHttpPost.h"

#include "LoopbackServer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <sys/socket.h>

extern "C" const bool g_bVdsxFuzzFastUnwind = true;

namespace {

using fuzzloopback::kBoundMs;
const QByteArray kBody = QByteArrayLiteral("survey-line-0001");

// Until the post's head and body are in, or the post gave up.
void readRequest(QTcpSocket &oService, const CEdgeHttpPost &oPost, const QDeadlineTimer &oBound)
{
    QByteArray baRequest;
    while (!oPost.isFinished() && !oBound.hasExpired()) {
        const int nHead = baRequest.indexOf("\r\n\r\n");
        if (nHead >= 0 && baRequest.size() - nHead - 4 >= kBody.size())
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        oService.waitForReadyRead(5);
        baRequest += oService.readAll();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzloopback::server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    QTcpServer &oServer = fuzzloopback::server();
    const bool bEarly = (pData[0] & 1) != 0;
    const QByteArray baAnswer(reinterpret_cast<const char *>(pData + 1), int(nSize - 1));

    auto poBody = std::make_unique<QBuffer>();
    poBody->setData(kBody);
    poBody->open(QIODevice::ReadOnly);
    CEdgeHttpPost oPost(std::move(poBody), QStringLiteral("fuzz"), nullptr);
    const QDeadlineTimer oBound(kBoundMs);
    oPost.post(QHostAddress(QHostAddress::LocalHost), oServer.serverPort(), QStringLiteral("files"),
               "application/octet-stream");
    while (!oServer.hasPendingConnections() && !oPost.isFinished() && !oBound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        oServer.waitForNewConnection(5);
    }
    std::unique_ptr<QTcpSocket> poService(oServer.nextPendingConnection());
    if (!poService)
        std::abort();
    if (!bEarly)
        readRequest(*poService, oPost, oBound);
    poService->write(baAnswer);
    while (poService->bytesToWrite() > 0 && !oPost.isFinished() && !oBound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        poService->waitForBytesWritten(5);
    }
    // The answer is all there is: the service's side is shut, and what the post still sends
    // is read (a close over unread bytes would reset the connection instead).
    ::shutdown(int(poService->socketDescriptor()), SHUT_WR);
    while (!oPost.isFinished() && !oBound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        poService->waitForReadyRead(5);
        poService->readAll();
    }
    if (!oPost.isFinished())
        std::abort();
    if (oPost.errorText().isEmpty() && (oPost.status() < 200 || oPost.status() > 599))
        std::abort();
    return 0;
}
