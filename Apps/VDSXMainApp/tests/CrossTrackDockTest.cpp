// The window's "Cross Track" dock is the real one: it shows the ping displays' cross-track
// display, the window sets what the dock reads, and what the surveyor set on its page is
// there again after a restart.

#include "MainWindowFixture.h"

#include "VDSXMainApp/SettingsApplication.h"

#include "Graphics/GfxDockWidget.h"
#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "PropertyBrowser/Property.h"
#include "QtAppFramework/SettingsGroup.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdDisplay.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

void setDockAppSetting(int nId, bool bValue)
{
    CSettingsManager::instance()->setValue(CSettingsGroup::Application, nId, bValue, true);
}

CQtCrossTrackDisplay *crossTrackDock(CMainWindow *poWindow)
{
    return poWindow->findChild<CQtCrossTrackDisplay *>(QStringLiteral("crossTrackDockWidget"));
}

SDisplaySetting *settingOf(CQtCrossTrackDisplay *poDock, int nSettingId)
{
    auto &mapSettings = poDock->settingEntries();
    auto it = mapSettings.find(SDisplaySettingKey{poDock->getDisplayId(), nSettingId});
    return it == mapSettings.end() ? nullptr : &it.value();
}

} // namespace

TEST(CrossTrackDock, WindowBuildsTheRealDockOnTheInterfacesDisplay)
{
    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    CQtCrossTrackDisplay *poDock = crossTrackDock(poWindow);
    ASSERT_NE(poDock, nullptr);
    CQtPingDisplayInterface *poPing = CQtPingDisplayManager::instance()->getInterface();
    ASSERT_NE(poPing->createDisplay(2, false), nullptr);
    ASSERT_NE(poDock->display(), nullptr);
    // The colour map of the start-up reaches the interface the display reads it through.
    ASSERT_NE(poPing->crossTrackColorMap(), nullptr);
    EXPECT_EQ(g_nDockTitleOffset, poDock->style()->pixelMetric(QStyle::PM_TitleBarHeight) - 4);
}

// A colour applied on the page is written when the window closes with SaveOnClose, and the
// next window's dock shows it again.
TEST(CrossTrackDock, ColourAppliedOnThePageSurvivesARestart)
{
    const QColor oChosen(10, 20, 30);
    uint32_t nShownBefore = 0;
    // An earlier run in this process may have left the colour saved.
    QFile::remove(QDir(platform::getProgramDataDir()).filePath(QStringLiteral("ct_ping.ini")));
    QSettings(platform::getGuiIniPath(), QSettings::IniFormat)
        .remove(QStringLiteral("RUNTIME/PingDispFile"));
    {
        CMainWindowFixture oFixture;
        CMainWindow *poWindow = oFixture.build();
        setDockAppSetting(CSettingsApplication::ExitConfirm, false);
        setDockAppSetting(CSettingsApplication::SaveOnClose, true);
        poWindow->setLayoutFilePath(QDir(vdsxtest::sandboxDir()).filePath("ct.dsx5"));
        CQtCrossTrackDisplay *poDock = crossTrackDock(poWindow);
        ASSERT_NE(poDock, nullptr);
        ASSERT_NE(poDock->display(), nullptr);
        poDock->onShowHide();
        SDisplaySetting *poSetting = settingOf(poDock, crosstrack::eBackgroundAC);
        ASSERT_NE(poSetting, nullptr);
        ASSERT_NE(poSetting->poProperty, nullptr);
        const uint32_t nDefault = poDock->display()->CRtdDisplay::getBackground();
        poSetting->poProperty->setValue(oChosen);
        poDock->onApply();
        nShownBefore = poDock->display()->CRtdDisplay::getBackground();
        ASSERT_NE(nShownBefore, nDefault) << "Apply changes the display";
        poWindow->close();
        ASSERT_TRUE(
            vdsxtest::waitFor([&] { return oFixture.requestsAfterFirstView().size() >= 2; }));
        oFixture.settle();
    }
    EXPECT_EQ(platform::getGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("PingDispFile"))
                  .toString(),
              QStringLiteral("ct_ping.ini"));

    CMainWindowFixture oFixture;
    CMainWindow *poWindow = oFixture.build();
    EXPECT_EQ(CGfxDockWidget::getDisplaySettingsFileName(), QStringLiteral("ct_ping.ini"));
    CQtCrossTrackDisplay *poDock = crossTrackDock(poWindow);
    ASSERT_NE(poDock, nullptr);
    ASSERT_NE(poDock->display(), nullptr);
    EXPECT_EQ(poDock->display()->CRtdDisplay::getBackground(), nShownBefore);
    EXPECT_EQ(poDock->getSavedSetting(crosstrack::eBackgroundAC).toUInt(), oChosen.rgb());
    setDockAppSetting(CSettingsApplication::SaveOnClose, false);
}
