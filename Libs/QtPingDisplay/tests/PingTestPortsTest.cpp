// The loopback tests give up a receive port that another process took or shares, judged from
// the kernel's socket tables: the reading has to tell this process's socket from another
// process's one that shares the port through address reuse.
#include "PingTestPorts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

// A UDP socket on 127.0.0.1 that lets others share its port; the port, or 0.
int bindSharing(uint16_t &nPort)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int nOn = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(nPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) != 0) {
        ::close(s);
        return -1;
    }
    nPort = ntohs(a.sin_port);
    return s;
}

} // namespace

TEST(UdpPortHolders, TellThisProcessFromAnotherSharingThePort)
{
    uint16_t nPort = 0;
    const int s = bindSharing(nPort);
    ASSERT_GE(s, 0);
    {
        const pingtest::SUdpPortHolders o = pingtest::udpPortHolders(nPort);
        EXPECT_TRUE(o.bOwn);
        EXPECT_EQ(0, o.nOthers);
    }

    // Another process binds the same port; it reports whether it could, then waits until
    // the release pipe closes.
    int aiReady[2], aiRelease[2];
    ASSERT_EQ(0, ::pipe(aiReady));
    ASSERT_EQ(0, ::pipe(aiRelease));
    const pid_t nChild = ::fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        ::close(aiReady[0]);
        ::close(aiRelease[1]);
        uint16_t nSame = nPort;
        const char c = bindSharing(nSame) >= 0 ? '1' : '0';
        (void)!::write(aiReady[1], &c, 1);
        char cEnd;
        (void)!::read(aiRelease[0], &cEnd, 1);
        ::_exit(0);
    }
    ::close(aiReady[1]);
    ::close(aiRelease[0]);
    char c = 0;
    EXPECT_EQ(1, ::read(aiReady[0], &c, 1));
    EXPECT_EQ('1', c) << "the other process could not share the port";
    {
        const pingtest::SUdpPortHolders o = pingtest::udpPortHolders(nPort);
        EXPECT_TRUE(o.bOwn);
        EXPECT_EQ(1, o.nOthers);
    }
    ::close(aiRelease[1]);
    ::close(aiReady[0]);
    int nStatus = 0;
    EXPECT_EQ(nChild, ::waitpid(nChild, &nStatus, 0));

    ::close(s);
    EXPECT_FALSE(pingtest::udpPortHolders(nPort).bOwn)
        << "a closed socket still counted as this process's";
}
