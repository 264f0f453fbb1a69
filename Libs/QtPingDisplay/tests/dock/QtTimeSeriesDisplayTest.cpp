// The "Time Series" dock on a real ping-display interface and the real time-series display:
// the file's group onto the display, the decoder and the attitude buffer; the page that
// shows the saved values; Cancel, Apply and "Clear Plot".
#include "QtPingDisplay/QtTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdDatagramPool.h"

#include "ChartDockTest.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "QtPingDisplay/QtTimeSeriesSettings.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RealTimeDisplay/RtdTimeSeriesLegendEntry.h"
#include "RtdDgmBuilder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <new>

using D = CRtdTimeSeriesDisplay;

namespace {

// Is true when the shape exists, the query returns 0 and the flag it filled in is set. The order
// of the operands matters: && works from left to right, so b is read after isVisible has written
// it, and a null shape is not asked at all.
bool visible(CGfxShShape *po)
{
    bool b = false;
    return po && !po->isVisible(b) && b;
}

// Public: the table's checks reach the helpers through a reference to the fixture.
class QtTimeSeriesDisplayTest : public CChartDockTest
{
public:
    QtTimeSeriesDisplayTest() : CChartDockTest(QStringLiteral("timeseries_dock.ini")) {}
    void SetUp() override
    {
        // The base fixture is set up first, then the series are touched once.
        CChartDockTest::SetUp();
        CRtdTimeSeriesDecoder::getSeries(0); // the static series exist before the first reset
    }
    // The dock goes first, while the base fixture's environment is still in place for its
    // destructor.
    void TearDown() override
    {
        m_poDock.reset();
        CChartDockTest::TearDown();
    }
    // Must be called before makeDock, because the dock reads the group while it is constructed.
    // The lines are given without the section header.
    static void writeGroup(const QByteArray &oLines) { writeFile("[TimeSeries]\n" + oLines); }
    // Builds the dock and returns its display, which is valid until m_poDock is reset or replaced.
    // On a second call the new dock is constructed before the old one is destroyed, so a test that
    // needs a fresh start resets m_poDock itself.
    D &makeDock()
    {
        m_poDock = std::make_unique<CQtTimeSeriesDisplay>(QStringLiteral("Time Series"));
        D *po = m_poDock->display();
        EXPECT_NE(nullptr, po);
        // The display gets a size by hand, as the dock is not shown here and so no resize reaches
        // it.
        po->setWindowRegion(0u, 0u, 600u, 400u);
        return *po;
    }
    // Asks the manager anew on each call instead of keeping a pointer, so it stays right after a
    // test has deleted the manager instance.
    CQtPingDisplayInterface &interface() const
    {
        return *CQtPingDisplayManager::instance()->getInterface();
    }
    // Buffer 0 has to be the attitude buffer, as the result of the cast is used at once.
    CRtdAttitudeBuffer &attitude() const
    {
        return *dynamic_cast<CRtdAttitudeBuffer *>(interface().buffer(0));
    }
    // Decoder 6 is the one the display draws from; the start-state test compares the two
    // addresses.
    CRtdTimeSeriesDecoder &decoder() const
    {
        return *dynamic_cast<CRtdTimeSeriesDecoder *>(interface().decoder(6));
    }
    // Gives the page's editor for a setting, which holds what the user sees and may not have been
    // applied yet. Compare record().
    CProperty *editor(int nId) const
    {
        return m_poDock->settingEntries()
            .value(SDisplaySettingKey{timeseries::kDisplayId, nId})
            .poProperty;
    }
    // Gives a copy of the dock's entry for a setting. Its vValue is invalid until the first Apply
    // and is what Cancel goes back to afterwards.
    const SDisplaySetting record(int nId) const
    {
        return m_poDock->settingEntries().value(SDisplaySettingKey{timeseries::kDisplayId, nId});
    }
    // One "#SKM" of n samples 1 s apart from nFirst seconds after noon.
    bool storeSkm(int nFirst, int n, float fHeave)
    {
        rtdtest::SSkm a;
        // The header and the samples move together: with nFirst 20 and n 5, the datagram starts 20
        // s after noon and its samples lie at 20 to 24 s.
        a.h.nSeconds += uint32_t(nFirst);
        for (int i = 0; i < n; ++i) {
            rtdtest::SSkmSample s;
            s.nSeconds += uint32_t(nFirst + i);
            s.fHeave = fHeave;
            a.aSamples.push_back(s);
        }
        const rtdtest::Bytes d = rtdtest::buildSkm(a);
        // The buffer may keep the datagram, so it is given a copy from the pool and not the local
        // bytes, which die with this function.
        void *pCopy = CRtdDatagramPool::copy(d.data(), d.size());
        // True means that the buffer did not take the copy, which then has to go back to the pool
        // here. On false it must not be released.
        const bool bCallerOwns = attitude().store(pCopy, long(d.size()));
        if (bCallerOwns)
            CRtdDatagramPool::release(pCopy);
        // Tells the caller what happened to the copy; there is nothing left to free in either
        // case.
        return bCallerOwns;
    }

    std::unique_ptr<CQtTimeSeriesDisplay> m_poDock;
};

} // namespace

TEST_F(QtTimeSeriesDisplayTest, MissingGroupGivesTheStartState)
{
    D &d = makeDock();
    EXPECT_EQ(QStringLiteral("TimeSeries"), m_poDock->group());
    EXPECT_EQ(4, m_poDock->getDisplayId());
    EXPECT_TRUE(d.isActive());
    // The display must use the interface's own decoder, or settings applied to that decoder would
    // not show in the plot.
    EXPECT_EQ(&decoder(), d.getDecoder());
    EXPECT_EQ(&d, m_poDock->getGfxWidget()->getViewport());
    EXPECT_TRUE(m_poDock->getGfxWidget()->getRefreshTimer()->isActive()) << "the refresh path";
    ASSERT_NE(nullptr, m_poDock->settingsPage());
    EXPECT_EQ(QStringLiteral("Time Series Settings"), m_poDock->settingsPage()->windowTitle());
    EXPECT_EQ(QStringLiteral("m_DockTimeSeries"), m_poDock->settingsPage()->objectName());
    // These two data types, 4 and 10, are also the indices under which the range checks further
    // down look up their modes and limits.
    EXPECT_EQ(4, d.getYAxisDataType(0));
    EXPECT_EQ(10, d.getYAxisDataType(1));
    EXPECT_TRUE(d.isLayerVisible(0));
    EXPECT_TRUE(d.isLayerVisible(1));
    EXPECT_TRUE(d.isGridVisible());
    EXPECT_EQ(2, d.m_nXRangeMode);
    EXPECT_FLOAT_EQ(60.0f, d.m_fXWindow);
    // ASSERT stops at the first wrong curve, so one bad default does not report a failure for each
    // curve of both layers.
    for (int nLayer : {0, 1})
        for (int c = 0; c < D::kNumCurves; ++c) {
            CGclLineStyle s;
            d.getSeriesStyle(nLayer, c, s);
            ASSERT_EQ(1, s.m_nFillMode);
            ASSERT_EQ(2, s.m_nLineWidth);
        }
    // Gives 25, 50, 75 and 100 for entries 8 to 11, the last of three blocks of four beam numbers.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(25 * (k + 1), decoder().m_anBeamNumber[8 + k]);
    EXPECT_EQ(1u, attitude().getSampleStep());
    EXPECT_EQ(0xD8D8D800u, d.getForeground());
    EXPECT_EQ(0xFF7F0000u, d.getSeriesColor(1, 19)) << "the alpha-0 orange applies as orange";
    // The page shows the saved values; its records hold nothing until the first Apply.
    EXPECT_EQ(QStringLiteral("60"), editor(timeseries::eXAxisRngModeWindow)->value().toString());
    EXPECT_EQ(QStringLiteral("2"), editor(timeseries::eLineWidth)->value().toString());
    EXPECT_EQ(QStringLiteral("25"), editor(timeseries::eBeam1)->value().toString());
    EXPECT_EQ(4, editor(timeseries::eY1DataType)->value().toInt());
    EXPECT_FALSE(record(timeseries::eXAxisRngModeWindow).vValue.isValid());
    EXPECT_FALSE(record(timeseries::eY1DataType).vValue.isValid());
    EXPECT_FALSE(QFile::exists(pingDispFilePath())) << "construction writes nothing";

    QMenu oMenu;
    m_poDock->addContextMenuEntries(&oMenu);
    QStringList lstTexts;
    for (QAction *po : oMenu.actions())
        lstTexts << po->text();
    EXPECT_EQ((QStringList{QStringLiteral("Settings"), QStringLiteral("Clear Plot")}), lstTexts);
}

// Each row writes a few lines of the group, builds a dock from them and looks at the place where
// the setting should arrive: the display, the decoder or the attitude buffer.
TEST_F(QtTimeSeriesDisplayTest, HandEditedGroupsReachDisplayDecoderAndBuffer)
{
    struct SRow {
        const char *szName;
        QByteArray oLines;
        std::function<void(D &, QtTimeSeriesDisplayTest &)> fCheck;
    } const aRows[] = {
        {"an unknown x mode leaves the mode", "XAxisRngMode=7\n",
         [](D &d, QtTimeSeriesDisplayTest &) { EXPECT_EQ(2, d.m_nXRangeMode); }},
        {"points of 3 px", "LineDrawStyle=1\nLineWidth=3\n",
         [](D &d, QtTimeSeriesDisplayTest &) {
             for (int nLayer : {0, 1})
                 for (int c = 0; c < D::kNumCurves; ++c) {
                     CGclLineStyle s;
                     d.getSeriesStyle(nLayer, c, s);
                     // LineDrawStyle=1 gives fill mode 2 where the default is 1, and the one
                     // LineWidth sets both the line width and the point size.
                     ASSERT_EQ(2, s.m_nFillMode) << nLayer << " " << c;
                     ASSERT_EQ(3, s.m_nLineWidth);
                     ASSERT_EQ(3, s.m_nPointSize);
                 }
         }},
        {"second beam 60", "Beam2=60\n",
         [](D &d, QtTimeSeriesDisplayTest &t) {
             // A beam setting goes to the same position in each block of four, so the second beam
             // is found at 1, 4 + 1 and 8 + 1.
             for (int nIndex : {1, 5, 9})
                 EXPECT_EQ(60, t.decoder().m_anBeamNumber[nIndex]) << nIndex;
             EXPECT_EQ(" 60", d.getLegendRow(0, 1)->getColumnText(1));
             EXPECT_EQ(" 60", d.getLegendRow(1, 11)->getColumnText(1));
         }},
        {"across beam 1 green in layer 1 only", "AC_ACROSS_BEAM1=4278255360\n",
         [](D &d, QtTimeSeriesDisplayTest &) {
             // 4278255360 is 0xFF00FF00, opaque green, which the display holds as 0x00FF0000.
             // Curve 10 has a colour of its own in each layer, so layer 0 stays red.
             EXPECT_EQ(0x00FF0000u, d.getSeriesColor(1, 10));
             EXPECT_EQ(0xFF000000u, d.getSeriesColor(0, 10));
         }},
        {"foreground without its alpha", "ForegroundAC=4279383126\n",
         [](D &d, QtTimeSeriesDisplayTest &) { EXPECT_EQ(0x12345600u, d.getForeground()); }},
        {"Y1 hidden, Y2 shown", "AxesY1=false\n",
         [](D &d, QtTimeSeriesDisplayTest &) {
             EXPECT_FALSE(d.isLayerVisible(0));
             EXPECT_TRUE(d.isLayerVisible(1));
             EXPECT_FALSE(visible(d.getAxisGroup(D::kTopAxis)));
         }},
        {"fixed holds the limits entered, at once", "Y1AxisRngMode=1\nY1Min=-3\nY1Max=4.5\n",
         [](D &d, QtTimeSeriesDisplayTest &) {
             // Modes and limits are kept per axis and data type. The 4 is the type that Y1 shows
             // at the start.
             EXPECT_EQ(D::kFixed, d.m_aanYRangeMode[0][4]);
             // No data has arrived, so the axis can have these limits from the settings alone.
             float fMin = 0, fMax = 0;
             d.getAxisRange(D::kY1Axis, fMin, fMax);
             EXPECT_FLOAT_EQ(-3.0f, fMin);
             EXPECT_FLOAT_EQ(4.5f, fMax);
         }},
        {"a window of 0 is a minute", "XAxisRngModeWindow=0\n",
         [](D &d, QtTimeSeriesDisplayTest &) { EXPECT_FLOAT_EQ(60.0f, d.m_fXWindow); }},
        {"a negative window is a minute", "XAxisRngModeWindow=-5\n",
         [](D &d, QtTimeSeriesDisplayTest &) { EXPECT_FLOAT_EQ(60.0f, d.m_fXWindow); }},
        {"a window of nan is a minute", "XAxisRngModeWindow=nan\n",
         [](D &d, QtTimeSeriesDisplayTest &) { EXPECT_FLOAT_EQ(60.0f, d.m_fXWindow); }},
        {"a window of 30", "XAxisRngModeWindow=30\n",
         [](D &d, QtTimeSeriesDisplayTest &) { EXPECT_FLOAT_EQ(30.0f, d.m_fXWindow); }},
        {"a line width of 0 is one pixel", "LineWidth=0\n",
         [](D &d, QtTimeSeriesDisplayTest &) {
             // Curve 8 stands for the others; the width of 0 is raised to 1 for lines and points
             // alike.
             CGclLineStyle s;
             d.getSeriesStyle(0, 8, s);
             EXPECT_EQ(1, s.m_nLineWidth);
             EXPECT_EQ(1, s.m_nPointSize);
         }},
        {"a limit of inf is no number", "Y2Max=inf\n",
         [](D &d, QtTimeSeriesDisplayTest &) {
             // The indices are the Y2 axis, its starting data type 10, and the upper limit.
             EXPECT_FLOAT_EQ(0.0f, d.m_aaafStoredRange[1][10][1]);
         }},
        {"attitude step 3", "AttitudeStep=3\n",
         [](D &, QtTimeSeriesDisplayTest &t) { EXPECT_EQ(3u, t.attitude().getSampleStep()); }},
        {"attitude step 0 keeps reception running", "AttitudeStep=0\n",
         [](D &, QtTimeSeriesDisplayTest &t) {
             // A step of 0 is raised to 1, so all 6 samples of the datagram below are kept.
             EXPECT_EQ(1u, t.attitude().getSampleStep());
             t.storeSkm(0, 6, 0.5f);
             ASSERT_NE(nullptr, t.attitude().getNewest());
             EXPECT_EQ(6u, t.attitude().getNewest()->m_nNumSamples);
         }},
        {"no number for the step is 1", "AttitudeStep=x\n",
         [](D &, QtTimeSeriesDisplayTest &t) { EXPECT_EQ(1u, t.attitude().getSampleStep()); }},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        // The file comes before the dock, which reads it in its constructor.
        writeGroup(r.oLines);
        D &d = makeDock();
        r.fCheck(d, *this);
        m_poDock.reset();
        // The decoder and the attitude buffer belong to the interface and would carry beam numbers
        // or a sample step into the next row. The dock is reset first, so that it does not outlive
        // the interface it works with.
        CQtPingDisplayManager::deleteInstance();
    }
}

TEST_F(QtTimeSeriesDisplayTest, CancelBeforeAnyApplyLeavesTheRowsThenRestoresTheApplied)
{
    D &d = makeDock();
    // The editors are looked up once and used across Apply and Cancel, so both must change their
    // values in place and not replace them.
    CProperty *poWindow = editor(timeseries::eXAxisRngModeWindow);
    CProperty *poType = editor(timeseries::eY1DataType);
    CProperty *poColour = editor(timeseries::eForegroundAC);
    poWindow->setValue(QStringLiteral("30"));
    poType->setValue(0);
    const QVariant vColour = poColour->value();
    // The entries hold no value before the first Apply, so Cancel has to skip them; writing them
    // back would blank the rows.
    m_poDock->onCancel();
    EXPECT_EQ(QStringLiteral("30"), poWindow->value().toString()) << "nothing to go back to";
    EXPECT_EQ(0, poType->value().toInt());
    EXPECT_EQ(vColour, poColour->value());
    EXPECT_FLOAT_EQ(60.0f, d.m_fXWindow) << "the display waits for Apply";

    // Apply does two things here: it passes 30 on to the display and records it as the value that
    // the next Cancel restores.
    m_poDock->onApply();
    EXPECT_FLOAT_EQ(30.0f, d.m_fXWindow);
    EXPECT_EQ(0, d.getYAxisDataType(0));
    EXPECT_FALSE(QFile::exists(pingDispFilePath())) << "Apply does not write the file";
    // 45 is typed but not applied, so Cancel brings back 30, the last applied value, and not the
    // 60 of the start.
    poWindow->setValue(QStringLiteral("45"));
    m_poDock->onCancel();
    EXPECT_EQ(QStringLiteral("30"), poWindow->value().toString());
}

TEST_F(QtTimeSeriesDisplayTest, ApplyWhileAttitudeIsStoredSetsTheStep)
{
    makeDock();
    editor(timeseries::eAttitudeStep)->setValue(QStringLiteral("2"));
    m_poDock->onApply();
    EXPECT_EQ(2u, attitude().getSampleStep());
    storeSkm(0, 6, 0.5f);
    // With a step of 2, every second of the 6 samples is kept, which leaves 3.
    EXPECT_EQ(3u, attitude().getNewest()->m_nNumSamples);
}

// The series are static and shared, so the test reads them without going through the dock.
TEST_F(QtTimeSeriesDisplayTest, ClearPlotEmptiesTheSeries)
{
    D &d = makeDock();
    storeSkm(0, 10, 0.5f);
    // The samples reach the series during update, not when they are stored, so it has to run
    // before the count is read.
    ASSERT_TRUE(d.update(false));
    ASSERT_GT(CRtdTimeSeriesDecoder::getSeries(17)->getCount(), 1u);
    m_poDock->onClearPlot();
    EXPECT_EQ(0u, CRtdTimeSeriesDecoder::getSeries(17)->getCount());
    // These samples lie 20 to 24 s after noon, later than the first ten. A count of exactly 5
    // shows that none of the cleared samples came back.
    storeSkm(20, 5, 0.5f);
    EXPECT_TRUE(d.update(false));
    EXPECT_EQ(5u, CRtdTimeSeriesDecoder::getSeries(17)->getCount());
}
