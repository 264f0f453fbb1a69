// What the simulator sends for the beam-intensity, scope and profile displays, read back
// through the station's own buffers and decoders.
#include "PuSimulator/DatagramSounder.h"
#include "PuSimulator/PlotDatagrams.h"
#include "RealTimeDisplay/RtdDatagramPool.h"

#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPData.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using namespace rtdtest;

namespace {

// Hands the buffer a pooled copy of the bytes. When store() gives a true result the copy is
// released here; otherwise this function leaves it alone.
template <typename B>
void storeCopy(B &oBuffer, const Bytes &d)
{
    void *p = CRtdDatagramPool::copy(d.data(), d.size());
    if (oBuffer.store(p, long(d.size())))
        CRtdDatagramPool::release(p);
}

TEST(PlotDatagrams, BeamsMixAmplitudePhaseAndNoDetection)
{
    CRtdDepthBuffer oBuffer(2, "PD0_DPT_BUF", nullptr, 0x10, 1);
    SMpdPing oPing = makeMpdPing(256, 5);
    pusim::mixBeamDetections(oPing, 5);
    storeCopy(oBuffer, buildMpd(oPing));
    const CRtdDepthRecord *r = oBuffer.getNewest();
    ASSERT_NE(nullptr, r);
    std::set<int> oTypes;
    std::set<float> oQualities;
    // The start values suit negative reflectivities: readings from -20 to -5 end as fMin -20 and
    // fMax -5, a spread of 15, which passes the limit of 10.
    float fMin = 0, fMax = -1000;
    for (unsigned j = 0; j < 256; ++j) {
        oTypes.insert(r->getDetectionType(0, j));
        oQualities.insert(r->getQualityFactorNDF(0, j));
        fMin = std::min(fMin, r->getComputedReflectivity(0, j));
        fMax = std::max(fMax, r->getComputedReflectivity(0, j));
    }
    // Comparing whole sets demands that each of the three types occurs among the 256 beams and
    // that no other does.
    EXPECT_EQ((std::set<int>{0, 1, 2}), oTypes);
    EXPECT_GT(oQualities.size(), 10u);
    EXPECT_GT(fMax - fMin, 10.0f);
}

TEST(PlotDatagrams, ScopeEchoPeaksAtTheDetection)
{
    CRtdScopeBuffer oBuffer(1, "PD0_SCP_BUF", nullptr, 0x10);
    CRtdScopeDecoder oDecoder("SCD0_DECODER", nullptr, 0x10);
    // The decoder reads its records through this pointer, so it is set before the first decode().
    oDecoder.m_poScopeBuffer = &oBuffer;
    // An even and an odd ping, because phase detection is expected on odd numbers only: false for
    // 10, true for 11.
    for (unsigned nPing : {10u, 11u}) {
        storeCopy(oBuffer, pusim::buildScopeRecord(SNdfHeader{}, nPing));
        ASSERT_TRUE(oDecoder.decode(16, 0xFFFFFFFFu));
        const CRtdCoordsS2F &oAmpl = *CRtdScopeDecoder::getAmplitude();
        // Fatal, so the peak search below never indexes an empty curve.
        ASSERT_EQ(1024u, oAmpl.getCount());
        unsigned nPeak = 0;
        for (unsigned i = 0; i < oAmpl.getCount(); ++i)
            if (oAmpl.at(i).y > oAmpl.at(nPeak).y)
                nPeak = i;
        // The x of the highest sample must lie within 0.05 of the range the decoder reports as
        // detected.
        EXPECT_NEAR(oDecoder.m_fDetectRange, oAmpl.at(nPeak).x, 0.05) << nPing;
        EXPECT_EQ(nPing % 2 == 1, oDecoder.m_bPhaseDetect != 0) << nPing;
        EXPECT_LT(oDecoder.m_fMinRange, oDecoder.m_fMaxRange);
    }
}

TEST(PlotDatagrams, ProfilesChangeAndComeAtTheirPace)
{
    CRtdSVPBuffer oBuffer(10, "PD0_SVP_BUF", nullptr, 0x10, 1);
    CRtdSVPDecoder oDecoder("SVD0_DECODER", nullptr, 0x10);
    oDecoder.m_poSVPBuffer = &oBuffer;
    float afSurface[2] = {};
    for (unsigned n : {0u, 1u}) {
        // The profiles are stamped 600 seconds apart, 1700000000 and 1700000600; n also picks the
        // slot in afSurface.
        storeCopy(oBuffer, pusim::buildProfile(SNdfHeader{}, n, 1700000000u + 600u * n));
        ASSERT_TRUE(oDecoder.decode(128, 0xFFFFFFFFu));
        const CRtdSVPData &d = *CRtdSVPDecoder::getData();
        ASSERT_EQ(2000u, d.m_oProfile.getCount());
        EXPECT_NEAR(12000.0f, d.m_oProfile.at(1999).y, 0.5f);
        afSurface[n] = d.m_oProfile.at(0).x;
    }
    // The first point must differ between the two profiles, so a display shows a change when the
    // next one arrives.
    EXPECT_NE(afSurface[0], afSurface[1]);

    // The second half checks the pace: 10 pings a second and a profile every 1.0 second make one
    // profile per 10 pings.
    SSounderConfig c;
    c.nPingPort = 9; // discard
    c.dPingRateHz = 10.0;
    c.dSvpEverySeconds = 1.0;
    c.bLegacyKinds = false;
    c.bLivingSeabed = false;
    c.nBeams = 16;
    c.nSamples = 8;
    CDatagramSounder oSounder(c);
    ASSERT_TRUE(oSounder.open()) << oSounder.error();
    // Nothing waits between the pings, so the profiles have to be paced by ping count, not by the
    // clock. Counting from 0, they fall at pings 0, 10 and 20, which gives 3 in 25.
    for (int i = 0; i < 25; ++i)
        oSounder.sendPing();
    const auto oCounts = oSounder.sentCounts();
    EXPECT_EQ(3u, oCounts.at("#SVP")) << "at the first ping, then every 10 pings";
    // This kind goes out once with each ping, whether or not a profile is due.
    EXPECT_EQ(25u, oCounts.at("#MSC"));
}

} // namespace
