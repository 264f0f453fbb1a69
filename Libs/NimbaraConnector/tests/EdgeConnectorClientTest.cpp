// The client against the edge-service stand-in: what reaches the service, and how replies
// drive the status and the error window.

#include "EdgeClientFixture.h"
#include "TestFiles.h"

#include "NimbaraConnector/EdgeConnector.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(EdgeClient, PostsOneEnvelopeWithUrlHeaderAndTwoMembers)
{
    CEdgeClientFixture oFix;
    const QByteArray baPayload("plan\0bytes\xff", 11);
    ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("line.asciiplan"), 0,
                                                QStringLiteral("V1"), baPayload, 5));
    ASSERT_TRUE(oFix.waitRequests(1));
    const SEdgeRequest &oRequest = oFix.oStandIn.requests().first();
    EXPECT_EQ(oRequest.strMethod, "POST");
    EXPECT_EQ(oRequest.strTarget, "/api/Collector/Binary");
    EXPECT_EQ(oRequest.mapHeaders.value(QStringLiteral("content-type")), "application/json");
    EXPECT_EQ(oRequest.mapHeaders.value(QStringLiteral("host")),
              QStringLiteral("127.0.0.1:%1").arg(oFix.oStandIn.port()));
    ASSERT_TRUE(oRequest.bEnvelope);
    EXPECT_EQ(oRequest.lstBodyMembers, (QStringList{"data", "properties"}));
    EXPECT_LT(oRequest.baBody.indexOf("\"data\""), oRequest.baBody.indexOf("\"properties\""));
    EXPECT_TRUE(oRequest.baBody.contains('\n')) << "indented";
    EXPECT_EQ(oRequest.strTopic, "/V1/DSXBinary/DSX_REMOTE_CMD");
    EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), "line.asciiplan");
    EXPECT_EQ(oRequest.oRecord.value("VesselID").toString(), "V1");
    EXPECT_EQ(oRequest.oRecord.value("SourcePath").toString(), "");
    EXPECT_EQ(oRequest.oRecord.value("MetaData").toString(), "");
    EXPECT_EQ(oRequest.oRecord.size(), 5);
    EXPECT_EQ(oRequest.payload(), baPayload);
    // Nothing of the stored attributes reaches a request.
    EXPECT_FALSE(oRequest.baBody.contains("MissionId"));
    ASSERT_EQ(oFix.lstTransfered.size(), 1);
    EXPECT_EQ(oFix.lstTransfered.first(), qMakePair(QStringLiteral("line.asciiplan"), 16LL));
    EXPECT_EQ(oFix.lstFinished, QStringList{"line.asciiplan"});
}

TEST(EdgeClient, NameFormsSplitOnlyPathFormNames)
{
    struct SCase {
        const char *pszName;
        const char *pszMessageType;
        const char *pszSourcePath;
        const char *pszTopic;
    };
    const SCase aCases[] = {
        {"C:/data/a.asvp", "a.asvp", "C:/data", "/DSXBinary/asvp"},
        {"C:\\data\\a.asvp", "C:\\data\\a.asvp", "", "/DSXBinary/asvp"},
        {"//server/share/a.asvp", "a.asvp", "//server/share", "/DSXBinary/asvp"},
        {"/home/op/a.asvp", "/home/op/a.asvp", "", "/DSXBinary/asvp"},
        {"x/C:/y\\b.shipstrack", "b.shipstrack", "x/C:/y", "/DSXBinary/shiptrack"},
        {"notes.txt", "notes.txt", "", ""},
        {"edgePUStatus_Calyx.dat", "edgePUStatus_Calyx.dat", "", "/DSXBinary/PU_Status"},
        {"edgeCopyParams_Calyx.dat", "edgeCopyParams_Calyx.dat", "",
         "/V1/DSXBinary/TAVRIX_REMOTE_CMD"},
        {"edgeMxExec_Calyx.dat", "edgeMxExec_Calyx.dat", "", "/V1/DSXBinary/DSX_REMOTE_CMD"},
    };
    CEdgeClientFixture oFix;
    int n = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QString::fromLatin1(oCase.pszName), 0,
                                                    QStringLiteral("V1"), "x"));
        ASSERT_TRUE(oFix.waitRequests(++n));
        const SEdgeRequest &oRequest = oFix.oStandIn.requests().last();
        EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), oCase.pszMessageType);
        EXPECT_EQ(oRequest.oRecord.value("SourcePath").toString(), oCase.pszSourcePath);
        EXPECT_EQ(oRequest.strTopic, oCase.pszTopic);
    }
}

TEST(EdgeClient, TiffsNumberedAndTopicsWithAndWithoutVessel)
{
    struct SCase {
        int nSequenceBefore; // -1: as the row before left it
        const char *pszName;
        const char *pszVessel;
        const char *pszSent;
        const char *pszTopic;
        int nSequenceAfter;
    };
    const SCase aCases[] = {
        {7, "grid.tiff", "V1", "grid_7.tiff", "/DSXBinary/Terrain/p7", 8},
        // The second '.'-part decides the kind: these two have no leaf, only the number.
        {-1, "a.b.tiff", "", "a.b_8.tiff", "/p8", 9},
        {-1, "x.tiff.bak", "V2", "x.tiff_9.tiff", "/p9", 10},
        {511, "grid.tiff", "V1", "grid_511.tiff", "/DSXBinary/Terrain/p511", 0},
        {-1, "grid.tiff", "V1", "grid_0.tiff", "/DSXBinary/Terrain/p0", 1},
        {-1, "plan.asciiplan", "V1", "plan.asciiplan", "/V1/DSXBinary/DSX_REMOTE_CMD", 1},
        {-1, "plan.asciiplan", "", "plan.asciiplan", "/DSXBinary/DSX_REMOTE_CMD", 1},
        {-1, "edgeCopyParams_Calyx.dat", "", "edgeCopyParams_Calyx.dat",
         "/DSXBinary/TAVRIX_REMOTE_CMD", 1},
        // Every occurrence of the sounder part is replaced: "P" also hits "Params".
        {-1, "edgeCopyParams_P.dat", "V1", "edgeCopyParams_P.dat", "", 1},
        {-1, "GridIndex.properties", "V1", "GridIndex.properties", "/DSXBinary/Terrain_Prop", 1},
        {-1, "dsx_projv6.txt", "V1", "dsx_projv6.txt", "/DSXBinary/Terrain_Proj", 1},
        {-1, "a.7z", "V1", "a.7z", "/DSXBinary/XYZ7z", 1},
    };
    CEdgeClientFixture oFix;
    int n = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszSent);
        if (oCase.nSequenceBefore >= 0)
            CEdgeConnector::setTiffSequence(oCase.nSequenceBefore);
        oFix.lstTransfered.clear();
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QString::fromLatin1(oCase.pszName), 0,
                                                    QString::fromLatin1(oCase.pszVessel), "tiff"));
        ASSERT_TRUE(oFix.waitRequests(++n));
        const SEdgeRequest &oRequest = oFix.oStandIn.requests().last();
        EXPECT_EQ(oRequest.oRecord.value("MessageType").toString(), oCase.pszSent);
        EXPECT_EQ(oRequest.strTopic, oCase.pszTopic);
        EXPECT_EQ(oFix.lstTransfered.value(0).first, oCase.pszSent);
        EXPECT_EQ(oFix.lstFinished.last(), oCase.pszSent);
        EXPECT_EQ(CEdgeConnector::tiffSequence(), oCase.nSequenceAfter);
    }
}

TEST(EdgeClient, BatchBlocksCarryTheirPositionAndRestart)
{
    struct SCase {
        int nNumFiles;
        const char *pszRecordName;
    };
    const SCase aCases[] = {
        {3, "survey.dat@1:3"}, {3, "survey.dat@2:3"}, {3, "survey.dat@3:3"},
        {3, "survey.dat@1:3"}, {0, "survey.dat"},     {3, "survey.dat@1:3"},
        {-1, "survey.dat"},    {5, "survey.dat@1:5"}, {5, "survey.dat@2:5"},
    };
    CEdgeClientFixture oFix;
    CEdgeConnector::setTiffSequence(0);
    int n = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(n);
        oFix.lstTransfered.clear();
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("survey.dat"), oCase.nNumFiles,
                                                    QStringLiteral("V1"), "b"));
        ASSERT_TRUE(oFix.waitRequests(++n));
        EXPECT_EQ(oFix.oStandIn.requests().last().oRecord.value("MessageType").toString(),
                  oCase.pszRecordName);
        // The signals name the block without its position.
        EXPECT_EQ(oFix.lstTransfered.value(0).first, "survey.dat");
    }
}

TEST(EdgeClient, KillFlagAcceptsAndSendsNothing)
{
    CEdgeClientFixture oFix;
    QTemporaryDir oDir;
    const QString strFile = oDir.filePath(QStringLiteral("a.asvp"));
    vdsxtest::writeBytes(strFile, QByteArray(10, 'a'));
    oFix.pClient->setKillNetworkTraffic(true);
    EXPECT_TRUE(oFix.pClient->getKillNetworkTraffic());
    EXPECT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x"));
    EXPECT_TRUE(oFix.pClient->sendFileToNimbara(strFile, "V1", QByteArray()));
    // Whoever waits on the outcome hears that nothing was confirmed, and keeps its file.
    std::optional<bool> oConfirmed;
    EXPECT_TRUE(oFix.pClient->sendFile(strFile, "V1", 0, [&](bool b) { oConfirmed = b; }));
    ASSERT_TRUE(oFix.wait([&] { return oConfirmed.has_value(); }));
    EXPECT_FALSE(*oConfirmed);
    oFix.pClient->setKillNetworkTraffic(false);
    ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("b.asvp"), 0, "V1", "x"));
    ASSERT_TRUE(oFix.waitRequests(1));
    EXPECT_EQ(oFix.oStandIn.requests().size(), 1);
    EXPECT_EQ(oFix.lstTransfered.size(), 1);
    EXPECT_EQ(oFix.oStandIn.requests().first().oRecord.value("MessageType").toString(), "b.asvp");
}

TEST(EdgeClient, SendFileFromAnOffset)
{
    CEdgeClientFixture oFix;
    QTemporaryDir oDir;
    const QString strFile = oDir.filePath(QStringLiteral("track.shipstrack"));
    QByteArray baContent;
    for (int i = 0; i < 1000; ++i)
        baContent.append(char(i % 251));
    vdsxtest::writeBytes(strFile, baContent);
    struct SCase {
        const char *pszName;
        QString strPath;
        qlonglong nSeek;
        bool bResult;
        int nPayload; // -1: nothing posted
    };
    const SCase aCases[] = {
        {"at the size", strFile, 1000, false, -1},
        {"past the size", strFile, 5000, false, -1},
        {"missing file", oDir.filePath(QStringLiteral("none.asvp")), 0, false, -1},
        {"100 of 1000", strFile, 100, true, 900},
        {"whole", strFile, 0, true, 1000},
    };
    int nPosted = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        oFix.lstTransfered.clear();
        EXPECT_EQ(oFix.pClient->sendFileToNimbara(oCase.strPath, "V1", QByteArray(), oCase.nSeek),
                  oCase.bResult);
        if (oCase.nPayload < 0) {
            EXPECT_TRUE(oFix.lstTransfered.isEmpty());
            continue;
        }
        ASSERT_TRUE(oFix.waitRequests(++nPosted));
        EXPECT_EQ(oFix.oStandIn.requests().last().payload(), baContent.right(oCase.nPayload));
        EXPECT_EQ(oFix.lstTransfered.value(0).second, oCase.nPayload);
        // The path is sent as it was given: not path-form, so it travels whole.
        EXPECT_EQ(oFix.oStandIn.requests().last().oRecord.value("MessageType").toString(), strFile);
    }
    EXPECT_EQ(oFix.oStandIn.requests().size(), 2);
}

TEST(EdgeClient, RefusedAndDroppedRepliesEscalateTheStatusUntilUploadsComplete)
{
    CEdgeClientFixture oFix;
    // A closed connection may be retried once by the client's network layer: enough closes.
    oFix.oStandIn.addScript(QStringLiteral("status 500 3\nclose 10"));
    const auto fnSend = [&oFix](int nDone) {
        oFix.pClient->resetHasError();
        EXPECT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1",
                                                    QByteArray(100, 'x')));
        EXPECT_TRUE(oFix.wait([&] { return oFix.lstFinished.size() >= nDone; }));
    };
    for (int i = 1; i <= 5; ++i)
        fnSend(i);
    QList<int> lstCodes;
    for (const auto &oStatus : oFix.lstStatus)
        lstCodes << oStatus.second;
    EXPECT_EQ(lstCodes, (QList<int>{2, 2, 2, 2, 3}));
    EXPECT_EQ(oFix.pClient->errorCount(), 5);
    const QString strLastError = CEdgeConnector::lastErrorText();
    EXPECT_FALSE(strLastError.isEmpty());
    EXPECT_EQ(oFix.lstStatus.last().first,
              "Cloudvane are experiencing some errors.\nLatest error.\n" + strLastError);

    // One completed upload lowers the count by one and keeps the last error's text.
    oFix.oStandIn.clearScript();
    fnSend(6);
    EXPECT_EQ(
        oFix.lstStatus.last(),
        qMakePair("Cloudvane are experiencing some errors.\nLatest error.\n" + strLastError, 2));
    EXPECT_EQ(oFix.pClient->errorCount(), 4);

    // The count stays within 0..10.
    oFix.oStandIn.addScript(QStringLiteral("status 503 8"));
    for (int i = 7; i <= 14; ++i)
        fnSend(i);
    EXPECT_EQ(oFix.pClient->errorCount(), 10);
    EXPECT_EQ(oFix.lstStatus.last().second, 3);
    for (int i = 15; i <= 25; ++i)
        fnSend(i);
    EXPECT_EQ(oFix.pClient->errorCount(), 0);
    EXPECT_EQ(oFix.lstStatus.last(),
              qMakePair(QStringLiteral("Connected and sending data to Cloudvane."), 1));
}

TEST(EdgeClient, ErrorWindowRefusesUntilTheResetTick)
{
    CEdgeClientFixture oFix;
    QTemporaryDir oDir;
    const QString strFile = oDir.filePath(QStringLiteral("a.asvp"));
    vdsxtest::writeBytes(strFile, "abc");
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x"));
    ASSERT_TRUE(oFix.wait([&] { return oFix.pClient->hasError(); }));
    oFix.lstTransfered.clear();
    EXPECT_FALSE(oFix.pClient->sendDataToNimbara(QStringLiteral("b.asvp"), 0, "V1", "x"));
    EXPECT_FALSE(oFix.pClient->sendFileToNimbara(strFile, "V1", QByteArray()));
    EXPECT_TRUE(oFix.lstTransfered.isEmpty());
    // The tick clears the flag whether or not anything happened since the last one.
    oFix.pClient->setErrorResetInterval(20);
    ASSERT_TRUE(oFix.wait([&] { return !oFix.pClient->hasError(); }));
    EXPECT_TRUE(oFix.pClient->sendFileToNimbara(strFile, "V1", QByteArray()));
    ASSERT_TRUE(oFix.waitRequests(2));
    EXPECT_EQ(oFix.oStandIn.requests().size(), 2);
    EXPECT_EQ(oFix.oStandIn.requests().last().payload(), "abc");
}

TEST(EdgeClient, OnlyAWholeUploadCounts)
{
    struct SCase {
        const char *pszStep;
        int nCode;
        bool bWholeBody; // the progress reached the body's size
    };
    // The service reads the whole body each time; only a 2xx answer lowers the error count,
    // by one.
    const SCase aCases[] = {{"status 200", 1, true},
                            {"status 500", 2, true},
                            {"close", 2, true},
                            {"status 200", 2, true},
                            {"status 200", 1, true}};
    CEdgeClientFixture oFix;
    QList<QPair<qlonglong, qlonglong>> lstProgress;
    QObject::connect(oFix.pClient.get(), &CEdgeConnector::edgeTransferProgress,
                     [&](qlonglong nSent, qlonglong nTotal, const QString &) {
                         lstProgress.append({nSent, nTotal});
                     });
    int nRequests = 0;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszStep);
        lstProgress.clear();
        oFix.pClient->resetHasError();
        oFix.oStandIn.addScript(QString::fromLatin1(oCase.pszStep));
        const int nStatus = oFix.lstStatus.size();
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1",
                                                    QByteArray(300 * 1024, 'u'), 0, {}));
        ASSERT_TRUE(oFix.wait([&] {
            return oFix.lstFinished.size() > nRequests && oFix.lstStatus.size() > nStatus;
        }));
        ++nRequests;
        EXPECT_EQ(oFix.lstStatus.last().second, oCase.nCode);
        ASSERT_FALSE(lstProgress.isEmpty());
        EXPECT_EQ(lstProgress.last().first == lstProgress.last().second, oCase.bWholeBody);
    }
    // Not from a request: ignored.
    lstProgress.clear();
    oFix.pClient->uploadProgress(100, 100);
    EXPECT_TRUE(lstProgress.isEmpty());
}

TEST(EdgeClient, HungServiceTimesOutAndRequestsInFlightAreCapped)
{
    CEdgeClientFixture oFix;
    // Every request reaches the service before any may time out: with the short timeout from
    // the start, a loaded machine gave them all up before the service had read one whole.
    oFix.pClient->setTransferTimeout(10 * CEdgeClientFixture::kWaitMs);
    oFix.oStandIn.addScript(QStringLiteral("hang 100"));
    int nConfirmed = 0;
    int nFailed = 0;
    const auto fnSend = [&] {
        return oFix.pClient->sendDataToNimbara(
            QStringLiteral("a.asvp"), 0, "V1", QByteArray(256 * 1024, 'x'), 0,
            [&](bool bConfirmed) { ++(bConfirmed ? nConfirmed : nFailed); });
    };
    for (int i = 0; i < CEdgeConnector::kMaxInFlight; ++i)
        EXPECT_TRUE(fnSend()) << i;
    EXPECT_FALSE(fnSend()) << "one past the cap";
    EXPECT_EQ(oFix.lstTransfered.size(), CEdgeConnector::kMaxInFlight);
    EXPECT_FALSE(oFix.pClient->canSend());
    ASSERT_TRUE(
        oFix.wait([&] { return oFix.oStandIn.requests().size() == CEdgeConnector::kMaxInFlight; }));
    EXPECT_EQ(nFailed + nConfirmed, 0) << "the service has not answered";
    // Each is given up after the timeout, reported as failed and shown in the status.
    oFix.pClient->setTransferTimeout(200);
    ASSERT_TRUE(oFix.wait([&] { return nFailed == CEdgeConnector::kMaxInFlight; }));
    EXPECT_EQ(nConfirmed, 0);
    EXPECT_EQ(oFix.pClient->requestsInFlight(), 0);
    ASSERT_FALSE(oFix.lstStatus.isEmpty());
    EXPECT_GE(oFix.lstStatus.last().second, 2);
    EXPECT_TRUE(
        oFix.lstStatus.last().first.contains("No answer from the edge service within 0.2 s"))
        << qPrintable(oFix.lstStatus.last().first);
    oFix.pClient->resetHasError();
    EXPECT_TRUE(oFix.pClient->canSend());
}

TEST(EdgeClient, ReplyPast64KiBIsAnErrorAndAborted)
{
    struct SCase {
        const char *pszName;
        qint64 nLength;
        bool bConfirmed;
        bool bClosed; // the rest could not come in whole, so the connection is closed
    };
    const SCase aCases[] = {
        {"40 GB", qint64(40) * 1000 * 1000 * 1000, false, true},
        {"one byte past 64 KiB", 64 * 1024 + 1, false, false},
        {"64 KiB", 64 * 1024, true, false},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        CEdgeClientFixture oFix;
        oFix.oStandIn.addScript(QStringLiteral("huge %1").arg(oCase.nLength));
        std::optional<bool> oConfirmed;
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x", 0,
                                                    [&](bool b) { oConfirmed = b; }));
        ASSERT_TRUE(oFix.wait([&] { return oConfirmed.has_value(); }));
        EXPECT_EQ(*oConfirmed, oCase.bConfirmed);
        EXPECT_EQ(oFix.pClient->hasError(), !oCase.bConfirmed);
        ASSERT_FALSE(oFix.lstStatus.isEmpty());
        EXPECT_EQ(oFix.lstStatus.last().second, oCase.bConfirmed ? 1 : 2);
        if (oCase.bConfirmed)
            continue;
        EXPECT_TRUE(oFix.lstStatus.last().first.contains("reply is too long"))
            << qPrintable(oFix.lstStatus.last().first);
        // The client closed the connection rather than take the rest.
        if (oCase.bClosed) {
            EXPECT_TRUE(oFix.wait([&] { return oFix.oStandIn.openConnections() == 0; }));
        }
    }
}

TEST(EdgeClient, AnswerOutside2xxIsNoConfirmation)
{
    struct SCase {
        int nStatus;
        bool bConfirmed;
    };
    const SCase aCases[] = {{200, true}, {204, true}, {304, false}, {404, false}, {500, false}};
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.nStatus);
        CEdgeClientFixture oFix;
        oFix.oStandIn.addScript(QStringLiteral("status %1").arg(oCase.nStatus));
        std::optional<bool> oConfirmed;
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x", 0,
                                                    [&](bool b) { oConfirmed = b; }));
        ASSERT_TRUE(oFix.wait([&] { return oConfirmed.has_value(); }));
        EXPECT_EQ(*oConfirmed, oCase.bConfirmed);
        ASSERT_FALSE(oFix.lstStatus.isEmpty());
        EXPECT_EQ(oFix.lstStatus.last().second, oCase.bConfirmed ? 1 : 2);
    }
}

namespace {
// A service that reads each request whole and then writes the answer given, byte for byte:
// at once, closing after it, or, with a trickle interval, one byte each interval and no close.
struct CRawAnswerService {
    QTcpServer oServer;
    QByteArray baAnswer;
    int nTrickleMs = 0;
    qint64 nTrickled = 0; // bytes of the answer written one at a time
    int nConnections = 0; // open on the service's side

    CRawAnswerService()
    {
        EXPECT_TRUE(oServer.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&oServer, &QTcpServer::newConnection, [this] {
            QTcpSocket *poSocket = oServer.nextPendingConnection();
            ++nConnections;
            QObject::connect(poSocket, &QTcpSocket::disconnected, poSocket,
                             [this] { --nConnections; });
            auto pbaIn = std::make_shared<QByteArray>();
            QObject::connect(poSocket, &QTcpSocket::readyRead, poSocket, [this, poSocket, pbaIn] {
                pbaIn->append(poSocket->readAll());
                const int nHead = pbaIn->indexOf("\r\n\r\n");
                const int nAt = pbaIn->indexOf("Content-Length: ");
                if (nHead < 0 || nAt < 0)
                    return;
                const qint64 nLength
                    = pbaIn->mid(nAt + 16, pbaIn->indexOf('\r', nAt) - nAt - 16).toLongLong();
                if (pbaIn->size() - nHead - 4 < nLength)
                    return;
                pbaIn->clear();
                if (nTrickleMs > 0) {
                    trickle(poSocket);
                    return;
                }
                // Then closes, as the request asks: the close ends the exchange.
                poSocket->write(baAnswer);
                poSocket->disconnectFromHost();
            });
        });
    }

    void trickle(QTcpSocket *poSocket)
    {
        auto *poTimer = new QTimer(poSocket);
        auto pnAt = std::make_shared<int>(0);
        QObject::connect(poTimer, &QTimer::timeout, poSocket, [this, poSocket, pnAt] {
            if (*pnAt >= baAnswer.size() || poSocket->state() != QAbstractSocket::ConnectedState)
                return;
            poSocket->write(baAnswer.mid((*pnAt)++, 1));
            ++nTrickled;
        });
        poTimer->start(nTrickleMs);
    }
};
} // namespace

// What the service answers is judged, never trusted: a status line that is not one, a length
// or chunk size that is none, or interim answers without end make a clear error, never a
// confirmation nor a request held open; a well-formed answer after interim ones still counts.
TEST(EdgeClient, MalformedAnswersAreErrorsNeverConfirmations)
{
    struct SCase {
        const char *pszName;
        QByteArray baAnswer;
        bool bConfirmed;
        const char *pszError; // what the status says, when not confirmed
    };
    const QByteArray baInterim = QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n");
    const QByteArray baOk = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    const SCase aCases[] = {
        {"interim answers, then 200", baInterim + baInterim + baOk, true, ""},
        {"chunked 200",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", true, ""},
        {"interim answers past the limit", baInterim.repeated(4000), false, "no end to its head"},
        {"signed status", "HTTP/1.1 +200 OK\r\nContent-Length: 0\r\n\r\n", false, "not HTTP"},
        {"status of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 0\r\n\r\n", false,
         "not HTTP"},
        {"status below 100", "HTTP/1.1 042 OK\r\nContent-Length: 0\r\n\r\n", false, "not HTTP"},
        {"status below 100 after an interim answer",
         baInterim + "HTTP/1.1 099 OK\r\nContent-Length: 0\r\n\r\n", false, "not HTTP"},
        {"status above 599", "HTTP/1.1 600 OK\r\nContent-Length: 0\r\n\r\n", false, "not HTTP"},
        {"no status line", "200 OK\r\nContent-Length: 0\r\n\r\n", false, "not HTTP"},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, "not HTTP"},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
         "not HTTP"},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        CRawAnswerService oService;
        oService.baAnswer = oCase.baAnswer;
        CEdgeConnector oClient;
        oClient.setHostPort(oService.oServer.serverPort());
        // Only the answer's own bytes may end the request, never the time-out.
        oClient.setTransferTimeout(10 * CEdgeClientFixture::kWaitMs);
        QString strStatus;
        QObject::connect(&oClient, &CEdgeConnector::edgeConnectorStatus,
                         [&](const QString &strText, int) { strStatus = strText; });
        std::optional<bool> oConfirmed;
        ASSERT_TRUE(oClient.sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x", 0,
                                              [&](bool b) { oConfirmed = b; }));
        ASSERT_TRUE(CEdgeClientFixture::wait([&] { return oConfirmed.has_value(); }));
        EXPECT_EQ(*oConfirmed, oCase.bConfirmed);
        EXPECT_TRUE(strStatus.contains(QLatin1String(oCase.pszError))) << qPrintable(strStatus);
    }
}

// A service that sends its answer a byte at a time shows progress often enough never to
// reach the time-out between bytes; the request's whole bound ends it, reported as failed,
// and its connection closed.
TEST(EdgeClient, ATrickledAnswerIsCutByTheRequestsWholeBound)
{
    const QByteArray baFill(60000, 'x');
    const struct {
        const char *pszName;
        QByteArray baAnswer;
    } aRows[] = {
        {"its head", "HTTP/1.1 200 OK\r\nX-Fill: " + baFill},
        {"its body", "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n" + baFill},
    };
    for (const auto &oRow : aRows) {
        SCOPED_TRACE(oRow.pszName);
        CRawAnswerService oService;
        oService.baAnswer = oRow.baAnswer;
        oService.nTrickleMs = 20;
        CEdgeConnector oClient;
        oClient.setHostPort(oService.oServer.serverPort());
        oClient.setTransferTimeout(10 * CEdgeClientFixture::kWaitMs);
        oClient.setRequestBound(400, qint64(1) << 40);
        QString strStatus;
        QObject::connect(&oClient, &CEdgeConnector::edgeConnectorStatus,
                         [&](const QString &strText, int) { strStatus = strText; });
        std::optional<bool> oConfirmed;
        ASSERT_TRUE(oClient.sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x", 0,
                                              [&](bool b) { oConfirmed = b; }));
        ASSERT_TRUE(CEdgeClientFixture::wait([&] { return oConfirmed.has_value(); }))
            << oService.nTrickled << " bytes trickled";
        EXPECT_FALSE(*oConfirmed);
        EXPECT_TRUE(strStatus.contains("did not finish the request within 0.4 s"))
            << qPrintable(strStatus);
        EXPECT_GT(oService.nTrickled, 0);
        EXPECT_LT(oService.nTrickled, baFill.size());
        EXPECT_TRUE(CEdgeClientFixture::wait([&] { return oService.nConnections == 0; }))
            << "the client kept the connection";
    }
}

// The whole bound grows with the body, but only up to its ceiling: a body that would take
// days at the lowest rate (here a byte a second) is given up at the ceiling all the same.
TEST(EdgeClient, TheRequestsWholeBoundHasACeilingHoweverLargeTheBody)
{
    const QByteArray baFill(60000, 'x');
    CRawAnswerService oService;
    oService.baAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 60000\r\n\r\n" + baFill;
    oService.nTrickleMs = 20;
    CEdgeConnector oClient;
    oClient.setHostPort(oService.oServer.serverPort());
    oClient.setTransferTimeout(10 * CEdgeClientFixture::kWaitMs);
    oClient.setRequestBound(400, 1, 600);
    QString strStatus;
    QObject::connect(&oClient, &CEdgeConnector::edgeConnectorStatus,
                     [&](const QString &strText, int) { strStatus = strText; });
    std::optional<bool> oConfirmed;
    ASSERT_TRUE(oClient.sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", QByteArray(4096, 'y'),
                                          0, [&](bool b) { oConfirmed = b; }));
    ASSERT_TRUE(CEdgeClientFixture::wait([&] { return oConfirmed.has_value(); }))
        << oService.nTrickled << " bytes trickled";
    EXPECT_FALSE(*oConfirmed);
    EXPECT_TRUE(strStatus.contains("did not finish the request within 0.6 s"))
        << qPrintable(strStatus);
    EXPECT_LT(oService.nTrickled, baFill.size());
}

TEST(EdgeServiceStandIn, ProgramAnswersWhileNobodyReadsItsOutput)
{
    QTemporaryDir oDir;
    const QByteArray baFifo = QFile::encodeName(oDir.filePath(QStringLiteral("out")));
    ASSERT_EQ(::mkfifo(baFifo.constData(), 0600), 0);
    // Holds the pipe open and never reads it: the program's output fills it and stalls.
    const int nFifo = ::open(baFifo.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(nFifo, 0);
    QProcess oProgram;
    oProgram.setStandardOutputFile(QFile::decodeName(baFifo));
    oProgram.start(QStringLiteral(VDSX_EDGE_STANDIN),
                   {QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(oProgram.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    QByteArray baErr;
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        baErr += oProgram.readAllStandardError();
        return baErr.contains('\n');
    }));
    const quint16 nPort = quint16(baErr.mid(baErr.lastIndexOf(':') + 1).trimmed().toUInt());
    ASSERT_NE(nPort, 0) << baErr.constData();

    CEdgeConnector oClient;
    oClient.setHostPort(nPort);
    constexpr int kRequests = 24;
    int nSent = 0;
    int nConfirmed = 0;
    int nFailed = 0;
    // Every line it prints is over 64 KiB: the pipe is full after the first.
    EXPECT_TRUE(vdsxtest::waitFor([&] {
        while (nSent < kRequests && oClient.canSend()
               && oClient.sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1",
                                            QByteArray(96 * 1024, 'p'), 0,
                                            [&](bool b) { ++(b ? nConfirmed : nFailed); }))
            ++nSent;
        return nConfirmed + nFailed == kRequests;
    }));
    EXPECT_EQ(nConfirmed, kRequests);
    oProgram.kill();
    oProgram.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
    ::close(nFifo);
}

TEST(EdgeServiceStandIn, ScriptStepsParseAndSilenceStillAnswers)
{
    CEdgeServiceStandIn oStandIn;
    const struct {
        const char *pszScript;
        bool bOk;
    } aCases[] = {
        {"status 500 3", true},      {"close", true},       {"silence 20 2", true},
        {"# note\n\nclose 1", true}, {"status", false},     {"status 500 0", false},
        {"close x", false},          {"answer 200", false}, {"silence -5", false},
    };
    for (const auto &oCase : aCases) {
        SCOPED_TRACE(oCase.pszScript);
        EXPECT_EQ(oStandIn.addScript(QString::fromLatin1(oCase.pszScript)), oCase.bOk);
    }

    CEdgeClientFixture oFix;
    oFix.oStandIn.addScript(QStringLiteral("silence 30 1"));
    ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x"));
    ASSERT_TRUE(oFix.waitRequests(1));
    EXPECT_EQ(oFix.lstStatus.value(0).second, 1);
    const QJsonObject oLine = oFix.oStandIn.requests().first().toJson();
    EXPECT_EQ(oLine.value("method").toString(), "POST");
    // The payload as it came, in Base64, with its size and digest.
    const QJsonObject oRecord = oLine.value("envelope").toObject().value("record").toObject();
    EXPECT_EQ(oRecord.value("Data").toString(), "eA==");
    EXPECT_EQ(oRecord.value("DataSize").toInt(), 1);
    EXPECT_EQ(oRecord.value("DataSha256").toString(),
              QCryptographicHash::hash("x", QCryptographicHash::Sha256).toHex());
}

// Streamed from its source, the body is byte for byte the envelope built whole, whatever the
// payload's length against the encoder's groups and chunks.
TEST(EdgeClient, StreamedBodyIsTheEnvelopeBuiltWhole)
{
    CEdgeClientFixture oFix;
    const int anSizes[] = {0, 1, 2, 3, 4, 23, 24, 49151, 49152, 49153, 98305, 200001};
    int nRequests = 0;
    for (const int nSize : anSizes) {
        SCOPED_TRACE(nSize);
        QByteArray baPayload(nSize, Qt::Uninitialized);
        for (int i = 0; i < nSize; ++i)
            baPayload[i] = char((i * 7919) % 251);
        const QString strName = QStringLiteral("line%1.asvp").arg(nSize);
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(strName, 0, "V1", baPayload, 0, {}));
        ASSERT_TRUE(oFix.waitRequests(++nRequests));
        const QByteArray baExpected = CEdgeConnector::makeEdgeBody(
            oFix.pClient->makeDsxData(strName, QStringLiteral("V1"), baPayload),
            CEdgeConnector::topicForFile(strName, QStringLiteral("V1")));
        EXPECT_EQ(oFix.oStandIn.requests().last().baBody, baExpected);
        EXPECT_EQ(oFix.oStandIn.requests().last().payload(), baPayload);
    }
}

namespace {
// The stand-in program on a free port with the steps given; its port, or 0.
quint16 startStandInProgram(QProcess &oProgram, const QStringList &lstSteps)
{
    QStringList lstArgs{QStringLiteral("--port"), QStringLiteral("0")};
    for (const QString &strStep : lstSteps)
        lstArgs << QStringLiteral("--step") << strStep;
    oProgram.start(QStringLiteral(VDSX_EDGE_STANDIN), lstArgs);
    if (!oProgram.waitForStarted(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))))
        return 0;
    QByteArray baErr;
    if (!vdsxtest::waitFor([&] {
            baErr += oProgram.readAllStandardError();
            return baErr.contains('\n');
        }))
        return 0;
    return quint16(baErr.mid(baErr.lastIndexOf(':') + 1).trimmed().toUInt());
}
} // namespace

// The time-out counts from the last bytes the service took: a 4 MiB file reaches a service
// reading 16 KB/s against the 30 s time-out, here scaled to 1 MB/s against 1 s (the body is
// about seven time-outs of the service's reading either way). What the service printed of the
// payload is what was sent. A slow run stretches the time-out and slows the reading alike, so
// that the service's work after the last bytes (hashing them) fits in the time-out while the
// body still lasts as many time-outs.
TEST(EdgeClient, SlowServiceThatKeepsReadingIsNotCutOff)
{
    const double dSlowdown = vdsxtest::slowdown();
    QProcess oProgram;
    const quint16 nPort = startStandInProgram(
        oProgram, {QStringLiteral("slow %1").arg(qint64(1000000 / dSlowdown))});
    ASSERT_NE(nPort, 0);
    CEdgeConnector oClient;
    oClient.setHostPort(nPort);
    oClient.setTransferTimeout(int(1000 * dSlowdown));
    QTemporaryDir oDir;
    const QString strFile = oDir.filePath(QStringLiteral("line1.xyz.7z"));
    QByteArray baContent(4 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < baContent.size(); ++i)
        baContent[i] = char((i * 31) ^ (i >> 11));
    vdsxtest::writeBytes(strFile, baContent);
    std::optional<bool> oConfirmed;
    ASSERT_TRUE(oClient.sendFile(strFile, "V1", 0, [&](bool b) { oConfirmed = b; }));
    QByteArray baOut;
    ASSERT_TRUE(vdsxtest::waitFor(
        [&] {
            baOut += oProgram.readAllStandardOutput();
            return oConfirmed.has_value() && baOut.contains('\n');
        },
        CEdgeClientFixture::kWaitMs));
    EXPECT_TRUE(*oConfirmed) << qPrintable(CEdgeConnector::lastErrorText());
    const QJsonObject oRecord = QJsonDocument::fromJson(baOut.left(baOut.indexOf('\n')))
                                    .object()
                                    .value("envelope")
                                    .toObject()
                                    .value("record")
                                    .toObject();
    EXPECT_EQ(oRecord.value("DataSize").toInt(), baContent.size());
    EXPECT_EQ(oRecord.value("DataSha256").toString(),
              QCryptographicHash::hash(baContent, QCryptographicHash::Sha256).toHex());
    oProgram.kill();
    oProgram.waitForFinished(int(vdsxtest::scaledMs(vdsxtest::kEventuallyMs)));
}

// A reply that never ends is cut by its length, not by the time-out.
TEST(EdgeClient, EndlessChunkedReplyEndsByTheLengthRule)
{
    CEdgeClientFixture oFix;
    oFix.pClient->setTransferTimeout(10 * CEdgeClientFixture::kWaitMs);
    oFix.oStandIn.addScript(QStringLiteral("chunked"));
    std::optional<bool> oConfirmed;
    ASSERT_TRUE(oFix.pClient->sendDataToNimbara(QStringLiteral("a.asvp"), 0, "V1", "x", 0,
                                                [&](bool b) { oConfirmed = b; }));
    ASSERT_TRUE(oFix.wait([&] { return oConfirmed.has_value(); }));
    EXPECT_FALSE(*oConfirmed);
    ASSERT_FALSE(oFix.lstStatus.isEmpty());
    EXPECT_TRUE(oFix.lstStatus.last().first.contains("reply is too long"))
        << qPrintable(oFix.lstStatus.last().first);
    EXPECT_TRUE(oFix.wait([&] { return oFix.oStandIn.openConnections() == 0; }));
}

namespace {
qint64 residentBytes()
{
    QFile oStatm(QStringLiteral("/proc/self/statm"));
    if (!oStatm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lstFields = oStatm.readAll().split(' ');
    return lstFields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}
} // namespace

// Requests open are bounded by the bytes of their files as well as by number, and a file on
// its way is read as the service takes it, not held: the memory stays flat while archives of
// the largest size wait on a service that barely reads.
TEST(EdgeClient, BytesInFlightStayWithinTheirBoundAndAreNotHeld)
{
    CEdgeClientFixture oFix;
    oFix.pClient->setTransferTimeout(10 * CEdgeClientFixture::kWaitMs);
    oFix.oStandIn.addScript(QStringLiteral("slow 1000 10"));
    QTemporaryDir oDir;
    QStringList lstFiles;
    // Two archives of 32 MiB and one of the largest size, sparse.
    for (const qint64 nSize :
         {CEdgeConnector::kMaxBlockBytes / 4, CEdgeConnector::kMaxBlockBytes / 4,
          CEdgeConnector::kMaxBlockBytes}) {
        lstFiles << oDir.filePath(QStringLiteral("line%1.xyz.7z").arg(lstFiles.size()));
        QFile oFile(lstFiles.last());
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        ASSERT_TRUE(oFile.resize(nSize));
    }
    QSet<QString> setUnderWay;
    const auto fnUnderWay = [&](qlonglong nSent, qlonglong, const QString &strName) {
        if (nSent > 0)
            setUnderWay.insert(strName);
    };
    QObject::connect(oFix.pClient.get(), &CEdgeConnector::edgeTransferProgress, fnUnderWay);
    const qint64 nBefore = residentBytes();
    int nTaken = 0;
    for (const QString &strFile : lstFiles) {
        if (!oFix.pClient->canSend(QFileInfo(strFile).size()))
            break;
        ASSERT_TRUE(oFix.pClient->sendFile(strFile, "V1", 0, {}));
        ++nTaken;
    }
    EXPECT_EQ(nTaken, 2) << "the third would pass 64 MiB";
    EXPECT_LE(oFix.pClient->bytesInFlight(), CEdgeConnector::kMaxBytesInFlight);
    // Both are under way: the service has begun to take each.
    ASSERT_TRUE(oFix.wait([&] { return setUnderWay.size() == 2; }));
    EXPECT_LT(residentBytes() - nBefore, qint64(16) * 1024 * 1024) << "bytes held";

    // The largest archive goes alone once nothing else is open, and is not held either.
    oFix.pClient = std::make_unique<CEdgeConnector>();
    oFix.pClient->setHostPort(oFix.oStandIn.port());
    QObject::connect(oFix.pClient.get(), &CEdgeConnector::edgeTransferProgress, fnUnderWay);
    ASSERT_TRUE(oFix.pClient->canSend(CEdgeConnector::kMaxBlockBytes));
    ASSERT_TRUE(oFix.pClient->sendFile(lstFiles.last(), "V1", 0, {}));
    EXPECT_FALSE(oFix.pClient->canSend(1)) << "nothing beside it";
    ASSERT_TRUE(oFix.wait([&] { return setUnderWay.size() == 3; }));
    EXPECT_LT(residentBytes() - nBefore, qint64(16) * 1024 * 1024) << "bytes held";
}

// A service that answers 200 before it read the body has not taken the file, whether it then
// keeps the connection open or closes it over the unread bytes: the answer is no confirmation.
// Once it reads what it is sent, the same file is confirmed and arrives whole.
TEST(EdgeClient, AnswerBeforeTheBodyIsReadIsNoConfirmation)
{
    struct SCase {
        const char *pszStep;
        int nPayloadBytes;
    };
    // A small archive whose request fits the system's buffers, and one that does not.
    const SCase aCases[] = {{"early", 30 * 1024},
                            {"earlyclose", 30 * 1024},
                            {"early", 600 * 1024},
                            {"earlyclose", 600 * 1024}};
    CEdgeClientFixture oFix;
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(std::string(oCase.pszStep) + " " + std::to_string(oCase.nPayloadBytes));
        QByteArray baPayload(oCase.nPayloadBytes, '\0');
        for (int i = 0; i < baPayload.size(); ++i)
            baPayload[i] = char((i * 2654435761u) >> 24);
        oFix.pClient->resetHasError();
        oFix.oStandIn.clearRequests();
        oFix.oStandIn.addScript(QString::fromLatin1(oCase.pszStep));
        std::optional<bool> obConfirmed;
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(
            QStringLiteral("line.xyz.7z"), 0, "V1", baPayload, 0,
            [&obConfirmed](bool bConfirmed) { obConfirmed = bConfirmed; }));
        // The wait for the close of a service that keeps the connection open is cut short
        // once the service answered: cut short from the start, a busy machine would give the
        // request up before the service had taken any of it.
        ASSERT_TRUE(oFix.wait([&] { return !oFix.oStandIn.requests().isEmpty(); }));
        oFix.pClient->setTransferTimeout(300);
        ASSERT_TRUE(oFix.wait([&] { return obConfirmed.has_value(); }));
        ASSERT_EQ(oFix.oStandIn.requests().size(), 1);
        const SEdgeRequest &oRequest = oFix.oStandIn.requests().first();
        EXPECT_LT(oRequest.baBody.size(),
                  oRequest.mapHeaders.value(QStringLiteral("content-length")).toLongLong())
            << "the service read the whole body";
        EXPECT_FALSE(*obConfirmed);
        EXPECT_TRUE(oFix.pClient->hasError());

        // Read whole, it is confirmed, and what arrived is what was sent.
        oFix.pClient->setTransferTimeout(CEdgeClientFixture::kWaitMs);
        oFix.pClient->resetHasError();
        oFix.oStandIn.clearRequests();
        obConfirmed.reset();
        ASSERT_TRUE(oFix.pClient->sendDataToNimbara(
            QStringLiteral("line.xyz.7z"), 0, "V1", baPayload, 0,
            [&obConfirmed](bool bConfirmed) { obConfirmed = bConfirmed; }));
        ASSERT_TRUE(oFix.wait([&] { return obConfirmed.has_value(); }));
        EXPECT_TRUE(*obConfirmed);
        ASSERT_EQ(oFix.oStandIn.requests().size(), 1);
        EXPECT_EQ(QCryptographicHash::hash(oFix.oStandIn.requests().first().payload(),
                                           QCryptographicHash::Sha256),
                  QCryptographicHash::hash(baPayload, QCryptographicHash::Sha256));
    }
}
