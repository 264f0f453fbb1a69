/*
 * Exercises the script parser and the simulated sounder, the latter over real loopback sockets.
 * One test runs the station's socket thread against a sounder and counts the signals it posts;
 * others check that open() refuses busy ports and oversized fans, and that seabed rows take the
 * asked width. Sending and receiving run on their own time, so a finished script only means the
 * data was sent, and the counts are waited for separately.
 */
#include "PingTestPorts.h"
#include "PuSimulator/CellDatagrams.h"
#include "PuSimulator/DatagramSounder.h"
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDgmSignal.h"
#include "QtPingDisplay/QtSocketInterface.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {

// Counts the signals a socket thread posts, per id.
class CCountingOwner : public CFsmBase
{
public:
    // Runs on the socket thread while the test reads the counts, hence the lock. The signal is
    // deleted here, after its id has been read.
    void post(CFsmSignal *poSignal, bool) override
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        ++m_oIds[poSignal->getId()];
        delete poSignal;
    }
    std::map<int, int> ids()
    {
        std::lock_guard<std::mutex> oLock(m_oMutex);
        return m_oIds;
    }
    // Indexes the copy that ids() returns, so asking for an id not seen yet gives 0 and adds
    // nothing to the shared map.
    int count(int nId) { return ids()[nId]; }

private:
    std::mutex m_oMutex;
    std::map<int, int> m_oIds;
};

} // namespace

TEST(SounderScript, ParsesStepsAndRefusesUnknownOnes)
{
    // The rows cover each verb once, an empty script, a missing value, an unknown verb and a large
    // value, which the parser takes without a range check.
    struct SCase {
        const char *szText;
        bool bOk;
        size_t nSteps;
    } aCases[] = {
        {"pings 5; silence 500; burst 20; garbage 10; tcpheader 0; disconnect", true, 6},
        {"", true, 0},
        {"pings", false, 0},
        {"jump 3", false, 0},
        {"tcpheader 600000", true, 1},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szText);
        std::vector<SSounderStep> a;
        std::string strError;
        EXPECT_EQ(parseSounderScript(c.szText, a, strError), c.bOk) << strError;
        // The step count is compared for accepted scripts only, since a refused one may leave the
        // steps read before the error.
        if (c.bOk) {
            EXPECT_EQ(a.size(), c.nSteps);
        }
    }
}

TEST(DatagramSounder, EveryKindReachesTheSocketThread)
{
    SSounderConfig c;
    c.nPingPort = pingtest::freePortWithMstPort();
    ASSERT_NE(c.nPingPort, 0);
    c.nHeads = 2;
    c.nBeams = 64;
    c.nSamples = 32;
    c.nWcTcpPort = pingtest::freePort(SOCK_STREAM);
    // Two above the ping port. The socket is not told this number below, yet mstPeers() has to
    // reach 1.
    c.nMstPort = uint16_t(c.nPingPort + 2);
    CDatagramSounder oSounder(c);
    ASSERT_TRUE(oSounder.open()) << oSounder.error();

    // Declared before the socket so that it is destroyed after it: the socket's thread posts to
    // this object.
    CCountingOwner oOwner;
    CSocketInterf oSocket(&oOwner, "127.0.0.1", c.nPingPort, "localhost", 0, 0, 0, nullptr);
    SPingInputPorts oPorts;
    oPorts.nWcTcpPort = oSounder.wcTcpPort();
    oSocket.setPorts(oPorts);
    oSocket.setWcSource(2, "127.0.0.1");
    oSocket.start();
    ASSERT_TRUE(oSocket.waitOpened(4000));
    // The ping is sent once, so both stream connections must be up before the script starts. The
    // test takes state 3 as connected and 0 as closed.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSocket.tcpState() == 3; }, 4000));
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSounder.mstPeers() == 1; }, 4000));

    // Two full pings, then garbage, which must not add to the fan count checked below.
    oSounder.start({{"burst", 2}, {"garbage", 9}});
    ASSERT_TRUE(oSounder.waitFinished(4000));
    const std::set<int> aKinds
        = {PingDgmSPO, PingDgmSVP, PingDgmIIP, PingDgmMPD, PingDgmSKM, PingDgmMWC,
           PingDgmMST, PingDgmMSC, 0x41,       0x45,       0x49,       0x50,
           0x52,       0x55,       0x68,       0x6D,       0x73,       0x7F};
    // Two pings of two heads give 4 "#MPD" fans and, with the default two partitions per head, 8
    // "#MWC" datagrams.
    EXPECT_TRUE(vdsxtest::waitFor(
        [&] {
            for (int nId : aKinds)
                if (oOwner.count(nId) == 0)
                    return false;
            // Water column comes over TCP, the rest over UDP: wait for both to be complete.
            return oOwner.count(PingDgmMWC) == 2 * 2 * 2 && oOwner.count(PingDgmMPD) == 4;
        },
        4000));
    // Repeats the check kind by kind, so that a timeout above names the kinds that never came.
    for (int nId : aKinds)
        EXPECT_GT(oOwner.count(nId), 0) << "kind " << nId;
    EXPECT_EQ(oOwner.count(PingDgmMPD), 4) << "two fans per ping";

    // A broken header closes the water-column connection; the station's request reconnects.
    oSounder.start({{"tcpheader", 600000}});
    ASSERT_TRUE(oSounder.waitFinished(4000));
    // The closing must be seen before connecting again; otherwise the wait for state 3 could be
    // met by the old connection.
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSocket.tcpState() == 0; }, 4000));
    Q_EMIT oSocket.connectTcp();
    ASSERT_TRUE(vdsxtest::waitFor([&] { return oSocket.tcpState() == 3; }, 4000));
    oSounder.start({{"burst", 1}});
    ASSERT_TRUE(oSounder.waitFinished(4000));
    // The 8 from before the break plus one ping of two heads with two partitions each.
    EXPECT_TRUE(vdsxtest::waitFor([&] { return oOwner.count(PingDgmMWC) == 12; }, 4000));
    EXPECT_TRUE(oSocket.stop());
}

// A port another program holds is an error at open, not a listener that never comes.
TEST(DatagramSounder, BusyTcpPortsFailToOpen)
{
    const int nHolder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(nHolder, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port is left 0, so the kernel picks a free one; getsockname() below tells which.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(nHolder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(nHolder, 1), 0);
    socklen_t nLen = sizeof a;
    ASSERT_EQ(::getsockname(nHolder, reinterpret_cast<sockaddr *>(&a), &nLen), 0);
    const uint16_t nBusy = ntohs(a.sin_port);

    // The error text must name the stream that failed. Each row gives the busy port to one server
    // and leaves the other off.
    struct SCase {
        const char *szName;
        bool bWaterColumn;
        const char *szError;
    } aCases[] = {
        {"water column", true, "water column"},
        {"#MST", false, "#MST"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SSounderConfig o;
        o.nPingPort = pingtest::freePort(SOCK_DGRAM);
        (c.bWaterColumn ? o.nWcTcpPort : o.nMstPort) = nBusy;
        CDatagramSounder oSounder(o);
        EXPECT_FALSE(oSounder.open());
        EXPECT_NE(oSounder.error().find(c.szError), std::string::npos) << oSounder.error();
        // A failed open leaves no "#MST" port to report, whichever server failed.
        EXPECT_EQ(oSounder.mstPort(), 0);
    }
    ::close(nHolder);
}

// A fan too wide for one UDP datagram is refused at open with the count that fits, rather than
// a simulator that runs and sends no depth datagram at all.
TEST(DatagramSounder, BeamsBeyondOneDatagramAreRefusedAtOpen)
{
    // The limit is tried from both sides. The last row has the beam count that just fits, but the
    // three extra detections of the water-column echo push it over.
    struct SCase {
        const char *szName;
        unsigned nBeams;
        bool bEcho;
        bool bOpens;
    } const aCases[] = {
        {"1486 beams fit", 1486, false, true},
        {"1487 beams do not", 1487, false, false},
        {"4000 beams do not", 4000, false, false},
        {"1486 beams and three echoes do not", 1486, true, false},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        SSounderConfig o;
        o.nPingPort = pingtest::freePort(SOCK_DGRAM);
        o.nBeams = c.nBeams;
        o.bWaterColumnEcho = c.bEcho;
        CDatagramSounder oSounder(o);
        EXPECT_EQ(c.bOpens, oSounder.open()) << oSounder.error();
        // 65507 bytes is the largest UDP payload over IPv4: 65535 less 20 for the IP header and 8
        // for the UDP header. The size function has to agree with what open() decides.
        EXPECT_EQ(c.bOpens, CDatagramSounder::depthDatagramBytes(o, c.nBeams) <= 65507u);
        if (!c.bOpens) {
            // Each extra detection takes the room of one beam, so with the echo on the limit is
            // 1486 - 3 = 1483.
            EXPECT_NE(oSounder.error().find(c.bEcho ? "at most 1483 beams" : "at most 1486 beams"),
                      std::string::npos)
                << oSounder.error();
        }
    }
}

// Seabed rows have as many cells as the station last asked for, at most a record's capacity.
TEST(DatagramSounder, SeabedRowsFollowTheAskedColumns)
{
    // Without a ping port, the seabed row is what this test has to receive.
    SSounderConfig c;
    c.nPingPort = 0;
    c.nSonarImagePort = pingtest::freePort();
    ASSERT_NE(c.nSonarImagePort, 0);
    const int nStation = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(nStation, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(c.nSonarImagePort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound before the first ping, so a row sent by sendPing() waits in the socket's buffer until
    // recv() on the same thread takes it.
    ASSERT_EQ(0, ::bind(nStation, reinterpret_cast<sockaddr *>(&a), sizeof a));
    // A row that never comes fails the test instead of hanging it.
    const timeval oBound{vdsxtest::scaledMs(10000) / 1000, 0};
    ASSERT_EQ(0, ::setsockopt(nStation, SOL_SOCKET, SO_RCVTIMEO, &oBound, sizeof oBound));
    CDatagramSounder oSounder(c);
    ASSERT_TRUE(oSounder.open()) << oSounder.error();
    struct SCase {
        const char *szName;
        // The order of the rows matters, as one sounder serves them all: asking for 0 keeps the
        // current width, which is the default 1000 at the start but 640 after the second row.
        // Asking for 4000 is cut to 3000.
        unsigned nAsked, nCells;
    } const aCases[] = {{"start", 0, 1000},
                        {"narrower", 640, 640},
                        {"none", 0, 640},
                        {"past the capacity", 4000, 3000}};
    // Larger than any UDP datagram, so recv() cannot cut a row short and falsify its size.
    std::vector<unsigned char> aBuffer(65536);
    for (const SCase &r : aCases) {
        oSounder.setSeabedCells(r.nAsked);
        oSounder.sendPing();
        // The ping's other kinds go elsewhere: the first datagram here is the seabed row.
        const ssize_t n = ::recv(nStation, aBuffer.data(), aBuffer.size(), 0);
        // A row built with the expected cell count gives the expected size; its contents are not
        // compared. A timeout returns -1, which as size_t matches no row.
        EXPECT_EQ(size_t(n),
                  pusim::buildSeabedRow(c.nModel, c.nSerial, 0, r.nCells, 0, 0, 0.0).size())
            << r.szName;
        EXPECT_EQ(oSounder.seabedCells(), r.nCells) << r.szName;
    }
    ::close(nStation);
}
