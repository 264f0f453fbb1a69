// The depth alarm against a recording view and the station's token store in the sandbox.
#include "RealTimeDisplay/RtdDepthAlarm.h"
#include "RtdTokenFile.h"

#include "VTUtils/GetToken.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Plays the plot's part by keeping the last values the alarm set. depthTextVisible() returns the
// stored flag, so a test can preset bDepthText as the state before an alarm and later check what
// the alarm left there.
class CRecordingView : public IRtdDepthAlarmView
{
public:
    void showAlarmBackground(bool bAlarm) override { bRed = bAlarm; }
    bool depthTextVisible() const override { return bDepthText; }
    void setDepthTextVisible(bool bVisible) override { bDepthText = bVisible; }

    bool bRed = false;
    bool bDepthText = false;
};

QByteArray token(const char *szName, int nType, const QString &strValue)
{
    // The value goes between the quotes unescaped, so it must hold no quote or backslash; the
    // callers here pass numbers as text.
    return QByteArray("{\"Descr\":\"\",\"Name\":\"") + szName + "\",\"Type\":"
           + QByteArray::number(nType) + ",\"Value\":\"" + strValue.toUtf8() + "\"}";
}

// The thresholds are strings so that a test can store what no int holds, such as "1e12" or "12.9".
void writeAlarmTokens(const QString &strMin, const QString &strMax, const QString &strSwath,
                      int nEnabled)
{
    writeTokens({token("MAKEXYZ_DEPTH_MIN_THRESHOLD", 1, strMin),
                 token("MAKEXYZ_DEPTH_MAX_THRESHOLD", 1, strMax),
                 token("MAKEXYZ_DEPTH_SWATH_THRESHOLD", 1, strSwath),
                 token("MAKEXYZ_DEPTH_ALARMS_ENABLED", 2, QString::number(nEnabled))});
}

// The default shallowest depth of 12000 lies far beyond the swath thresholds used here, so fNadir
// alone decides unless a test passes both.
SRtdAlarmPing ping(float fNadir, float fShallowest = 12000.0f, bool bDetection = true)
{
    SRtdAlarmPing oPing;
    oPing.bHasDetection = bDetection;
    oPing.fNadirBelowTx = fNadir;
    oPing.fShallowestBelowTx = fShallowest;
    return oPing;
}

// Extra detections only: detections, but no valid beam and so no nadir under the vessel.
SRtdAlarmPing noNadir(float fShallowest)
{
    // The nadir of 0 would be under a minimum of 10, so a check that ignored bHasNadir would raise
    // the alarm and fail the test.
    SRtdAlarmPing oPing = ping(0.0f, fShallowest);
    oPing.bHasNadir = false;
    return oPing;
}

class DepthAlarmTest : public ::testing::Test
{
protected:
    // Rewritten before each test because setDepthAlarms() stores its settings in the tokens, where
    // they would outlast the test that made them.
    void SetUp() override { writeAlarmTokens("0", "0", "0", 0); }
    // Declared before m_oAlarm, whose initializer takes this view.
    CRecordingView m_oView;
    CRtdDepthAlarm m_oAlarm{m_oView};
};

TEST_F(DepthAlarmTest, MinimumThresholdRaisesAndEndsTheAlarm)
{
    m_oView.bDepthText = false;
    m_oAlarm.setDepthAlarms(true, 10, 0, 0);
    const SRtdAlarmPing oShallow = ping(9.5f);
    m_oAlarm.checkDepthAlarms(&oShallow);
    EXPECT_TRUE(m_oView.bRed);
    EXPECT_TRUE(m_oView.bDepthText);
    EXPECT_TRUE(m_oAlarm.isAlarmShown());

    // The limit itself is no alarm: 9.5 is under 10, 10.0 is not. Ending the alarm also hides the
    // depth text again, as it was before.
    const SRtdAlarmPing oAtLimit = ping(10.0f);
    m_oAlarm.checkDepthAlarms(&oAtLimit);
    EXPECT_FALSE(m_oView.bRed);
    EXPECT_FALSE(m_oView.bDepthText);
    EXPECT_FALSE(m_oAlarm.isAlarmShown());
}

TEST_F(DepthAlarmTest, EachThresholdAndItsOffValue)
{
    struct SCase {
        const char *szName;
        int nMin, nMax, nSwath;
        SRtdAlarmPing oPing;
        bool bAlarm;
    };
    // The rows with a detection but no alarm sit on a limit, have the threshold at 0 or below, or
    // lack a nadir. In "no detection" both depths of 1 break their limits of 10 and 8, so only the
    // missing detection keeps the plot from turning red.
    const SCase aCases[] = {
        {"swath 8, shallowest 7.9", 0, 0, 8, ping(50.0f, 7.9f), true},
        {"swath 8, shallowest 8.0", 0, 0, 8, ping(50.0f, 8.0f), false},
        {"swath 0 is off", 0, 0, 0, ping(50.0f, 0.5f), false},
        {"max 100, 100.5", 0, 100, 0, ping(100.5f), true},
        {"max 0 is off", 0, 0, 0, ping(11000.0f), false},
        {"min -5 is off", -5, 0, 0, ping(1.0f), false},
        {"no detection", 10, 0, 8, ping(1.0f, 1.0f, false), false},
        {"no nadir: no keel alarm", 10, 0, 0, noNadir(50.0f), false},
        {"no nadir: the swath still counts", 10, 0, 8, noNadir(7.9f), true},
    };
    for (const SCase &oCase : aCases) {
        SCOPED_TRACE(oCase.szName);
        // A fresh view and alarm for each row, so a red plot cannot carry over into the next.
        CRecordingView oView;
        CRtdDepthAlarm oAlarm(oView);
        oAlarm.setDepthAlarms(true, oCase.nMin, oCase.nMax, oCase.nSwath);
        oAlarm.checkDepthAlarms(&oCase.oPing);
        EXPECT_EQ(oView.bRed, oCase.bAlarm);
    }
}

TEST_F(DepthAlarmTest, DisablingOrAPingWithoutDetectionEndsARedPlot)
{
    // The text is already on before the alarm, so it must stay on afterwards; the second round
    // starts with it off and expects it off again.
    m_oView.bDepthText = true;
    m_oAlarm.setDepthAlarms(true, 10, 0, 0);
    const SRtdAlarmPing oShallow = ping(2.0f);
    m_oAlarm.checkDepthAlarms(&oShallow);
    ASSERT_TRUE(m_oView.bRed);
    // Disabling ends the red plot at once, without waiting for another ping.
    m_oAlarm.setDepthAlarms(false, 10, 0, 0);
    EXPECT_FALSE(m_oView.bRed);
    EXPECT_TRUE(m_oView.bDepthText);

    m_oView.bDepthText = false;
    m_oAlarm.setDepthAlarms(true, 10, 0, 0);
    m_oAlarm.checkDepthAlarms(&oShallow);
    ASSERT_TRUE(m_oView.bRed);
    // The depth of 2 is still under the minimum of 10, so it is the missing detection that ends
    // the alarm.
    const SRtdAlarmPing oEmpty = ping(2.0f, 2.0f, false);
    m_oAlarm.checkDepthAlarms(&oEmpty);
    EXPECT_FALSE(m_oView.bRed);
    EXPECT_FALSE(m_oView.bDepthText);

    m_oAlarm.checkDepthAlarms(nullptr); // no decoder: nothing changes
    EXPECT_FALSE(m_oView.bRed);
}

TEST_F(DepthAlarmTest, SettingsGoToTheTokensAndComeBackFromThem)
{
    m_oAlarm.setDepthAlarms(true, 12, 300, 8);
    CRecordingView oView;
    // Has its own view and gets no settings directly, so the values it reports after loading come
    // through the token store.
    CRtdDepthAlarm oReloaded(oView);
    oReloaded.loadFromTokens();
    EXPECT_TRUE(oReloaded.isEnabled());
    EXPECT_EQ(oReloaded.minimum(), 12);
    EXPECT_EQ(oReloaded.maximum(), 300);
    EXPECT_EQ(oReloaded.swath(), 8);
    EXPECT_EQ(g_oGetToken.getTokValueInt("MAKEXYZ_DEPTH_ALARMS_ENABLED"), 1);
    EXPECT_DOUBLE_EQ(g_oGetToken.getTokValueDouble("MAKEXYZ_DEPTH_SWATH_THRESHOLD"), 8.0);
}

TEST_F(DepthAlarmTest, TokenValuesBeyondTheIntRangeAreClamped)
{
    writeAlarmTokens("1e12", "-1e12", "12.9", 1);
    m_oAlarm.loadFromTokens();
    EXPECT_EQ(m_oAlarm.minimum(), std::numeric_limits<int>::max());
    EXPECT_EQ(m_oAlarm.maximum(), std::numeric_limits<int>::min());
    EXPECT_EQ(m_oAlarm.swath(), 12);
    // NaN has no int value and becomes 0, which switches a threshold off. Fractions are cut
    // towards zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(CRtdDepthAlarm::thresholdFromToken(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(CRtdDepthAlarm::thresholdFromToken(-7.9), -7);
}

} // namespace
