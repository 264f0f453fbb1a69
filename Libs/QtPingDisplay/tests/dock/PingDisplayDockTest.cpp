// The dock family's shared steps on a dock without a display: settings page built from the
// table, Apply and Cancel through the page's buttons, save through the dock base, palette.
#include "QtPingDisplay/PingDisplayDock.h"
#include "QtPingDisplay/PingOpt2Dlg.h"

#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <utility>

namespace {

constexpr int kDockPointSize = 10;
constexpr int kDockAxes = 1;

// PointSize has load default 3 and page default 4, so a test can see which one reached the display
// or the page. Returned by value, so a test can change its copy before building a dock.
CPingDisplayDock::SFamily family()
{
    CPingDisplayDock::SFamily oFamily;
    oFamily.nDisplayId = 2;
    oFamily.strGroup = QStringLiteral("CrossTrack");
    oFamily.strPageTitle = QStringLiteral("Cross Track Settings");
    oFamily.vecTable = {
        {kDockAxes, "Axes", SDisplaySetting::kBool, true, {}, "Show/Hide", {}, "Axes", {}},
        {kDockPointSize,
         "PointSize",
         SDisplaySetting::kInt,
         3,
         4,
         "General",
         {},
         "Point Size",
         QVariantList{1, 10}},
    };
    return oFamily;
}

// Stands in for a concrete dock: instead of driving a display it records what the base class hands
// to the two overrides, so the tests can check the values and how often they came.
class CTestDock : public CPingDisplayDock
{
public:
    explicit CTestDock(SFamily oFamily = family())
        : CPingDisplayDock(QStringLiteral("Cross Track"), nullptr, {}, Qt::AllDockWidgetAreas,
                           std::move(oFamily))
    {
        // Loading fills the saved values that the page shows and applySettings reads, so it comes
        // first. The calls are made here because a virtual call from the base constructor would
        // not reach this class's overrides.
        loadSettings();
        createSettingsPage();
        applySettings();
    }
    // Adds one entry for each call, the first from the constructor, so the list's length counts
    // the applies.
    void applySettings() override { lstApplied << getSavedSetting(kDockPointSize).toInt(); }
    void applyScheme(int nCode, float fBrightness) override
    {
        nCode_ = nCode;
        fBrightness_ = fBrightness;
    }
    // The 2 must match nDisplayId in family(), or the lookup finds no editor.
    CProperty *editor(int nId)
    {
        return m_mapSettings.value(SDisplaySettingKey{2, nId}).poProperty;
    }
    // Goes through the page's real button, so the connection from button to dock is tested along
    // with the handler.
    void click(QDialogButtonBox::StandardButton eButton)
    {
        settingsPage()->buttonBox()->button(eButton)->click();
    }

    QList<int> lstApplied;
    // Neither start value belongs to a scheme expected below, so an applyScheme that never ran
    // would show.
    int nCode_ = -1;
    float fBrightness_ = -1.0f;
};

class PingDisplayDockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(platform::getProgramDataDir());
        CGfxDockWidget::setDisplaySettingsFileName(QStringLiteral("dock_ping.ini"));
        QFile::remove(CGfxDockWidget::getDisplaySettingsPath());
    }
    void TearDown() override { QFile::remove(CGfxDockWidget::getDisplaySettingsPath()); }
};

TEST_F(PingDisplayDockTest, ConstructionAppliesLoadDefaultsAndThePageShowsThem)
{
    CTestDock oDock;
    EXPECT_EQ(oDock.lstApplied, QList<int>{3});
    ASSERT_NE(oDock.settingsPage(), nullptr);
    EXPECT_EQ(oDock.settingsPage()->windowTitle(), QStringLiteral("Cross Track Settings"));
    EXPECT_TRUE(oDock.settingsPage()->isFloating());
    EXPECT_FALSE(oDock.settingsPage()->isVisible());
    // The load default 3, not the page default 4: the page shows what the display was given.
    EXPECT_EQ(oDock.editor(kDockPointSize)->value().toInt(), 3);
    EXPECT_EQ(oDock.getDisplayId(), 2);
    EXPECT_FALSE(QFile::exists(CGfxDockWidget::getDisplaySettingsPath()));
}

TEST_F(PingDisplayDockTest, ApplyReachesTheDisplayNotTheFileAndCancelGivesTheLastApply)
{
    CTestDock oDock;
    oDock.onShowHide();
    EXPECT_TRUE(oDock.settingsPage()->isVisible());
    oDock.editor(kDockPointSize)->setValue(6);
    oDock.click(QDialogButtonBox::Apply);
    // A second Apply, so that Cancel has to return 8 and not the value from construction, 3, or
    // the first Apply, 6.
    oDock.editor(kDockPointSize)->setValue(8);
    oDock.click(QDialogButtonBox::Apply);
    EXPECT_EQ(oDock.lstApplied, (QList<int>{3, 6, 8}));
    EXPECT_FALSE(QFile::exists(CGfxDockWidget::getDisplaySettingsPath()));

    oDock.editor(kDockPointSize)->setValue(2);
    oDock.click(QDialogButtonBox::Cancel);
    EXPECT_EQ(oDock.editor(kDockPointSize)->value().toInt(), 8);
    EXPECT_FALSE(oDock.settingsPage()->isVisible());
    // One entry from construction and two from Apply; Cancel puts back the editors without
    // applying again.
    EXPECT_EQ(oDock.lstApplied.size(), 3);

    // Writes the applied 8, since Cancel has already discarded the 2.
    oDock.saveSettings(oDock.group(), true);
    QSettings oFile(CGfxDockWidget::getDisplaySettingsPath(), QSettings::IniFormat);
    EXPECT_EQ(oFile.value(QStringLiteral("CrossTrack/PointSize")).toInt(), 8);
    EXPECT_EQ(oFile.value(QStringLiteral("CrossTrack/Axes")).toString(), QStringLiteral("true"));
}

TEST_F(PingDisplayDockTest, ReloadAfterALayoutLoadMovesTheNewFileToDisplayAndEditors)
{
    CTestDock oDock;
    QFile oFile(QDir(platform::getProgramDataDir()).filePath(QStringLiteral("harbour_ping.ini")));
    ASSERT_TRUE(oFile.open(QIODevice::WriteOnly));
    oFile.write("[CrossTrack]\nPointSize=9\n");
    // Closed first so that the text is on disk, not in the QFile's buffer, when the dock reads it.
    oFile.close();
    // The layout name "harbour" selects harbour_ping.ini, the file written above; reloadSettings
    // then reads it. The 9 differs from both defaults, 3 and 4.
    CGfxDockWidget::setDisplaySettingsLayout(QStringLiteral("harbour"));
    oDock.reloadSettings();
    EXPECT_EQ(oDock.lstApplied.last(), 9);
    EXPECT_EQ(oDock.editor(kDockPointSize)->value().toInt(), 9);
    oFile.remove();
}

TEST_F(PingDisplayDockTest, PaletteModesGiveTheirSchemes)
{
    CTestDock oDock;
    struct SCase {
        int nMode;
        int nCode;
        float fBrightness;
    };
    for (const SCase &oCase : {SCase{0, 0, 1.0f}, SCase{3, 0, 1.0f}, SCase{1, 3, 0.5f}}) {
        SCOPED_TRACE(oCase.nMode);
        // The dock has to pass on both parts of the scheme: mode 1 gives code 3 at brightness 0.5.
        oDock.applyPalette(oCase.nMode);
        EXPECT_EQ(oDock.nCode_, oCase.nCode);
        EXPECT_FLOAT_EQ(oDock.fBrightness_, oCase.fBrightness);
    }
}

TEST_F(PingDisplayDockTest, RebuildingThePageReplacesTheOldOne)
{
    CTestDock oDock;
    // A QPointer turns null once its object is destroyed, so the check after the rebuild shows
    // that the old page is gone at once, without waiting for the event loop.
    QPointer<CPingOpt2Dlg> poOld = oDock.settingsPage();
    oDock.createSettingsPage();
    EXPECT_TRUE(poOld.isNull());
    EXPECT_EQ(oDock.settingsPage()->findChildren<QObject *>().isEmpty(), false);
    // Still one entry for each of the two table rows after the second build.
    EXPECT_EQ(oDock.settings().settingEditors().size(), 2);
}

TEST_F(PingDisplayDockTest, PageTakesTheFamilysObjectNameAcrossRebuilds)
{
    // family() sets no object name, so this dock shows the default one.
    CTestDock oDefault;
    EXPECT_EQ(oDefault.settingsPage()->objectName(), QStringLiteral("m_Dock"));
    CPingDisplayDock::SFamily oFamily = family();
    oFamily.strPageObjectName = QStringLiteral("m_DockOther");
    CTestDock oNamed(oFamily);
    // The constructor has already built a page once; this second build shows that the name is
    // given again to the new page.
    oNamed.createSettingsPage();
    EXPECT_EQ(oNamed.settingsPage()->objectName(), QStringLiteral("m_DockOther"));
}

TEST_F(PingDisplayDockTest, ContextMenuStartsWithSettings)
{
    CTestDock oDock;
    QMenu oMenu;
    oDock.addContextMenuEntries(&oMenu);
    ASSERT_FALSE(oMenu.actions().isEmpty());
    EXPECT_EQ(oMenu.actions().first()->text(), QStringLiteral("Settings"));
    // Triggering the action runs its handler without the menu being opened, so the test needs no
    // mouse or popup.
    oMenu.actions().first()->trigger();
    EXPECT_TRUE(oDock.settingsPage()->isVisible());
}

} // namespace
