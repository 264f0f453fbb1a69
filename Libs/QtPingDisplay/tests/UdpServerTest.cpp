/*
 * Checks what constructing a UDP server binds and joins: a multicast host joins its group once on
 * each Ethernet adapter that has an IPv4 address, any other host joins none, and two servers can
 * share one port.
 */
#include "QtPingDisplay/boostUdp.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <boost/system/system_error.hpp>

#include <gtest/gtest.h>

namespace {

int ethernetAdaptersWithIpv4()
{
    int n = 0;
    for (const QNetworkInterface &oIf : QNetworkInterface::allInterfaces()) {
        if (oIf.type() != QNetworkInterface::Ethernet)
            continue;
        for (const QNetworkAddressEntry &e : oIf.addressEntries()) {
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                n += e.ip().toIPv4Address() != 0 ? 1 : 0;
                break;
            }
        }
    }
    return n;
}

} // namespace

TEST(UdpServer, JoinsAGroupOncePerEthernetAdapterAndNothingElse)
{
    struct SCase {
        const char *szHost;
        bool bGroup;
    } aCases[] = {{"127.0.0.1", false}, {"10.0.0.5", false}, {"", false}, {"239.1.2.3", true}};
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szHost);
        try {
            // Port 0 lets the system choose, so localPort() must give a real number afterwards.
            udp_server oServer(pingIoContext(), c.szHost, 0, 0, 0);
            EXPECT_NE(oServer.localPort(), 0);
            EXPECT_EQ(oServer.joinedGroups(), c.bGroup ? ethernetAdaptersWithIpv4() : 0);
            EXPECT_GT(oServer.grantedReceiveBuffer(), 0);
        } catch (const boost::system::system_error &e) {
            // An adapter without multicast refuses the join; the constructor names the step.
            ASSERT_TRUE(c.bGroup) << e.what();
            EXPECT_NE(std::string(e.what()).find("join"), std::string::npos) << e.what();
        }
    }
}

TEST(UdpServer, AddressReuseLetsASecondReceiverBindThePort)
{
    // Stays alive during the second bind; otherwise the port would simply be free again.
    udp_server oFirst(pingIoContext(), "127.0.0.1", 0, 0, 0);
    // Address reuse lets a later socket thread bind the same port.
    EXPECT_NO_THROW(udp_server(pingIoContext(), "127.0.0.1", oFirst.localPort(), 0, 0));
}
