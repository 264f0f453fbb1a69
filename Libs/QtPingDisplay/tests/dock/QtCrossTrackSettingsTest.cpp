// The cross-track dock's settings table through the shared settings flow, on a real INI file.
#include "Graphics/GfxDockWidget.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"

#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {
using namespace crosstrack;

class CrossTrackSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder may not exist yet on a new machine, and the settings file could then not be
        // written.
        QDir().mkpath(platform::getProgramDataDir());
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("crosstrack_ping.ini"));
        // A file left by an aborted run would spoil the tests that expect the group to be missing.
        QFile::remove(pingDispFilePath());
    }
    void TearDown() override { QFile::remove(pingDispFilePath()); }
    void build(int nDepthTextRef = 1)
    {
        m_poSettings = std::make_unique<CPingDispSettings>(kDisplayId, QString::fromLatin1(kGroup),
                                                           settingsTable(nDepthTextRef));
        // Loading comes before filling, because the page shows the values saved at that moment.
        // The page is given the settings object's own maps, so the editors it creates can be found
        // again through settingEditors.
        m_poSettings->loadSettings();
        m_poPage = std::make_unique<CPingOpt2Dlg>(nullptr, &m_poSettings->settingEditors(),
                                                  &m_poSettings->savedSettings());
        m_poSettings->fillPage(*m_poPage);
    }
    // This reads what the page displays, which may differ from the saved value when the editor has
    // clamped it. The id must belong to a setting already on the page.
    QVariant shown(int nId) const
    {
        return m_poSettings->settingEditors()
            .value(SDisplaySettingKey{kDisplayId, nId})
            .poProperty->value();
    }
    std::unique_ptr<CPingDispSettings> m_poSettings;
    std::unique_ptr<CPingOpt2Dlg> m_poPage;
};

TEST_F(CrossTrackSettingsTest, MissingGroupGivesTheStartStateOnTheDisplayAndThePage)
{
    build();
    struct SCase {
        int nId;
        QVariant vLoaded;
    };
    for (const SCase &oCase :
         {SCase{eAxes, true}, SCase{eGridLines, true}, SCase{eDepthTxt, true},
          SCase{eLegend, false}, SCase{eDepthAlarms, false}, SCase{eAcrossUnits, 1},
          SCase{ePointSize, 3}, SCase{eScalingModeDepth, 0}, SCase{eScalingFactor, 2},
          SCase{eCompress, true}, SCase{eMinDepthSwath, 0}, SCase{eMaxDepthKeel, 1000}}) {
        SCOPED_TRACE(oCase.nId);
        EXPECT_EQ(m_poSettings->saved(oCase.nId), oCase.vLoaded);
    }
    // The large nadir depth and the keel limit as the display has them, not the page's
    // own defaults, which a save would otherwise write over them.
    EXPECT_TRUE(shown(eDepthTxt).toBool());
    EXPECT_EQ(shown(eMaxDepthKeel).toInt(), 1000);
    EXPECT_EQ(shown(eMinDepthSwath).toInt(), 0);
    // The headings on the page are not counted, since only settings get an entry in the editor
    // map.
    EXPECT_EQ(m_poSettings->settingEditors().size(), 32);
}

TEST_F(CrossTrackSettingsTest, SwathStoredAs1000ShowsAndAppliesAs500)
{
    QFile oFile(pingDispFilePath());
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.write("[CrossTrack]\nMinDepthSwath=1000\n");
    // Closing writes the buffered text out, so that build finds it when it reads the file.
    oFile.close();
    build();
    // The editor stops at 500, so the stored 1000 is clamped as soon as the page is filled.
    EXPECT_EQ(shown(eMinDepthSwath).toInt(), 500);
    // Saving takes the value from the editor, so the saved setting changes from 1000 to 500
    // without the operator touching it.
    m_poSettings->saveSettings(false);
    EXPECT_EQ(m_poSettings->saved(eMinDepthSwath).toInt(), 500);
}

TEST_F(CrossTrackSettingsTest, DepthTextLabelFollowsItsReference)
{
    build(1);
    EXPECT_EQ(m_poSettings->settingEditors()
                  .value(SDisplaySettingKey{kDisplayId, eDepthTxt})
                  .poProperty->propertyName(),
              QStringLiteral("Depth Text Re Waterline"));
    // The label is chosen when the table is made, so a different reference needs a new table and a
    // newly filled page.
    build(2);
    EXPECT_EQ(m_poSettings->settingEditors()
                  .value(SDisplaySettingKey{kDisplayId, eDepthTxt})
                  .poProperty->propertyName(),
              QStringLiteral("Depth Text Re Transducer"));
}

TEST(CrossTrackScalingFactor, RangeFlagMakesEqualFactorsDiffer)
{
    float fQuarter = 0.0f, fPercent = 0.0f;
    // Starting from -1, a flag that was never written would differ from both valid values, 0 and
    // 1.
    int nQuarterFine = -1, nPercentFine = -1;
    ASSERT_TRUE(scalingFactor(0, fQuarter, nQuarterFine)); // "x .25"
    ASSERT_TRUE(scalingFactor(8, fPercent, nPercentFine)); // "25%"
    EXPECT_FLOAT_EQ(fQuarter, fPercent);
    // Index 0 and index 8 both give 0.25, but with fine flags 0 and 1. The comparison must include
    // the flag, or switching between "x .25" and "25%" would count as no change and never be
    // applied.
    EXPECT_FALSE(sameScalingFactor(fQuarter, nQuarterFine, fPercent, nPercentFine));
    EXPECT_TRUE(sameScalingFactor(fQuarter, nQuarterFine, 0.25f, 0));
    float fUnused = 0.0f;
    int nUnused = 0;
    // An index on either side of the list is refused by the return value, so callers must check it
    // before using the two results.
    EXPECT_FALSE(scalingFactor(12, fUnused, nUnused));
    EXPECT_FALSE(scalingFactor(-1, fUnused, nUnused));
    // A setting added to the table without a place in the apply order, or the reverse, makes the
    // two sizes differ.
    EXPECT_EQ(applyOrder().size(), settingsTable(1).size());
}

} // namespace
