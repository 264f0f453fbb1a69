// The pipe-tracker link on loopback UDP sinks, with the station's own token store in the
// sandboxed data folder: exact sentences with their checksums recomputed here.
#include "RealTimeDisplay/RtdPipeTracker.h"
#include "RtdTokenFile.h"
#include "TestEnvironment.h"

#include "VTUtils/GetToken.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Upper bound in milliseconds, before scaledMs, for one datagram to arrive; a datagram that comes
// sooner ends the wait at once.
constexpr int kWaitMs = 2000;

// XOR of the Latin-1 bytes, always written as at least two uppercase hex digits, so a sum of 5
// gives "05".
QString xorOf(const QString &strBody)
{
    unsigned char nSum = 0;
    for (const char c : strBody.toLatin1())
        nSum ^= static_cast<unsigned char>(c);
    return QString::asprintf("%02X", nSum);
}

// "$" + body + "*" + checksum + tail, the checksum computed from the body alone.
QString framed(const QString &strBody, const QString &strTail)
{
    // The "$" and "*" stay outside the checksum, since xorOf sees the bare body.
    return QLatin1Char('$') + strBody + QLatin1Char('*') + xorOf(strBody) + strTail;
}

// Stands in for a receiver of the tracker's datagrams. Binding to port 0 lets the system pick a
// free port, so several sinks can live side by side; tests must therefore ask port() or
// destination() for the address instead of assuming one.
class CSink
{
public:
    CSink() { m_oSocket.bind(QHostAddress(QHostAddress::LocalHost), 0); }
    uint16_t port() const { return m_oSocket.localPort(); }
    QString destination() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    // The next datagram, or an empty text when none comes.
    QString next()
    {
        // A datagram that is already queued is taken without waiting, because waitForReadyRead
        // waits for new data to be announced.
        if (!m_oSocket.hasPendingDatagrams()
            && !m_oSocket.waitForReadyRead(int(vdsxtest::scaledMs(kWaitMs))))
            return QString();
        // The buffer is sized from the pending datagram first, as a UDP read drops whatever does
        // not fit.
        QByteArray oData(static_cast<int>(m_oSocket.pendingDatagramSize()), '\0');
        m_oSocket.readDatagram(oData.data(), oData.size());
        return QString::fromLatin1(oData);
    }
    // Whether anything more is waiting: the sender wrote synchronously to loopback before
    // the test asks, so a short bounded wait is enough to see a stray datagram.
    bool quiet()
    {
        return !m_oSocket.hasPendingDatagrams()
               && !m_oSocket.waitForReadyRead(int(vdsxtest::scaledMs(50)));
    }

private:
    QUdpSocket m_oSocket;
};

// The name and value go into the JSON text unescaped, so callers must pass neither quotes nor
// backslashes.
QByteArray stringToken(const char *szName, const QString &strValue)
{
    return QByteArray("{\"Descr\":\"\",\"Name\":\"") + szName + "\",\"Type\":3,\"Value\":\""
           + strValue.toUtf8() + "\"}";
}

class PipeTrackerTest : public ::testing::Test
{
protected:
    // The tokens are written before the first sendPBAR, because the tracker keeps the destinations
    // it has read. The tracker itself is already constructed here, as it is a fixture member.
    void SetUp() override
    {
        // These globals show up in the expected text: 2040 in "MXX=2040", and both together in
        // "2040_7".
        g_nActiveSounderModel = 2040;
        g_nActiveSounderSerial = 7;
        writeTokens({stringToken("CCD_PIPE_TRACK_3P2", m_oDepthSink.destination()),
                     stringToken("CCD_PIPE_TRACK_XTE", m_oXteSink.destination())});
        m_oTracker.setTrackerPort(m_oTrackerSink.port());
        m_oTracker.setLogPath(m_oLogDir.filePath(QStringLiteral("pipe.log")));
    }

    // The tracker is declared last and so destroyed first, while the sinks and the log folder
    // still exist.
    CSink m_oTrackerSink;
    CSink m_oDepthSink;
    CSink m_oXteSink;
    QTemporaryDir m_oLogDir;
    CRtdPipeTracker m_oTracker;
};

TEST_F(PipeTrackerTest, PicksGiveExactSentencesToTrackerAndBothDestinations)
{
    struct SCase {
        const char *szName;
        float fDepth;
        float fAcross;
        QString strFields;
        QString strDepth;
        QString strXte;
    };
    // The numbers follow from depth and across: for 20 and -12.5 the angle is atan(-12.5/20) =
    // -32.01 degrees, the range is sqrt(400 + 156.25) = 23.58, and the cross-track distance is
    // 12.5/1852 = 0.0067 nautical miles. The sign moves into the letter, R for positive across and
    // L for negative, and zero counts as L. The last row pins that zero depth with zero across
    // gives a zero angle.
    const SCase aCases[] = {
        {"across +20", 20.0f, 20.0f, "PBA1=45.00,PBR1=28.28,PBA2=45.00,PBR2=28.28,", "020.00m\r\n",
         framed("GPXTE,A,A,0.0108,R,N", "\r\n")},
        {"across -20", 20.0f, -20.0f, "PBA1=-45.00,PBR1=28.28,PBA2=-45.00,PBR2=28.28,",
         "020.00m\r\n", framed("GPXTE,A,A,0.0108,L,N", "\r\n")},
        {"across -12.5", 20.0f, -12.5f, "PBA1=-32.01,PBR1=23.58,PBA2=-32.01,PBR2=23.58,",
         "020.00m\r\n", framed("GPXTE,A,A,0.0067,L,N", "\r\n")},
        {"across 0", 20.0f, 0.0f, "PBA1=0.00,PBR1=20.00,PBA2=0.00,PBR2=20.00,", "020.00m\r\n",
         framed("GPXTE,A,A,0.0000,L,N", "\r\n")},
        {"on the receiver", 0.0f, 0.0f, "PBA1=0.00,PBR1=0.00,PBA2=0.00,PBR2=0.00,", "000.00m\r\n",
         framed("GPXTE,A,A,0.0000,L,N", "\r\n")},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        // With the flag false the 5.0 transducer depth must leave the result alone, which is why
        // the depth sink still expects 020.00m.
        EXPECT_TRUE(m_oTracker.sendPBAR(oCase.fDepth, oCase.fAcross, false, 5.0f, {}));
        QString strInnerBody = QStringLiteral("RNP40,MXX=2040,") + oCase.strFields;
        // The leading "$" counts towards the even length, hence the + 1. In the first row 1 + 15 +
        // 44 = 60 characters is even, so no zero is added.
        if ((strInnerBody.size() + 1) % 2 != 0)
            strInnerBody += QLatin1Char('0');
        // The outer sentence carries the framed inner one, whose own ending is a backslash with CR
        // LF, while the outer one ends in LF CR.
        EXPECT_EQ(m_oTrackerSink.next(),
                  QStringLiteral("$VTDSX,950,2040_7:") + framed(strInnerBody, "\\\r\n") + "\n\r");
        EXPECT_EQ(m_oDepthSink.next(), oCase.strDepth);
        EXPECT_EQ(m_oXteSink.next(), oCase.strXte);
    }
}

TEST_F(PipeTrackerTest, TransducerDepthIsTakenOffOnlyWhenAsked)
{
    // With the flag true, 25 - 5 = 20, so angle, range and depth text match the "across +20" case
    // above.
    m_oTracker.sendPBAR(25.0f, 20.0f, true, 5.0f, {});
    EXPECT_TRUE(m_oTrackerSink.next().contains(QStringLiteral("PBA1=45.00,PBR1=28.28")));
    EXPECT_EQ(m_oDepthSink.next(), QStringLiteral("020.00m\r\n"));
}

TEST(PipeTrackerSentences, OddBodiesGetOneZeroBeforeTheChecksum)
{
    // "$RNP40,MXX=1," is 13 characters: a 1-character field text makes it even.
    EXPECT_EQ(CRtdPipeTracker::makeRnp40Sentence(1, QStringLiteral("A")),
              framed(QStringLiteral("RNP40,MXX=1,A"), QStringLiteral("\\\r\n")));
    // Two characters make 15 with the "$", so a zero is appended and the checksum covers it.
    EXPECT_EQ(CRtdPipeTracker::makeRnp40Sentence(1, QStringLiteral("AB")),
              framed(QStringLiteral("RNP40,MXX=1,AB0"), QStringLiteral("\\\r\n")));
    EXPECT_EQ(CRtdPipeTracker::makePickSentence(12.345, -3.5),
              QStringLiteral("$VTDSX,951,12.35,-3.50\n\r"));
}

TEST_F(PipeTrackerTest, DestinationsAreReadOnceAndLogLinesFollowEveryPick)
{
    // This first pick makes the tracker read its destinations; the rewritten token file below must
    // then have no effect.
    m_oTracker.sendPBAR(20.0f, 20.0f, false, 0.0f, {});
    CSink oOtherDepth;
    writeTokens({stringToken("CCD_PIPE_TRACK_3P2", oOtherDepth.destination()),
                 stringToken("CCD_PIPE_TRACK_XTE", oOtherDepth.destination())});
    m_oTracker.sendPBAR(10.0f, 0.0f, false, 0.0f, {});
    // Both depths arrive at the old sink and in sending order. Since both new tokens name
    // oOtherDepth, one quiet() check covers the two of them.
    EXPECT_EQ(m_oDepthSink.next(), QStringLiteral("020.00m\r\n"));
    EXPECT_EQ(m_oDepthSink.next(), QStringLiteral("010.00m\r\n"));
    EXPECT_TRUE(oOtherDepth.quiet());

    QFile oLog(m_oTracker.logPath());
    ASSERT_TRUE(oLog.open(QIODevice::ReadOnly));
    const QList<QByteArray> lstLines = oLog.readAll().split('\n');
    // Two picks give two lines, and the split adds an empty piece after the final newline, which
    // makes three.
    ASSERT_EQ(lstLines.size(), 3);
    // Spacing and punctuation are compared byte for byte, including "fAcross20.00" and the blank
    // after "fTXDepth=".
    EXPECT_EQ(lstLines.at(0), QByteArray("sendPBAR: fAcross20.00, fPos1=0.00, fPos2=0.00, "
                                         "fDepth=20.00, fTXDepth= 0.00, PBA1=45.00, PBA2=45.00, "
                                         "Rx1Offset=0.00, Rx2Offset=0.00"));
}

TEST_F(PipeTrackerTest, UnusableDestinationIsSkippedAndTheOtherStillSent)
{
    struct SCase {
        const char *szName;
        QList<QByteArray> lstTokens;
    };
    const SCase aCases[] = {
        {"missing", {}},
        {"no colon", {stringToken("CCD_PIPE_TRACK_3P2", "127.0.0.1")}},
        {"bad port", {stringToken("CCD_PIPE_TRACK_3P2", "127.0.0.1:port")}},
        {"port 0", {stringToken("CCD_PIPE_TRACK_3P2", "127.0.0.1:0")}},
        {"port too big", {stringToken("CCD_PIPE_TRACK_3P2", "127.0.0.1:70000")}},
        {"bad host", {stringToken("CCD_PIPE_TRACK_3P2", "no host:5000")}},
    };
    // Each case needs its own tracker, as one that has already read its destinations would ignore
    // the new tokens.
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        QList<QByteArray> lstTokens = oCase.lstTokens;
        // The cross-track destination stays valid throughout, so a failure can come from the depth
        // destination alone.
        lstTokens << stringToken("CCD_PIPE_TRACK_XTE", m_oXteSink.destination());
        writeTokens(lstTokens);
        CRtdPipeTracker oTracker;
        oTracker.setTrackerPort(m_oTrackerSink.port());
        oTracker.setLogPath(m_oLogDir.filePath(QStringLiteral("bad.log")));
        EXPECT_TRUE(oTracker.sendPBAR(20.0f, 20.0f, false, 0.0f, {}));
        // Reading here also empties the shared sink, so the next case does not pick up this case's
        // sentence.
        EXPECT_FALSE(m_oTrackerSink.next().isEmpty());
        EXPECT_EQ(m_oXteSink.next(), framed("GPXTE,A,A,0.0108,R,N", "\r\n"));
        EXPECT_TRUE(m_oDepthSink.quiet());
    }
}

TEST_F(PipeTrackerTest, PickSentenceGoesToThePickPort)
{
    // Replaces the default pick port with a free one; the defaults themselves are checked as
    // constants below.
    CSink oPickSink;
    m_oTracker.setPickPort(oPickSink.port());
    EXPECT_TRUE(m_oTracker.sendPick(15.0f, -2.25f));
    EXPECT_EQ(oPickSink.next(), QStringLiteral("$VTDSX,951,15.00,-2.25\n\r"));
    EXPECT_EQ(CRtdPipeTracker::kPickPort, 15015);
    EXPECT_EQ(CRtdPipeTracker::kTrackerPort, 4001);
}

TEST(PipeTrackerLog, DefaultsToTheTemporaryFolder)
{
    // No setLogPath call here, so logPath() must show the built-in default.
    CRtdPipeTracker oTracker;
    EXPECT_EQ(oTracker.logPath(), QDir(QDir::tempPath()).filePath("_dsx_pipetracker.log"));
}

} // namespace
