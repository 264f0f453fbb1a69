// The station's watched folders through its proxy: the folder's own events, the quiet period
// and the service's answers decide when a file goes and when an archive is renamed.

#include "EdgeClientFixture.h"

#include "NimbaraConnector/DSXProxy.h"
#include "NimbaraConnector/NimbaraConnector.h"

#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <mutex>

#include <stdio.h>

#include <gtest/gtest.h>

namespace {

QByteArray shaOf(const QByteArray &baData)
{
    return QCryptographicHash::hash(baData, QCryptographicHash::Sha256).toHex();
}

QString sentPathOf(const QString &strPath)
{
    return strPath.chopped(3) + QStringLiteral("_sent.7z");
}

// The station's proxy, watching one folder and posting to a stand-in on a free port.
struct CWatchFixture {
    CEdgeServiceStandIn oStandIn;
    QTemporaryDir oDir;
    QString strFolder = QFileInfo(oDir.path()).canonicalFilePath() + QStringLiteral("/XYZ");
    CDSXProxy *poProxy = CDSXProxy::instance(1);
    int nFinished = 0;
    QMetaObject::Connection oFinished;

    explicit CWatchFixture(int nQuietMs)
    {
        EXPECT_TRUE(oStandIn.listen(QHostAddress::LocalHost, 0));
        EXPECT_TRUE(QDir().mkpath(strFolder));
        SEdgeDeliveryTiming oTiming;
        oTiming.nRetryFirstMs = 50;
        oTiming.nRetryMaxMs = 400;
        poProxy->getNimbaraConnectorInstance()->setDeliveryTiming(oTiming);
        poProxy->edgeConnector()->setErrorResetInterval(20);
        oFinished = QObject::connect(poProxy->edgeConnector(), &CEdgeConnector::edgeUploadFinished,
                                     [this](const QString &) { ++nFinished; });
        oConfig.nQuietMs = nQuietMs;
        oConfig.nPort = oStandIn.port();
        oConfig.lstWatchFolders = QStringList{strFolder};
    }
    ~CWatchFixture()
    {
        QObject::disconnect(oFinished);
        poProxy->setStatusInterval(CDSXProxy::kStatusIntervalMs);
        poProxy->edgeConnector()->setTransferTimeout(CEdgeConnector::kTransferTimeoutMs);
        poProxy->configure(SDSXProxyConfig());
    }
    // What a start of the station does.
    void start() { poProxy->configure(oConfig); }
    QList<QByteArray> payloads() const
    {
        QList<QByteArray> lstPayloads;
        for (const SEdgeRequest &oRequest : oStandIn.requests())
            lstPayloads << oRequest.payload();
        return lstPayloads;
    }
    // Waits until n requests arrived and their answers reached the station.
    bool waitAnswered(int n)
    {
        return CEdgeClientFixture::wait([&] {
            return oStandIn.requests().size() >= n && nFinished >= n
                   && poProxy->edgeConnector()->requestsInFlight() == 0;
        });
    }

    // Archives of a few bytes each written beside the folder and moved in at once, as a
    // producer of many does; their content by path in the folder.
    QMap<QString, QByteArray> moveArchivesIn(int nFiles) const
    {
        const QString strStaging = QFileInfo(strFolder).absolutePath() + QStringLiteral("/out");
        EXPECT_TRUE(QDir().mkpath(strStaging));
        QMap<QString, QByteArray> mapContent;
        for (int i = 0; i < nFiles; ++i) {
            const QString strName = QStringLiteral("f%1.7z").arg(i, 5, 10, QLatin1Char('0'));
            const QByteArray baContent = "points of " + strName.toLatin1();
            mapContent.insert(strFolder + QLatin1Char('/') + strName, baContent);
            vdsxtest::writeBytes(strStaging + QLatin1Char('/') + strName, baContent);
        }
        for (auto it = mapContent.cbegin(); it != mapContent.cend(); ++it)
            EXPECT_TRUE(QFile::rename(
                strStaging + QLatin1Char('/') + QFileInfo(it.key()).fileName(), it.key()));
        return mapContent;
    }
    // Until n requests arrived and nothing waits or is on its way.
    bool waitAllSent(int n) const
    {
        return CEdgeClientFixture::wait([&] {
            return oStandIn.requests().size() >= n
                   && poProxy->edgeConnector()->requestsInFlight() == 0
                   && poProxy->getNimbaraConnectorInstance()->waitingCount() == 0;
        });
    }

    SDSXProxyConfig oConfig;
};

// The Qt messages of the process while it lives: each of them is a line of the station's
// debug pane.
class CQtMessages
{
public:
    CQtMessages() { m_pfnOld = qInstallMessageHandler(&CQtMessages::keep); }
    ~CQtMessages() { qInstallMessageHandler(m_pfnOld); }
    QStringList lines() const
    {
        const std::lock_guard<std::mutex> oLock(s_oMutex);
        return s_lstLines;
    }

private:
    static void keep(QtMsgType, const QMessageLogContext &, const QString &strText)
    {
        const std::lock_guard<std::mutex> oLock(s_oMutex);
        s_lstLines << strText;
    }
    QtMessageHandler m_pfnOld = nullptr;
    static std::mutex s_oMutex;
    static QStringList s_lstLines;
};
std::mutex CQtMessages::s_oMutex;
QStringList CQtMessages::s_lstLines;

} // namespace

// A writer that pauses longer than the quiet period may see a part of its archive sent; the
// archive keeps its name while the writer holds it, goes whole once it is closed, and only
// then is renamed.
TEST(EdgeWatchedFolder, PausedWriterArchiveArrivesWholeOnceAndIsRenamedAfterItsClose)
{
    CWatchFixture oFix(300);
    oFix.start();
    const QString strPath = oFix.strFolder + QStringLiteral("/line1.xyz.7z");
    const QString strSent = oFix.strFolder + QStringLiteral("/line1.xyz_sent.7z");
    QByteArray baWhole;
    QFile oWriter(strPath);
    ASSERT_TRUE(oWriter.open(QIODevice::WriteOnly));
    const auto fnPiece = [&](char cFill) {
        const QByteArray baPiece(100000, cFill);
        ASSERT_EQ(oWriter.write(baPiece), baPiece.size());
        ASSERT_TRUE(oWriter.flush());
        baWhole += baPiece;
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        fnPiece(char('a' + i));
        // The pause: the quiet period passes and the part so far goes and is answered 200.
        ASSERT_TRUE(oFix.waitAnswered(i + 1));
        EXPECT_EQ(oFix.payloads().last(), baWhole);
        EXPECT_TRUE(QFileInfo::exists(strPath)) << "renamed under its writer";
        EXPECT_FALSE(QFileInfo::exists(strSent));
    }
    fnPiece('c');
    fnPiece('d');
    oWriter.close();
    ASSERT_TRUE(CEdgeClientFixture::wait([&] { return QFileInfo::exists(strSent); }));
    const QList<QByteArray> lstPayloads = oFix.payloads();
    ASSERT_EQ(lstPayloads.size(), 3);
    EXPECT_EQ(shaOf(lstPayloads.last()), shaOf(baWhole)) << "the whole archive went last";
    EXPECT_EQ(lstPayloads.count(baWhole), 1);
    EXPECT_EQ(shaOf(vdsxtest::readBytes(strSent)), shaOf(baWhole));
    EXPECT_FALSE(QFileInfo::exists(strPath));
}

// Files the service never took before the station closed go at its next start, without any
// further change of the folder; files already sent do not go again.
TEST(EdgeWatchedFolder, FilesLeftAtACloseGoAtTheNextStart)
{
    CWatchFixture oFix(300);
    QStringList lstLeft;
    QList<QByteArray> lstContent;
    for (int i = 0; i < 3; ++i) {
        lstContent << QByteArray("left ") + QByteArray::number(i);
        lstLeft << oFix.strFolder + QStringLiteral("/left%1.xyz.7z").arg(i);
        vdsxtest::writeBytes(lstLeft.last(), lstContent.last());
    }
    vdsxtest::writeBytes(oFix.strFolder + QStringLiteral("/old_sent.7z"), "sent before");
    oFix.start();
    ASSERT_TRUE(CEdgeClientFixture::wait([&] {
        for (const QString &strPath : lstLeft) {
            if (QFileInfo::exists(strPath))
                return false;
        }
        return oFix.poProxy->edgeConnector()->requestsInFlight() == 0;
    }));
    QList<QByteArray> lstPayloads = oFix.payloads();
    std::sort(lstPayloads.begin(), lstPayloads.end());
    EXPECT_EQ(lstPayloads, lstContent);
    for (int i = 0; i < lstLeft.size(); ++i)
        EXPECT_EQ(
            vdsxtest::readBytes(oFix.strFolder + QStringLiteral("/left%1.xyz_sent.7z").arg(i)),
            lstContent.at(i));
}

// The status line says why files wait, refused, unreachable or hung alike, with how many wait,
// and clears once the service takes them.
TEST(EdgeWatchedFolder, StatusLineSaysWhyFilesWait)
{
    CWatchFixture oFix(300);
    const quint16 nPort = oFix.oStandIn.port();
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    oFix.start();
    const QString strPath = oFix.strFolder + QStringLiteral("/a.xyz.7z");
    vdsxtest::writeBytes(strPath, "archive");
    const auto fnShows = [&](const char *pszWhy) {
        return CEdgeClientFixture::wait([&] {
            const QString strText = oFix.poProxy->deliveryProblem();
            return strText.contains(QLatin1String(pszWhy))
                   && strText.endsWith(QLatin1String("1 file(s) waiting"));
        });
    };
    EXPECT_TRUE(fnShows("The edge service answered 500"))
        << qPrintable(oFix.poProxy->deliveryProblem());
    oFix.oStandIn.stopListening();
    EXPECT_TRUE(fnShows("Connection refused")) << qPrintable(oFix.poProxy->deliveryProblem());
    oFix.poProxy->edgeConnector()->setTransferTimeout(300);
    oFix.oStandIn.addScript(QStringLiteral("hang 1"));
    ASSERT_TRUE(oFix.oStandIn.listen(QHostAddress::LocalHost, nPort));
    EXPECT_TRUE(fnShows("No answer from the edge service"))
        << qPrintable(oFix.poProxy->deliveryProblem());
    QString strLast = QStringLiteral("none");
    const QObject oListener; // the proxy outlives the test
    QObject::connect(oFix.poProxy, &CDSXProxy::edgeDeliveryStatus, &oListener,
                     [&strLast](const QString &strText) { strLast = strText; });
    ASSERT_TRUE(CEdgeClientFixture::wait(
        [&] { return QFileInfo::exists(oFix.strFolder + QStringLiteral("/a.xyz_sent.7z")); }));
    EXPECT_EQ(oFix.poProxy->deliveryProblem(), QString());
    EXPECT_EQ(strLast, QString()) << "the status line is told";
}

// Archives whose names carry further dots keep them: each goes once and under its own sent
// name, where cutting the name at its first dot gave two archives one name, left the second
// unrenamed and sent it again at every start. Names sent under the old rule stay as they are.
TEST(EdgeWatchedFolder, DottedNamesGoOnceUnderTheirOwnSentNames)
{
    struct SCase {
        const char *pszName;
        const char *pszSent;
        QByteArray baContent;
    };
    const SCase aCases[] = {{"v1.3.7z", "v1.3_sent.7z", "version 1.3"},
                            {"v1.2.7z", "v1.2_sent.7z", "version 1.2"},
                            {"line 1.xyz.7z", "line 1.xyz_sent.7z", "line one"},
                            {"plain.7z", "plain_sent.7z", "plain"}};
    CWatchFixture oFix(300);
    vdsxtest::writeBytes(oFix.strFolder + QStringLiteral("/v1_sent.7z"), "sent before");
    for (const SCase &oCase : aCases)
        vdsxtest::writeBytes(oFix.strFolder + QLatin1Char('/') + oCase.pszName, oCase.baContent);
    oFix.start();
    ASSERT_TRUE(CEdgeClientFixture::wait([&] {
        return std::all_of(std::begin(aCases), std::end(aCases),
                           [&](const SCase &oCase) {
                               return QFileInfo::exists(oFix.strFolder + QLatin1Char('/')
                                                        + oCase.pszSent);
                           })
               && oFix.poProxy->edgeConnector()->requestsInFlight() == 0;
    }));
    // A further start offers nothing again.
    oFix.start();
    EXPECT_EQ(oFix.poProxy->edgeConnector()->requestsInFlight(), 0);
    QMap<QString, QByteArray> mapArrived;
    for (const SEdgeRequest &oRequest : oFix.oStandIn.requests())
        mapArrived.insert(oRequest.oRecord.value("MessageType").toString(), oRequest.payload());
    EXPECT_EQ(oFix.oStandIn.requests().size(), int(std::size(aCases)));
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.pszName);
        const QString strPath = oFix.strFolder + QLatin1Char('/') + oCase.pszName;
        EXPECT_EQ(shaOf(mapArrived.value(strPath)), shaOf(oCase.baContent));
        EXPECT_FALSE(QFileInfo::exists(strPath));
        EXPECT_EQ(vdsxtest::readBytes(oFix.strFolder + QLatin1Char('/') + oCase.pszSent),
                  oCase.baContent);
    }
    EXPECT_EQ(vdsxtest::readBytes(oFix.strFolder + QStringLiteral("/v1_sent.7z")), "sent before");
}

// A profile keeps its name once sent; another file put in its place with the same size and
// modification time is a different file all the same, and goes at the next start.
TEST(EdgeWatchedFolder, FileReplacedWithSameSizeAndTimeGoesAgain)
{
    CWatchFixture oFix(300);
    const QString strSvp = QFileInfo(oFix.strFolder).absolutePath() + QStringLiteral("/svp");
    ASSERT_TRUE(QDir().mkpath(strSvp));
    oFix.oConfig.lstWatchFolders = QStringList{strSvp};
    const QString strPath = strSvp + QStringLiteral("/cast1.asvp");
    const QDateTime oTime = QDateTime::fromSecsSinceEpoch(1700000000);
    const auto fnWrite = [&oTime](const QString &strFile, const QByteArray &baData) {
        vdsxtest::writeBytes(strFile, baData);
        QFile oFile(strFile);
        ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(oFile.setFileTime(oTime, QFileDevice::FileModificationTime));
    };
    fnWrite(strPath, "first cast");
    oFix.start();
    ASSERT_TRUE(oFix.waitAnswered(1));
    // While the station is not watching, another cast of the same size and time takes its
    // place.
    oFix.poProxy->configure(SDSXProxyConfig());
    const QString strOther = strSvp + QStringLiteral("/cast1.tmp");
    fnWrite(strOther, "other cast");
    ASSERT_EQ(
        ::rename(QFile::encodeName(strOther).constData(), QFile::encodeName(strPath).constData()),
        0);
    oFix.start();
    ASSERT_TRUE(oFix.waitAnswered(2));
    ASSERT_EQ(oFix.payloads().size(), 2);
    EXPECT_EQ(oFix.payloads().last(), "other cast");
    // Unchanged since, it does not go a third time.
    oFix.start();
    EXPECT_EQ(oFix.poProxy->edgeConnector()->requestsInFlight(), 0);
}

// Thousands of archives moved in at once all go, each once and whole, and are renamed; the
// folder's events and the service's answers cost the same however many wait.
TEST(EdgeWatchedFolder, ThousandsMovedInAtOnceAllGoOnce)
{
    constexpr int kFiles = 2000;
    CWatchFixture oFix(300);
    oFix.start();
    const QMap<QString, QByteArray> mapContent = oFix.moveArchivesIn(kFiles);
    ASSERT_TRUE(oFix.waitAllSent(kFiles))
        << oFix.oStandIn.requests().size() << " of " << kFiles << " arrived";
    QMap<QString, int> mapTimes;
    for (const SEdgeRequest &oRequest : oFix.oStandIn.requests()) {
        const QString strName = oRequest.oRecord.value("MessageType").toString();
        ++mapTimes[strName];
        EXPECT_EQ(oRequest.payload(), mapContent.value(strName)) << qPrintable(strName);
    }
    EXPECT_EQ(mapTimes.size(), kFiles);
    EXPECT_EQ(oFix.oStandIn.requests().size(), kFiles) << "some went twice";
    for (auto it = mapContent.cbegin(); it != mapContent.cend(); ++it)
        EXPECT_EQ(vdsxtest::readBytes(sentPathOf(it.key())), it.value()) << qPrintable(it.key());
}

// Every answered file used to tell the window the same status again, each repainting it, and to
// put two or three lines in its debug pane: with hundreds of archives the window stood still.
// The window hears an unchanged status once, a change still reaches it, and the files leave no
// line each in the pane.
TEST(EdgeWatchedFolder, AFloodOfArchivesTellsTheWindowLittle)
{
    constexpr int kFiles = 300;
    CWatchFixture oFix(300);
    // Longer than any run: a second status of the flood would show it.
    oFix.poProxy->setStatusInterval(24 * 3600 * 1000);
    QList<QPair<QString, int>> lstShown;
    const QObject oListener; // the proxy outlives the test
    QObject::connect(oFix.poProxy, &CDSXProxy::edgeConnectorStatus, &oListener,
                     [&lstShown](const QString &strText, int nCode) {
                         lstShown.append({strText, nCode});
                     });
    oFix.start();
    QStringList lstPane;
    {
        const CQtMessages oMessages;
        const QMap<QString, QByteArray> mapContent = oFix.moveArchivesIn(kFiles);
        ASSERT_TRUE(oFix.waitAllSent(kFiles))
            << oFix.oStandIn.requests().size() << " of " << kFiles << " arrived";
        for (auto it = mapContent.cbegin(); it != mapContent.cend(); ++it)
            ASSERT_EQ(vdsxtest::readBytes(sentPathOf(it.key())), it.value())
                << qPrintable(it.key());
        lstPane = oMessages.lines();
    }
    EXPECT_LT(lstPane.size(), kFiles / 10) << qPrintable(lstPane.mid(0, 5).join('\n'));
    ASSERT_EQ(lstShown.size(), 1) << qPrintable(lstShown.value(1).first);
    EXPECT_EQ(lstShown.first().second, 1);

    // A change is shown, at the latest when the interval ends, and so is the change back once
    // the file went after all.
    oFix.poProxy->setStatusInterval(200);
    oFix.oStandIn.addScript(QStringLiteral("status 500 1"));
    const QString strRefused = oFix.strFolder + QStringLiteral("/refused.7z");
    vdsxtest::writeBytes(strRefused, "refused");
    const auto fnShown = [&lstShown](int nCode) {
        return std::any_of(
            lstShown.cbegin(), lstShown.cend(),
            [nCode](const QPair<QString, int> &oShown) { return oShown.second == nCode; });
    };
    EXPECT_TRUE(CEdgeClientFixture::wait([&] { return fnShown(2); }));
    EXPECT_TRUE(CEdgeClientFixture::wait([&] {
        return QFileInfo::exists(sentPathOf(strRefused)) && lstShown.last().second == 1;
    })) << lstShown.size()
        << " statuses, the last " << lstShown.last().second;
}
