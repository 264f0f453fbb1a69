// The "Water Column" dock on a real ping-display interface and the real water-column
// display, and the alternative dock's coverage lines.
#include "QtPingDisplay/QtWaterColumnDisplay.h"

#include "ChartDockTest.h"
#include "Graphics/GclAxisStyle.h"
#include "Graphics/GfxShKits.h"
#include "OrvidViewer/ColorMap.h"
#include "OrvidViewer/ColorMapDialog.h"
#include "Platform/GuiIni.h"
#include "PropertyBrowser/Property.h"
#include "QtPingDisplay/PaintWidget.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterColumnSettings.h"
#include "RealTimeDisplay/RtdWaterColDataSh.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTimer>

#include <Inventor/nodes/SoLineSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Wcd = CRtdWaterColDisplay;

// Holds one dock with its display set to 400 by 300 pixels, so the tests can use fixed pixel
// positions. Tests write the group, build the dock through makeDock and then work on the display
// it returns, with the mouse events sent straight to the dock.
class QtWaterColumnDisplayTest : public CChartDockTest
{
protected:
    QtWaterColumnDisplayTest() : CChartDockTest(QStringLiteral("watercolumn_dock.ini")) {}
    // The colour-map runner is static and outlives the test. The one set below captures local
    // variables by reference, so it has to be removed before another test could call it; the
    // modal-editor test also relies on there being none.
    void TearDown() override
    {
        m_poDock.reset();
        CQtWaterColumnDisplay::setColorMapRunner(nullptr);
        CChartDockTest::TearDown();
    }
    // Must come before makeDock or reloadSettings, which read the group.
    static void writeGroup(const QByteArray &oLines) { writeFile("[WaterColumn]\n" + oLines); }
    // Returns the display of a newly built dock. The reference is valid until m_poDock is reset or
    // replaced.
    Wcd &makeDock()
    {
        m_poDock = std::make_unique<CQtWaterColumnDisplay>(QStringLiteral("Water Column"));
        m_poDock->resize(400, 300);
        Wcd *po = m_poDock->display();
        EXPECT_NE(nullptr, po);
        po->setWindowRegion(0u, 0u, 400u, 300u);
        return *po;
    }
    // Counts the intervals between the grid lines, not the lines inside the plot: a setting of 3
    // lines gives 4 intervals.
    int divisions(int nAxis)
    {
        CGclAxisStyle s;
        m_poDock->display()->getAxisStyle(nAxis, s);
        return s.m_nMajorIntervals;
    }
    // Presses and releases at one position, so the dock sees a click and not a drag. The release
    // reports no button as held, which is how Qt delivers it once the last button is up.
    void click(Qt::KeyboardModifiers eMods, const QPoint &oPos)
    {
        QMouseEvent oPress(QEvent::MouseButtonPress, oPos, Qt::LeftButton, Qt::LeftButton, eMods);
        QCoreApplication::sendEvent(m_poDock.get(), &oPress);
        QMouseEvent oRelease(QEvent::MouseButtonRelease, oPos, Qt::LeftButton, Qt::NoButton, eMods);
        QCoreApplication::sendEvent(m_poDock.get(), &oRelease);
    }
    std::unique_ptr<CQtWaterColumnDisplay> m_poDock;
};

} // namespace

TEST_F(QtWaterColumnDisplayTest, StartsFromTheFileAndApplyTakesThePage)
{
    // The range texts are damaged on purpose: 12.5abc still gives its leading number 12.5, while
    // abc gives 0.
    writeGroup("DivisionsY=3\nYAxisGridLines=true\nDivisionsX=7\nXAxisGridLines=false\n"
               "StartRangeY=2\nStartRngYVal=12.5abc\nStopRngYVal=abc\n");
    Wcd &d = makeDock();
    ASSERT_NE(nullptr, m_poDock->settingsPage());
    EXPECT_EQ(QStringLiteral("m_DockWaterColumn"), m_poDock->settingsPage()->objectName());
    EXPECT_EQ(QStringLiteral("Water Column Settings"), m_poDock->settingsPage()->windowTitle());
    EXPECT_EQ(2, d.m_settings.m_nOverlapMode) << "no OverlapMode in the file: blend";
    // Three lines divide the depth axis into 4 intervals.
    EXPECT_EQ(4, divisions(Wcd::kDepthAxis));
    // DivisionsX=7 has no effect while its grid lines are switched off; the axis stays one
    // undivided interval.
    EXPECT_EQ(1, divisions(Wcd::kAcrossAxis)) << "grid lines off";
    EXPECT_EQ(Wcd::kFixed, d.m_nYMinMode);
    EXPECT_FLOAT_EQ(12.5f, d.m_fixedRange.m_fMin2);
    EXPECT_FLOAT_EQ(0.0f, d.m_fixedRange.m_fMax2);
    ASSERT_NE(nullptr, d.getDecoder());
    // Display and decoder share one map object, so a colour edit reaches both without being
    // copied.
    EXPECT_EQ(&d.getDecoder()->m_oColorMap, d.getColorMap());
    // The page shows the blend the display uses, not its own default "Cut": Apply keeps it.
    m_poDock->onApply();
    EXPECT_EQ(2, d.m_settings.m_nOverlapMode);
}

// A file asking for hundreds of thousands of grid lines, or for fewer than one (the page
// offers 1 to 19): the dock comes up with the page's nearest count and as many lines, at
// start and when Load Preferences reads the file again mid-survey.
TEST_F(QtWaterColumnDisplayTest, GridLineCountsStayInThePagesRange)
{
    // 200000 is cut to 19 and -7 raised to 1. With n lines inside the plot there are n + 1
    // intervals and, counting both edges, n + 2 lines drawn: 19 gives 20 and 21, 1 gives 2 and 3.
    writeGroup("DivisionsY=200000\nYAxisGridLines=true\nDivisionsX=-7\nXAxisGridLines=true\n");
    Wcd &d = makeDock();
    // An SoLineSet has one numVertices entry per polyline, so the number of entries is the number
    // of lines drawn.
    const auto lines
        = [&d](int nAxis) { return d.getGridLines(nAxis)->getShapeNode()->numVertices.getNum(); };
    EXPECT_EQ(20, divisions(Wcd::kDepthAxis));
    EXPECT_EQ(21, lines(Wcd::kDepthAxis));
    EXPECT_EQ(2, divisions(Wcd::kAcrossAxis));
    EXPECT_EQ(3, lines(Wcd::kAcrossAxis));
    const TSettingEditorMap &mapEditors = m_poDock->settings().settingEditors();
    // The editors must show the limited counts too, or the next Apply would take other values from
    // the page than the display uses.
    EXPECT_EQ(19, mapEditors.value({5, watercolumn::eDivisionsY}).poProperty->value().toInt());
    EXPECT_EQ(1, mapEditors.value({5, watercolumn::eDivisionsX}).poProperty->value().toInt());

    writeGroup("DivisionsY=4\nYAxisGridLines=true\nDivisionsX=200000\nXAxisGridLines=true\n");
    // Reads the changed file into the same dock: 4 lines give 5 intervals, and 200000 is limited
    // again to 19, which gives 20 intervals and 21 lines.
    m_poDock->reloadSettings();
    EXPECT_EQ(5, divisions(Wcd::kDepthAxis));
    EXPECT_EQ(20, divisions(Wcd::kAcrossAxis));
    EXPECT_EQ(21, lines(Wcd::kAcrossAxis));
}

// Needs no dock, so it runs without the fixture. The comma in "3,5" ends the number whatever the
// system's locale, which gives 3. A value too large for a float, such as 1e300, gives 0 like nan
// and inf.
TEST(WaterColumnRangeText, ParsesTheLeadingNumberInTheCLocale)
{
    struct SRow {
        const char *szText;
        float fValue;
    } const aRows[] = {{"12.5abc", 12.5f}, {"  -7.25", -7.25f}, {"abc", 0.0f},   {"", 0.0f},
                       {"nan", 0.0f},      {"inf", 0.0f},       {"1e300", 0.0f}, {"3,5", 3.0f}};
    for (const SRow &r : aRows)
        EXPECT_FLOAT_EQ(r.fValue, watercolumn::rangeValue(QString::fromLatin1(r.szText)))
            << r.szText;
    // The argument is not the mode itself: 3 stands for mode 4, and 4 has no mode, which is
    // reported as -1.
    EXPECT_EQ(-1, watercolumn::overlapMode(4));
    EXPECT_EQ(4, watercolumn::overlapMode(3));
}

TEST_F(QtWaterColumnDisplayTest, PicksAndClose)
{
    // Both picks have to be switched on for the clicks below to be told apart by their modifiers.
    writeGroup("EnableForceDepth=true\nEnableScopeBeam=true\n");
    Wcd &d = makeDock();
    EXPECT_TRUE(m_poDock->isForceDepthEnabled());
    // A head-2 image of 256 beams and a head-1 image of 256 beams.
    CRtdWaterColData oImage(4, 256);
    d.getImage(1)->setData(&oImage);
    d.getImage(2)->setData(&oImage);
    // Beam numbers count from 1 and those of head 2 start after 1000, so index 5 becomes 1000 + 5
    // + 1 = 1006.
    EXPECT_EQ(1006, m_poDock->beamOfPick(2, 5));
    // An index beyond the 256 beams wraps round: 300 - 256 = 44, and counting from 1 gives beam
    // 45.
    EXPECT_EQ(45, m_poDock->beamOfPick(1, 300));
    EXPECT_EQ(0, m_poDock->beamOfPick(3, 5)) << "a shape of neither head";
    CRtdWaterColData oEmpty(4, 0);
    d.getImage(1)->setData(&oEmpty);
    EXPECT_EQ(0, m_poDock->beamOfPick(1, 5)) << "no beams: no division by 0";

    // A known depth range makes the clicked row stand for a definite depth.
    d.setAxisRange(Wcd::kDepthAxis, 0.0f, 100.0f, true);
    // The spies count from here on and are not cleared, so an unchanged count further down means
    // that no further signal came.
    QSignalSpy oDepth(m_poDock.get(), &CQtWaterColumnDisplay::depthPicked);
    QSignalSpy oBeam(m_poDock.get(), &CQtWaterColumnDisplay::beamPicked);
    click(Qt::ShiftModifier | Qt::ControlModifier, QPoint(200, 135));
    EXPECT_EQ(0, oDepth.count()) << "Shift beats Ctrl";
    EXPECT_FALSE(m_poDock->isDragging());
    click(Qt::ControlModifier, QPoint(200, 135));
    ASSERT_EQ(1, oDepth.count());
    float fExpected = 0.0f;
    // The expected depth comes from the display's own conversion of the same pixel, so the test
    // does not depend on the margins.
    ASSERT_TRUE(d.pixelToValue(200, 135, fExpected));
    EXPECT_FLOAT_EQ(fExpected, float(oDepth.at(0).at(0).toDouble()));
    // Column 5 lies left of the plot in the axis margin, so the count stays at 1.
    click(Qt::ControlModifier, QPoint(5, 135));
    EXPECT_EQ(1, oDepth.count()) << "outside the plot";

    m_poDock->setEnableForceDepth(false);
    click(Qt::ControlModifier, QPoint(200, 135));
    EXPECT_EQ(1, oDepth.count());
    EXPECT_FALSE(d.isZoomed()) << "a disabled pick starts no zoom either";

    QSignalSpy oClosed(m_poDock.get(), &CQtWaterColumnDisplay::wcdClosed);
    // Closing emits the signal once, with 2 as its first argument.
    m_poDock->close();
    ASSERT_EQ(1, oClosed.count());
    EXPECT_EQ(2, oClosed.at(0).at(0).toInt());
}

TEST_F(QtWaterColumnDisplayTest, MenuActionsAndLogging)
{
    Wcd &d = makeDock();
    // One command sets the mode of all four range ends, not just those of one axis.
    m_poDock->onAutoOnce();
    for (int n : {d.m_nXMinMode, d.m_nXMaxMode, d.m_nYMinMode, d.m_nYMaxMode})
        EXPECT_EQ(Wcd::kAutoOnce, n);
    m_poDock->onApply();
    EXPECT_EQ(Wcd::kAuto, d.m_nYMinMode) << "Apply returns the saved modes";
    // onPause is a toggle. Legend 1 is visible while the display is paused, and legend 0 does not
    // change with it.
    m_poDock->onPause();
    EXPECT_TRUE(d.m_bPaused);
    EXPECT_TRUE(d.isLegendVisible(1));
    m_poDock->onPause();
    EXPECT_FALSE(d.isLegendVisible(1));
    EXPECT_TRUE(d.isLegendVisible(0));
    // Logging has to reach both the display's flag and the dock's own state, besides hiding legend
    // 0.
    m_poDock->onSetIsLogging(true);
    EXPECT_FALSE(d.isLegendVisible(0)) << "NOT LOGGING goes while logging";
    EXPECT_TRUE(d.m_bLogging);
    EXPECT_TRUE(m_poDock->isLogging());
}

TEST_F(QtWaterColumnDisplayTest, DynamicColoursEditTheDecodersMapUntilApply)
{
    Wcd &d = makeDock();
    CGfxSbHSVColorMap *poMap = d.getColorMap();
    ASSERT_NE(nullptr, poMap);
    // A start hue of 270 and a range of -50 to 0 are the saved colours, to which Apply returns at
    // the end.
    EXPECT_FLOAT_EQ(270.0f, poMap->getStartHue());
    double dShownMin = 0, dShownMax = 0;
    // Stands in for the editor: it notes the range it was offered, changes the map it is given and
    // returns 1 for accepted. It captures locals by reference, so it must not be called after this
    // test has ended.
    CQtWaterColumnDisplay::setColorMapRunner([&](ColorMap &o, double dMin, double dMax) {
        dShownMin = dMin;
        dShownMax = dMax;
        o.setStartColor(QColor::fromHsv(200, 255, 255));
        o.setStopColor(QColor::fromHsv(300, 255, 255));
        o.setMin(-60.0);
        o.setMax(-10.0);
        return 1;
    });
    m_poDock->onDynCol();
    EXPECT_DOUBLE_EQ(-50.0, dShownMin);
    EXPECT_DOUBLE_EQ(0.0, dShownMax);
    float fMin = 0, fMax = 0;
    // The pointer taken before the edit is used again here, so the edit must change the decoder's
    // map in place.
    poMap->getRange(fMin, fMax);
    EXPECT_FLOAT_EQ(200.0f, poMap->getStartHue());
    EXPECT_FLOAT_EQ(300.0f, poMap->getStopHue());
    EXPECT_FLOAT_EQ(-60.0f, fMin);
    EXPECT_FLOAT_EQ(-10.0f, fMax);
    // A cancelled edit changes nothing.
    CQtWaterColumnDisplay::setColorMapRunner([](ColorMap &o, double, double) {
        o.setMin(-99.0);
        // 0 means cancelled: the -99 set above must not reach the decoder's map, which stays at
        // -60.
        return 0;
    });
    m_poDock->onDynCol();
    poMap->getRange(fMin, fMax);
    EXPECT_FLOAT_EQ(-60.0f, fMin);
    // The edit is not part of the saved settings, so Apply overwrites it with the saved colours.
    m_poDock->onApply();
    EXPECT_FLOAT_EQ(270.0f, poMap->getStartHue());
    poMap->getRange(fMin, fMax);
    EXPECT_FLOAT_EQ(-50.0f, fMin);
}

// No runner injected: "Dynamic Colours" opens the dock's own modal editor, as in the station.
TEST_F(QtWaterColumnDisplayTest, DynamicColoursOpenTheModalEditor)
{
    Wcd &d = makeDock();
    CGfxSbHSVColorMap *poMap = d.getColorMap();
    ASSERT_NE(nullptr, poMap);
    // The cancelled row comes first because both rows expect the editor to open at -50. The second
    // row thereby also shows that the cancelled -40 was dropped.
    struct SRow {
        const char *szName;
        QDialogButtonBox::StandardButton eButton;
        float fStartHue, fMin;
    } const aRows[] = {{"cancelled", QDialogButtonBox::Cancel, 270.0f, -50.0f},
                       {"accepted", QDialogButtonBox::Ok, 120.0f, -40.0f}};
    for (const SRow &r : aRows) {
        bool bShown = false;
        double dShownMin = 0.0;
        // Polls until the modal loop runs; gone with the iteration if no editor ever opens.
        QTimer oCloser;
        // The closer has to work from inside the editor's own event loop, since onDynCol does not
        // return until the editor is closed. The connection ends with the timer, before the
        // captured locals go.
        QObject::connect(&oCloser, &QTimer::timeout, [&] {
            // The cast gives null both when no modal widget is open and when it is of another
            // type; the timer then simply fires again.
            auto *poDialog = qobject_cast<ColorMapDialog *>(QApplication::activeModalWidget());
            if (!poDialog)
                return;
            // Stopped before the click, so that the timer cannot fire a second time on a dialog
            // that is already closing.
            oCloser.stop();
            bShown = poDialog->isVisible();
            dShownMin = poDialog->form().dataMinimum->value();
            poDialog->startColorChanged(QColor::fromHsv(120, 255, 255));
            poDialog->form().rangeMinimum->setValue(-40.0);
            poDialog->form().buttonBox->button(r.eButton)->click();
        });
        // An interval of 0 fires whenever the event loop has nothing else to do. It must be
        // started before onDynCol, which blocks.
        oCloser.start(0);
        m_poDock->onDynCol();
        EXPECT_TRUE(bShown) << r.szName;
        EXPECT_DOUBLE_EQ(-50.0, dShownMin) << r.szName;
        float fMin = 0, fMax = 0;
        poMap->getRange(fMin, fMax);
        EXPECT_FLOAT_EQ(r.fStartHue, poMap->getStartHue()) << r.szName;
        EXPECT_FLOAT_EQ(r.fMin, fMin) << r.szName;
    }
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

// The dock takes the range from the GUI settings when it is built, so each row writes the file
// first and makes a new dock. The two ends are judged separately: -80 with an infinite maximum
// gives -80 to 0.
TEST_F(QtWaterColumnDisplayTest, GuiIniRangeOfTheColourMap)
{
    struct SRow {
        const char *szName;
        QVariant vMin, vMax;
        float fMin, fMax;
    } const aRows[] = {{"absent", {}, {}, -50.0f, 0.0f},
                       {"given", -80.0, -5.0, -80.0f, -5.0f},
                       {"not finite", QStringLiteral("nan"), QStringLiteral("inf"), -50.0f, 0.0f},
                       {"infinite end", -80.0, QStringLiteral("inf"), -80.0f, 0.0f}};
    for (const SRow &r : aRows) {
        // Starts without a file, so that no row sees the keys of the one before. The first row
        // needs them to be absent altogether.
        QFile::remove(platform::getGuiIniPath());
        if (r.vMin.isValid()) {
            platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("WcolMin"), r.vMin);
            platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("WcolMax"), r.vMax);
        }
        makeDock();
        float fMin = 0, fMax = 0;
        m_poDock->colorMap().getRange(fMin, fMax);
        EXPECT_FLOAT_EQ(r.fMin, fMin) << r.szName;
        EXPECT_FLOAT_EQ(r.fMax, fMax) << r.szName;
        // The grey map keeps its -50 in all the rows; the two keys concern the colour map alone.
        m_poDock->greyMap().getRange(fMin, fMax);
        EXPECT_FLOAT_EQ(-50.0f, fMin) << r.szName;
        m_poDock.reset();
    }
    // Leaves no range behind for tests that run later and expect the default one.
    QFile::remove(platform::getGuiIniPath());
}

namespace {

// Fills in the buttons the way Qt does: a press or a move reports the button as held, a release
// reports none.
void sendMouse(QWidget *po, QEvent::Type eType, const QPoint &oPos, Qt::MouseButton eButton)
{
    QMouseEvent o(eType, oPos, oPos, eButton,
                  eType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(eButton),
                  Qt::NoModifier);
    QCoreApplication::sendEvent(po, &o);
}

} // namespace

TEST_F(QtWaterColumnDisplayTest, AltDockCoverageLines)
{
    CQtWaterColumnAltDisplay oDock(QStringLiteral("Water Column"));
    CPaintWidget *po = oDock.paintWidget();
    ASSERT_NE(nullptr, po);
    po->resize(400, 300);
    // Qt sends no resize event to a hidden widget, so it is sent by hand for the lines to be laid
    // out for 400 by 300.
    QResizeEvent oResize(QSize(400, 300), QSize());
    QCoreApplication::sendEvent(po, &oResize);
    oDock.setPortCoverage(60);
    oDock.setStarbCoverage(30);
    // The lines start at the top centre, (200, 0), and their angles count from the vertical. Both
    // are about 360 px long: at 60 degrees port the end lies 311.8 px to the left and 180 px down,
    // and at 30 degrees starboard 180 px to the right and 311.8 px down, cut to whole pixels.
    EXPECT_EQ(QLine(200, 0, -111, 179), po->portLine());
    EXPECT_EQ(QLine(200, 0, 380, 311), po->starbLine());

    QSignalSpy oSet(&oDock, &CQtWaterColumnAltDisplay::signalUserSetCoverage);
    sendMouse(po, QEvent::MouseButtonPress, QPoint(300, 50), Qt::LeftButton);
    EXPECT_EQ(0, po->dragSide()) << "lines hidden: no drag";
    sendMouse(po, QEvent::MouseButtonRelease, QPoint(300, 50), Qt::LeftButton);
    EXPECT_EQ(0, oSet.count());

    oDock.showCoverageControls(true);
    sendMouse(po, QEvent::MouseButtonPress, QPoint(300, 50), Qt::LeftButton);
    // x = 300 lies right of the centre at 200, so the press takes the starboard line.
    EXPECT_EQ(2, po->dragSide());
    // The cursor is 100 px right of the apex and 100 px below it, which makes 45 degrees.
    sendMouse(po, QEvent::MouseMove, QPoint(300, 100), Qt::LeftButton);
    EXPECT_EQ(45, po->starbCoverage());
    EXPECT_EQ(QStringLiteral("Starboard coverage:45"), po->tipLabel()->text());
    // The apex has no direction: the line stays.
    sendMouse(po, QEvent::MouseMove, QPoint(200, 0), Qt::LeftButton);
    EXPECT_EQ(45, po->starbCoverage());
    sendMouse(po, QEvent::MouseButtonRelease, QPoint(200, 0), Qt::LeftButton);
    // The signal comes once, on the release and not with the moves, and carries the port angle
    // before the starboard angle.
    ASSERT_EQ(1, oSet.count());
    EXPECT_EQ(60, oSet.at(0).at(0).toInt());
    EXPECT_EQ(45, oSet.at(0).at(1).toInt());

    // The port line stops at the starboard line; the tip shows the cursor.
    sendMouse(po, QEvent::MouseButtonPress, QPoint(200, 50), Qt::LeftButton);
    EXPECT_EQ(1, po->dragSide()) << "x = W/2 takes the port line";
    sendMouse(po, QEvent::MouseMove, QPoint(400, 0), Qt::LeftButton);
    // The cursor at (400, 0) lies level with the apex on the starboard side, which is -90 for the
    // port line. The line is held at -45, where it meets the starboard line at 45.
    EXPECT_EQ(-45, po->portCoverage());
    EXPECT_EQ(QStringLiteral("Port coverage:-90"), po->tipLabel()->text());
    sendMouse(po, QEvent::MouseButtonRelease, QPoint(400, 0), Qt::LeftButton);
}
