#include "RuntimeHarness.h"
#include "RuntimeLogCapture.h"
#include "RuntimeTestFixture.h"

#include "Platform/ThreadHandOver.h"
#include "VDSXRuntime/DSXData.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <log4cplus/logger.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One helm station as the vessel station sees it: a TCP peer that collects every frame.
class CHelmPeer
{
public:
    explicit CHelmPeer(quint16 nPort)
    {
        m_oSocket.connectToHost(QHostAddress(QHostAddress::LocalHost), nPort);
        m_bConnected = m_oSocket.waitForConnected(int(vdsxtest::scaledMs(3000)));
    }
    bool connected() const { return m_bConnected; }
    // "name@folder" of each message received, in order.
    QStringList names()
    {
        drain();
        return m_lstNames;
    }
    QList<QByteArray> data()
    {
        drain();
        return m_lstData;
    }
    bool waitForCount(int nCount, int nTimeoutMs = 4000)
    {
        return vdsxtest::waitFor([&] { return names().size() >= nCount; }, nTimeoutMs);
    }
    void close() { m_oSocket.abort(); }
    // true once the vessel station has closed the connection; what arrived before stays
    // readable.
    bool waitForClosedByStation()
    {
        return vdsxtest::waitFor([&] {
            drain();
            return m_oSocket.state() == QAbstractSocket::UnconnectedState;
        });
    }

private:
    void drain()
    {
        m_baBuffer += m_oSocket.readAll();
        while (m_baBuffer.size() >= 4) {
            const auto *p = reinterpret_cast<const uchar *>(m_baBuffer.constData());
            const int nLength = int(p[0] | (p[1] << 8) | (p[2] << 16) | (uint(p[3]) << 24));
            if (m_baBuffer.size() < 4 + nLength)
                break;
            const auto pMessage = CDSXData::deserialize(m_baBuffer.mid(4, nLength));
            m_lstNames.append(pMessage ? pMessage->messageType() + QLatin1Char('@')
                                             + QDir(pMessage->sourcePath()).dirName()
                                       : QStringLiteral("<undecodable>"));
            m_lstData.append(pMessage ? pMessage->data() : QByteArray());
            m_baBuffer.remove(0, 4 + nLength);
        }
    }

    QTcpSocket m_oSocket;
    bool m_bConnected = false;
    QByteArray m_baBuffer;
    QStringList m_lstNames;
    QList<QByteArray> m_lstData;
};

// Qt messages of every thread, while the capture lives.
// A helm station that connects and never reads, with a receive buffer as small as the system
// allows: what the vessel station sends it soon waits on the vessel's side.
class CSilentPeer
{
public:
    explicit CSilentPeer(quint16 nPort) : m_nFd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        int nSize = 4096;
        ::setsockopt(m_nFd, SOL_SOCKET, SO_RCVBUF, &nSize, sizeof nSize);
        sockaddr_in oAddress{};
        oAddress.sin_family = AF_INET;
        oAddress.sin_port = htons(nPort);
        oAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bConnected
            = ::connect(m_nFd, reinterpret_cast<sockaddr *>(&oAddress), sizeof oAddress) == 0;
    }
    ~CSilentPeer() { ::close(m_nFd); }
    CSilentPeer(const CSilentPeer &) = delete;
    CSilentPeer &operator=(const CSilentPeer &) = delete;
    bool connected() const { return m_bConnected; }

private:
    int m_nFd;
    bool m_bConnected = false;
};

class CMessageCapture
{
public:
    CMessageCapture()
    {
        s_pCurrent = this;
        m_fnPrevious = qInstallMessageHandler(&CMessageCapture::handle);
    }
    ~CMessageCapture()
    {
        qInstallMessageHandler(m_fnPrevious);
        s_pCurrent = nullptr;
    }
    QStringList messages() const
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_lstMessages;
    }
    bool contains(const QString &strText) const { return messages().contains(strText); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &strText)
    {
        if (CMessageCapture *p = s_pCurrent) {
            std::lock_guard<std::mutex> oLock(p->m_oMutex);
            p->m_lstMessages.append(strText);
        }
    }
    static CMessageCapture *s_pCurrent;
    mutable std::mutex m_oMutex;
    QStringList m_lstMessages;
    QtMessageHandler m_fnPrevious = nullptr;
};
CMessageCapture *CMessageCapture::s_pCurrent = nullptr;

// A vessel station with its helm server on a free loopback port and a survey on disk:
// projection, grid index and tiles in the grid levels 1, 2 and 10. The grid timer is left
// out of the way; the tests run the passes themselves.
class HelmSendTest : public RuntimeFixture
{
protected:
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        ASSERT_TRUE(m_oDir.isValid());
        m_strSurvey = m_oDir.filePath(QStringLiteral("Survey7"));
        m_strMarker = m_oDir.filePath(QStringLiteral("marker.txt"));
        QFile oMarker(m_strMarker);
        ASSERT_TRUE(oMarker.open(QIODevice::WriteOnly));
        m_nBaseTime = QDateTime::currentSecsSinceEpoch() - 3600;
        write(QStringLiteral("dsx_projv6.txt"), "proj");
        write(QStringLiteral("GridIndex.properties"), "index");
        for (const char *szTile : {"1/0/old.tiff", "2/0/older.tiff", "10/0/a.tiff", "10/0/b.tiff",
                                   "10/1/c.tiff", "10/1/notes.txt"})
            write(QStringLiteral("Terrain/zMedian/") + QLatin1String(szTile), szTile);
        m_oConfig.bHelmServer = true;
        m_oConfig.nHelmTcpPort = 0;
        m_oConfig.nGridTimerMs = 3600000;
    }
    void TearDown() override
    {
        if (m_pHarness) {
            EXPECT_TRUE(m_pHarness->stop());
        }
    }
    void write(const QString &strRelative, const QByteArray &baData, qint64 nAfter = 0)
    {
        const QString strPath = m_strSurvey + QLatin1Char('/') + strRelative;
        QDir().mkpath(QFileInfo(strPath).path());
        QFile oFile(strPath);
        ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
        oFile.write(baData);
        oFile.close();
        touch(strRelative, nAfter);
    }
    // Sets the file's modification time nAfter seconds past the survey's base time.
    void touch(const QString &strRelative, qint64 nAfter)
    {
        QFile oFile(m_strSurvey + QLatin1Char('/') + strRelative);
        ASSERT_TRUE(oFile.open(QIODevice::ReadWrite));
        ASSERT_TRUE(oFile.setFileTime(QDateTime::fromSecsSinceEpoch(m_nBaseTime + nAfter),
                                      QFileDevice::FileModificationTime));
    }
    CMXRuntime &start(bool bSurvey = true)
    {
        m_pHarness = std::make_unique<CRuntimeHarness>(CMXRuntime::ModeVessel, m_oConfig,
                                                       m_oFakes.services());
        CMXRuntime *pRuntime = m_pHarness->runtime();
        if (bSurvey)
            pRuntime->setCurrentSurvey(m_strSurvey);
        EXPECT_TRUE(vdsxtest::waitFor([&] { return pRuntime->helmServerPort() != 0; }));
        return *pRuntime;
    }
    // A peer that has received the survey information its arrival caused.
    std::unique_ptr<CHelmPeer> connectPeer(int nInfoFrames = 2)
    {
        auto pPeer = std::make_unique<CHelmPeer>(m_pHarness->runtime()->helmServerPort());
        EXPECT_TRUE(pPeer->connected());
        EXPECT_TRUE(pPeer->waitForCount(nInfoFrames));
        return pPeer;
    }
    // A pass once every earlier frame has left: a pass waits while one is still queued.
    void pass()
    {
        EXPECT_TRUE(
            vdsxtest::waitFor([&] { return m_pHarness->runtime()->helmQueuedBytes() == 0; }));
        m_pHarness->call([](CMXRuntime &o) { o.sendGrids(); });
    }
    // What a pass sent the peer: the frames before a marker file sent behind it.
    QStringList passTo(CHelmPeer &oPeer)
    {
        pass();
        return sentBeforeMarker(oPeer);
    }
    QStringList sentBeforeMarker(CHelmPeer &oPeer)
    {
        const int nBefore = m_nSeen.value(&oPeer, 2);
        m_pHarness->call([this](CMXRuntime &o) { o.sendFileToHelm(m_strMarker); });
        EXPECT_TRUE(vdsxtest::waitFor([&] {
            const QStringList lst = oPeer.names();
            return lst.size() > nBefore && lst.last().startsWith(QLatin1String("marker.txt@"));
        }));
        const QStringList lstNames = oPeer.names();
        m_nSeen[&oPeer] = lstNames.size();
        QStringList lstSent = lstNames.mid(nBefore, lstNames.size() - nBefore - 1);
        lstSent.removeAll(QStringLiteral("marker.txt@") + QDir(m_oDir.path()).dirName());
        return lstSent;
    }

    QTemporaryDir m_oDir;
    QString m_strSurvey;
    QString m_strMarker;
    // Frames of each peer already looked at.
    QHash<CHelmPeer *, int> m_nSeen;
    qint64 m_nBaseTime = 0;
    std::unique_ptr<CRuntimeHarness> m_pHarness;
};

const QStringList g_lstInfo = {"dsx_projv6.txt@Survey7", "GridIndex.properties@Survey7"};
const QStringList g_lstLevel10 = {"a.tiff@0", "b.tiff@0", "c.tiff@1"};

TEST_F(HelmSendTest, EveryChangeOfStationsSendsTheSurveyInfoOncePerStationToAll)
{
    CMessageCapture oCapture;
    start();
    auto pA = connectPeer(2);
    auto pB = connectPeer(4);
    auto pC = connectPeer(6);
    // A saw three reports (one, two, three stations), B two, C one.
    EXPECT_TRUE(pA->waitForCount(12));
    EXPECT_TRUE(pB->waitForCount(10));
    for (auto *pPeer : {pA.get(), pB.get(), pC.get()}) {
        const QStringList lstNames = pPeer->names();
        for (int i = 0; i < lstNames.size(); ++i)
            EXPECT_EQ(lstNames.at(i), g_lstInfo.at(i % 2)) << i;
    }
    EXPECT_EQ(pA->names().size(), 12);
    EXPECT_EQ(pC->data().at(0), QByteArray("proj"));
    EXPECT_EQ(pC->data().at(1), QByteArray("index"));
    QStringList lstSubscribers;
    for (const QString &strMessage : oCapture.messages())
        if (strMessage.startsWith(QLatin1String("New subscribers for Helm data: ")))
            lstSubscribers.append(strMessage);
    ASSERT_EQ(lstSubscribers.size(), 3);
    EXPECT_EQ(lstSubscribers.last().count(QLatin1String("127.0.0.1:")), 3);
    EXPECT_TRUE(lstSubscribers.last().endsWith(QLatin1String("  ")));
    EXPECT_EQ(lstSubscribers.last().count(QLatin1String("  ")), 3);

    // A station that went away is found by the next write that fails.
    for (auto *pPeer : {pA.get(), pB.get(), pC.get()})
        pPeer->close();
    EXPECT_TRUE(m_pHarness->waitUntil([&] {
        m_pHarness->call([](CMXRuntime &o) { o.sendSurveyInfoToHelm("NA"); });
        return oCapture.contains(QStringLiteral("No more connections to Helm data"));
    }));
}

TEST_F(HelmSendTest, SurveyInfoNeedsTheProjection)
{
    struct SCase {
        const char *szName;
        bool bProj;
        bool bIndex;
        QStringList lstExpected;
    };
    const SCase aCases[] = {
        {"both", true, true, g_lstInfo},
        {"no grid index", true, false, {"dsx_projv6.txt@Survey7"}},
        {"no projection", false, true, {}},
    };
    start();
    auto pPeer = connectPeer();
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        for (const char *szName : {"dsx_projv6.txt", "GridIndex.properties"})
            QFile::remove(m_strSurvey + QLatin1Char('/') + QLatin1String(szName));
        if (oCase.bProj)
            write(QStringLiteral("dsx_projv6.txt"), "proj");
        if (oCase.bIndex)
            write(QStringLiteral("GridIndex.properties"), "index");
        m_pHarness->call([](CMXRuntime &o) { o.sendSurveyInfoToHelm("NA"); });
        EXPECT_EQ(sentBeforeMarker(*pPeer), oCase.lstExpected);
    }
}

// The window asks for the survey information or a plan file from its own thread (the planning
// menu's "Send Grid and Job to Helmsman", the planning bridge) while the link's thread may be
// closing the helm server. The request takes its turn in the link's thread: behind a close
// asked for first it finds the server closed and sends nothing; without one it reaches the
// stations as before. The link's thread is held busy while both are asked, so the order
// they are asked in is the order they run in.
TEST_F(HelmSendTest, RequestsFromTheWindowTakeTheirTurnBehindTheLinksClose)
{
    struct SCase {
        const char *szName;
        bool bPlan;
        bool bCloseFirst;
        QStringList lstExpected;
    };
    const SCase aCases[] = {
        {"survey info, link open", false, false, g_lstInfo + g_lstInfo},
        {"survey info behind the close", false, true, g_lstInfo},
        {"plan file, link open", true, false, g_lstInfo + QStringList{"marker.txt@"}},
        {"plan file behind the close", true, true, g_lstInfo},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        CMXRuntime &oRuntime = start();
        auto pPeer = connectPeer();
        std::promise<void> oRelease;
        std::shared_future<void> oReleased = oRelease.get_future().share();
        QMetaObject::invokeMethod(
            &oRuntime, [oReleased] { oReleased.wait(); }, Qt::QueuedConnection);
        if (oCase.bCloseFirst)
            QMetaObject::invokeMethod(&oRuntime, "shutdown", Qt::QueuedConnection);
        if (oCase.bPlan)
            oRuntime.sendFileToHelm(m_strMarker);
        else
            oRuntime.sendSurveyInfoToHelm("NA");
        // Whatever the request queued in the window's thread leaves before the link goes on.
        EXPECT_TRUE(vdsxtest::waitFor([&] { return oRuntime.helmQueuedBytes() == 0; }));
        oRelease.set_value();
        if (oCase.bCloseFirst) {
            EXPECT_TRUE(pPeer->waitForClosedByStation());
        } else {
            EXPECT_TRUE(pPeer->waitForCount(oCase.lstExpected.size()));
        }
        QStringList lstNames = pPeer->names();
        lstNames.replaceInStrings(QRegularExpression(QStringLiteral("^marker\\.txt@.*")),
                                  QStringLiteral("marker.txt@"));
        EXPECT_EQ(lstNames.join(QLatin1String(", ")), oCase.lstExpected.join(QLatin1String(", ")));
        EXPECT_TRUE(m_pHarness->stop());
        m_pHarness.reset();
    }
}

// Tiles come from the highest grid level only; a tile goes again once its time or its size
// differs from the one sent, whichever way it moved: tiles written while the clock stood an
// hour back (after a clock step) are changes as much as newer ones. Before, a tile went only
// once its time was more than 30 s past the one sent, and a stepped-back clock stopped the
// helm's terrain for as long as the step.
TEST_F(HelmSendTest, GridPassSendsNewAndChangedTilesOfTheNewestLevel)
{
    start();
    auto pPeer = connectPeer();
    EXPECT_EQ(passTo(*pPeer), g_lstLevel10);
    EXPECT_EQ(pPeer->data().at(2), QByteArray("10/0/a.tiff"));
    struct SCase {
        const char *szName;
        qint64 nA;
        qint64 nB;
        QStringList lstExpected;
    };
    const SCase aCases[] = {
        {"nothing changed", 0, 0, {}},
        {"changed by 1 s and 31 s", 1, 31, {"a.tiff@0", "b.tiff@0"}},
        {"the same times again", 1, 31, {}},
        {"b 31 s after the recorded 31 s", 1, 62, {"b.tiff@0"}},
        {"both written an hour back, as after a clock step",
         -3600,
         -3600,
         {"a.tiff@0", "b.tiff@0"}},
        {"a written again, still in the stepped-back hour", -3590, -3600, {"a.tiff@0"}},
        {"a older than recorded by a second", -3591, -3600, {"a.tiff@0"}},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        touch(QStringLiteral("Terrain/zMedian/10/0/a.tiff"), oCase.nA);
        touch(QStringLiteral("Terrain/zMedian/10/0/b.tiff"), oCase.nB);
        EXPECT_EQ(passTo(*pPeer), oCase.lstExpected);
    }
    // Rewritten within the same second: its size tells it changed.
    write(QStringLiteral("Terrain/zMedian/10/0/b.tiff"), "b, rewritten", -3600);
    EXPECT_EQ(passTo(*pPeer), QStringList({"b.tiff@0"}));
    // The last frame is the marker's.
    const QList<QByteArray> lstData = pPeer->data();
    EXPECT_EQ(lstData.at(lstData.size() - 2), QByteArray("b, rewritten"));
    // A higher level replaces the older ones.
    write(QStringLiteral("Terrain/zMedian/11/0/d.tiff"), "d");
    write(QStringLiteral("Terrain/zMedian/notanumber/0/e.tiff"), "e");
    EXPECT_EQ(passTo(*pPeer), QStringList({"d.tiff@0"}));
}

TEST_F(HelmSendTest, GridPassWithoutSurveyOrLevelsSendsNothing)
{
    CMXRuntime &oRuntime = start();
    auto pPeer = connectPeer();
    oRuntime.setCurrentSurvey(QString());
    EXPECT_EQ(passTo(*pPeer), QStringList());
    m_pHarness->call([](CMXRuntime &o) { o.sendSurveyInfoToHelm("NA"); });
    EXPECT_EQ(sentBeforeMarker(*pPeer), QStringList());

    // A survey without numbered levels looks into level 0, which holds nothing: only the
    // survey's own files go out, as it opens.
    QDir(m_strSurvey + QStringLiteral("/Terrain")).removeRecursively();
    write(QStringLiteral("Terrain/zMedian/x/0/a.tiff"), "x");
    oRuntime.setCurrentSurvey(m_strSurvey);
    EXPECT_EQ(passTo(*pPeer), g_lstInfo);
}

// Tiles read while no station listened were sent to nobody: they are not recorded, and a
// station that comes later gets every tile.
TEST_F(HelmSendTest, TilesGoToStationsThatConnectLater)
{
    start();
    pass();
    auto pA = connectPeer();
    EXPECT_EQ(passTo(*pA), g_lstLevel10);
    EXPECT_EQ(passTo(*pA), QStringList());
    auto pB = connectPeer(4);
    m_nSeen[pB.get()] = 4;
    // A was sent the survey information twice for the new station, and no tile again.
    EXPECT_EQ(passTo(*pA), g_lstInfo + g_lstInfo);
    EXPECT_EQ(sentBeforeMarker(*pB), g_lstLevel10);
}

// A station that connects while the link's thread is busy is seen by the next pass, which
// sends it every tile; no later pass sends them again.
TEST_F(HelmSendTest, AStationThatArrivesWhileTheLinkIsBusyGetsEachTileOnce)
{
    CMXRuntime &oRuntime = start();
    std::promise<void> oArrived;
    std::promise<void> oPassed;
    std::future<void> futArrived = oArrived.get_future();
    std::future<void> futPassed = oPassed.get_future();
    platform::postTo(&oRuntime, [&oRuntime, &futArrived, &oPassed] {
        futArrived.wait();
        oRuntime.sendGrids();
        oPassed.set_value();
    });
    auto pPeer = connectPeer();
    // The survey information the arrival sent has left: the held pass is not deferred.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oRuntime.helmQueuedBytes() == 0; }));
    oArrived.set_value();
    futPassed.wait();
    EXPECT_EQ(sentBeforeMarker(*pPeer), g_lstLevel10);
    EXPECT_EQ(passTo(*pPeer), QStringList());
}

// One pass queues a bounded amount for each station; the tiles left out go with the next
// passes, each exactly once.
TEST_F(HelmSendTest, LargePassesAreSplitAndNothingIsLostOrRepeated)
{
    QDir(m_strSurvey + QStringLiteral("/Terrain/zMedian/10")).removeRecursively();
    m_oConfig.nHelmPassBytes = 1000000;
    const int nTileBytes = 300000;
    QStringList lstExpected;
    for (int i = 0; i < 4; ++i) {
        const QString strName = QStringLiteral("t%1.tiff").arg(i);
        write(QStringLiteral("Terrain/zMedian/10/0/") + strName,
              QByteArray(nTileBytes, char('a' + i)));
        lstExpected.append(strName + QStringLiteral("@0"));
    }
    // A tile that never fits a frame is not sent, and not read again.
    write(QStringLiteral("Terrain/zMedian/10/0/huge.tiff"),
          QByteArray(CMXRuntime::helmFrameMax() / 4 * 3 + 100, 'h'));
    start();
    auto pPeer = connectPeer();
    // The oversized tile alone fills the first pass's reading and is left out.
    EXPECT_EQ(passTo(*pPeer), QStringList());
    EXPECT_EQ(passTo(*pPeer), lstExpected.mid(0, 2));
    EXPECT_EQ(passTo(*pPeer), lstExpected.mid(2, 2));
    EXPECT_EQ(passTo(*pPeer), QStringList());
    // A pass while the station has not taken the last one waits, and sends nothing twice.
    write(QStringLiteral("Terrain/zMedian/10/0/t9.tiff"), QByteArray(nTileBytes, 'x'));
    pass();
    m_pHarness->call([](CMXRuntime &o) { o.sendGrids(); });
    EXPECT_EQ(sentBeforeMarker(*pPeer), QStringList({"t9.tiff@0"}));
    QList<QByteArray> lstData = pPeer->data();
    lstData.erase(std::remove_if(lstData.begin(), lstData.end(),
                                 [&](const QByteArray &ba) { return ba.size() != nTileBytes; }),
                  lstData.end());
    ASSERT_EQ(lstData.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lstData.at(i), QByteArray(nTileBytes, char('a' + i))) << i;
}

// A station that connected and never reads holds up no other: the one that reads gets every
// pass while the other's bytes wait, and once they have waited the stall limit the silent
// one is dropped and the log says so.
TEST_F(HelmSendTest, AStationThatNeverReadsHoldsUpNoOtherAndIsDropped)
{
    std::atomic<qint64> nNow{1000000};
    m_oConfig.fnNowMs = [&nNow] { return nNow.load(); };
    m_oConfig.nHelmStallMs = 30000;
    // Far more than what the system lets a socket hold for a peer.
    QStringList lstLarge;
    for (int i = 0; i < 16; ++i) {
        const QString strName = QStringLiteral("large%1.tiff").arg(i, 2, 10, QLatin1Char('0'));
        write(QStringLiteral("Terrain/zMedian/10/2/") + strName,
              QByteArray(1 << 20, char('A' + i)));
        lstLarge.append(strName + QStringLiteral("@2"));
    }
    auto *pLog = new runtimetest::CRuntimeLog;
    log4cplus::SharedAppenderPtr oAppender(pLog);
    log4cplus::Logger oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
    oLogger.addAppender(oAppender);
    CMXRuntime &oRuntime = start();
    auto pReader = connectPeer();
    CSilentPeer oSilent(oRuntime.helmServerPort());
    ASSERT_TRUE(oSilent.connected());
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oRuntime.helmPeerCount() == 2; }));
    // The silent one's arrival sent the reader the survey information once per station.
    ASSERT_TRUE(pReader->waitForCount(6));
    m_nSeen[pReader.get()] = 6;
    // Both have taken the survey information: the first pass serves both.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oRuntime.helmQueuedBytes() == 0; }));

    m_pHarness->call([](CMXRuntime &o) { o.sendGrids(); });
    EXPECT_EQ(sentBeforeMarker(*pReader), g_lstLevel10 + lstLarge);
    ASSERT_GT(oRuntime.helmQueuedBytes(), 0) << "the silent station's socket took everything";
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        touch(QStringLiteral("Terrain/zMedian/10/0/a.tiff"), 31 * i);
        m_pHarness->call([](CMXRuntime &o) { o.sendGrids(); });
        EXPECT_EQ(sentBeforeMarker(*pReader), QStringList({"a.tiff@0"}));
    }
    EXPECT_EQ(oRuntime.helmPeerCount(), 2);

    // The steady clock goes on until the silent station's socket has taken its last byte
    // and the stall limit has passed since; in steps of a third of it, so that the reader,
    // which has taken everything, never looks stalled while its last send completes.
    ASSERT_TRUE(vdsxtest::waitFor([&] {
        nNow += 10000;
        m_pHarness->call([](CMXRuntime &o) { o.sendGrids(); });
        return oRuntime.helmPeerCount() == 1;
    }));
    const QStringList lstDropped = pLog->lines().filter(
        QRegularExpression(QStringLiteral("^Helm connection: Peer 127\\.0\\.0\\.1:\\d+ dropped: it "
                                          "took none of its \\d+ bytes waiting")));
    EXPECT_EQ(lstDropped.size(), 1) << pLog->lines().join(QLatin1Char('\n')).toStdString();
    // The report of the drop sent the survey information again.
    touch(QStringLiteral("Terrain/zMedian/10/0/a.tiff"), 31 * 4);
    EXPECT_EQ(passTo(*pReader), g_lstInfo + QStringList({"a.tiff@0"}));
    oLogger.removeAppender(oAppender);
}

} // namespace

namespace {

// Holds the helm server's thread inside its report of a new station (the connection list is
// locked meanwhile, so the link's teardown waits there) and, once the link has taken its
// server away, has another thread count the stations as the window does, while the teardown
// is held half-way.
class CTeardownHold
{
public:
    explicit CTeardownHold(CMXRuntime *pRuntime) : m_pRuntime(pRuntime)
    {
        s_pCurrent = this;
        m_fnPrevious = qInstallMessageHandler(&CTeardownHold::handle);
    }
    ~CTeardownHold()
    {
        qInstallMessageHandler(m_fnPrevious);
        s_pCurrent = nullptr;
    }
    bool held() const { return m_bHeld; }
    // The link had published no server by the time the count began.
    bool sawServerGone() const { return m_bServerGone; }
    // Every count ended while the teardown was held.
    bool readerDone() const { return m_bReaderDone; }
    int calls() const { return m_nCalls; }
    int largestCount() const { return m_nLargest; }

    static constexpr int kCalls = 2000;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &strText)
    {
        CTeardownHold *p = s_pCurrent;
        if (p && strText.startsWith(QLatin1String("New subscribers for Helm data"))
            && !p->m_bHeld.exchange(true))
            p->holdAndCount();
    }

    void holdAndCount()
    {
        const qint64 nBoundMs = vdsxtest::scaledMs(vdsxtest::kEventuallyMs);
        QElapsedTimer oClock;
        oClock.start();
        // The teardown starts once the hold is seen, and its first step takes the server away.
        while (m_pRuntime->helmServerPort() != 0 && oClock.elapsed() < nBoundMs)
            QThread::msleep(1);
        m_bServerGone = m_pRuntime->helmServerPort() == 0;
        m_oReader = std::async(std::launch::async, [this] {
            for (int i = 0; i < kCalls; ++i) {
                m_nLargest = std::max(m_nLargest.load(), m_pRuntime->helmPeerCount());
                ++m_nCalls;
            }
        });
        m_bReaderDone
            = m_oReader.wait_for(std::chrono::milliseconds(nBoundMs)) == std::future_status::ready;
    }

    static CTeardownHold *s_pCurrent;
    CMXRuntime *m_pRuntime;
    QtMessageHandler m_fnPrevious = nullptr;
    std::atomic<bool> m_bHeld{false};
    std::atomic<bool> m_bServerGone{false};
    std::atomic<bool> m_bReaderDone{false};
    std::atomic<int> m_nCalls{0};
    std::atomic<int> m_nLargest{0};
    std::future<void> m_oReader;
};
CTeardownHold *CTeardownHold::s_pCurrent = nullptr;

} // namespace

// The window counts the helm stations from its own thread while the link's thread takes the
// helm server down with the link, again and again: the count sees the server or none, never
// one being destroyed (a crash, or a report of the address or thread checker, before).
TEST_F(HelmSendTest, TheWindowCountsStationsWhileTheLinkTakesItsServerDown)
{
    for (int nRound = 0; nRound < 5; ++nRound) {
        SCOPED_TRACE(nRound);
        QThread oThread;
        auto *pRuntime = new CMXRuntime(CMXRuntime::ModeVessel, m_oConfig, m_oFakes.services());
        std::atomic<bool> bGone{false};
        // No context: called in the thread that destroys it.
        QObject::connect(pRuntime, &QObject::destroyed, [&bGone] { bGone = true; });
        pRuntime->moveToThread(&oThread);
        oThread.start();
        ASSERT_TRUE(vdsxtest::waitFor([&] { return pRuntime->helmServerPort() != 0; }));
        {
            CTeardownHold oHold(pRuntime);
            CHelmPeer oPeer(pRuntime->helmServerPort());
            ASSERT_TRUE(oPeer.connected());
            ASSERT_TRUE(vdsxtest::waitFor([&] { return oHold.held(); }));
            // The link ends in its own thread, as the station's does.
            QMetaObject::invokeMethod(pRuntime, "deleteLater", Qt::QueuedConnection);
            EXPECT_TRUE(vdsxtest::waitFor([&] { return bGone.load(); }));
            EXPECT_TRUE(oHold.sawServerGone());
            EXPECT_TRUE(oHold.readerDone());
            EXPECT_EQ(oHold.calls(), CTeardownHold::kCalls);
            EXPECT_EQ(oHold.largestCount(), 0) << "a station counted on a server taken down";
            EXPECT_TRUE(oPeer.waitForClosedByStation());
        }
        oThread.quit();
        EXPECT_TRUE(oThread.wait(QDeadlineTimer(vdsxtest::scaledMs(vdsxtest::kEventuallyMs))));
    }
}
