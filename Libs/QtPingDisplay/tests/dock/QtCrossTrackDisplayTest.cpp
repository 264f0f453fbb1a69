// The "Cross Track" dock on a real ping-display interface and the real cross-track display:
// start state, menu, mouse (QTest, minus the title offset), the pick path and the depth alarm.
#include "QtPingDisplay/QtCrossTrackDisplay.h"

#include "ChartDockTest.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtCrossTrackSettings.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdDepthAlarm.h"
#include "RealTimeDisplay/RtdDisplayFactory.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdPipeTracker.h"
#include "RtdLogCapture.h"
#include "TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Colours here are packed with red in the top byte, then green and blue, and the low byte is left
// at zero.
constexpr std::uint32_t kRed = 0xFF000000u;

// The decoder is declared before the dock and so outlives it, since the display keeps a pointer to
// it. Tests that need stored settings call writeGroup before makeDock, because the dock reads its
// settings while it is being built.
class QtCrossTrackDisplayTest : public CChartDockTest
{
protected:
    QtCrossTrackDisplayTest() : CChartDockTest(QStringLiteral("crosstrack_dock.ini")) {}
    void SetUp() override
    {
        CChartDockTest::SetUp();
        // These records are reached through static calls and shared by all decoders, so a ping
        // left by an earlier test would otherwise be seen by the next one.
        CRtdCrossTrackDecoder::getRecordData()->clear();
        CRtdCrossTrackDecoder::getData()->clear();
    }
    void TearDown() override
    {
        // The dock goes before the base class cleans up, not later with the members, so it never
        // outlives what the base class set up for it.
        m_poDock.reset();
        CChartDockTest::TearDown();
    }
    static void writeGroup(const QByteArray &oLines) { writeFile("[CrossTrack]\n" + oLines); }
    CRtdCrossTrackDisplay &makeDock()
    {
        m_poDock = std::make_unique<CQtCrossTrackDisplay>(QStringLiteral("Cross Track"));
        // The title offset is added to the height so that 300 rows remain for the display under
        // the title, the size set as its window region below.
        m_poDock->resize(400, 300 + g_nDockTitleOffset);
        CRtdCrossTrackDisplay *po = m_poDock->display();
        // A fatal assertion would need a function returning void, and this one returns a
        // reference. A dock without a display therefore cannot be built here; the test for that
        // case makes its own.
        EXPECT_NE(nullptr, po);
        po->setWindowRegion(0u, 0u, 400u, 300u);
        return *po;
    }
    // Depth 0 to 100 down, across -50 to 50, with a decoder for the pixel mapping.
    void prepareAxes(CRtdCrossTrackDisplay &oDisplay)
    {
        oDisplay.setDecoder(&m_oDecoder);
        oDisplay.setAxisRange(CRtdCrossTrackDisplay::kDepthAxis, 0.0f, 100.0f, false);
        oDisplay.setAxisRange(CRtdCrossTrackDisplay::kAcrossAxis, -50.0f, 50.0f, true);
    }
    // A ping of three amplitude detections whose nadir lies fNadir below the transducer.
    void storePing(float fNadir)
    {
        // For fNadir 9.5 the depths are 9.5, 10.5 and 11.5 at -1, 0 and 1 across. The first beam
        // is the shallowest, so the decoder's minimum depth below is the same figure as the nadir.
        // The ping waits in the shared record until updateGfx is called.
        CRtdCrossTrackData &d = *CRtdCrossTrackDecoder::getRecordData();
        d.clear();
        d.m_nNumHeads = 1;
        d.m_anNumBeams[0] = 3;
        for (unsigned i = 0; i < 3; ++i) {
            d.m_aanClass[0][i] = CRtdCrossTrackData::kAmplitude;
            d.m_aafDepth[0][i] = fNadir + float(i);
            d.m_aafAcross[0][i] = -1.0f + float(i);
        }
        d.m_bHasNadir = 1;
        d.m_fNadirDepthBelowTx = fNadir;
        m_oDecoder.m_fMinDepthBelowTx = fNadir;
    }
    // The page's editor of a setting.
    CProperty *editor(int nId) const
    {
        // The editor is found by display id and setting id, so the setting must be in the dock's
        // table and its page must have been filled.
        return m_poDock->settings()
            .settingEditors()
            .value(SDisplaySettingKey{crosstrack::kDisplayId, nId})
            .poProperty;
    }
    std::uint32_t graphBackground() const
    {
        std::uint32_t n = 0;
        // The class name picks the graph's own background, which the alarm turns red. The display
        // also keeps the operator's colour under the same method name in CRtdDisplay, and that one
        // stays as it was.
        m_poDock->display()->CGclGraph::getBackground()->getColorPacked(n);
        // The low byte is masked off so that the result compares with colours written with a zero
        // there, such as kRed.
        return n & 0xFFFFFF00u;
    }

    CRtdCrossTrackDecoder m_oDecoder{"CTD_DOCK_TEST", nullptr, 0};
    std::unique_ptr<CQtCrossTrackDisplay> m_poDock;
};

} // namespace

TEST_F(QtCrossTrackDisplayTest, MissingGroupGivesTheStartState)
{
    CRtdCrossTrackDisplay &d = makeDock();
    EXPECT_EQ(m_poDock->group(), QStringLiteral("CrossTrack"));
    EXPECT_EQ(2, m_poDock->getDisplayId());
    EXPECT_TRUE(d.isActive());
    // The interface made it through the display factory (kind 2) and gave it its decoder.
    CQtPingDisplayInterface *poIf = CQtPingDisplayManager::instance()->getInterface();
    EXPECT_NE(nullptr, poIf->createDisplay(2, false));
    EXPECT_EQ(poIf->decoder(2), d.getDecoder());
    EXPECT_EQ(&d, m_poDock->getGfxWidget()->getViewport());
    ASSERT_NE(nullptr, m_poDock->settingsPage());
    EXPECT_EQ(QStringLiteral("Cross Track Settings"), m_poDock->settingsPage()->windowTitle());
    EXPECT_TRUE(d.getDepthTextVisible());
    EXPECT_FALSE(d.getDepthAlarm().isEnabled());
    EXPECT_EQ(0, d.getDepthAlarm().swath()) << "the load default of the swath threshold is 0";
    EXPECT_EQ(1, d.getAcrossUnits());
    EXPECT_EQ(3, d.getPointSize());
    EXPECT_FLOAT_EQ(1.0f, d.getScalingFactor());
    EXPECT_EQ(0, d.getScalingFine());
    EXPECT_EQ(0, d.getScaling().m_nDepthMode);
    EXPECT_TRUE(d.getScaling().m_bCompress);
    EXPECT_FALSE(m_poDock->isPipeTrackerMode());
    // Starting without a stored group must not create the file with defaults in it.
    EXPECT_FALSE(QFile::exists(pingDispFilePath())) << "construction writes nothing";

    QMenu oMenu;
    m_poDock->addContextMenuEntries(&oMenu);
    QStringList lstTexts;
    for (QAction *po : oMenu.actions())
        lstTexts << po->text();
    // Comparing the full list also proves that no further entry is offered in this state, and
    // fixes the order.
    EXPECT_EQ((QStringList{QStringLiteral("Settings"), QStringLiteral("Reset Zoom")}), lstTexts);
}

// A fixed depth range, or a window, whose Min is not below its Max is no range: the graph
// would drop it and the page would keep it as if it were in force. Apply refuses it with a
// word on the page, and the display and the saved settings stay as they were.
TEST_F(QtCrossTrackDisplayTest, DepthMinNotBelowMaxIsRefusedOnThePage)
{
    CRtdCrossTrackDisplay &d = makeDock();
    CPingOpt2Dlg *poPage = m_poDock->settingsPage();
    ASSERT_NE(nullptr, poPage);
    struct SRow {
        const char *szName;
        int nMode;
        double fMin, fMax;
        bool bRefused;
    } const aRows[] = {
        {"Fixed, Min above Max", 1, 50.0, 20.0, true},
        {"Fixed, Min equal to Max", 1, 30.0, 30.0, true},
        {"Fixed Delta, Min above Max", 2, 8.0, 2.0, true},
        {"Auto ignores the pair", 0, 50.0, 20.0, false},
        {"Fixed, Min below Max", 1, 20.0, 50.0, false},
    };
    // All rows run on one dock, so each starts from what the previous one left. That is why the
    // range and the saved minimum are read anew before each apply. A refused row leaves its typed
    // numbers in the editors, and the next row overwrites all three.
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        float fMin0 = 0, fMax0 = 0;
        d.getScaleRange(0, fMin0, fMax0);
        const QVariant vSavedMin = m_poDock->settings().saved(crosstrack::eScaleMinDepth);
        editor(crosstrack::eScalingModeDepth)->setValue(r.nMode);
        editor(crosstrack::eScaleMinDepth)->setValue(r.fMin);
        editor(crosstrack::eScaleMaxDepth)->setValue(r.fMax);
        m_poDock->onApply();
        float fMin = 0, fMax = 0;
        d.getScaleRange(0, fMin, fMax);
        if (r.bRefused) {
            // The check happens on Apply, once all three editors are set, because whether the pair
            // matters depends on the mode: 50 to 20 is refused under Fixed and accepted under
            // Auto. An equal pair, 30 and 30, is refused as well.
            EXPECT_TRUE(poPage->refusal().contains(QStringLiteral("Min (m) must be less than Max")))
                << poPage->refusal().toStdString();
            EXPECT_EQ(vSavedMin, m_poDock->settings().saved(crosstrack::eScaleMinDepth));
            EXPECT_EQ(fMin0, fMin);
            EXPECT_EQ(fMax0, fMax);
            EXPECT_DOUBLE_EQ(r.fMin, editor(crosstrack::eScaleMinDepth)->value().toDouble())
                << "the page keeps what the operator typed";
        } else {
            // The row before was refused, so an empty text here also shows that an accepted apply
            // clears the old message.
            EXPECT_EQ(QString(), poPage->refusal());
            EXPECT_DOUBLE_EQ(r.fMin,
                             m_poDock->settings().saved(crosstrack::eScaleMinDepth).toDouble());
        }
    }
    // The last row chose Fixed, stored as 1, which the display knows as mode 2. Its range of 20 to
    // 50 is the one left in force.
    EXPECT_EQ(2, d.getScaling().m_nDepthMode);
    float fMin = 0, fMax = 0;
    d.getScaleRange(0, fMin, fMax);
    EXPECT_FLOAT_EQ(20.0f, fMin);
    EXPECT_FLOAT_EQ(50.0f, fMax);
}

// A depth range already stored with Min not below Max is not taken in silence: the start, and
// a layout load that reads the file again, tell it once in the log with the file and the keys.
TEST_F(QtCrossTrackDisplayTest, StoredDepthRangeThatCannotBeAppliedIsTold)
{
    struct SRow {
        const char *szName;
        const char *szLines;
        // The number of warnings for a single read of the file: one if the mode uses the pair and
        // Min is not below Max, otherwise none.
        int nLines;
    } const aRows[] = {
        {"Fixed, Min above Max", "ScalingModeDepth=1\nScaleMinDepth=80\nScaleMaxDepth=20\n", 1},
        {"Fixed Delta, Min equal to Max",
         "ScalingModeDepth=2\nScaleMinDepth=30\nScaleMaxDepth=30\n", 1},
        {"Auto ignores the pair", "ScalingModeDepth=0\nScaleMinDepth=80\nScaleMaxDepth=20\n", 0},
        {"Fixed, Min below Max", "ScalingModeDepth=1\nScaleMinDepth=20\nScaleMaxDepth=80\n", 0},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        writeGroup(r.szLines);
        // The capture has to be open before the dock is built, since the first warning is written
        // during construction.
        rtdtest::CRtdLogCapture oLog("RTDPINGDISP");
        makeDock();
        // The line begins with the file, the group and the first key, so that the reader of the
        // log can find the entry to correct.
        const std::string strLine
            = pingDispFilePath().toStdString() + ": [CrossTrack] ScaleMinDepth=";
        EXPECT_EQ(r.nLines, oLog.count("WARN", strLine));
        m_poDock->reloadSettings();
        // The capture keeps the line from the start, and the reload adds another: two for a bad
        // pair, still none for a good one.
        EXPECT_EQ(2 * r.nLines, oLog.count("WARN", strLine));
        // The same lines are counted by their second half, which proves that the other key is
        // named too.
        EXPECT_EQ(2 * r.nLines, oLog.count("WARN", "is not below ScaleMaxDepth="));
    }
}

// Without "CTD_DEPTH_TEXT_RE" the figure is the depth below the water line: the page names
// that reference, not the transducer, or a surveyor would read the nadir off by the
// transducer depth.
TEST_F(QtCrossTrackDisplayTest, DepthTextLabelNamesTheReferenceOfTheFigure)
{
    CRtdCrossTrackDisplay &d = makeDock();
    d.setDecoder(&m_oDecoder);
    d.setDepthTextVisible(true);
    CRtdCrossTrackData &r = *CRtdCrossTrackDecoder::getRecordData();
    r.m_nNumHeads = 1;
    r.m_bHasNadir = 1;
    // The two depths differ on purpose: a figure of 42 can only come from the depth below the
    // water line, and 38 would mean the transducer was the reference.
    r.m_fNadirDepth = 42.0f;
    r.m_fNadirDepthBelowTx = 38.0f;
    d.updateDepthText();
    EXPECT_EQ("42", d.getDepthString());
    EXPECT_EQ(QStringLiteral("Depth Text Re Waterline"),
              editor(crosstrack::eDepthTxt)->propertyName());
    d.setDecoder(nullptr);
}

TEST_F(QtCrossTrackDisplayTest, StoredGroupReachesTheDisplay)
{
    writeGroup("PointSize=7\nAcrossUnits=0\nScalingFactor=8\nMinDepthSwath=1000\n"
               "DepthAlarms=true\nMinDepthKeel=10\n");
    CRtdCrossTrackDisplay &d = makeDock();
    EXPECT_EQ(7, d.getPointSize());
    EXPECT_EQ(0, d.getAcrossUnits());
    // ScalingFactor holds an index, not a factor. Index 8 stands for "25%", which gives the factor
    // 0.25 together with the fine flag checked next.
    EXPECT_FLOAT_EQ(0.25f, d.getScalingFactor());
    EXPECT_EQ(1, d.getScalingFine()) << "\"25%\" is the fine range";
    EXPECT_TRUE(d.getDepthAlarm().isEnabled());
    EXPECT_EQ(10, d.getDepthAlarm().minimum());
}

TEST_F(QtCrossTrackDisplayTest, WithoutADisplayTheDockIsInert)
{
    // The maker has to be in place before the dock is built, because the dock gets its display
    // from the interface in its constructor. This factory returns no display for any kind.
    CQtPingDisplayManager::setInterfaceMaker([] {
        class CNoDisplays : public IRtdDisplayFactory
        {
        public:
            void rtdInitClasses() override {}
            IRtdDisplay *createDisplay(int, gcn::ILogger *) override { return nullptr; }
        };
        // The interface is given the factory's address and uses it after this function has
        // returned, so the factory must not be a plain local.
        static CNoDisplays s_oFactory;
        return new CQtPingDisplayInterface(nullptr, 0, false, &s_oFactory, 0);
    });
    // The dock is built directly, because makeDock uses the display it expects to find.
    m_poDock = std::make_unique<CQtCrossTrackDisplay>(QStringLiteral("Cross Track"));
    EXPECT_EQ(nullptr, m_poDock->display());
    EXPECT_EQ(nullptr, m_poDock->settingsPage());
    // From here on every call meets a dock without a display. The press must not start a drag, and
    // the others only have to return.
    QTest::mousePress(m_poDock.get(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_FALSE(m_poDock->isDragging());
    m_poDock->updateGfx(&m_oDecoder);
    m_poDock->onResetZoom();
    m_poDock->onExtraDetectDisplay(true);
    QTest::mouseRelease(m_poDock.get(), Qt::LeftButton, {}, QPoint(140, 140));
}

TEST_F(QtCrossTrackDisplayTest, MouseZoomClickAndShiftMinusTheTitleOffset)
{
    // A drag zooms once either direction reaches 3 px, so 3 by 1 zooms and 2 by 2 is still a
    // click. With Shift held even 50 by 50 does not zoom. Several rows repeat this under a 20 px
    // title, which must not change the outcome.
    struct SRow {
        const char *szName;
        int nTitleOffset;
        Qt::KeyboardModifiers eModifiers;
        int nDx, nDy;
        bool bZooms;
    } const aRows[] = {
        {"2 px both ways is a click", 0, {}, 2, 2, false},
        {"2 px below a title is a click", 20, {}, 2, -2, false},
        {"3 px across, 1 down zooms", 0, {}, 3, 1, true},
        {"3 px down, 1 across zooms, under a title", 20, {}, 1, 3, true},
        {"3 px both ways zooms", 0, {}, 3, 3, true},
        {"a long drag zooms", 20, {}, 50, 50, true},
        {"Shift never zooms", 0, Qt::ShiftModifier, 50, 50, false},
        {"Shift never zooms under a title", 20, Qt::ShiftModifier, 3, 3, false},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        // The offset is set before makeDock, which adds it to the height of the dock.
        g_nDockTitleOffset = r.nTitleOffset;
        CRtdCrossTrackDisplay &d = makeDock();
        prepareAxes(d);
        const int nTop = d.getMargin(CGclGraph::kTop);
        // The press lies 10 px below the top of the plot, a distance the range check further down
        // relies on.
        const int x = 100, y = nTop + 10;
        // The event carries the row as the dock sees it, with the title included, and the dock has
        // to take the offset off again.
        QTest::mousePress(m_poDock.get(), Qt::LeftButton, r.eModifiers,
                          QPoint(x, y + r.nTitleOffset));
        // A press with Shift starts no drag, which is why its release cannot zoom.
        EXPECT_EQ(!(r.eModifiers & Qt::ShiftModifier), m_poDock->isDragging());
        QTest::mouseRelease(m_poDock.get(), Qt::LeftButton, r.eModifiers,
                            QPoint(x + r.nDx, y + r.nDy + r.nTitleOffset));
        EXPECT_FALSE(m_poDock->isDragging());
        EXPECT_EQ(r.bZooms, d.getScaling().m_bZoomed);
        if (r.bZooms && r.nDy > 0) {
            // The press row, not the row under the title, is the top of the new range.
            float fMin = 0, fMax = 0;
            d.getAxisRange(CRtdCrossTrackDisplay::kDepthAxis, fMin, fMax);
            // The depth axis covers 0 to 100 over the plot, which is the 300 rows less the top and
            // bottom margins. With a plot of 250 px the press row would lie at 10 / 250 * 100 = 4.
            // If a 20 px title were left in, it would come out as 30 / 250 * 100 = 12, far outside
            // the tolerance.
            const float fPlot = 300.0f - float(nTop + d.getMargin(CGclGraph::kBottom));
            EXPECT_NEAR(10.0f / fPlot * 100.0f, fMin, 0.01f);
        }
        m_poDock->onResetZoom();
        EXPECT_FALSE(d.getScaling().m_bZoomed);
        // The dock is removed before the next row changes the title offset, so no dock ever lives
        // under two offsets.
        m_poDock.reset();
    }
}

TEST_F(QtCrossTrackDisplayTest, PickSendsTheDepthBelowTheTransducerOnce)
{
    QUdpSocket oPickSink, oTrackerSink;
    // Port 0 lets the system choose a free port, so parallel runs do not collide. The chosen ports
    // are handed to the pipe tracker below.
    ASSERT_TRUE(oPickSink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    ASSERT_TRUE(oTrackerSink.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QTemporaryDir oDir;
    CRtdCrossTrackDisplay &d = makeDock();
    prepareAxes(d);
    // A transducer depth other than zero makes the depth and the depth below the transducer
    // differ, so sending the wrong one would be noticed.
    m_oDecoder.m_fTxDepth = 3.5f;
    d.getPipeTracker().setPickPort(oPickSink.localPort());
    d.getPipeTracker().setTrackerPort(oTrackerSink.localPort());
    d.getPipeTracker().setLogPath(QDir(oDir.path()).filePath(QStringLiteral("pick.log")));
    const int x = 200, y = d.getMargin(CGclGraph::kTop) + 60;

    // Out of pipe-tracker mode a Shift press arms nothing.
    QTest::mousePress(m_poDock.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y));
    EXPECT_FALSE(m_poDock->isPickArmed());
    QTest::mouseRelease(m_poDock.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y));
    // Nothing is expected here, so this wait always runs its full time when the test passes, and
    // is kept short for that reason.
    EXPECT_FALSE(oPickSink.waitForReadyRead(int(vdsxtest::scaledMs(100))));

    // The same press and release follow again with only the mode changed, so the mode alone
    // decides whether a pick is armed.
    m_poDock->onPipeTrackerMode(true);
    QTest::mousePress(m_poDock.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y));
    EXPECT_TRUE(m_poDock->isPickArmed());
    QTest::mouseRelease(m_poDock.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(x, y));
    EXPECT_FALSE(m_poDock->isPickArmed());
    // The Shift release has sent a pick and must not have been taken for a zoom as well.
    EXPECT_FALSE(d.getScaling().m_bZoomed);

    float fDepth = 0, fAcross = 0, fTx = 0;
    // The same pixel is converted here by the display itself to get the expected figures, so the
    // test depends on no fixed margins. A depth of 20 with the transducer at 3.5 would give
    // "16.50".
    ASSERT_TRUE(d.pixelToValue(x, y, fDepth, fAcross, fTx));
    const QString strBelow = QString::asprintf("%.02f", double(fDepth - fTx));
    ASSERT_TRUE(oPickSink.waitForReadyRead(int(vdsxtest::scaledMs(2000))));
    const QByteArray oPick = oPickSink.receiveDatagram().data();
    EXPECT_EQ(CRtdPipeTracker::makePickSentence(fDepth - fTx, fAcross).toLatin1(), oPick);
    // The sentence above is built with the tracker's own function. This line checks the start
    // independently: the depth below the transducer, with two decimals, is the first value after
    // the 951 field.
    EXPECT_TRUE(oPick.startsWith("$VTDSX,951," + strBelow.toLatin1() + ","));
    ASSERT_TRUE(oTrackerSink.waitForReadyRead(int(vdsxtest::scaledMs(2000))));

    QFile oLog(d.getPipeTracker().logPath());
    ASSERT_TRUE(oLog.open(QIODevice::ReadOnly));
    const QString strLog = QString::fromLatin1(oLog.readAll());
    // The log has the difference as fDepth and 0.00 as the transducer depth, because the
    // transducer depth has already been taken off before the pick is logged.
    EXPECT_TRUE(strLog.contains(QStringLiteral("fDepth=%1, fTXDepth= 0.00").arg(strBelow)))
        << strLog.toStdString();
}

TEST_F(QtCrossTrackDisplayTest, AlarmTurnsTheGraphRedAndBack)
{
    // 4278190335 is FF0000FF in hex: alpha FF, then blue FF. The display wants the colour one byte
    // higher without the alpha, so it arrives as 0000FF00, the value checked below.
    writeGroup("DepthAlarms=true\nMinDepthKeel=10\nBackgroundAC=4278190335\n");
    CRtdCrossTrackDisplay &d = makeDock();
    const std::uint32_t nOperator = d.CRtdDisplay::getBackground();
    EXPECT_EQ(0x0000FF00u, nOperator);

    // 9.5 lies below the minimum of 10 and raises the alarm. The ping must be stored before
    // updateGfx, which evaluates it.
    storePing(9.5f);
    m_poDock->updateGfx(&m_oDecoder);
    EXPECT_TRUE(d.getDepthAlarm().isAlarmShown());
    EXPECT_EQ(kRed, graphBackground());
    EXPECT_EQ(nOperator, d.CRtdDisplay::getBackground()) << "red is on the graph only";

    // A colour applied while red waits for the alarm's end.
    d.setBackground(0x00FF0000u);
    EXPECT_EQ(kRed, graphBackground());

    // Exactly 10.0 ends the alarm, so the limit itself still counts as deep enough.
    storePing(10.0f);
    m_poDock->updateGfx(&m_oDecoder);
    EXPECT_FALSE(d.getDepthAlarm().isAlarmShown());
    EXPECT_EQ(0x00FF0000u, graphBackground());
}
