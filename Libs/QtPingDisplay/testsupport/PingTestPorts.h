#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Who holds a UDP port on this machine, from the kernel's socket tables: whether a socket
// of this process does, and how many sockets of other processes do.
struct SUdpPortHolders {
    bool bOwn = false;
    int nOthers = 0;
};

inline std::set<std::string> ownSocketInodes()
{
    std::set<std::string> oInodes;
    DIR *poDir = ::opendir("/proc/self/fd");
    if (!poDir)
        return oInodes;
    const std::string strPrefix = "socket:[";
    while (const dirent *poEntry = ::readdir(poDir)) {
        char acLink[64] = {};
        const std::string strPath = std::string("/proc/self/fd/") + poEntry->d_name;
        const ssize_t n = ::readlink(strPath.c_str(), acLink, sizeof acLink - 1);
        const std::string strLink(acLink, n > 0 ? size_t(n) : 0);
        if (strLink.compare(0, strPrefix.size(), strPrefix) == 0)
            oInodes.insert(strLink.substr(strPrefix.size(), strLink.size() - strPrefix.size() - 1));
    }
    ::closedir(poDir);
    return oInodes;
}

inline SUdpPortHolders udpPortHolders(uint16_t nPort)
{
    // Each row: slot, local address:port (hex), remote, state, queues, timer, retransmits,
    // uid, timeout, inode, ...
    constexpr int kInodeColumn = 9;
    std::vector<std::string> vecHolders;
    for (const char *szTable : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream oTable(szTable);
        std::string strRow;
        std::getline(oTable, strRow);
        while (std::getline(oTable, strRow)) {
            std::istringstream oColumns(strRow);
            std::string strColumn, strLocal, strInode;
            for (int i = 0; i <= kInodeColumn && oColumns >> strColumn; ++i) {
                if (i == 1)
                    strLocal = strColumn;
                if (i == kInodeColumn)
                    strInode = strColumn;
            }
            const size_t nColon = strLocal.rfind(':');
            if (nColon == std::string::npos
                || std::stoul(strLocal.substr(nColon + 1), nullptr, 16) != nPort)
                continue;
            vecHolders.push_back(strInode);
        }
    }
    // This process's descriptors are listed only when someone holds the port at all.
    SUdpPortHolders o;
    if (vecHolders.empty())
        return o;
    const std::set<std::string> oOwn = ownSocketInodes();
    for (const std::string &strInode : vecHolders) {
        if (oOwn.count(strInode))
            o.bOwn = true;
        else
            ++o.nOthers;
    }
    return o;
}

} // namespace pingtest
