// The "Waterfall" dock on a real ping-display interface and the real waterfall display:
// start state from a missing group, the file's "Paused", "Reset View", the mouse (QTest,
// minus the title offset), the wheel and the context menu's modifiers.
#include "QtPingDisplay/QtWaterfallDisplay.h"

#include "ChartDockTest.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxVwFullViewer.h"
#include "Graphics/GfxWidget.h"
#include "Platform/ConfigFolder.h"
#include "PropertyBrowser/Property.h"
#include "PropertyBrowser/PropertyBrowser.h"
#include "QtPingDisplay/PingOpt2Dlg.h"
#include "QtPingDisplay/QtPingDisplayInterface.h"
#include "QtPingDisplay/QtPingDisplayManager.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"

#include <Inventor/SbRotation.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each test builds its dock through makeDock(), which reads whatever settings file exists at that
// moment, so writeGroup() has to come first. view() takes a snapshot of the data viewport, and
// sameRotation() and sameCamera() compare two snapshots to tell a turn from a pan. drag() and
// menuOpens() send events straight to the dock widget, which the tests never show. All these
// helpers use m_poDock unchecked, so makeDock() must have run before them.
class QtWaterfallDisplayTest : public CChartDockTest
{
protected:
    QtWaterfallDisplayTest() : CChartDockTest(QStringLiteral("waterfall_dock.ini")) {}
    void TearDown() override
    {
        // The dock goes before the base class cleans up. Left to the member's destructor, it would
        // outlive TearDown().
        m_poDock.reset();
        CChartDockTest::TearDown();
    }
    static void writeGroup(const QByteArray &oLines) { writeFile("[Waterfall]\n" + oLines); }
    // A second call builds the new dock before the assignment deletes the old one; a test that
    // must not have two alive at once resets m_poDock first.
    CRtdWaterfallDisplay &makeDock()
    {
        m_poDock = std::make_unique<CQtWaterfallDisplay>(QStringLiteral("Waterfall"));
        // The title offset is added to the height so that 300 pixels remain under the title,
        // matching the region set below. With an offset of 20 the dock is 320 high.
        m_poDock->resize(400, 300 + g_nDockTitleOffset);
        CRtdWaterfallDisplay *po = m_poDock->display();
        EXPECT_NE(nullptr, po);
        // Qt holds back the resize event of a hidden widget, so the region is set by hand; the
        // view's pixel sizes depend on it.
        po->setWindowRegion(0u, 0u, 400u, 300u);
        return *po;
    }
    struct SView {
        SbVec3f oAxis;
        float fAngle = 0;
        float afCamera[3] = {0, 0, 0};
        float fHeight = 0;
    };
    SView view() const
    {
        SView o;
        CGfxVwFullViewer *v = m_poDock->display()->getDataViewport();
        v->getModelRotation(o.oAxis, o.fAngle);
        v->getCurrentCameraPosition(o.afCamera[0], o.afCamera[1], o.afCamera[2]);
        v->getCameraHeight(v->getCameraType(), o.fHeight);
        return o;
    }
    // Compared as rotations and not as axis and angle: at angle 0 any axis means the same
    // rotation, and a flipped axis with a negated angle does too.
    static bool sameRotation(const SView &a, const SView &b)
    {
        return SbRotation(a.oAxis, a.fAngle).equals(SbRotation(b.oAxis, b.fAngle), 1e-4f);
    }
    // Looks at the position alone. A zoom that changes just fHeight counts as the same camera,
    // which is why the wheel test compares the height itself.
    static bool sameCamera(const SView &a, const SView &b)
    {
        for (int i = 0; i < 3; ++i)
            if (std::fabs(a.afCamera[i] - b.afCamera[i]) > 1e-3f)
                return false;
        return true;
    }
    // Drags 70 pixels right and 60 down. nTitle shifts the three points down, so once the dock
    // takes its title offset off, the display sees the same drag: with 20, the press at y 120
    // becomes 100.
    void drag(Qt::KeyboardModifiers eModifiers, int nTitle)
    {
        QTest::mousePress(m_poDock.get(), Qt::LeftButton, eModifiers, QPoint(150, 100 + nTitle));
        // Built by hand because QTest::mouseMove takes no modifiers. A move has no button of its
        // own, so the held left button goes in the buttons argument.
        QMouseEvent oMove(QEvent::MouseMove, QPointF(220, 160 + nTitle), Qt::NoButton,
                          Qt::LeftButton, eModifiers);
        QApplication::sendEvent(m_poDock.get(), &oMove);
        QTest::mouseRelease(m_poDock.get(), Qt::LeftButton, eModifiers, QPoint(220, 160 + nTitle));
    }
    // Whether a context menu with these modifiers opens a popup (closed at once if so).
    bool menuOpens(Qt::KeyboardModifiers eModifiers)
    {
        bool bOpened = false;
        // Queued before the event is sent: a menu that runs its own event loop would block
        // sendEvent(), and this timer then fires inside that loop and closes it.
        QTimer::singleShot(0, [&bOpened] {
            if (QWidget *po = QApplication::activePopupWidget()) {
                bOpened = true;
                po->close();
            }
        });
        QContextMenuEvent oEvent(QContextMenuEvent::Mouse, QPoint(50, 50),
                                 m_poDock->mapToGlobal(QPoint(50, 50)), eModifiers);
        QApplication::sendEvent(m_poDock.get(), &oEvent);
        // If no menu ran a loop, the timer is still pending and fires here. It must not outlive
        // this call, since it writes to the local bOpened by reference.
        QApplication::processEvents();
        return bOpened;
    }

    std::unique_ptr<CQtWaterfallDisplay> m_poDock;
};

} // namespace

TEST_F(QtWaterfallDisplayTest, MissingGroupGivesTheStartState)
{
    CRtdWaterfallDisplay &d = makeDock();
    EXPECT_EQ(QStringLiteral("Waterfall"), m_poDock->group());
    EXPECT_EQ(3, m_poDock->getDisplayId());
    EXPECT_TRUE(d.isActive());
    CQtPingDisplayInterface *poIf = CQtPingDisplayManager::instance()->getInterface();
    EXPECT_EQ(poIf->decoder(8), d.getDecoder());
    // Fatal, because the decoder is dereferenced further down.
    ASSERT_NE(nullptr, d.getDecoder());
    EXPECT_EQ(&d, m_poDock->getGfxWidget()->getViewport());
    ASSERT_NE(nullptr, m_poDock->settingsPage());
    EXPECT_EQ(QStringLiteral("Waterfall Settings"), m_poDock->settingsPage()->windowTitle());
    EXPECT_EQ(QStringLiteral("m_DockWaterfall"), m_poDock->settingsPage()->objectName());
    EXPECT_TRUE(d.getLighting());
    EXPECT_FALSE(d.isColorScaleVisible());
    EXPECT_EQ(1, d.getDecoder()->m_bDecodeAll);
    EXPECT_EQ(1, d.getColorMode());
    EXPECT_EQ(1, d.getDecoder()->m_nAcrossUnits);
    EXPECT_EQ(0, d.getScaleFactorCode());
    EXPECT_EQ(1, d.getViewPoint());
    EXPECT_EQ(0, d.getLightPosition());
    EXPECT_EQ(0, d.getWaterStyle()) << "the default style is points";
    EXPECT_FALSE(d.isPaused());
    EXPECT_FALSE(QFile::exists(pingDispFilePath())) << "construction writes nothing";

    QMenu oMenu;
    m_poDock->addContextMenuEntries(&oMenu);
    QStringList lstTexts;
    for (QAction *po : oMenu.actions())
        lstTexts << po->text();
    // The whole list is compared, so an extra, missing or reordered entry fails.
    EXPECT_EQ((QStringList{QStringLiteral("Settings"), QStringLiteral("Reset View")}), lstTexts);
}

TEST_F(QtWaterfallDisplayTest, FileValuesReachTheDisplay)
{
    // The file's numbers are not the display's: WaterStyle=0 becomes style 2, whereas a missing
    // key gives style 0, and ScaleFact=2 becomes an exaggeration of 5. ViewPoint=9 leaves the
    // start value 1.
    writeGroup("Paused=true\nWaterStyle=0\nViewPoint=9\nScaleFact=2\nGrayScale=true\n");
    CRtdWaterfallDisplay &d = makeDock();
    EXPECT_TRUE(d.isPaused());
    EXPECT_EQ(2, d.getWaterStyle()) << "\"Filled\" is the display's style 2";
    // Starts at -1 so that the 0 expected below can come from getFillMode() alone.
    int nFill = -1;
    d.getGrid()->getFillMode(nFill);
    EXPECT_EQ(0, nFill);
    EXPECT_EQ(1, d.getViewPoint()) << "an out-of-range view point is ignored";
    EXPECT_EQ(5.0f, d.getExaggeration());
    EXPECT_EQ(0, d.getColorMode());
    // Paused: a ping's forced update leaves the surface's data alone.
    const auto *poBefore = d.getGrid()->getShapeNode()->getPoints();
    m_poDock->updateGfx(d.getDecoder());
    EXPECT_EQ(poBefore, d.getGrid()->getShapeNode()->getPoints());
    m_poDock->updateGfx(nullptr); // ignored
}

// "Paused" belongs to the file alone: the page shows no nameless group for it, opens on
// "Show/Hide", and Apply neither writes it nor carries a freeze over to the next start.
TEST_F(QtWaterfallDisplayTest, PageHasNoPausedRowAndApplyKeepsItOutOfTheFile)
{
    makeDock();
    CPropertyBrowser *poBrowser = m_poDock->settingsPage()->browser();
    QStringList lstGroups;
    for (CProperty *po : poBrowser->properties())
        lstGroups << po->propertyName();
    EXPECT_EQ("Show/Hide|Display Colours", lstGroups.join(QLatin1Char('|')).toStdString());
    ASSERT_FALSE(poBrowser->properties().isEmpty());
    CProperty *poShow = poBrowser->properties().first();
    EXPECT_TRUE(poBrowser->isExpanded(poBrowser->items(poShow).value(0))) << "opens on Show/Hide";
    for (CProperty *po : poShow->subProperties())
        EXPECT_FALSE(po->propertyName().isEmpty()) << "no unlabelled row";

    m_poDock->onApply();
    ASSERT_TRUE(m_poDock->saveSettings(m_poDock->group(), true));
    QSettings oFile(pingDispFilePath(), QSettings::IniFormat);
    // Guards the check below, which would also pass on a file where nothing was written.
    EXPECT_TRUE(oFile.contains(QStringLiteral("Waterfall/Lighting"))) << "the page was written";
    EXPECT_FALSE(oFile.contains(QStringLiteral("Waterfall/Paused")));
}

TEST_F(QtWaterfallDisplayTest, MouseDragsAndWheelMinusTheTitleOffset)
{
    // Each row states both effects, so a drag that pans and also rotates fails.
    struct SRow {
        const char *szName;
        int nTitle;
        Qt::KeyboardModifiers eModifiers;
        bool bRotates, bPans;
    } const aRows[] = {
        {"Shift drag rotates", 0, Qt::ShiftModifier, true, false},
        {"Shift drag rotates under a title", 20, Qt::ShiftModifier, true, false},
        {"plain drag pans", 20, Qt::NoModifier, false, true},
        {"Ctrl drag does nothing", 0, Qt::ControlModifier, false, false},
        {"Shift wins over Ctrl", 0, Qt::ShiftModifier | Qt::ControlModifier, true, false},
    };
    for (const SRow &r : aRows) {
        SCOPED_TRACE(r.szName);
        // Set before makeDock(), which sizes the dock by it. The last row leaves it at 0 for the
        // wheel part below.
        g_nDockTitleOffset = r.nTitle;
        makeDock();
        const SView oBefore = view();
        drag(r.eModifiers, r.nTitle);
        const SView oAfter = view();
        EXPECT_EQ(r.bRotates, !sameRotation(oBefore, oAfter));
        EXPECT_EQ(r.bPans, !sameCamera(oBefore, oAfter));
        EXPECT_FALSE(m_poDock->isPanning());
        EXPECT_FALSE(m_poDock->isRotating());
        EXPECT_FALSE(m_poDock->display()->isDragging());
        // Deletes this row's dock before the next row changes the offset and builds another.
        m_poDock.reset();
    }
    makeDock();
    const float fHeight = view().fHeight;
    for (int i = 0; i < 3; ++i) {
        // An angle delta of 120 is one notch of a common wheel.
        QWheelEvent oWheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_poDock.get(), &oWheel);
    }
    // Each notch divides the camera height by 1.05 and the steps compound: after three, a height
    // of 100 is about 86.4. The tolerance scales with the height.
    EXPECT_NEAR(fHeight / std::pow(1.05f, 3.0f), view().fHeight, fHeight * 1e-4f);
}

TEST_F(QtWaterfallDisplayTest, ResetViewAndApplyKeepOrRestoreTheRotation)
{
    makeDock();
    // The view point's pan is in pixels: its world shift follows the window's size.
    m_poDock->onResetView();
    const SView oHome = view();
    drag(Qt::ShiftModifier, 0);
    const SView oTurned = view();
    // Fatal, because without a real turn the checks below would hold even if Apply or the reset
    // did nothing.
    ASSERT_FALSE(sameRotation(oHome, oTurned));
    // Apply with the view point unchanged keeps what the operator turned.
    m_poDock->onApply();
    EXPECT_TRUE(sameRotation(oTurned, view()));
    m_poDock->onResetView();
    EXPECT_TRUE(sameRotation(oHome, view()));
    EXPECT_TRUE(sameCamera(oHome, view()));
}

TEST_F(QtWaterfallDisplayTest, ContextMenuOnlyWithoutModifiers)
{
    makeDock();
    EXPECT_FALSE(menuOpens(Qt::ShiftModifier));
    EXPECT_FALSE(menuOpens(Qt::ControlModifier));
    // Also shows that menuOpens() can detect a popup, which gives the two refusals above their
    // meaning.
    EXPECT_TRUE(menuOpens(Qt::NoModifier));
}
