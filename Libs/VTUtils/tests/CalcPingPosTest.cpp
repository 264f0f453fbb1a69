/*
 * Checks how CCalcPingPos places pings between positions, and which pings it hands on, keeps or
 * drops. Small builders write raw position and depth datagrams into strings. The fixture sets the
 * limits, copies each buffer that processFinished delivers into m_aOut and collects the log
 * messages through its own appender. A test adds positions and depths, runs a pass or a flush, and
 * then compares the delivered bytes, the remaining counts and the log.
 */
#include "VTUtils/CalcPingPos.h"

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr uint32_t T = 1765500000; // seconds of the first position
// The common part starts at byte 24 with its own length, 12, so the ping info begins at 24 + 12 =
// 36.
constexpr std::size_t nInfo = 36;  // ping info after a 12-byte common part

// The type of v decides how many bytes are written, so callers name it where a literal would
// otherwise go in as an int. The string must already reach past nOffset + sizeof v; nothing here
// checks it.
template <typename V>
void put(std::string &s, std::size_t nOffset, V v)
{
    std::memcpy(&s[nOffset], &v, sizeof v);
}

template <typename V>
V get(const char *p, std::size_t nOffset)
{
    V v;
    std::memcpy(&v, p + nOffset, sizeof v);
    return v;
}

// Zero-filled datagram with the header fields set: length at byte 0, type at 4, seconds at 12,
// nanoseconds at 16. The length matches the real size unless a test overwrites it.
std::string stamp(const char *szType, std::size_t nBytes, uint32_t nSec, uint32_t nNs)
{
    std::string s(nBytes, '\0');
    put<uint32_t>(s, 0, uint32_t(nBytes));
    std::memcpy(&s[4], szType, 4);
    put(s, 12, nSec);
    put(s, 16, nNs);
    return s;
}

std::string position(uint32_t nSec, uint32_t nNs, double dLat, double dLon)
{
    std::string s = stamp("#SPO", 56, nSec, nNs);
    put(s, 40, dLat);
    put(s, 48, dLon);
    return s;
}

// The default size is 36 + 144 = 180 bytes, enough for the longitude that ends at byte 176. The
// status byte starts as 9, a marker that shows whether processing left it alone or, as in a flush,
// set it to 3.
std::string depth(uint32_t nSec, uint32_t nNs, uint16_t nCounter, uint8_t nMethod = 0,
                  std::size_t nBytes = nInfo + 144)
{
    std::string s = stamp("#MRZ", nBytes, nSec, nNs);
    put<uint16_t>(s, 24, 12);
    put(s, 26, nCounter);
    s[nInfo + 120] = char(nMethod);
    s[nInfo + 121] = 9;
    return s;
}

// The accessors read at fixed offsets without a length check, so call them only on datagrams of
// full size; the cut-off ping is compared through strData instead.
struct SEmitted {
    std::string strData;
    double lat() const { return get<double>(strData.data(), nInfo + 124); }
    double lon() const { return get<double>(strData.data(), nInfo + 132); }
    int method() const { return strData[nInfo + 120]; }
    int status() const { return strData[nInfo + 121]; }
    uint16_t counter() const { return get<uint16_t>(strData.data(), 26); }
};

class CaptureAppender : public log4cplus::Appender
{
public:
    std::vector<std::string> astrMessages;
    // log4cplus needs this call in the most derived destructor, since the base destructor can no
    // longer reach the overridden close().
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent &event) override
    {
        astrMessages.push_back(event.getMessage());
    }
};

class CalcPingPosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oCalc.setEllipsoid(6378137.0, 298.257223563);
        m_oCalc.setMaxPosGap(10);
        // The age is in nanoseconds: 5 s.
        m_oCalc.setMaxDepthAge(5000000000ULL);
        // The receiver owns the buffer, so it is copied before delete[]. Without a context object
        // the lambda runs directly inside the emit, so m_aOut is complete when the calling pass
        // returns.
        QObject::connect(&m_oCalc, &CCalcPingPos::processFinished, [this](char *p, int n) {
            m_aOut.push_back({std::string(p, std::size_t(n))});
            delete[] p;
        });
        m_poCapture = new CaptureAppender;
        // The logger shares ownership of the appender, and the raw pointer stays usable until
        // TearDown removes it. The logger is found by name and outlives the fixture, so an
        // appender left on it would go on collecting in later tests.
        m_logger.addAppender(log4cplus::SharedAppenderPtr(m_poCapture));
        m_logger.setLogLevel(log4cplus::ALL_LOG_LEVEL);
    }
    void TearDown() override { m_logger.removeAllAppenders(); }

    // Compares whole messages, not parts of them.
    bool logged(const std::string &strText) const
    {
        for (const auto &s : m_poCapture->astrMessages)
            if (s == strText)
                return true;
        return false;
    }

    CCalcPingPos m_oCalc;
    std::vector<SEmitted> m_aOut;
    log4cplus::Logger m_logger = log4cplus::Logger::getInstance("CCalcPingPos");
    CaptureAppender *m_poCapture = nullptr;
};
} // namespace

// The ping lies 250 ms into a gap of 1 s, so the latitude is 60.0 + 0.25 * 0.1 = 60.025. The
// direct calculation is checked first, then the same ping through the buffers, where it comes out
// with method 2.
TEST_F(CalcPingPosTest, InterpolatesBetweenBracketingPositions)
{
    const std::string a = position(T, 0, 60.0, 5.0), b = position(T + 1, 0, 60.1, 5.0);
    const std::string p = depth(T, 250000000, 17);
    double dLat = 0, dLon = 0, dHeading = 0;
    ASSERT_EQ(m_oCalc.calcPingPos(&p, &a, &b, &dLat, &dLon, &dHeading), 0);
    EXPECT_NEAR(dLat, 60.025, 1e-12);
    EXPECT_NEAR(dLon, 5.0, 1e-12);
    EXPECT_NEAR(dHeading, 360.0, 1e-9) << "due north is 360, not 0";
    const std::string east = position(T + 1, 0, 60.0, 5.1), south = position(T + 1, 0, 59.9, 5.0);
    ASSERT_EQ(m_oCalc.calcPingPos(&p, &a, &east, &dLat, &dLon, &dHeading), 0);
    EXPECT_NEAR(dHeading, 90.0, 1e-9);
    ASSERT_EQ(m_oCalc.calcPingPos(&p, &a, &south, &dLat, &dLon, &dHeading), 0);
    EXPECT_NEAR(dHeading, 180.0, 1e-9);

    ASSERT_TRUE(m_oCalc.addPosition(a));
    ASSERT_TRUE(m_oCalc.addPosition(b));
    m_oCalc.addDepth(1, 17, p);
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 1u);
    EXPECT_NEAR(m_aOut[0].lat(), 60.025, 1e-12);
    EXPECT_EQ(m_aOut[0].method(), 2);
    EXPECT_EQ(m_aOut[0].status(), 9);
    EXPECT_EQ(m_oCalc.depthCount(), 0u);
    EXPECT_EQ(m_oCalc.lastPingTime(), uint64_t(T) * 1000000000ULL + 250000000ULL);
}

TEST_F(CalcPingPosTest, CalcRejectsBadInput)
{
    const std::string a = position(T, 0, 60.0, 5.0), b = position(T + 1, 0, 60.1, 5.0);
    const std::string p = depth(T, 500, 1);
    std::string nan = a;
    put(nan, 40, std::numeric_limits<double>::quiet_NaN());
    // 50 of the 56 bytes cut the position inside its longitude, which starts at byte 48.
    const std::string zero = position(0, 0, 60.0, 5.0), shortPos = a.substr(0, 50);
    std::string wrongType = b;
    std::memcpy(&wrongType[4], "#SKM", 4);
    double d1 = 0, d2 = 0, d3 = 0;
    struct Case {
        const std::string *pFrom, *pTo;
        double *pOut;
        const char *szLog;
    } aCases[] = {
        {&a, &b, nullptr, "Bad input."},
        {&zero, &b, &d1, "Invalid time"},
        {&b, &a, &d1, "formPosTime > toPosTime"},
        {&a, &wrongType, &d1, "Invalid pos-datagram"},
        {&a, &shortPos, &d1, "Invalid pos-datagram"},
        {&nan, &b, &d1, "Pos-datagram is NaN"},
    };
    for (const Case &c : aCases) {
        m_poCapture->astrMessages.clear();
        EXPECT_EQ(m_oCalc.calcPingPos(&p, c.pFrom, c.pTo, c.pOut, &d2, &d3), -1) << c.szLog;
        EXPECT_TRUE(logged(c.szLog)) << c.szLog;
    }
    // Too far apart: refused without a log line.
    m_poCapture->astrMessages.clear();
    // 12 s between the positions exceeds the 10 s set in SetUp.
    const std::string far = position(T + 12, 0, 60.1, 5.0);
    EXPECT_EQ(m_oCalc.calcPingPos(&p, &a, &far, &d1, &d2, &d3), -1);
    EXPECT_TRUE(m_poCapture->astrMessages.empty());
}

// A ping needs a strictly older position: ping 11 has the time of the first one and goes out
// without coordinates. Ping 13 waits until T + 3 arrives, and then lies halfway between 60.1 and
// 60.3, at 60.2.
TEST_F(CalcPingPosTest, PingsWithoutABracketArePassedOnOrKept)
{
    ASSERT_TRUE(m_oCalc.addPosition(position(T, 0, 60.0, 5.0)));
    ASSERT_TRUE(m_oCalc.addPosition(position(T + 1, 0, 60.1, 5.0)));
    m_oCalc.addDepth(1, 1, depth(T, 0, 11));            // at the first position: no older one
    m_oCalc.addDepth(1, 2, depth(T, 500000000, 12, 1)); // already positioned
    m_oCalc.addDepth(1, 3, depth(T + 2, 0, 13));        // newer position still to come
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 2u);
    EXPECT_EQ(m_aOut[0].counter(), 11);
    EXPECT_EQ(m_aOut[0].method(), 0);
    EXPECT_EQ(m_aOut[0].lat(), 0.0);
    EXPECT_EQ(m_aOut[1].counter(), 12);
    EXPECT_EQ(m_aOut[1].method(), 1);
    EXPECT_TRUE(logged("Could not find older pos for 11. Storing unprocessed"));
    EXPECT_TRUE(logged("Could not find newer pos for 13"));
    EXPECT_EQ(m_oCalc.depthCount(), 1u);

    ASSERT_TRUE(m_oCalc.addPosition(position(T + 3, 0, 60.3, 5.0)));
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 3u);
    EXPECT_NEAR(m_aOut[2].lat(), 60.2, 1e-9);
    EXPECT_EQ(m_oCalc.depthCount(), 0u);
}

// The ping has a position on either side, but they are 12 s apart, so the calculation fails and
// the ping leaves with method 0. The 3/4 in the log are the first two arguments of addDepth.
TEST_F(CalcPingPosTest, GapTooLargeHandsPingOnUnchanged)
{
    ASSERT_TRUE(m_oCalc.addPosition(position(T, 0, 60.0, 5.0)));
    ASSERT_TRUE(m_oCalc.addPosition(position(T + 12, 0, 60.1, 5.0)));
    m_oCalc.addDepth(3, 4, depth(T + 6, 0, 5));
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 1u);
    EXPECT_EQ(m_aOut[0].method(), 0);
    EXPECT_TRUE(logged("WARNING - ccalcPingPos failed 3/4"));
}

TEST_F(CalcPingPosTest, OversizedDatagramsAreNeverHandedOn)
{
    ASSERT_TRUE(m_oCalc.addPosition(position(T, 0, 60.0, 5.0)));
    ASSERT_TRUE(m_oCalc.addPosition(position(T + 1, 0, 60.1, 5.0)));
    m_oCalc.addDepth(1, 1, depth(T, 500000000, 1, 0, 800001)); // positioned, but too large: kept
    m_oCalc.addDepth(1, 2, depth(T, 600000000, 2));
    m_oCalc.addDepth(1, 3,
                     depth(T - 1, 0, 3, 0, 800001)); // unpositioned and too large: ends the pass
    m_oCalc.addDepth(1, 4, depth(T, 700000000, 4));
    // The pass skips ping 1, hands on ping 2 and stops at ping 3, so ping 4 is not reached
    // although it has a bracket. Pings 1, 3 and 4 stay.
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 1u);
    EXPECT_EQ(m_aOut[0].counter(), 2);
    EXPECT_TRUE(logged("Message is too large"));
    EXPECT_EQ(m_oCalc.depthCount(), 3u) << "the handed-on ping leaves, the rest stays";

    // Ping 3 stops this pass as well, so ping 4 still waits.
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 1u) << "nothing is handed on twice";

    // Older than the maximum age: the large ones are dropped, the other is flushed unprocessed.
    EXPECT_EQ(m_oCalc.freeDepthBuff(uint64_t(T + 100) * 1000000000ULL), 3);
    ASSERT_EQ(m_aOut.size(), 2u);
    EXPECT_EQ(m_aOut[1].counter(), 4);
    EXPECT_EQ(m_aOut[1].status(), 3);
    EXPECT_EQ(m_oCalc.depthCount(), 0u);
    EXPECT_TRUE(logged("Store unprocessed depth 1/4"));
}

// At T + 15 the positions are 15 s and 10 s old and 5 s ahead; the one of exactly 10 s stays. The
// depth at T + 1 is 14 s old and is flushed with status 3, while the one at T + 14 is 1 s old and
// stays.
TEST_F(CalcPingPosTest, CheckBuffersFlushesOldPositionsAndDepths)
{
    ASSERT_TRUE(m_oCalc.addPosition(position(T, 0, 60.0, 5.0)));
    ASSERT_TRUE(m_oCalc.addPosition(position(T + 5, 0, 60.1, 5.0)));
    ASSERT_TRUE(m_oCalc.addPosition(position(T + 20, 0, 60.1, 5.0)));
    EXPECT_FALSE(m_oCalc.addPosition(depth(T, 0, 1)));
    m_oCalc.addDepth(1, 1, depth(T + 1, 0, 1));
    m_oCalc.addDepth(1, 2, depth(T + 14, 0, 2));
    m_oCalc.checkBuffers(qulonglong(T + 15) * 1000000000ULL);
    EXPECT_EQ(m_oCalc.positionCount(), 2u); // T is 15 s old
    EXPECT_EQ(m_oCalc.depthCount(), 1u);    // T + 1 is older than 5 s
    ASSERT_EQ(m_aOut.size(), 1u);
    EXPECT_EQ(m_aOut[0].status(), 3);
}

// The header claims 4000 bytes but 100 arrive, which ends before the method byte at 156. The
// expected output is those 100 bytes, with the wrong length field still in them.
TEST_F(CalcPingPosTest, LengthFieldBeyondReceivedBytesIsNotTrusted)
{
    ASSERT_TRUE(m_oCalc.addPosition(position(T, 0, 60.0, 5.0)));
    ASSERT_TRUE(m_oCalc.addPosition(position(T + 1, 0, 60.1, 5.0)));
    std::string strShort = depth(T, 500000000, 7);
    put<uint32_t>(strShort, 0, 4000);                // claims more than arrived
    m_oCalc.addDepth(1, 1, strShort.substr(0, 100)); // ping info cut off
    m_oCalc.doInterpol2();
    ASSERT_EQ(m_aOut.size(), 1u);
    EXPECT_EQ(m_aOut[0].strData, strShort.substr(0, 100))
        << "handed on unchanged, only what arrived";
}
