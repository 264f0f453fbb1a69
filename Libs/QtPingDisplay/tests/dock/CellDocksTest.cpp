// The seabed and stave docks on their real chains: settings, the dynamic-range steps, the
// logging switch and the configure sentence after a burst of resizes.
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"
#include "QtPingDisplay/QtSnrImgDisplayManager.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "RealTimeDisplay/RtdDatagramPool.h"

#include "ChartDockTest.h"
#include "Graphics/GclGraph.h"
#include "Graphics/GfxWidget.h"
#include "RtdDgmBuilder.h"
#include "TestEnvironment.h"
#include "PropertyBrowser/Property.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QResizeEvent>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The suite's wait, whose bound stretches under the sanitizers.
using vdsxtest::waitFor;

class CellDocksTest : public CChartDockTest
{
protected:
    CellDocksTest() : CChartDockTest(QStringLiteral("cell_docks.ini")) {}
    void TearDown() override
    {
        m_poSonar.reset();
        m_poStave.reset();
        CQtSnrImgDisplayManager::deleteInstance();
        CChartDockTest::TearDown();
    }
    CQtSnrImgDispFsm *sonarFsm() const
    {
        return CQtSnrImgDisplayManager::instance()->getInterface()->fsm();
    }
    std::unique_ptr<CQtSonarDisplay> m_poSonar;
    std::unique_ptr<CQtStaveDisplay> m_poStave;
};

} // namespace

TEST(SonarAutoWindow, RangesGiveTheirWindows)
{
    struct SCase {
        const char *szName;
        float fLow, fHigh;
        bool bDone;
        int nMin, nMax;
    };
    const SCase aCases[] = {
        {"narrow range widened", -40.0f, -35.0f, true, -48, -28},
        {"widened above 0 shifted down", -10.0f, 5.0f, true, -20, 0},
        {"30 dB kept as it is", -5.0f, 25.0f, true, -5, 24},
        {"no valid beams", 100000.0f, -100000.0f, false, 0, 0},
        {"not a number", std::nanf(""), -3.0f, false, 0, 0},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        int nMin = 0, nMax = 0;
        EXPECT_EQ(c.bDone, CQtSonarDisplay::autoWindow(c.fLow, c.fHigh, nMin, nMax));
        if (c.bDone) {
            EXPECT_EQ(c.nMin, nMin);
            EXPECT_EQ(c.nMax, nMax);
        }
    }
}

// A step that moves the window stores it and tells the processing unit at once, which scales
// the seabed image by it; a step that cannot move it sends nothing.
TEST_F(CellDocksTest, DynamicRangeStepsMoveTheSavedWindowAndSendIt)
{
    m_poSonar = std::make_unique<CQtSonarDisplay>(QStringLiteral("Seabed"));
    ASSERT_NE(nullptr, m_poSonar->display());
    CQtSonarDisplay &d = *m_poSonar;
    struct SCase {
        const char *szName;
        int nMin, nMax;
        void (CQtSonarDisplay::*pStep)();
        int nNewMin, nNewMax;
        int nSent;
    };
    const SCase aCases[] = {
        {"widen", -59, -1, &CQtSonarDisplay::onDRWiden, -60, 0, 1},
        {"widen at 0 does nothing", -60, 0, &CQtSonarDisplay::onDRWiden, -60, 0, 0},
        {"narrow a 1 dB window does nothing", -30, -29, &CQtSonarDisplay::onDRNarrow, -30, -29, 0},
        {"narrow", -30, -20, &CQtSonarDisplay::onDRNarrow, -29, -21, 1},
        {"up", -30, -20, &CQtSonarDisplay::onDRUp, -29, -19, 1},
        {"down at -60 does nothing", -60, -20, &CQtSonarDisplay::onDRDown, -60, -20, 0},
        {"down", -50, -20, &CQtSonarDisplay::onDRDown, -51, -21, 1},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.szName);
        d.settings().setSavedSetting(CQtSonarDisplay::eAmplMin, c.nMin);
        d.settings().setSavedSetting(CQtSonarDisplay::eAmplMax, c.nMax);
        const std::uint64_t nBefore = sonarFsm()->sendRequests();
        (d.*c.pStep)();
        EXPECT_EQ(c.nNewMin, d.settings().saved(CQtSonarDisplay::eAmplMin).toInt());
        EXPECT_EQ(c.nNewMax, d.settings().saved(CQtSonarDisplay::eAmplMax).toInt());
        EXPECT_EQ(nBefore + std::uint64_t(c.nSent), sonarFsm()->sendRequests());
        if (c.nSent) {
            int nMin = 0, nMax = 0;
            d.display()->getAmplMin(nMin);
            d.display()->getAmplMax(nMax);
            EXPECT_EQ(c.nNewMin, nMin) << "the sentence carries the display's window";
            EXPECT_EQ(c.nNewMax, nMax);
        }
    }
}

// The automatic step runs every 10 s and mostly lands on the window there is: that stores and
// sends nothing, so an edit on the settings page not yet applied stays. A window it moves is
// stored and sent.
TEST_F(CellDocksTest, AutomaticStepOnTheSameWindowKeepsThePageEdits)
{
    writeFile("[Sonar]\nAmplMin=-30\nAmplMax=-10\nAutoAmpScale=true\n");
    m_poSonar = std::make_unique<CQtSonarDisplay>(QStringLiteral("Seabed"));
    m_poSonar->setTimerIntervals(50, 1000000);
    CQtSonarDisplay &d = *m_poSonar;
    // Every beam at -20 dB: the automatic window is -30 .. -10.
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", nullptr, 0x10, 1};
    for (uint16_t nPing : {uint16_t(1), uint16_t(2)}) {
        const rtdtest::Bytes oPing = rtdtest::buildMpd(rtdtest::makeMpdPing(40, nPing));
        void *p = CRtdDatagramPool::copy(oPing.data(), oPing.size());
        if (oDepth.store(p, long(oPing.size())))
            CRtdDatagramPool::release(p);
    }
    CQtSnrImgDisplayManager::instance()->getInterface()->setDepthBuffer(&oDepth);
    d.settingsPage();
    CProperty *poAuto = d.settings()
                            .settingEditors()
                            .value(SDisplaySettingKey{9, CQtSonarDisplay::eAutoAmpScale})
                            .poProperty;
    ASSERT_NE(nullptr, poAuto);
    poAuto->setValue(false); // the operator's edit, not applied yet

    const std::uint64_t nBefore = sonarFsm()->sendRequests();
    d.onDRAuto();
    EXPECT_EQ(nBefore, sonarFsm()->sendRequests());
    EXPECT_FALSE(poAuto->value().toBool()) << "the edit stays";

    d.settings().setSavedSetting(CQtSonarDisplay::eAmplMin, -50);
    d.settings().setSavedSetting(CQtSonarDisplay::eAmplMax, -40);
    d.display()->setAmplMin(-50);
    d.display()->setAmplMax(-40);
    d.onDRAuto();
    EXPECT_EQ(nBefore + 1, sonarFsm()->sendRequests());
    EXPECT_EQ(-30, d.settings().saved(CQtSonarDisplay::eAmplMin).toInt());
    EXPECT_EQ(-10, d.settings().saved(CQtSonarDisplay::eAmplMax).toInt());
    CQtSnrImgDisplayManager::instance()->getInterface()->setDepthBuffer(nullptr);
}

// Every row keeps the window it was drawn in: the automatic window is taken as soon as the
// first pings give a range, not a period later, so the picture does not begin with rows in
// the saved window; the processing unit hears of it in a configure sentence.
TEST_F(CellDocksTest, AutomaticWindowIsTakenAtTheFirstPingsNotAPeriodLater)
{
    writeFile("[Sonar]\nAmplMin=-50\nAmplMax=-40\nAutoAmpScale=true\n");
    m_poSonar = std::make_unique<CQtSonarDisplay>(QStringLiteral("Seabed"));
    m_poSonar->setTimerIntervals(50, 1000000);
    CQtSonarDisplay &d = *m_poSonar;
    ASSERT_TRUE(d.isAutoScaling());
    const std::uint64_t nBefore = sonarFsm()->sendRequests();
    // Every beam at -20 dB: the automatic window is -30 .. -10.
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", nullptr, 0x10, 1};
    const rtdtest::Bytes oPing = rtdtest::buildMpd(rtdtest::makeMpdPing(40, 1));
    void *p = CRtdDatagramPool::copy(oPing.data(), oPing.size());
    if (oDepth.store(p, long(oPing.size())))
        CRtdDatagramPool::release(p);
    CQtSnrImgDisplayManager::instance()->getInterface()->setDepthBuffer(&oDepth);
    const auto window = [&] {
        int nMin = 0, nMax = 0;
        d.display()->getAmplMin(nMin);
        d.display()->getAmplMax(nMax);
        return std::make_pair(nMin, nMax);
    };
    EXPECT_TRUE(waitFor([&] { return window() == std::make_pair(-30, -10); }))
        << "the window is still " << window().first << " .. " << window().second;
    EXPECT_TRUE(waitFor([&] { return sonarFsm()->sendRequests() > nBefore; }))
        << "no configure sentence with the new window";
    EXPECT_TRUE(d.isAutoScaling()) << "the automatic scaling goes on";
    CQtSnrImgDisplayManager::instance()->getInterface()->setDepthBuffer(nullptr);
}

TEST_F(CellDocksTest, SonarSettingsReachTheDisplayAndApplyWritesTheGroup)
{
    writeFile("[Sonar]\nPaused=true\nCellSize=4\nAcrossMin=3e7\nAmplMax=-3\nAmplMin=-70\n"
              "AutoAmpScale=false\n");
    m_poSonar = std::make_unique<CQtSonarDisplay>(QStringLiteral("Seabed"));
    CRtdSonarImageDisplay &s = *m_poSonar->display();
    EXPECT_TRUE(s.m_bPaused);
    EXPECT_EQ(1u, s.getCellSize()) << "a cell size of 4 in the file changes nothing";
    EXPECT_EQ(INT_MAX, s.m_nAcrossMin) << "held, not converted undefined";
    int nMax = 0, nMin = 0;
    s.getAmplMax(nMax);
    s.getAmplMin(nMin);
    EXPECT_EQ(-3, nMax);
    EXPECT_EQ(-70, nMin);
    EXPECT_FALSE(m_poSonar->isAutoScaling());
    m_poSonar->settings().setSavedSetting(CQtSonarDisplay::eAmplMax, -9);
    m_poSonar->settingsPage(); // Apply takes the page's editors
    m_poSonar->onApply();
    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    EXPECT_TRUE(oFile.contains(QStringLiteral("Sonar/AmplMax")));
    EXPECT_TRUE(oFile.contains(QStringLiteral("Sonar/AutoAmpScale")));
}

TEST_F(CellDocksTest, BurstOfResizesSendsOneConfigureSentence)
{
    m_poSonar = std::make_unique<CQtSonarDisplay>(QStringLiteral("Seabed"));
    m_poSonar->setTimerIntervals(30, 10000);
    ASSERT_TRUE(m_poSonar->hasResizeTimer());
    const std::uint64_t nBefore = sonarFsm()->sendRequests();
    for (int w : {200, 210, 220}) {
        // The picture takes the new width as the dock does, and with it the sentence.
        m_poSonar->display()->setWindowRegion(0u, 0u, unsigned(w), 100u);
        QResizeEvent oEvent(QSize(w, 100), QSize(w - 10, 100));
        QCoreApplication::sendEvent(m_poSonar.get(), &oEvent);
    }
    EXPECT_EQ(nBefore, sonarFsm()->sendRequests()) << "nothing before the timer";
    ASSERT_TRUE(waitFor([&] { return sonarFsm()->sendRequests() > nBefore; }));
    EXPECT_EQ(nBefore + 1, sonarFsm()->sendRequests());
}

TEST_F(CellDocksTest, StaveLoggingEmitsOnChangeOnly)
{
    writeFile("[Stave]\nLogging=true\nStartRngMode=1\nStopRngMode=1\nStartRng=70000\n");
    m_poStave = std::make_unique<CQtStaveDisplay>(QStringLiteral("Stave"));
    CRtdStaveDisplay *poDisplay = m_poStave->display();
    ASSERT_NE(nullptr, poDisplay);
    EXPECT_TRUE(poDisplay->m_bLogging);
    EXPECT_FALSE(poDisplay->isLegendVisible(1)) << "no NOT LOGGING banner while logging";
    EXPECT_EQ(2, poDisplay->m_nSampleMinMode) << "Auto 90";
    EXPECT_EQ(1, poDisplay->m_nSampleMaxMode) << "Auto Once";
    EXPECT_EQ(65535, poDisplay->m_nFixedSampleMin) << "held at the last sample, not wrapped";

    QSignalSpy oSpy(m_poStave.get(), &CQtStaveDisplay::toggleStaveLogging);
    poDisplay->m_bLogging = false;
    poDisplay->setLegendVisible(true, 1);
    m_poStave->reloadSettings();
    ASSERT_EQ(1, oSpy.count());
    EXPECT_TRUE(oSpy.at(0).at(0).toBool());
    EXPECT_FALSE(poDisplay->isLegendVisible(1));
    m_poStave->reloadSettings();
    EXPECT_EQ(1, oSpy.count()) << "an unchanged switch sends nothing";

    writeFile("[Stave]\nStartRngMode=2\nStopRngMode=2\n");
    m_poStave->reloadSettings();
    EXPECT_EQ(1, poDisplay->m_nSampleMinMode) << "Auto Once";
    EXPECT_EQ(2, poDisplay->m_nSampleMaxMode) << "Fixed";
}

// Shown beside a dock that already fills most of the right-hand area, the stave dock still
// opens as high as its chart's margins and a strip of plot: not as a sliver with the colour
// scale and the axis labels lying over the image.
TEST_F(CellDocksTest, StaveDockOpensTallEnoughForItsChart)
{
    QMainWindow oWindow;
    oWindow.setCentralWidget(new QWidget);
    auto *poNumbers = new QDockWidget(QStringLiteral("Numerical Display"));
    auto *poFiller = new QWidget;
    poFiller->setMinimumHeight(360);
    poNumbers->setWidget(poFiller);
    oWindow.addDockWidget(Qt::RightDockWidgetArea, poNumbers);
    // The window owns the dock from here on.
    auto *poStave = new CQtStaveDisplay(QStringLiteral("Stave"), &oWindow);
    oWindow.addDockWidget(Qt::RightDockWidgetArea, poStave);
    poStave->hide();
    oWindow.resize(800, 460);
    oWindow.show();
    poStave->show();
    const CRtdStaveDisplay *poDisplay = poStave->display();
    ASSERT_NE(nullptr, poDisplay);
    int nMinWidth = 0, nWanted = 0;
    poDisplay->getMinimumViewSize(CGfxWidget::kMinPlotPixels, nMinWidth, nWanted);
    const CGfxWidget *poChart = poStave->getGfxWidget();
    EXPECT_TRUE(waitFor([&] { return poChart->isVisible() && poChart->height() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_GE(poChart->height() * poChart->devicePixelRatioF(), nWanted);
    EXPECT_GE(poChart->minimumSizeHint().height() * poChart->devicePixelRatioF(), nWanted);
}
