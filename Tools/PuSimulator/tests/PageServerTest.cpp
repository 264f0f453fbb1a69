/*
 * Runs CPageServer over real loopback sockets and checks the raw bytes it answers with. The
 * fixture lays out a temporary folder and starts a server with tight limits on a port the system
 * picks. Tests then open an SConnection to that port, wait for it to connect, write a request by
 * hand and wait until the server closes. Only after that close is the collected reply whole, so
 * header() and body() are read last.
 */
#include "PuSimulator/PageServer.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using vdsxtest::waitFor;

namespace {

const QByteArray kPage = "<!DOCTYPE html><html><body id=\"page\">numbers</body></html>\n";
// The check for a leak searches for this text trimmed, so a reply that dropped only the newline
// would still be caught.
const QByteArray kSecret = "the secret next to the page folder\n";

// A page folder with a page, a script and a link that leads out of it, beside a file that
// must never be served.
class PageServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // half-built folder or a null server.
        ASSERT_TRUE(m_oDir.isValid());
        const QString strRoot = m_oDir.filePath(QStringLiteral("web"));
        ASSERT_TRUE(QDir().mkpath(strRoot + QStringLiteral("/Pages")));
        write(strRoot + QStringLiteral("/Pages/Page.html"), kPage);
        write(strRoot + QStringLiteral("/app.js"), "let a = 1;\n");
        write(m_oDir.filePath(QStringLiteral("secret.txt")), kSecret);
        // The link's own name lies inside the root while its target does not, so looking for ".."
        // in the request path is not enough to refuse it.
        ASSERT_TRUE(QFile::link(m_oDir.filePath(QStringLiteral("secret.txt")),
                                strRoot + QStringLiteral("/out.txt")));
        // Both limits are small to suit the tests: the oversized request carries 4000 fill bytes
        // against 1024, and 300 ms of idling ends well inside the 4000 ms the idle test waits.
        SPageServerLimits oLimits;
        oLimits.nMaxRequestBytes = 1024;
        oLimits.nIdleMs = 300;
        m_poServer = std::make_unique<CPageServer>(strRoot, oLimits);
        QString strError;
        ASSERT_TRUE(m_poServer->listen(QHostAddress::LocalHost, 0, &strError))
            << strError.toStdString();
    }

    // A failed ASSERT returns from this helper alone, and SetUp carries on; the test still counts
    // as failed.
    static void write(const QString &strPath, const QByteArray &baData)
    {
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(baData);
    }

    QTemporaryDir m_oDir;
    // Declared after m_oDir and so destroyed first: the server is gone before its folder is
    // deleted.
    std::unique_ptr<CPageServer> m_poServer;
};

// A client's view of one connection: what came back, and whether the server closed it.
struct SConnection {
    QTcpSocket oSocket;
    QByteArray baReceived;
    bool bClosed = false;

    explicit SConnection(quint16 nPort)
    {
        QObject::connect(&oSocket, &QTcpSocket::readyRead,
                         [this] { baReceived += oSocket.readAll(); });
        QObject::connect(&oSocket, &QTcpSocket::disconnected, [this] {
            // Takes what is still buffered before bClosed is set, so a test that sees bClosed can
            // rely on baReceived being complete.
            baReceived += oSocket.readAll();
            bClosed = true;
        });
        oSocket.connectToHost(QHostAddress::LocalHost, nPort);
    }
    // The socket goes last and may still signal as it goes.
    ~SConnection() { oSocket.disconnect(); }
    // The constructor only starts connecting; tests call this before they write.
    bool connected()
    {
        return waitFor([&] { return oSocket.state() == QAbstractSocket::ConnectedState; });
    }
    QByteArray header() const { return baReceived.left(baReceived.indexOf("\r\n\r\n")); }
    // Skips the four bytes of the blank line. If none has arrived, indexOf gives -1 and the result
    // starts at index 3, so this means nothing before the header is complete.
    QByteArray body() const { return baReceived.mid(baReceived.indexOf("\r\n\r\n") + 4); }
};

struct SCase {
    const char *szName;
    QByteArray baRequest;
    const char *szStatus;
    const char *szType; // nullptr: not checked
    QByteArray baBody;  // empty: not checked
};

// The target goes in unchanged, so "..", "%2e" and "%2f" reach the server exactly as the case
// spells them.
QByteArray get(const char *szTarget)
{
    return QByteArray("GET ") + szTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace

TEST_F(PageServerTest, AnswersEachRequestAndClosesTheConnection)
{
    // The escaping cases all aim at secret.txt, one level above the root. From /Pages/ that takes
    // two steps up, and "/%2e%2e/" becomes "/../" once decoded. They expect the same 404 as an
    // unknown path, so the status does not reveal that the file exists.
    const SCase aCases[] = {
        {"good path", get("/Pages/Page.html"), "HTTP/1.1 200 OK", "text/html; charset=utf-8",
         kPage},
        {"good path with a query", get("/Pages/Page.html?wsport=7000"), "HTTP/1.1 200 OK",
         "text/html; charset=utf-8", kPage},
        {"script", get("/app.js"), "HTTP/1.1 200 OK", "text/javascript; charset=utf-8", {}},
        {"head only",
         "HEAD /Pages/Page.html HTTP/1.1\r\n\r\n",
         "HTTP/1.1 200 OK",
         "text/html; charset=utf-8",
         {}},
        {"unknown path", get("/Pages/Other.html"), "HTTP/1.1 404 Not Found", nullptr, {}},
        {"folder without index", get("/Pages/"), "HTTP/1.1 404 Not Found", nullptr, {}},
        {"escaping path", get("/../secret.txt"), "HTTP/1.1 404 Not Found", nullptr, {}},
        {"escaping path from a subfolder",
         get("/Pages/../../secret.txt"),
         "HTTP/1.1 404 Not Found",
         nullptr,
         {}},
        {"escaping path, encoded",
         get("/%2e%2e/secret.txt"),
         "HTTP/1.1 404 Not Found",
         nullptr,
         {}},
        {"escaping path, encoded slash",
         get("/..%2fsecret.txt"),
         "HTTP/1.1 404 Not Found",
         nullptr,
         {}},
        {"escaping through a link", get("/out.txt"), "HTTP/1.1 404 Not Found", nullptr, {}},
        {"not an absolute path",
         get("http://127.0.0.1/../secret.txt"),
         "HTTP/1.1 404 Not Found",
         nullptr,
         {}},
        {"other method",
         "POST /Pages/Page.html HTTP/1.1\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed",
         nullptr,
         {}},
        {"not a request", "hello\r\n\r\n", "HTTP/1.1 400 Bad Request", nullptr, {}},
        {"oversized request",
         "GET /Pages/Page.html HTTP/1.1\r\nX-Fill: " + QByteArray(4000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large",
         nullptr,
         {}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        // A new connection for each case, since the server closes after one answer.
        SConnection oClient(m_poServer->port());
        ASSERT_TRUE(oClient.connected());
        oClient.oSocket.write(c.baRequest);
        ASSERT_TRUE(waitFor([&] { return oClient.bClosed; }, 3000))
            << "the server left the connection open";
        const QList<QByteArray> aLines = oClient.header().split('\n');
        // Splitting at '\n' leaves a '\r' on the status line, which trimmed() removes; value(0)
        // gives an empty string rather than failing when nothing came.
        EXPECT_EQ(aLines.value(0).trimmed().toStdString(), c.szStatus);
        if (c.szType) {
            // The match includes the '\r', which header() cuts from the very last line, so
            // Content-Type has to be followed by another header to be found.
            EXPECT_TRUE(aLines.contains(QByteArray("Content-Type: ") + c.szType + '\r'))
                << oClient.header().toStdString();
        }
        if (!c.baBody.isEmpty()) {
            EXPECT_EQ(oClient.body().toStdString(), c.baBody.toStdString());
        }
        // Checked for every case, successful ones too, and over header and body alike.
        EXPECT_FALSE(oClient.baReceived.contains(kSecret.trimmed()));
    }
}

TEST_F(PageServerTest, IdleClientsAreClosedAndOthersStillServed)
{
    SConnection oSilent(m_poServer->port());
    SConnection oHalfRequest(m_poServer->port());
    ASSERT_TRUE(oSilent.connected());
    ASSERT_TRUE(oHalfRequest.connected());
    // Stops in the middle of the path with no blank line, so the server has some bytes but never a
    // whole request.
    oHalfRequest.oSocket.write("GET /Pages/Pa");
    EXPECT_TRUE(waitFor([&] { return oSilent.bClosed && oHalfRequest.bClosed; }, 4000));
    // An idle client is dropped without any reply, not even an error status.
    EXPECT_TRUE(oSilent.baReceived.isEmpty());
    EXPECT_TRUE(oHalfRequest.baReceived.isEmpty());
    // Closed connections must also leave the server's count, or idle clients would add up.
    EXPECT_EQ(m_poServer->connectionCount(), 0);

    SConnection oNext(m_poServer->port());
    ASSERT_TRUE(oNext.connected());
    oNext.oSocket.write(get("/Pages/Page.html"));
    ASSERT_TRUE(waitFor([&] { return oNext.bClosed; }));
    EXPECT_EQ(oNext.body().toStdString(), kPage.toStdString());
}

TEST_F(PageServerTest, TheCommittedNumericalDisplayPageIsServedAsHtml)
{
    // Uses the real web folder and the default limits instead of the fixture's; the macro has to
    // expand to a string literal.
    CPageServer oServer(QStringLiteral(VDSX_PUSIM_WEB_DIR));
    ASSERT_TRUE(oServer.listen(QHostAddress::LocalHost, 0));
    SConnection oClient(oServer.port());
    ASSERT_TRUE(oClient.connected());
    oClient.oSocket.write(get("/Pages/Numdisp.html"));
    ASSERT_TRUE(waitFor([&] { return oClient.bClosed; }));
    EXPECT_TRUE(oClient.header().startsWith("HTTP/1.1 200 OK"));
    for (const char *szId :
         {"id=\"nadirDepth\"", "id=\"minDepth\"", "id=\"maxDepth\"", "id=\"pingTime\""})
        EXPECT_TRUE(oClient.body().contains(szId)) << szId;
}

TEST(PageServer, AMissingFolderIsRefused)
{
    QTemporaryDir oDir;
    // Constructing on a missing folder is allowed; the refusal comes from listen(), with a reason
    // in strError.
    CPageServer oServer(oDir.filePath(QStringLiteral("none")));
    QString strError;
    EXPECT_FALSE(oServer.listen(QHostAddress::LocalHost, 0, &strError));
    EXPECT_FALSE(strError.isEmpty());
}
