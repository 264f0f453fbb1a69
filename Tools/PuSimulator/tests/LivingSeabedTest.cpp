// The simulated sounder's pings as the station decodes them: the seabed and the ship's motion
// make successive pings differ by more than their noise, a seed gives the same pings every
// time, the pings are where the vessel sails and the water column hears the same seabed.
#include "PuSimulator/CellDatagrams.h"
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/SimConstants.h"
#include "PuSimulator/SimulatedSeabed.h"
#include "PuSimulator/VesselTrack.h"
#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdDgmLayout.h"
#include "RealTimeDisplay/RtdWaterColLayout.h"
#include "TestEnvironment.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One decoded fan: per beam, across distance and depth as the cross-track display takes them.
struct SProfile {
    std::vector<float> afAcross;
    std::vector<float> afDepth;
    std::vector<int32_t> anClass; // 0: no detection
    std::vector<float> afRange;   // slant range, metres
    std::vector<float> afAngle;   // degrees, starboard positive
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

    // The next datagram of the kind ("#MPD", "#MWC", "#SPO", "legacy 0x7F"); the others that come
    // first wait for their turn. False when none comes within the wait.
    bool next(const std::string &strKind, Bytes &aDatagram)
    {
        std::deque<Bytes> &aQueue = m_oQueues[strKind];
        std::vector<uint8_t> aBytes(65536);
        while (aQueue.empty()) {
            pollfd p{m_nSocket, POLLIN, 0};
            if (::poll(&p, 1, int(vdsxtest::scaledMs(4000))) != 1)
                return false;
            const ssize_t n = ::recv(m_nSocket, aBytes.data(), aBytes.size(), 0);
            if (n < 8)
                continue;
            // Tagged kinds by their tag, legacy ones by their type byte ("legacy 0x7F").
            char acLegacy[16];
            std::snprintf(acLegacy, sizeof acLegacy, "legacy 0x%02X", unsigned(aBytes[1]));
            const std::string strTag
                = aBytes[4] == '#' ? std::string(reinterpret_cast<const char *>(&aBytes[4]), 4)
                                   : std::string(acLegacy);
            m_oQueues[strTag].emplace_back(aBytes.begin(), aBytes.begin() + n);
        }
        aDatagram = std::move(aQueue.front());
        aQueue.pop_front();
        return true;
    }

    // The next depth datagram, decoded; false when none comes within the wait.
    bool nextProfile(SProfile &oProfile)
    {
        Bytes aBytes;
        return next("#MPD", aBytes) && decode(aBytes.data(), aBytes.size(), oProfile);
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
        oProfile.afRange.clear();
        for (uint32_t j = 0; j < oHead.nNumBeams; ++j)
            oProfile.afRange.push_back(float(oHead.anRangeSamples[j]) * oHead.fMetersPerSample);
        oProfile.afAngle.assign(oHead.afBeamAngle.begin(),
                                oHead.afBeamAngle.begin() + oHead.nNumBeams);
        return oHead.nNumBeams > 0;
    }

    int m_nSocket;
    uint16_t m_nPort = 0;
    CRtdDepthBuffer m_oDepth{4, "PD0_DPT_BUF", nullptr, 0x10, 1};
    std::map<std::string, std::deque<Bytes>> m_oQueues;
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

namespace {

// One water-column ping of one head as the station's water-column walk finds it.
struct SWcBeam {
    float fAngle = 0;
    uint16_t nDetected = 0;
    std::vector<int8_t> anSamples;
};
struct SWcPicture {
    float fSampleFreq = 0;
    float fSoundSpeed = 0;
    std::vector<SWcBeam> aBeams;
    double metresPerSample() const { return double(fSoundSpeed) / (2.0 * double(fSampleFreq)); }
};

bool decodeWaterColumn(const Bytes &aDgm, SWcPicture &o)
{
    const CRtdWaterColLayout oLayout(CRtdByteReader(aDgm.data(), aDgm.size()));
    if (!oLayout.hasBeams())
        return false;
    const SRtdWcRxInfo &oRx = oLayout.getRxInfo();
    o.fSampleFreq = oRx.fSampleFreq;
    o.fSoundSpeed = oRx.fSoundSpeed;
    o.aBeams.clear();
    size_t nOffset = oLayout.getFirstBeamOffset();
    for (uint16_t j = 0; j < oRx.nNumBeams; ++j) {
        SRtdWcBeam b;
        if (!oLayout.readBeam(nOffset, b))
            return false;
        SWcBeam w;
        w.fAngle = b.fAngle;
        w.nDetected = b.nDetectedRange;
        const auto *p = reinterpret_cast<const int8_t *>(aDgm.data() + b.nSamplesOffset);
        w.anSamples.assign(p, p + b.nNumSamples);
        o.aBeams.push_back(w);
        nOffset = b.nNextOffset;
    }
    return o.fSampleFreq > 0 && !o.aBeams.empty();
}

// Metres between two positions a few kilometres apart at most.
double metresApart(double dLat1, double dLon1, double dLat2, double dLon2)
{
    const double dNorth = (dLat2 - dLat1) * kMetresPerDegree;
    const double dEast
        = (dLon2 - dLon1) * kMetresPerDegree * std::cos((dLat1 + dLat2) / 2.0 * kPi / 180.0);
    return std::hypot(dNorth, dEast);
}

template <typename T>
T fieldAt(const QByteArray &ba, int nOffset)
{
    T value;
    std::memcpy(&value, ba.constData() + nOffset, sizeof(T));
    return qFromLittleEndian(value);
}

} // namespace

// The vessel's position datagrams and the pings it sends place it alike: every fan and every
// position datagram lies within 50 m of where the track says the vessel was at that ping,
// over twenty minutes of sailing.
TEST(SimulatedVessel, PingsAreWhereTheTrackSailsTheVessel)
{
    CVesselTrack oTrack;
    ASSERT_TRUE(oTrack.parse(QStringLiteral("60.39,5.32,45,8")));
    QByteArray baFix;
    oTrack.setSender([&](const QByteArray &ba) { baFix = ba; });
    CPingCatcher oCatcher;
    SSounderConfig c = configFor(oCatcher.port(), 7);
    // One ping every ten seconds of sailing.
    c.dPingRateHz = 0.1;
    c.oCourse = oTrack.course();
    CDatagramSounder oSounder(c);
    ASSERT_TRUE(oSounder.open()) << oSounder.error();
    oTrack.step(0);
    for (int i = 0; i < 120; ++i) {
        SCOPED_TRACE("ping " + std::to_string(i));
        if (i > 0)
            oTrack.step(10000);
        const double dLat = fieldAt<qint32>(baFix, 16) / 20000000.0;
        const double dLon = fieldAt<qint32>(baFix, 20) / 10000000.0;
        oSounder.sendPing();
        Bytes aFan, aPosition;
        ASSERT_TRUE(oCatcher.next("#MPD", aFan));
        ASSERT_TRUE(oCatcher.next("#SPO", aPosition));
        const CRtdByteReader oFan(aFan.data(), aFan.size());
        const CRtdByteReader oPosition(aPosition.data(), aPosition.size());
        EXPECT_LT(metresApart(dLat, dLon, oFan.f64(56), oFan.f64(64)), 50.0);
        EXPECT_LT(metresApart(dLat, dLon, oPosition.f64(40), oPosition.f64(48)), 50.0);
    }
    // It did sail: 20 minutes at 8 knots.
    EXPECT_GT(metresApart(60.39, 5.32, oTrack.fix().dLatitude, oTrack.fix().dLongitude), 4000.0);
}

// The water column hears the seabed the soundings found: each beam's echo is its strongest
// sample, at its detected range, at the slant range of the sounding in the same direction;
// the beams reach as far as their own seabed (the outer beams further than the inner ones);
// and as the vessel sails on, the picture changes with the seabed.
TEST(SimulatedVessel, WaterColumnEchoIsTheSeabed)
{
    CPingCatcher oCatcher;
    SSounderConfig c = configFor(oCatcher.port(), 7);
    c.nBeams = 64;
    c.nSamples = 400;
    CDatagramSounder oSounder(c);
    ASSERT_TRUE(oSounder.open()) << oSounder.error();
    std::vector<SWcPicture> aPictures;
    // Two seconds at ten pings a second.
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE("ping " + std::to_string(i));
        oSounder.sendPing();
        SProfile oProfile;
        Bytes aDgm;
        SWcPicture oPicture;
        ASSERT_TRUE(oCatcher.nextProfile(oProfile));
        ASSERT_TRUE(oCatcher.next("#MWC", aDgm));
        ASSERT_TRUE(decodeWaterColumn(aDgm, oPicture));
        ASSERT_EQ(oPicture.aBeams.size(), oProfile.afRange.size());
        const size_t nBeams = oPicture.aBeams.size();
        const double dMetres = oPicture.metresPerSample();
        size_t nShortest = 0, nLongest = 0;
        for (size_t j = 0; j < nBeams; ++j) {
            SCOPED_TRACE("beam " + std::to_string(j));
            const SWcBeam &b = oPicture.aBeams[j];
            // The water-column beam at this angle (positive to port) looks where the sounding
            // of the opposite angle (positive to starboard) does.
            const size_t nSounding = nBeams - 1 - j;
            EXPECT_NEAR(-b.fAngle, oProfile.afAngle[nSounding], 0.01f);
            ASSERT_LT(size_t(b.nDetected), b.anSamples.size());
            const auto itLoudest = std::max_element(b.anSamples.begin(), b.anSamples.end());
            EXPECT_LE(std::abs(int(itLoudest - b.anSamples.begin()) - int(b.nDetected)), 1);
            EXPECT_NEAR(b.nDetected * dMetres, oProfile.afRange[nSounding], dMetres + 0.5);
            nShortest
                = b.anSamples.size() < oPicture.aBeams[nShortest].anSamples.size() ? j : nShortest;
            nLongest
                = b.anSamples.size() > oPicture.aBeams[nLongest].anSamples.size() ? j : nLongest;
        }
        // Around 50 m under the keel, the outer beams reaching further.
        EXPECT_GT(oPicture.aBeams[nLongest].anSamples.size() * dMetres,
                  1.5 * oPicture.aBeams[nShortest].anSamples.size() * dMetres);
        const SWcBeam &oNadir = oPicture.aBeams[nBeams / 2];
        EXPECT_GT(oNadir.nDetected * dMetres, 30.0);
        EXPECT_LT(oNadir.nDetected * dMetres, 70.0);
        aPictures.push_back(oPicture);
    }
    ASSERT_EQ(aPictures.size(), 21u);
    size_t nDiffering = 0;
    for (size_t j = 0; j < aPictures.front().aBeams.size(); ++j)
        nDiffering += aPictures.front().aBeams[j].anSamples != aPictures.back().aBeams[j].anSamples;
    EXPECT_GT(nDiffering, aPictures.front().aBeams.size() / 2);
}

// A seabed row is the ground where the vessel is: a vessel that lies still sends the same
// row ping after ping (its roll and heave move the soundings, not the ground), one that sails
// sends the ground passing under it.
TEST(SimulatedVessel, SeabedRowsAreTheGroundUnderTheVessel)
{
    struct SRow {
        const char *szName;
        double dSpeed;
        bool bSame;
    } const aRows[] = {{"lying still", 0.0, true}, {"sailing at 8 knots", 4.1, false}};
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        CPingCatcher oCatcher;
        SSounderConfig c = configFor(oCatcher.port(), 7);
        c.nSonarImagePort = oCatcher.port();
        c.oCourse.dSpeed = r.dSpeed;
        CDatagramSounder oSounder(c);
        ASSERT_TRUE(oSounder.open()) << oSounder.error();
        std::vector<std::vector<int8_t>> aCells;
        for (int i = 0; i < 10; ++i) {
            oSounder.sendPing();
            Bytes aRow;
            ASSERT_TRUE(oCatcher.next("legacy 0x7F", aRow)) << "ping " << i;
            const CRtdByteReader oRow(aRow.data(), aRow.size());
            const uint16_t nCells = oRow.u16(SRtdSonarImageLayout::kNumCellsAt);
            ASSERT_EQ(nCells, c.nSeabedCells);
            ASSERT_GE(aRow.size(), SRtdSonarImageLayout::kCellsAt + nCells);
            const auto *p
                = reinterpret_cast<const int8_t *>(aRow.data()) + SRtdSonarImageLayout::kCellsAt;
            aCells.emplace_back(p, p + nCells);
        }
        for (size_t i = 1; i < aCells.size(); ++i)
            EXPECT_EQ(aCells[i] == aCells[0], r.bSame) << "ping " << i;
    }
}

// The staves hear the seabed at its range: the echo band of each head's staves lies where
// the sample rate puts the range under the keel.
TEST(SimulatedVessel, StaveEchoIsAtTheSeabedsRange)
{
    for (const double dRange : {31.0, 50.0, 62.5}) {
        SCOPED_TRACE("range " + std::to_string(dRange));
        const std::vector<rtdtest::Bytes> aHeads
            = pusim::buildStavePing(rtdtest::SNdfHeader(), 1, 2, 8, 200, dRange);
        ASSERT_EQ(aHeads.size(), 2u);
        for (const rtdtest::Bytes &aDgm : aHeads) {
            const CRtdByteReader oDgm(aDgm.data(), aDgm.size());
            const double dMetres = double(oDgm.f32(SRtdMstLayout::kSoundSpeedAt))
                                   / (2.0 * double(oDgm.f32(SRtdMstLayout::kSampleRateAt)));
            // Each sample: its label, then one value per stave (tenths of dB).
            constexpr size_t kSamplesAt = 52;
            const size_t nPerSample = oDgm.u16(kSamplesAt - 4);
            ASSERT_EQ(nPerSample, 4u + 2u * 8u);
            int nLoudest = INT16_MIN;
            double dSum = 0;
            int nBand = 0;
            for (size_t s = 0; kSamplesAt + (s + 1) * nPerSample <= aDgm.size(); ++s) {
                const int n = oDgm.i16(kSamplesAt + s * nPerSample + 4);
                if (n > nLoudest) {
                    nLoudest = n;
                    dSum = 0;
                    nBand = 0;
                }
                if (n == nLoudest) {
                    dSum += double(s);
                    ++nBand;
                }
            }
            ASSERT_GT(nBand, 0);
            EXPECT_NEAR(dSum / nBand * dMetres, dRange, dMetres);
        }
    }
}
