/*
 * Checks what the runtime does with depth tails, vessel positions and measured distances, from the
 * raw bytes to the calls on the fakes, the relayed datagrams and the log lines. Tails and
 * positions go straight to their handlers through tail() and position(). The runtime's clocks move
 * only when a test changes m_nNow or m_nWall, so intervals are exact without real waiting. Tests
 * that run through several cases give each one new fakes and a new runtime, while the captured log
 * and the clocks carry on, so log checks compare with a count taken before.
 */
#include "RuntimeDatagrams.h"
#include "RuntimeLogCapture.h"
#include "RuntimeTestFixture.h"

#include "Platform/HeldCounts.h"

#include <QCoreApplication>
#include <QtEndian>

#include <log4cplus/logger.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

namespace {

using namespace runtimetest;

// An NMEA sentence with its checksum and line end.
QByteArray nmea(const QByteArray &baBody)
{
    quint8 nSum = 0;
    for (char c : baBody)
        nSum ^= static_cast<quint8>(c);
    return "$" + baBody + "*" + QByteArray::number(nSum, 16).rightJustified(2, '0').toUpper()
           + "\r\n";
}

// The %1 is the count the record claims, or -1 when the record is refused without one, as with a
// missing tag.
const QString g_strInvalidCount
    = QStringLiteral("CMXRuntime::processRTDepths - Invalid data. Cnt %1");
const QString g_strInvalidQ
    = QStringLiteral("CMXRuntime::processShipPosition -- WARN: Invalid Q datagram");

// A runtime with clocks the test moves (the steady one for intervals, the wall clock for times
// of day), its log, and loopback receivers for the helm and the planning service.
class VesselTest : public RuntimeFixture
{
protected:
    // The base set-up runs first because it deletes gui.ini and fills m_oConfig; run later, it
    // would wipe the helm settings written here. All of this must be in place before make().
    // Multicast is turned off so that the helm's datagrams reach the loopback socket, which tails
    // and positions share.
    void SetUp() override
    {
        RuntimeFixture::SetUp();
        m_oConfig.fnNowMs = [this] { return m_nNow.load(); };
        m_oConfig.fnWallMs = [this] { return m_nWall.load(); };
        ASSERT_TRUE(m_oHelm.bind(QHostAddress(QHostAddress::LocalHost), 0));
        ASSERT_TRUE(m_oPlanning.bind(QHostAddress(QHostAddress::LocalHost), 0));
        m_oConfig.nPlanningPort = m_oPlanning.localPort();
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmNoMCAST"), true);
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("SendIP"),
                                 QStringLiteral("127.0.0.1"));
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmTailPort"),
                                 m_oHelm.localPort());
        platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPosPort"),
                                 m_oHelm.localPort());
        m_pLog = new CRuntimeLog;
        m_oAppender = log4cplus::SharedAppenderPtr(m_pLog);
        m_oLogger.addAppender(m_oAppender);
        m_oLogger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        qunsetenv("HELMTAIL");
    }
    // The logger is shared by the whole process, so the capture has to be taken off it, or later
    // tests would go on logging into it. HELMTAIL belongs to the process as well and must not set
    // the relay rate of the next test.
    void TearDown() override
    {
        m_oLogger.removeAppender(m_oAppender);
        qunsetenv("HELMTAIL");
    }
    // Taking the bytes by value gives the handler a copy of its own, so the caller's record stays
    // as it was sent and can be compared with what the helm receives.
    void tail(QByteArray baData) { m_pRuntime->processRTDepths(baData); }
    void position(QByteArray baData) { m_pRuntime->processShipPosition(baData, "127.0.0.1"); }
    QList<SFakeCall> calls(const char *szName) const
    {
        return m_oFakes.pLog->callsOf(QString::fromLatin1(szName));
    }

    // Atomic because the runtime may read the clock on a thread other than the test's, as when a
    // tail is handed in from the ping input's thread.
    std::atomic<qint64> m_nNow{1000000};
    std::atomic<qint64> m_nWall{1700000000000};
    QUdpSocket m_oHelm;
    QUdpSocket m_oPlanning;
    log4cplus::Logger m_oLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CMXRuntime"));
    log4cplus::SharedAppenderPtr m_oAppender;
    CRuntimeLog *m_pLog = nullptr;
};

// A flood of bad datagrams leaves a few lines: each source and reason once a minute, with
// the number refused since; positions that do project come through all the while.
TEST_F(VesselTest, RefusedDatagramsAreLoggedOncePerMinuteWithTheirCount)
{
    make(CMXRuntime::ModeVessel);
    const int nBefore = m_pLog->lines().size();
    const QByteArray baGood = positionDatagram(SPosition());
    const QByteArray baNotQ = QByteArray(baGood).replace(1, 1, "R");
    for (int i = 0; i < 20000; ++i) {
        // Even rounds send junk without a tag and odd rounds a record with count 0, so the tail
        // handler refuses for two different reasons.
        tail(i % 2 ? tailRecord({{1.0, 2.0, 1500}}, 0, 0) : QByteArray("#XXXjunk"));
        position(baNotQ);
        feed("$VTDSX,450,454,A:B,x");
        feed("$GPGGA,120000,xx,N,yy,E,1,08,0.9,10,M,,,,*47");
        if (i == 10000)
            m_nNow += 60000;
    }
    const QStringList lstLines = m_pLog->lines().mid(nBefore);
    EXPECT_LT(lstLines.size(), 50) << lstLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lstLines.filter(g_strInvalidQ).size(), 2);
    // Round 0 is logged at once, rounds 1 to 10000 are held, and then the clock moves on a minute.
    // Round 10001 is logged with the 10000 held ones and itself, which makes 10001. The rest stay
    // held, so there are two lines in all.
    EXPECT_EQ(lstLines.filter(g_strInvalidQ + QStringLiteral(" (10001 times)")).size(), 1);
    position(baGood);
    EXPECT_EQ(calls("updatePosition").size(), 1);
}

// Source addresses are easy to forge: a flood from many of them buys no more lines than one
// from a single sender. Each kind has its line, and once the flood is over one line with the
// number refused from all the senders together.
TEST_F(VesselTest, ManySendersShareOneLogBudget)
{
    make(CMXRuntime::ModeVessel);
    const int nBefore = m_pLog->lines().size();
    const QByteArray baNotQ = QByteArray(positionDatagram(SPosition())).replace(1, 1, "R");
    constexpr int nSenders = 256;
    constexpr int nRounds = 20000;
    for (int i = 0; i < nRounds; ++i) {
        // The remainder is taken before the division, so the last two parts each run from 0 to 15
        // and give 256 addresses; round 37 comes from 10.9.2.5.
        const QString strSender = QStringLiteral("10.9.%1.%2").arg(i % nSenders / 16).arg(i % 16);
        QByteArray baPosition = baNotQ;
        m_pRuntime->processShipPosition(baPosition, strSender);
        // Every reply type as well: no kind of its own for each.
        feed("$VTDSX,450," + QByteArray::number(450 + i % 44) + ",A:B,x", strSender);
        feed("$PQDSX,CORR_WIDTH,wide", strSender);
        feed("$PQDSX,HLM_PROJECTION,FAIL", strSender);
        // A start reply is taken from any loopback sender, but its lines are no more.
        feed("$VTDSX,450,452,V:MX7100_41,1,x", QStringLiteral("127.9.0.%1").arg(i % nSenders));
    }
    const QStringList lstFlood = m_pLog->lines().mid(nBefore);
    EXPECT_LE(lstFlood.size(), 8) << lstFlood.join(QLatin1Char('\n')).toStdString();

    m_nNow += 60000;
    // The clock stood still during the flood, so the repeats are all still held. A minute later
    // tellQuiet writes out their counts without a new datagram having to arrive.
    CHeldCounts::tellQuiet(m_nNow);
    const QStringList lstCounts = m_pLog->lines().mid(nBefore + lstFlood.size());
    // The first of the 20000 refusals of each kind had its own line, so 19999 are left for the
    // count.
    const QString strSum = QStringLiteral(" (%1 times)").arg(nRounds - 1);
    const struct {
        const char *szName;
        QString strLine;
    } aKinds[] = {
        {"position", g_strInvalidQ},
        {"reply", QStringLiteral("not from a peer of the link from 10.9.")},
        {"number", QStringLiteral("CORR_WIDTH from 10.9.")},
        {"projection", QStringLiteral("HLM_PROJECTION from 10.9.")},
        {"start", QStringLiteral("CMXRuntime::start message received")},
        {"start done", QStringLiteral("CMXRuntime::start message done")},
    };
    for (const auto &oKind : aKinds) {
        SCOPED_TRACE(oKind.szName);
        EXPECT_EQ(lstFlood.filter(oKind.strLine).size(), 1);
        const QStringList lstCount = lstCounts.filter(oKind.strLine);
        ASSERT_EQ(lstCount.size(), 1) << lstCounts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lstCount.front().endsWith(strSum)) << lstCount.front().toStdString();
    }
    EXPECT_LE(lstCounts.size(), 8) << lstCounts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(VesselTest, BinaryTailRecordsAreCheckedBeforeUse)
{
    const QList<STailPoint> lstTwo{{1.0, 2.0, 1500}, {1.5, 2.5, 2000}};
    struct SCase {
        const char *szName;
        QByteArray baRecord;
        int nPoints; // -1: refused with the count logged
        int nLoggedCount;
    };
    const QByteArray baGood = tailRecord(lstTwo);
    QByteArray baNoTag = baGood;
    baNoTag.replace(4, 4, "#XXX");
    // The header has 32 bytes and each point 40, of which the first 20 are read. The last point
    // may therefore be cut short, but 32 + 40 + 19 = 91 bytes is one too few for two points. The
    // tag stands at byte 4; without it, or with less than a whole header, the logged count is -1.
    const SCase aCases[] = {
        {"two points, last cut short", baGood, 2, 0},
        {"count 0", tailRecord(lstTwo, 0, 0), -1, 0},
        {"1200 points counted", tailRecord(lstTwo, 0, 1200), -1, 1200},
        {"count beyond the bytes", tailRecord(lstTwo, 0, 3), -1, 3},
        {"read part of last point missing", baGood.left(32 + 40 + 19), -1, 2},
        {"tag missing", baNoTag, -1, -1},
        {"shorter than the header", baGood.left(20), -1, -1},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        // A new runtime logs a reason afresh: the last two cases both give -1 with the clock
        // unmoved, and each must still add a line.
        make(CMXRuntime::ModeNone);
        const int nLogged = m_pLog->count(g_strInvalidCount.arg(oCase.nLoggedCount));
        tail(oCase.baRecord);
        if (oCase.nPoints < 0) {
            EXPECT_EQ(m_pLog->count(g_strInvalidCount.arg(oCase.nLoggedCount)), nLogged + 1);
            // Whatever comes later hands over only its own points.
            tail(tailRecord({{3.0, 4.0, 100}}, 1));
            ASSERT_EQ(m_oFakes.pViewer->tails().size(), 1u);
            EXPECT_EQ(m_oFakes.pViewer->tails().front().size(), 3u);
            continue;
        }
        ASSERT_EQ(m_oFakes.pViewer->tails().size(), 1u);
        // Fake projection: 100 000 cm per degree.
        EXPECT_EQ(m_oFakes.pViewer->tails().front(),
                  std::vector<double>({2000.0, 1000.0, -15.0, 2500.0, 1500.0, -20.0}));
        EXPECT_EQ(calls("pushDepthTail").front().lstArgs.front(), QStringLiteral("default:0"));
    }
}

TEST_F(VesselTest, UnprojectablePointsAreLeftOutOfTheTail)
{
    make(CMXRuntime::ModeNone);
    m_oFakes.pProjection->bFailForward = true;
    tail(tailRecord({{1.0, 2.0, 100}, {1.0, 2.0, 100}}));
    // The hand-over still takes place, but with no points in it, so the viewer gets an empty tail
    // and not unprojected degrees.
    ASSERT_EQ(m_oFakes.pViewer->tails().size(), 1u);
    EXPECT_TRUE(m_oFakes.pViewer->tails().front().empty());
}

TEST_F(VesselTest, DepthSentencesAreCheckedBeforeUse)
{
    struct SCase {
        const char *szName;
        QByteArray baSentence;
        int nPoints; // -1: nothing handed over
        bool bLogged;
    };
    QByteArray baHuge = "$VTDSX,30,T,1,2,x,1500,";
    // There are two kinds of refusal. A b of 0, a missing tail name, a count above 1600 or another
    // sentence type is passed over in silence, while a count that the remaining bytes cannot hold
    // is logged. With 1601 the limit decides before the bytes do, so nothing is logged; 1500 is
    // within the limit and fails on its missing bytes.
    const SCase aCases[] = {
        {"two points", depthSentence("T1,1,2,x,2,", 2), 2, false},
        {"b is 0", depthSentence("T1,1,0,x,2,", 2), -1, false},
        {"count over 1600", depthSentence("T1,1,2,x,1601,", 2), -1, false},
        {"count 1500", baHuge, -1, true},
        {"points missing", depthSentence("T1,1,2,x,3,", 2), -1, true},
        {"no tail name", depthSentence(",1,2,x,2,", 2), -1, false},
        {"another sentence", "$VTDSX,31,T1,1,2,x,2,", -1, false},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        make(CMXRuntime::ModeNone);
        const int nLogged
            = m_pLog->lines().filter(QStringLiteral("processRTDepths - Invalid data")).size();
        tail(oCase.baSentence);
        EXPECT_EQ(m_pLog->lines().filter(QStringLiteral("processRTDepths - Invalid data")).size(),
                  nLogged + (oCase.bLogged ? 1 : 0));
        if (oCase.nPoints < 0) {
            EXPECT_TRUE(m_oFakes.pViewer->tails().empty());
            continue;
        }
        ASSERT_EQ(m_oFakes.pViewer->tails().size(), 1u);
        EXPECT_EQ(m_oFakes.pViewer->tails().front(),
                  std::vector<double>({1.0, 2.0, -10.0, 2.0, 4.0, -10.0}));
        EXPECT_EQ(calls("pushDepthTail").front().lstArgs.front(), QStringLiteral("T1:3"));
    }
}

// Found by fuzzing: the most negative depth word was negated as an int.
TEST_F(VesselTest, ExtremeDepthWordsKeepTheirValue)
{
    make(CMXRuntime::ModeNone);
    QByteArray baSentence = depthSentence("T1,1,2,x,2,", 2);
    // Each point takes 28 bytes at the end of the sentence and has its depth at byte 8, so the two
    // writes start 48 and 20 bytes before the end.
    putLe<qint32>(baSentence, baSentence.size() - 28 - 28 + 8, std::numeric_limits<qint32>::min());
    putLe<qint32>(baSentence, baSentence.size() - 28 + 8, std::numeric_limits<qint32>::max());
    tail(baSentence);
    ASSERT_EQ(m_oFakes.pViewer->tails().size(), 1u);
    // The sign must be turned in a wider type: -2147483648 has no positive counterpart in 32 bits,
    // yet has to come out as 21474836.48 metres.
    const std::vector<double> vecExpected = {1.0, 2.0, 21474836.48, 2.0, 4.0, -21474836.47};
    EXPECT_EQ(m_oFakes.pViewer->tails().front(), vecExpected);
}

TEST_F(VesselTest, SentencesCollectUntilTheIntervalPassed)
{
    make(CMXRuntime::ModeNone);
    tail(depthSentence("T1,1,2,x,1,", 1));
    // The first sentence is handed over at once. Five more arrive within the next 750 ms and are
    // only collected, so the viewer still has one tail after the loop.
    for (int i = 0; i < 5; ++i) {
        m_nNow += 150;
        tail(depthSentence("T1,1,2,x,1,", 1));
    }
    ASSERT_EQ(m_oFakes.pViewer->tails().size(), 1u);
    m_nNow += 300;
    tail(depthSentence("T1,1,2,x,1,", 1));
    ASSERT_EQ(m_oFakes.pViewer->tails().size(), 2u);
    // At 1050 ms the interval is over: the five collected points and the new one go over together,
    // six points of three values each.
    EXPECT_EQ(m_oFakes.pViewer->tails().back().size(), 3u * 6);
}

// Every batch the link hands the viewer is logged once, with its point count and tail name, in
// each mode that draws a tail: a remote operator's station hands over as a vessel's does.
TEST_F(VesselTest, EveryTailHandOverIsLoggedOnce)
{
    const struct {
        const char *szName;
        int nMode;
    } aCases[] = {
        {"vessel", CMXRuntime::ModeVessel},
        {"remote operator", CMXRuntime::ModeRemoteOperator},
        {"vessel operated remotely", CMXRuntime::ModeVesselRemote},
        {"helm display", CMXRuntime::ModeHelmDisplay},
    };
    for (const auto &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        make(oCase.nMode);
        const int nLogged = m_pLog->lines().size();
        // Records of the ping input every 500 ms, then depth sentences every 600 ms.
        for (int i = 0; i < 12; ++i) {
            tail(tailRecord({{1.0, 2.0, 100}, {1.001, 2.001, 150}}, static_cast<quint16>(i)));
            m_nNow += 500;
        }
        for (int i = 0; i < 6; ++i) {
            tail(depthSentence("T1,1,2,x,1,", 1));
            m_nNow += 600;
        }
        QStringList lstExpected;
        for (const SFakeCall &oCall : calls("pushDepthTail"))
            lstExpected << QStringLiteral("Depth tail hand-over: %1 points to %2")
                               .arg(oCall.lstArgs.at(1), oCall.lstArgs.at(0));
        // Guards the comparison below, which would also hold for two empty lists.
        EXPECT_GE(lstExpected.size(), 6);
        EXPECT_EQ(m_pLog->lines().mid(nLogged).filter(QStringLiteral("Depth tail hand-over")),
                  lstExpected);
    }
}

// Ten records a second with "HELMTAIL" 1000 reach the helm once a second, whole.
TEST_F(VesselTest, TailRelayKeepsItsRateByMode)
{
    struct SCase {
        const char *szName;
        int nMode;
        bool bViewer;
        int nRelayed;
        int nTails;
    };
    // Thirty records in steps of 100 ms cover 0 to 2900 ms, so with a rate of 1000 ms the ones at
    // 0, 1000 and 2000 are relayed: records 0, 10 and 20. Without a viewer nothing is relayed
    // either.
    const SCase aCases[] = {
        {"vessel", CMXRuntime::ModeVessel, true, 3, 1},
        {"helm display draws only", CMXRuntime::ModeHelmDisplay, true, 0, 1},
        {"no viewer, no relay", CMXRuntime::ModeVessel, false, 0, 0},
    };
    qputenv("HELMTAIL", "1000");
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        if (!oCase.bViewer)
            m_oFakes.pViewer.reset();
        make(oCase.nMode);
        QList<QByteArray> lstSent;
        for (int i = 0; i < 30; ++i) {
            lstSent.append(tailRecord({{1.0, 2.0, 100}}, static_cast<quint16>(i)));
            tail(lstSent.last());
            m_nNow += 100;
        }
        // The marker is sent last, so once it has come through, a relay that is not there was not
        // sent, and the zero cases need not wait out a time limit.
        const QList<QByteArray> lstGot = receivedUntilMarker(m_oHelm, "marker");
        EXPECT_EQ(lstGot.size(), oCase.nRelayed);
        if (!lstGot.isEmpty()) {
            EXPECT_EQ(lstGot.at(0), lstSent.at(0));
            EXPECT_EQ(lstGot.at(1), lstSent.at(10));
        }
        const int nTails = oCase.bViewer ? static_cast<int>(m_oFakes.pViewer->tails().size()) : 0;
        EXPECT_GE(nTails, oCase.nTails);
    }
}

// A time correction sets the station's clock back an hour or on a day while the ping input
// and the positions go on: the tail is handed to the viewer and relayed to the helm, and the
// map follows the vessel, as often after the step as before it.
TEST_F(VesselTest, IntervalsGoOnWhenTheWallClockIsSet)
{
    const struct {
        const char *szName;
        qint64 nStepMs;
    } aCases[] = {
        {"an hour back", -3600000},
        {"a day on", 86400000},
    };
    qputenv("HELMTAIL", "1000");
    // Positions go to a socket of their own: the tail relays are counted on m_oHelm.
    QUdpSocket oPositions;
    ASSERT_TRUE(oPositions.bind(QHostAddress(QHostAddress::LocalHost), 0));
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("HelmPosPort"),
                             oPositions.localPort());
    for (const auto &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        make(CMXRuntime::ModeVessel);
        struct SCounts {
            int nTails = 0;
            int nRelays = 0;
            int nFollows = 0;
        };
        // 20 s of records, ten a second, and of positions, two a second.
        auto fnRun = [&](quint16 nFirstSeq) {
            const int nTails = calls("pushDepthTail").size();
            const int nFollows = calls("moveToVessel").size();
            for (int i = 0; i < 200; ++i) {
                tail(tailRecord({{59.5, 10.25, 1500}}, static_cast<quint16>(nFirstSeq + i)));
                if (i % 5 == 0)
                    position(positionDatagram(SPosition()));
                m_nNow += 100;
                m_nWall += 100;
            }
            SCounts oCounts;
            for (const QByteArray &baGot : receivedUntilMarker(m_oHelm, "marker"))
                oCounts.nRelays += baGot.mid(4, 4) == "#TLD";
            oCounts.nTails = calls("pushDepthTail").size() - nTails;
            // The map view is moved from the thread that owns the application.
            QCoreApplication::sendPostedEvents();
            oCounts.nFollows = calls("moveToVessel").size() - nFollows;
            return oCounts;
        };
        const SCounts oBefore = fnRun(0);
        // Only the wall clock jumps; the steady clock goes on from where the first run left it. An
        // interval measured on the wall clock would stall after the step back.
        m_nWall += oCase.nStepMs;
        const SCounts oAfter = fnRun(200);
        EXPECT_GE(oBefore.nTails, 5);
        // One fewer is accepted, since the second run starts at whatever point of an interval the
        // first one ended.
        EXPECT_GE(oAfter.nTails, oBefore.nTails - 1);
        EXPECT_GE(oBefore.nRelays, 19);
        EXPECT_GE(oAfter.nRelays, oBefore.nRelays - 1);
        EXPECT_GE(oBefore.nFollows, 3);
        EXPECT_GE(oAfter.nFollows, oBefore.nFollows - 1);
    }
}

// The ping-display input calls the handler from its own thread; the relay still leaves from
// the runtime's socket.
TEST_F(VesselTest, TailFromAnotherThreadIsRelayed)
{
    make(CMXRuntime::ModeVessel);
    const QByteArray baRecord = tailRecord({{1.0, 2.0, 100}});
    // join() returns only when the handler is through, so the viewer's tails can be read below
    // without a race. The relay may still be on its way then, and received() waits for it.
    std::thread oPing([&] { tail(baRecord); });
    oPing.join();
    const QList<QByteArray> lstGot = received(m_oHelm, 1);
    ASSERT_EQ(lstGot.size(), 1);
    EXPECT_EQ(lstGot.front(), baRecord);
    EXPECT_EQ(m_oFakes.pViewer->tails().size(), 1u);
}

TEST_F(VesselTest, PositionDatagramsMoveAndRelay)
{
    struct SCase {
        const char *szName;
        QByteArray baDatagram;
        bool bFailProjection;
        int nMoves;
        bool bRelayed;
        bool bInvalid;
    };
    SPosition oZero;
    oZero.nModel = 0;
    SPosition oLongName;
    oLongName.baName = QByteArray(300, 'n');
    const QByteArray baGood = positionDatagram(SPosition());
    // Byte 32 is the descriptor, so a datagram of 33 bytes ends before the name. The long name
    // loses its last byte, the one that ends it. A failed projection keeps the map still but does
    // not stop the relays, while a model code of 0 stops both without a log line.
    const SCase aCases[] = {
        {"valid", baGood, false, 1, true, false},
        {"failed projection moves nothing", baGood, true, 0, true, false},
        {"model code 0", positionDatagram(oZero), false, 0, false, false},
        {"shorter than the name offset", baGood.left(33), false, 0, false, true},
        {"name without end", positionDatagram(oLongName).chopped(1), false, 0, false, true},
        {"not Q", QByteArray(baGood).replace(1, 1, "R"), false, 0, false, true},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        m_oFakes = SFakeServices();
        m_oFakes.pProjection->bFailForward = oCase.bFailProjection;
        make(CMXRuntime::ModeVessel);
        const int nInvalid = m_pLog->count(g_strInvalidQ);
        position(oCase.baDatagram);
        EXPECT_EQ(m_pLog->count(g_strInvalidQ), nInvalid + (oCase.bInvalid ? 1 : 0));
        const auto lstMoves = calls("updatePosition");
        ASSERT_EQ(lstMoves.size(), oCase.nMoves);
        if (oCase.nMoves > 0) {
            EXPECT_EQ(lstMoves.front().lstArgs,
                      QStringList({"1025000", "5950000", "9000", "Vessel:7100_12"}));
        }
        EXPECT_EQ(receivedUntilMarker(m_oHelm, "marker").size(), oCase.bRelayed ? 1 : 0);
        EXPECT_EQ(receivedUntilMarker(m_oPlanning, "marker").size(), oCase.bRelayed ? 1 : 0);
    }
}

TEST_F(VesselTest, PositionRepeatsDescriptorAndOversize)
{
    make(CMXRuntime::ModeVessel);
    SPosition oPos;
    // 130 is 128 + 2: the helm gets the byte unchanged, while the planning service gets it without
    // the top bit, as 2.
    oPos.nDescriptor = 130;
    oPos.nAttitude = 0xFFFF;
    const QByteArray baFirst = positionDatagram(oPos);
    position(baFirst);
    oPos.nHeading = 18000;
    position(positionDatagram(oPos));
    // Both datagrams give the same place with the clock unmoved: the map is moved once, but
    // onShipPosition hears of each, and each is relayed.
    EXPECT_EQ(calls("updatePosition").size(), 1);
    EXPECT_EQ(calls("onShipPosition").size(), 2);
    const QList<QByteArray> lstHelm = received(m_oHelm, 2);
    ASSERT_EQ(lstHelm.size(), 2);
    EXPECT_EQ(static_cast<quint8>(lstHelm.at(0).at(32)), 130);
    const QList<QByteArray> lstPlan = received(m_oPlanning, 2);
    ASSERT_EQ(lstPlan.size(), 2);
    EXPECT_EQ(static_cast<quint8>(lstPlan.at(0).at(32)), 2);

    QByteArray baBig = positionDatagram(SPosition()) + QByteArray(300, 'x');
    // The 300 extra bytes are more than the handler can copy; it logs this once and still relays
    // to the helm.
    position(baBig);
    EXPECT_EQ(m_pLog->count(QStringLiteral("CMXRuntime::processShipPosition - Error in memcpy")),
              1);
    EXPECT_EQ(received(m_oHelm, 1).size(), 1);
}

TEST_F(VesselTest, GgaMovesToTheSentencePosition)
{
    make(CMXRuntime::ModeNone);
    // 5930.000 means 59 degrees 30 minutes, so 59.5, and 01015.000 is 10.25. The S makes the
    // northing negative, hence -5950000.
    QByteArray baGga = nmea("GPGGA,120000.00,5930.000,S,01015.000,E,1,08,0.9,1.0,M,0.0,M,,");
    m_pRuntime->processGGAPosition(baGga);
    const auto lstMoves = calls("updatePosition");
    ASSERT_EQ(lstMoves.size(), 1);
    EXPECT_EQ(lstMoves.front().lstArgs, QStringList({"1025000", "-5950000", "0", "127.0.0.1"}));
    // The checksum is right, so the empty latitude is the reason for the refusal. Read as 0, it
    // would put the vessel on the equator.
    QByteArray baEmpty = nmea("GPGGA,120000.00,,S,01015.000,E,1,08,0.9,1.0,M,0.0,M,,");
    m_pRuntime->processGGAPosition(baEmpty);
    EXPECT_EQ(calls("updatePosition").size(), 1);
    // A garbled latitude projects far beyond any map grid; the vessel stays where it was.
    QByteArray baHuge = nmea("GPGGA,120000.00,1e38,S,01015.000,E,1,08,0.9,1.0,M,0.0,M,,");
    m_pRuntime->processGGAPosition(baHuge);
    EXPECT_EQ(calls("updatePosition").size(), 1);
}

// Waypoint sentences reach the chart display; the vessel case carries the time of the
// measurement, not the datagram's milliseconds of the day.
TEST_F(VesselTest, MeasuredDistancesReachTheChartDisplay)
{
    QUdpSocket oChart;
    ASSERT_TRUE(oChart.bind(QHostAddress(QHostAddress::LocalHost), 0));
    m_oConfig.strWaypointDestination = QStringLiteral("127.0.0.1:%1").arg(oChart.localPort());
    m_nWall = 1700000000000;
    make(CMXRuntime::ModeVessel);

    // The points are 185200 cm apart, which is 1852 m or 1.0000 nautical mile. Measuring between
    // two points sends the waypoint WP1 first and then the sentence that refers to it.
    m_pRuntime->measureDistance(QPoint(100, 100), QPoint(100, 185300));
    QList<QByteArray> lstGot = received(oChart, 2);
    ASSERT_EQ(lstGot.size(), 2);
    EXPECT_TRUE(lstGot.at(0).startsWith("$PVWPL,")) << lstGot.at(0).constData();
    EXPECT_TRUE(lstGot.at(1).startsWith("$PVBWR,")) << lstGot.at(1).constData();
    EXPECT_TRUE(lstGot.at(1).contains(",1.0000,N,WP1,")) << lstGot.at(1).constData();

    // A second point of (0, 0) asks for the distance from the vessel. No position has come in yet,
    // so nothing is sent.
    m_pRuntime->measureDistance(QPoint(100, 100), QPoint(0, 0));
    EXPECT_TRUE(receivedUntilMarker(oChart, "marker").isEmpty());

    position(positionDatagram(SPosition()));
    // The vessel is now at 1025000, 5950000 and the point lies 185200 cm north of it, again 1.0000
    // mile. Only the $PVBWR sentence is sent, with an empty waypoint name.
    m_pRuntime->measureDistance(QPoint(1025000, 5950000 + 185200), QPoint(0, 0));
    lstGot = received(oChart, 1);
    ASSERT_EQ(lstGot.size(), 1);
    // The wall clock's 1700000000 s are 80000 s into a UTC day, which is 22:13:20.
    EXPECT_TRUE(lstGot.at(0).startsWith("$PVBWR,221320.000,")) << lstGot.at(0).constData();
    EXPECT_TRUE(lstGot.at(0).contains(",1.0000,N,,")) << lstGot.at(0).constData();
}

} // namespace
