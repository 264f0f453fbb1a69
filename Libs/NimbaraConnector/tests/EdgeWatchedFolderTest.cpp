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

#include <gtest/gtest.h>

namespace {

QByteArray shaOf(const QByteArray &baData)
{
    return QCryptographicHash::hash(baData, QCryptographicHash::Sha256).toHex();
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

    SDSXProxyConfig oConfig;
};

} // namespace

// A writer that pauses longer than the quiet period may see a part of its archive sent; the
// archive keeps its name while the writer holds it, goes whole once it is closed, and only
// then is renamed.
TEST(EdgeWatchedFolder, PausedWriterArchiveArrivesWholeOnceAndIsRenamedAfterItsClose)
{
    CWatchFixture oFix(300);
    oFix.start();
    const QString strPath = oFix.strFolder + QStringLiteral("/line1.xyz.7z");
    const QString strSent = oFix.strFolder + QStringLiteral("/line1_sent.7z");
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
        EXPECT_EQ(vdsxtest::readBytes(oFix.strFolder + QStringLiteral("/left%1_sent.7z").arg(i)),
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
        [&] { return QFileInfo::exists(oFix.strFolder + QStringLiteral("/a_sent.7z")); }));
    EXPECT_EQ(oFix.poProxy->deliveryProblem(), QString());
    EXPECT_EQ(strLast, QString()) << "the status line is told";
}
