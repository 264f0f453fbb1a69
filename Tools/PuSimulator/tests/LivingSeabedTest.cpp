// The simulated sounder's pings as the station decodes them: the seabed and the ship's motion
// make successive pings differ by more than their noise, and a seed gives the same pings
// every time.
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/SimulatedSeabed.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// One decoded fan: per beam, across distance and depth as the cross-track display takes them.
struct SProfile {
    std::vector<float> afAcross;
    std::vector<float> afDepth;
    std::vector<int32_t> anClass; // 0: no detection
};

// Receives what a simulated sounder sends to its ping port and decodes its depth datagrams
// through the station's depth buffer.
class CPingCatcher
{
public:
    CPingCatcher() : m_nSocket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const int nBuffer = 8 << 20;
        ::setsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUF, &nBuffer, sizeof nBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_nSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_nSocket, reinterpret_cast<sockaddr *>(&a), &n);
        m_nPort = ntohs(a.sin_port);
    }
    ~CPingCatcher() { ::close(m_nSocket); }
    CPingCatcher(const CPingCatcher &) = delete;
    CPingCatcher &operator=(const CPingCatcher &) = delete;

    uint16_t port() const { return m_nPort; }

    // The next depth datagram, decoded; false when none comes within the wait.
    bool nextProfile(SProfile &oProfile)
    {
        std::vector<uint8_t> aBytes(65536);
        for (;;) {
            pollfd p{m_nSocket, POLLIN, 0};
            if (::poll(&p, 1, 4000) != 1)
                return false;
            const ssize_t n = ::recv(m_nSocket, aBytes.data(), aBytes.size(), 0);
            if (n >= 8 && std::memcmp(&aBytes[4], "#MPD", 4) == 0)
                return decode(aBytes.data(), size_t(n), oProfile);
        }
    }

private:
    bool decode(const uint8_t *pBytes, size_t nLen, SProfile &oProfile)
    {
        void *pCopy = CRtdDatagramPool::copy(pBytes, nLen);
        if (m_oDepth.store(pCopy, long(nLen)))
            CRtdDatagramPool::release(pCopy);
        CRtdBufferLock oLock(m_oDepth);
        const CRtdDepthRecord *poRecord = m_oDepth.getNewest();
        if (!poRecord)
            return false;
        const SRtdDepthHead &oHead = poRecord->getHead(0);
        oProfile.afAcross.assign(oHead.afAcross.begin(), oHead.afAcross.begin() + oHead.nNumBeams);
        oProfile.afDepth.clear();
        for (uint32_t j = 0; j < oHead.nNumBeams; ++j)
            oProfile.afDepth.push_back(oHead.afDepth[j] - oHead.fRefOffset);
        oProfile.anClass.assign(oHead.anDetectionClass.begin(),
                                oHead.anDetectionClass.begin() + oHead.nNumBeams);
        return oHead.nNumBeams > 0;
    }

    int m_nSocket;
    uint16_t m_nPort = 0;
    CRtdDepthBuffer m_oDepth{4, "PD0_DPT_BUF", nullptr, 0x10, 1};
};

SSounderConfig configFor(uint16_t nPort, uint32_t nSeed)
{
    SSounderConfig c;
    c.nPingPort = nPort;
    c.nBeams = 128;
    c.nSamples = 8;
    c.nMwcParts = 1;
    c.bLegacyKinds = false;
    c.nSeed = nSeed;
    // The seabed alone: the beam-type mix adds holes of its own.
    c.bMixedDetections = false;
    return c;
}

// The first nPings pings of a sounder with the seed, decoded.
std::vector<SProfile> firstPings(uint32_t nSeed, int nPings)
{
    CPingCatcher oCatcher;
    CDatagramSounder oSounder(configFor(oCatcher.port(), nSeed));
    EXPECT_TRUE(oSounder.open()) << oSounder.error();
    std::vector<SProfile> a;
    for (int i = 0; i < nPings; ++i) {
        oSounder.sendPing();
        SProfile o;
        EXPECT_TRUE(oCatcher.nextProfile(o)) << "ping " << i;
        a.push_back(o);
    }
    return a;
}

float largestDepthChange(const SProfile &a, const SProfile &b)
{
    float f = 0;
    for (size_t j = 0; j < std::min(a.afDepth.size(), b.afDepth.size()); ++j)
        f = std::max(f, std::fabs(a.afDepth[j] - b.afDepth[j]));
    return f;
}

float largestAcrossChange(const SProfile &a, const SProfile &b)
{
    float f = 0;
    for (size_t j = 0; j < std::min(a.afAcross.size(), b.afAcross.size()); ++j)
        f = std::max(f, std::fabs(a.afAcross[j] - b.afAcross[j]));
    return f;
}

} // namespace

// A frozen seabed would send the same profile in every ping: at the default rate of 10 pings
// a second, successive pings move by more than the noise at some beam, and pings a second
// apart (what a display shows from one refresh to the next) by much more.
TEST(LivingSeabed, SuccessivePingsDifferByMoreThanNoise)
{
    const std::vector<SProfile> aPings = firstPings(7, 12);
    ASSERT_EQ(aPings.size(), 12u);
    for (const SProfile &o : aPings)
        ASSERT_EQ(o.afDepth.size(), 128u);
    // Two noise values apart at most, were the seabed and the ship still.
    const float fNoiseSpan = float(2.0 * CSimulatedSeabed::kNoise);
    struct SRow {
        const char *szName;
        int nFirst, nSecond;
        float fMinDepthChange, fMinAcrossChange;
    } const aRows[] = {
        {"successive pings", 0, 1, fNoiseSpan, 0.5f},
        {"pings a second apart", 0, 10, 5 * fNoiseSpan, 5.0f},
        {"later successive pings", 10, 11, fNoiseSpan, 0.5f},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        const SProfile &a = aPings[size_t(r.nFirst)];
        const SProfile &b = aPings[size_t(r.nSecond)];
        EXPECT_GT(largestDepthChange(a, b), r.fMinDepthChange);
        EXPECT_GT(largestAcrossChange(a, b), r.fMinAcrossChange);
        // Still a seabed: around 50 m deep, the swath spread to both sides.
        for (size_t j = 0; j < b.afDepth.size(); ++j) {
            EXPECT_GT(b.afDepth[j], 30.0f) << "beam " << j;
            EXPECT_LT(b.afDepth[j], 70.0f) << "beam " << j;
        }
        EXPECT_LT(b.afAcross.front(), -50.0f);
        EXPECT_GT(b.afAcross.back(), 50.0f);
    }
}

// The same seed gives the same pings; another seed only other noise on the same seabed.
TEST(LivingSeabed, SeedGivesTheSamePings)
{
    const std::vector<SProfile> aFirst = firstPings(7, 3);
    const std::vector<SProfile> aAgain = firstPings(7, 3);
    const std::vector<SProfile> aOther = firstPings(8, 3);
    ASSERT_EQ(aFirst.size(), 3u);
    ASSERT_EQ(aAgain.size(), 3u);
    ASSERT_EQ(aOther.size(), 3u);
    for (size_t i = 0; i < aFirst.size(); ++i) {
        SCOPED_TRACE("ping " + std::to_string(i));
        EXPECT_EQ(aFirst[i].afDepth, aAgain[i].afDepth);
        EXPECT_EQ(aFirst[i].afAcross, aAgain[i].afAcross);
        EXPECT_NE(aFirst[i].afDepth, aOther[i].afDepth);
        EXPECT_EQ(aFirst[i].afAcross, aOther[i].afAcross);
        EXPECT_LE(largestDepthChange(aFirst[i], aOther[i]), 2.0 * CSimulatedSeabed::kNoise + 1e-3);
    }
}

// A few beams of every ping come without a detection, and not the same beams from one ping
// to the next, so a display of the last pings shows holes scattered over the swath.
TEST(LivingSeabed, AFewBeamsOfEveryPingLackADetection)
{
    const std::vector<SProfile> aPings = firstPings(7, 4);
    ASSERT_EQ(aPings.size(), 4u);
    std::vector<std::vector<size_t>> aMissed;
    for (const SProfile &o : aPings) {
        std::vector<size_t> an;
        for (size_t j = 0; j < o.anClass.size(); ++j)
            if (o.anClass[j] == 0)
                an.push_back(j);
        EXPECT_EQ(size_t(CSimulatedSeabed::kMissedPerPing), an.size());
        aMissed.push_back(an);
    }
    for (size_t i = 1; i < aMissed.size(); ++i)
        EXPECT_NE(aMissed[i - 1], aMissed[i]) << "ping " << i;
}
