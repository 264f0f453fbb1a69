/*
 * Checks the waypoint and bearing sentences by receiving them over a real UDP socket on the local
 * host. The fixture binds a listener and builds a host:port text from it, which a test passes to
 * the constructor or writes into the token file. What the output sends comes back through next()
 * and is compared with expected text, usually built by framed().
 */
#include "TokenStoreFixture.h"
#include "VTUtils/NmeaWaypointOutput.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <cstdlib>
#include <ctime>

namespace {
class WaypointOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The number is
        // known only after bind().
        ASSERT_TRUE(m_oListener.bind(QHostAddress(QHostAddress::LocalHost), 0));
        m_strDestination = "127.0.0.1:" + std::to_string(m_oListener.localPort());
    }

    // Returns an empty array if nothing arrives in time, so a lost sentence fails the comparison
    // instead of hanging the test.
    QByteArray next()
    {
        if (!vdsxtest::waitFor([this] { return m_oListener.hasPendingDatagrams(); }, 3000))
            return QByteArray();
        QByteArray oData(static_cast<int>(m_oListener.pendingDatagramSize()), '\0');
        m_oListener.readDatagram(oData.data(), oData.size());
        return oData;
    }

    // The checksum is the XOR of the characters between '$' and '*', written as two upper-case hex
    // digits, so 3 is padded to "03".
    static QByteArray framed(const QByteArray &oBody)
    {
        unsigned char nSum = 0;
        for (const char c : oBody)
            nSum ^= static_cast<unsigned char>(c);
        return "$" + oBody + "*" + QByteArray::number(nSum, 16).toUpper().rightJustified(2, '0')
               + "\r\n";
    }

    static void setGlobalDestination(const std::string &strValue)
    {
        tokentest::useSandboxTemp();
        QDir().mkpath(CGetToken::defaultJsonPath().section(QLatin1Char('/'), 0, -2));
        tokentest::writeAll(
            CGetToken::defaultJsonPath(),
            QByteArray("{\"tokens\":[{\"Descr\":\"\",\"Name\":\"RERUDAZ_CSI2_IPADDR\",\"Type\":3,"
                       "\"Value\":\"")
                + strValue.c_str() + "\"}]}");
    }

    QUdpSocket m_oListener;
    std::string m_strDestination;
};
} // namespace

TEST_F(WaypointOutputTest, WaypointSentenceWithHemispheresAndChecksum)
{
    CNmeaWaypointOutput oOutput(m_strDestination);
    ASSERT_TRUE(oOutput.isEnabled());
    // The sign turns into the hemisphere letter: -33.5 is 33 degrees 30 minutes S. Longitude has
    // three degree digits, so 2.25 degrees west becomes 00215.
    oOutput.sendPVWPL(-33.5, 151.25);
    EXPECT_EQ(next(), framed("PVWPL,3330.000000,S,15115.000000,E,WP1"));
    oOutput.sendPVWPL(1.5, -2.25);
    EXPECT_EQ(next(), framed("PVWPL,0130.000000,N,00215.000000,W,WP1"));
    // 0x41 ^ 0x42 = 0x03, a sum that needs the leading zero.
    EXPECT_EQ(CNmeaWaypointOutput::frameSentence("AB"), "$AB*03\r\n");
}

TEST_F(WaypointOutputTest, BearingSentenceWithAndWithoutTime)
{
    // The new TZ is applied by tzset(), so the expected clock text does not depend on the
    // machine's zone.
    qputenv("TZ", "UTC");
    ::tzset();
    CNmeaWaypointOutput oOutput(m_strDestination);
    // Time 0 means no time: the field stays empty instead of reading 000000.000.
    oOutput.sendPVBWR(0, 59.5125, -10.25, 45.5, 1.23456, "WP7");
    EXPECT_EQ(next(), framed("PVBWR,,5930.750000,N,01015.000000,W,45.50,T,0.0,M,1.2346,N,WP7,M"));
    oOutput.sendPVBWR(5 * 3600 + 4 * 60 + 3, 0.0, 0.0, 0.0, 0.0, "X");
    EXPECT_EQ(next(),
              framed("PVBWR,050403.000,0000.000000,N,00000.000000,E,0.00,T,0.0,M,0.0000,N,X,M"));
}

TEST_F(WaypointOutputTest, DestinationComesFromTheTokenAndIsOptional)
{
    const struct {
        std::string strValue;
        bool bEnabled;
    } kCases[] = {
        {"", false},
        {"127.0.0.1", false}, // no port
        {"127.0.0.1:notaport", false},
        {"127.0.0.1:70000", false},
        {"no.such.host:4000", false},
    };
    for (const auto &oCase : kCases) {
        setGlobalDestination(oCase.strValue);
        CNmeaWaypointOutput oOutput;
        EXPECT_EQ(oOutput.isEnabled(), oCase.bEnabled) << oCase.strValue;
        // Sending while disabled must do nothing; the wait after the loop shows that no datagram
        // reached the listener.
        oOutput.sendPVWPL(1.0, 1.0);
        oOutput.sendPVBWR(0, 1.0, 1.0, 0.0, 0.0, "A");
    }
    EXPECT_FALSE(vdsxtest::waitFor([this] { return m_oListener.hasPendingDatagrams(); }, 200));

    // An object built after the token has changed takes the new destination.
    setGlobalDestination(m_strDestination);
    CNmeaWaypointOutput oOutput;
    ASSERT_TRUE(oOutput.isEnabled());
    oOutput.sendPVWPL(1.0, 1.0);
    EXPECT_TRUE(next().startsWith("$PVWPL,"));
}
