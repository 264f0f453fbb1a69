// The beam-intensity, scope and sound-velocity-profile docks on a real ping-display
// interface and the real displays: start states, settings, menus, mouse and wheel.
#include "QtPingDisplay/QtBeamIntensityDisplay.h"
#include "QtPingDisplay/QtSVPDisplay.h"
#include "QtPingDisplay/QtScopeDisplay.h"

#include "ChartDockTest.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShLine.h"
#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds the three docks for the tests, which build the ones they need themselves. A dock reads its
// stored group while it is constructed, so a test that wants other settings writes the file first
// and builds the dock afterwards.
class QtPlotDocksTest : public CChartDockTest
{
protected:
    QtPlotDocksTest() : CChartDockTest(QStringLiteral("plot_docks.ini")) {}
    // Destroys the docks before the base fixture is taken down. Left to the member destructors,
    // they would live on until the fixture object itself is deleted, which is after TearDown has
    // run.
    void TearDown() override
    {
        m_poBeam.reset();
        m_poScope.reset();
        m_poSvp.reset();
        CChartDockTest::TearDown();
    }
    // Fills a throwaway menu from the dock and returns the texts in menu order, with "-" for a
    // separator. One list comparison thus covers wording, order and grouping, and an added or
    // moved entry fails the test.
    static QStringList menuTexts(CPingDisplayDock &oDock)
    {
        QMenu oMenu;
        oDock.addContextMenuEntries(&oMenu);
        QStringList lst;
        for (QAction *po : oMenu.actions())
            lst << (po->isSeparator() ? QStringLiteral("-") : po->text());
        return lst;
    }
    std::unique_ptr<CQtBeamIntensityDisplay> m_poBeam;
    std::unique_ptr<CQtScopeDisplay> m_poScope;
    std::unique_ptr<CQtSVPDisplay> m_poSvp;
};

// Clears the lowest byte, so that two colours differing only there compare equal: 0x0000FF80 and
// 0x0000FFFF both give 0x0000FF00. The remaining bytes are red, green and blue from the top down,
// the same layout the displays use for their own colours.
std::uint32_t packed(CGfxShShape *po)
{
    std::uint32_t n = 0;
    po->getColorPacked(n);
    return n & 0xFFFFFF00u;
}

// Writes no settings before building the docks, so the values below are the ones a dock falls back
// on when its group is missing.
TEST_F(QtPlotDocksTest, MissingGroupsGiveTheStartStates)
{
    m_poBeam = std::make_unique<CQtBeamIntensityDisplay>(QStringLiteral("Beam Intensity"), 1);
    m_poScope = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
    m_poSvp = std::make_unique<CQtSVPDisplay>(QStringLiteral("Sound Velocity Profile"));

    CRtdBeamIntensityDisplay *poBeam = m_poBeam->display();
    ASSERT_NE(nullptr, poBeam);
    EXPECT_EQ(1, m_poBeam->getDisplayId());
    EXPECT_EQ(QStringLiteral("BeamIntensity"), m_poBeam->group());
    EXPECT_TRUE(poBeam->isActive());
    EXPECT_TRUE(poBeam->getAxesVisible());
    EXPECT_TRUE(poBeam->getGridVisible());
    EXPECT_FALSE(poBeam->isLegendVisible(0));
    EXPECT_TRUE(poBeam->getQualityMode()) << "applying always sets the quality-factor mode";
    EXPECT_EQ(0xD8D8D800u, poBeam->getForeground());
    // The qualified name calls the CRtdDisplay version directly, whatever a derived class declares
    // under the same name.
    EXPECT_EQ(0u, poBeam->CRtdDisplay::getBackground());
    EXPECT_EQ(0u, poBeam->getMarginColor());
    EXPECT_EQ(0xF0F0F000u, poBeam->getGridColor());
    // Red is the top byte, then green, then blue, with the lowest byte 0: series 1 is pure red and
    // series 2 pure green.
    EXPECT_EQ(0x1E90FF00u, poBeam->getSeriesColor(0));
    EXPECT_EQ(0xFF000000u, poBeam->getSeriesColor(1));
    EXPECT_EQ(0x00FF0000u, poBeam->getSeriesColor(2));
    EXPECT_EQ((QStringList{"Settings"}), menuTexts(*m_poBeam));
    ASSERT_NE(nullptr, m_poBeam->settingsPage());
    EXPECT_EQ(QStringLiteral("m_DockBeamIntensity"), m_poBeam->settingsPage()->objectName());

    CRtdScopeDisplay *poScope = m_poScope->display();
    ASSERT_NE(nullptr, poScope);
    EXPECT_EQ(7, m_poScope->getDisplayId());
    EXPECT_EQ(CRtdScopeDisplay::kAutoMode, poScope->m_nStartRangeMode);
    EXPECT_EQ(CRtdScopeDisplay::kAutoMode, poScope->m_nStopRangeMode);
    // Axis 2 takes its count from YDivisions and axis 0 from XDivisions, as the test with the
    // stored groups shows.
    EXPECT_EQ(8, poScope->getAxisDivisions(2));
    EXPECT_EQ(10, poScope->getAxisDivisions(0));
    EXPECT_FALSE(poScope->isLegendVisible(0));
    EXPECT_FALSE(poScope->isLegendVisible(1));
    EXPECT_EQ(0, poScope->getDataAsPoints());
    EXPECT_EQ(0x0000FF00u, packed(poScope->getLine(CRtdScopeDisplay::kAmplitude)));
    EXPECT_EQ(0x00FFFF00u, packed(poScope->getLine(CRtdScopeDisplay::kFiltAmplitude)));
    EXPECT_EQ((QStringList{"Settings", "Toggle Pause", "-", "Reset Zoom", "Auto Scale", "Auto Once",
                           "Fixed Scale"}),
              menuTexts(*m_poScope));
    EXPECT_EQ(QStringLiteral("m_DockScope"), m_poScope->settingsPage()->objectName());

    CRtdSVPDisplay *poSvp = m_poSvp->display();
    ASSERT_NE(nullptr, poSvp);
    EXPECT_EQ(6, m_poSvp->getDisplayId());
    EXPECT_TRUE(m_poSvp->isWheelEnabled()) << "the wheel works from the start";
    // The style is checked for null before its fields are read, since a failed EXPECT would let
    // the test run on into them.
    const CGclLineStyle *poStyle = poSvp->getSeriesStyle(0);
    ASSERT_NE(nullptr, poStyle);
    EXPECT_EQ(0, poStyle->m_nFillMode) << "data points shown";
    EXPECT_EQ(0x0000FF00u, poStyle->m_nColor);
    EXPECT_EQ(0xF0F0F000u, poSvp->getGridColor());
    EXPECT_EQ((QStringList{"Settings", "Reset Zoom"}), menuTexts(*m_poSvp));
    EXPECT_EQ(QStringLiteral("m_DockSoundSpeedProfile"), m_poSvp->settingsPage()->objectName());
}

TEST_F(QtPlotDocksTest, StoredGroupsReachTheDisplays)
{
    // The file has to be there before the docks are built. Its colours are decimal with alpha in
    // the top byte: 4278255360 is 0xFF00FF00, opaque green, and 4294901760 is 0xFFFF0000, opaque
    // red. The displays report them as 0x00FF0000 and 0xFF000000, moved up one byte with the alpha
    // gone.
    writeFile("[BeamIntensity]\nAxes=false\nLegend=true\nPhaseAC=4278255360\n"
              "[Scope]\nYDivisions=4\nXDivisions=2000000000\nDataAsPoints=true\nStartRange="
              "1\nStartRngVal=0.5\n"
              "StopRange=1\nStopRngVal=nan\nAnnotation=true\n"
              "[SoundSpeedProfile]\nDataPoints=false\nSVPAC=4294901760\n");
    m_poBeam = std::make_unique<CQtBeamIntensityDisplay>(QStringLiteral("Beam Intensity"), 1);
    m_poScope = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
    m_poSvp = std::make_unique<CQtSVPDisplay>(QStringLiteral("Sound Velocity Profile"));
    EXPECT_FALSE(m_poBeam->display()->getAxesVisible());
    EXPECT_EQ(4, m_poBeam->display()->getMargin(CGclGraph::kLeft));
    EXPECT_TRUE(m_poBeam->display()->isLegendVisible(0));
    // PhaseAC colours series 1, which is red when the key is missing.
    EXPECT_EQ(0x00FF0000u, m_poBeam->display()->getSeriesColor(1));

    CRtdScopeDisplay &s = *m_poScope->display();
    // One YDivisions value sets both vertical axes, 2 and 3.
    EXPECT_EQ(4, s.getAxisDivisions(2));
    EXPECT_EQ(4, s.getAxisDivisions(3));
    EXPECT_EQ(20, s.getAxisDivisions(0)) << "clamped to the page's range";
    EXPECT_EQ(1, s.getDataAsPoints());
    EXPECT_TRUE(s.isLegendVisible(1));
    EXPECT_EQ(CRtdScopeDisplay::kFixedMode, s.m_nStartRangeMode);
    // The two ends are taken over independently: the start keeps 0.5 although the stop falls to 0
    // and so lies below it.
    EXPECT_EQ(0.5f, s.m_oRange.m_fMin1);
    EXPECT_EQ(0.0f, s.m_oRange.m_fMax1) << "\"nan\" counts as no number";

    const CGclLineStyle *poStyle = m_poSvp->display()->getSeriesStyle(0);
    // Fill mode 1 comes from DataPoints=false; with the key missing it is 0.
    EXPECT_EQ(1, poStyle->m_nFillMode) << "line only";
    EXPECT_EQ(0xFF000000u, poStyle->m_nColor);
}

TEST_F(QtPlotDocksTest, RangeTextsThatAreNoFiniteNumberGiveZero)
{
    // 1e300 is finite as a double but too large for a float, so it counts as no finite number
    // either. Blanks around a number are accepted. The non-zero results are exactly representable
    // as floats, which is why a plain EXPECT_EQ is enough.
    struct SRow {
        const char *szText;
        float fValue;
    } const aRows[]
        = {{"2.5", 2.5f}, {"abc", 0.0f},    {"nan", 0.0f}, {"inf", 0.0f},   {"-inf", 0.0f},
           {"", 0.0f},    {"1e3", 1000.0f}, {" 7 ", 7.0f}, {"1e300", 0.0f}, {"-1e300", 0.0f}};
    for (const SRow &r : aRows)
        EXPECT_EQ(r.fValue, pingDispFloat(QString::fromLatin1(r.szText))) << r.szText;
}

// Takes a fixed range along its whole way: page editors, Apply, display, saved settings, a second
// dock, and a reload.
TEST_F(QtPlotDocksTest, ScopeFixedRangeSurvivesSaveAndReload)
{
    m_poScope = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
    // Sets a value in the page's editor, as a user would, without touching the display. The 7 is
    // the scope's display id. ASSERT_NE returns from the lambda alone, so after a missing editor
    // the test itself carries on.
    auto edit = [&](int nId, const QVariant &v) {
        CProperty *po
            = m_poScope->settings().settingEditors().value(SDisplaySettingKey{7, nId}).poProperty;
        ASSERT_NE(nullptr, po) << nId;
        po->setValue(v);
    };
    edit(CQtScopeDisplay::eStartRange, 1);
    edit(CQtScopeDisplay::eStartRngVal, QStringLiteral("0.5"));
    edit(CQtScopeDisplay::eStopRange, 1);
    edit(CQtScopeDisplay::eStopRngVal, QStringLiteral("2.0"));
    // Clicks the real button, so the connection from the page to the dock is tested along with the
    // apply step.
    m_poScope->settingsPage()->buttonBox()->button(QDialogButtonBox::Apply)->click();
    EXPECT_EQ(2.0f, m_poScope->display()->m_oRange.m_fMax1) << "Apply reaches the display";
    // Saving must come before the reset, because the second dock gets its values from what was
    // saved and not from the first display.
    m_poScope->saveSettings(m_poScope->group(), true);
    m_poScope.reset();
    m_poScope = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
    CRtdScopeDisplay &s = *m_poScope->display();
    EXPECT_EQ(CRtdScopeDisplay::kFixedMode, s.m_nStartRangeMode);
    EXPECT_EQ(CRtdScopeDisplay::kFixedMode, s.m_nStopRangeMode);
    EXPECT_EQ(0.5f, s.m_oRange.m_fMin1);
    EXPECT_EQ(2.0f, s.m_oRange.m_fMax1);
    float fMin = 0, fMax = 0;
    // A fixed range must reach the axis itself without any record having arrived, not just the
    // stored m_oRange.
    s.getAxisRange(0, fMin, fMax);
    EXPECT_EQ(0.5f, fMin);
    EXPECT_EQ(2.0f, fMax);
    // The reference s is read again after the reload, so the test also relies on reloadSettings
    // keeping the same display object.
    m_poScope->reloadSettings();
    EXPECT_EQ(2.0f, s.m_oRange.m_fMax1);
}

// onPause is a toggle, so two calls bring the display back to running. The range commands are run
// one after another, each having to replace the mode that the one before it left.
TEST_F(QtPlotDocksTest, ScopePauseAndRangeCommands)
{
    m_poScope = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
    CRtdScopeDisplay &s = *m_poScope->display();
    m_poScope->onPause();
    EXPECT_TRUE(s.m_bPaused);
    // A paused display reports that there is nothing to redraw.
    EXPECT_FALSE(s.update(false));
    m_poScope->onPause();
    EXPECT_FALSE(s.m_bPaused);
    float fMin = 0, fMax = 0;
    s.getAxisRange(0, fMin, fMax);
    EXPECT_LT(fMin, fMax) << "no record yet: the axis keeps its range";
    m_poScope->onAutoOnce();
    EXPECT_EQ(CRtdScopeDisplay::kAutoOnceMode, s.m_nStartRangeMode)
        << "no record yet to take the ends from";
    m_poScope->onFixedScale();
    EXPECT_EQ(CRtdScopeDisplay::kFixedMode, s.m_nStopRangeMode);
    m_poScope->onAutoScale();
    EXPECT_EQ(CRtdScopeDisplay::kAutoMode, s.m_nStartRangeMode);
}

// A press and a release 2 px apart are a click; 3 px a drag that zooms. The dock takes the
// title offset off both rows before the display sees them.
TEST_F(QtPlotDocksTest, DragsLessTheTitleOffset)
{
    // The release lies nDx and nDy from the press. The offset rows would fail if only one of the
    // two positions were corrected: with a title of 20 and nDy of -2, the press at row 120 becomes
    // 100 and the release at 118 becomes 98. An uncorrected release would look like a drag of 18
    // px.
    struct SRow {
        const char *szName;
        int nTitleOffset;
        int nDx, nDy;
        bool bZooms;
    } const aRows[] = {
        {"2 px is a click", 0, 2, 2, false},
        {"2 px under a title is a click", 20, 2, -2, false},
        {"3 px zooms", 0, 3, 3, true},
        {"3 px under a title zooms", 20, 3, 3, true},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        // This is a global, so each row sets it before building its docks.
        g_nDockTitleOffset = r.nTitleOffset;
        m_poScope = std::make_unique<CQtScopeDisplay>(QStringLiteral("Scope"));
        m_poScope->resize(500, 300 + r.nTitleOffset);
        CRtdScopeDisplay &s = *m_poScope->display();
        // Qt holds back the resize event of a widget that is not shown, so the display is given
        // its region by hand. The region leaves out the title, which is why it stays 300 high
        // while the dock is 300 plus the offset.
        s.setWindowRegion(0u, 0u, 500u, 300u);
        // Starting from the margin puts the press inside the plot whatever width the axis labels
        // take.
        const int x = s.getMargin(CGclGraph::kLeft) + 100, y = 100;
        QTest::mousePress(m_poScope.get(), Qt::LeftButton, {}, QPoint(x, y + r.nTitleOffset));
        EXPECT_TRUE(m_poScope->isDragging());
        EXPECT_TRUE(s.m_bDragging);
        QTest::mouseRelease(m_poScope.get(), Qt::LeftButton, {},
                            QPoint(x + r.nDx, y + r.nDy + r.nTitleOffset));
        EXPECT_FALSE(m_poScope->isDragging());
        EXPECT_EQ(r.bZooms, s.m_bZoomed);

        m_poSvp = std::make_unique<CQtSVPDisplay>(QStringLiteral("Sound Velocity Profile"));
        m_poSvp->resize(400, 600 + r.nTitleOffset);
        CRtdSVPDisplay &v = *m_poSvp->display();
        v.setWindowRegion(0u, 0u, 400u, 600u);
        // Puts the zoom at the known index 22 that the check below compares with; a click has to
        // leave it there.
        v.resetZoom();
        const int yTop = v.getMargin(CGclGraph::kTop) + 50;
        QTest::mousePress(m_poSvp.get(), Qt::LeftButton, {}, QPoint(100, yTop + r.nTitleOffset));
        QTest::mouseRelease(m_poSvp.get(), Qt::LeftButton, {},
                            QPoint(100 + r.nDx, yTop + r.nDy + r.nTitleOffset));
        EXPECT_EQ(r.bZooms, v.getZoomIndex() != 22) << "a 3-pixel band picks a smaller step";
    }
}

// Checks one wheel step per call on the profile's vertical axis, number 2. The steps build on each
// other, so their order matters.
TEST_F(QtPlotDocksTest, SvpWheelZoomsWithCtrlAndScrollsWithAlt)
{
    m_poSvp = std::make_unique<CQtSVPDisplay>(QStringLiteral("Sound Velocity Profile"));
    CRtdSVPDisplay &v = *m_poSvp->display();
    // Sends the event straight to the dock and returns once it has been handled. An angle of 120
    // is one notch of an ordinary wheel.
    auto wheelAngle = [&](const QPoint &oAngle, Qt::KeyboardModifiers eMods) {
        QWheelEvent oEvent(QPointF(50, 50), QPointF(50, 50), QPoint(), oAngle, Qt::NoButton, eMods,
                           Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_poSvp.get(), &oEvent);
    };
    auto wheel
        = [&](int nAngle, Qt::KeyboardModifiers eMods) { wheelAngle(QPoint(0, nAngle), eMods); };
    float fMin = 0, fMax = 0;
    wheel(120, Qt::ControlModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(11000.0f, fMax);
    wheel(120, Qt::ControlModifier | Qt::AltModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(10000.0f, fMax) << "Ctrl and Alt zoom, never scroll";
    // Sets a range with room on both sides for scrolling. One notch then moves it by 50, a tenth
    // of its span of 500: forward from 100 to 50, back again to 100.
    v.setAxisRange(2, 100.0f, 600.0f, true);
    wheel(120, Qt::AltModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(50.0f, fMin);
    wheel(-120, Qt::AltModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(100.0f, fMin);
    // X11 hands the step over in x while Alt is held.
    wheelAngle(QPoint(120, 0), Qt::AltModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(50.0f, fMin) << "X11's Alt wheel forward scrolls up";
    wheelAngle(QPoint(-120, 0), Qt::AltModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(100.0f, fMin) << "X11's Alt wheel back scrolls down";
    wheel(120, {});
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(100.0f, fMin) << "no modifier, no change";
    // The zoom goes on from its own last step and not from the range set by hand: after 11000 and
    // 10000, one notch back gives 0 to 11000 again.
    wheel(-120, Qt::ControlModifier);
    v.getAxisRange(2, fMin, fMax);
    EXPECT_EQ(0.0f, fMin);
    EXPECT_EQ(11000.0f, fMax);
}

} // namespace
