#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace pingtest {

// A port that was free a moment ago (bound to port 0, read back, closed).
inline uint16_t freePort(int nType = SOCK_DGRAM)
{
    const int s = ::socket(AF_INET, nType, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// A UDP receive port whose "#MST" port (the port plus 2) was free for TCP a moment ago.
inline uint16_t freePortWithMstPort()
{
    for (int i = 0; i < 100; ++i) {
        const uint16_t nTcp = freePort(SOCK_STREAM);
        if (nTcp < 1026)
            continue;
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(nTcp - 2));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool bFree = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(s);
        if (bFree)
            return uint16_t(nTcp - 2);
    }
    return 0;
}

} // namespace pingtest
