/*
 * Drives a CRaRevAzider together with the CRaRevAzid2D and CMapView2D inside it and checks what
 * passes between the three: signals, status texts, processing modes and selection commands. A test
 * emits a signal or calls a slot at one end and looks at the other, through a QSignalSpy, a label
 * or the fixture's record of calls. The view's parts arrive through static defaults, so these have
 * to be set before a viewer is built. Where log texts are compared as whole lists, both wording
 * and order count, so a changed message needs a change here too.
 */
#include "MapViewFixture.h"

#include "MapView/RaRevAzid2D.h"
#include "MapView/RaRevAzider.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QStackedWidget>

using namespace mapviewtest;

namespace {

// The viewer's constructor takes no parts, so they are swapped in as CMapView2D's defaults for the
// length of a test. The earlier defaults are kept and put back, or later tests would build views
// from the parts of a finished fixture.
class CMapViewerShellTest : public CMapViewTest
{
protected:
    void SetUp() override
    {
        CMapViewTest::SetUp();
        m_oSaved = CMapView2D::defaultParts();
        CMapView2D::setDefaultParts(parts());
        // 128 is the number the window later returns from getId(). The owner pointer refers to a
        // member, so it stays valid for the viewer's whole life.
        ptrViewer = std::make_unique<CRaRevAzider>(64, 128, &m_nOwner, 1, nullptr);
        // Drops whatever was recorded while the viewer was built, so a test sees only the calls it
        // causes.
        ptrRecord->lstCalls.clear();
    }
    void TearDown() override
    {
        // The viewer goes first, while the parts and the base fixture still stand. Left to the
        // destructor it would outlive m_nOwner, which is declared after it and so destroyed before
        // it.
        ptrViewer.reset();
        CMapView2D::setDefaultParts(m_oSaved);
        CMapViewTest::TearDown();
    }
    CRaRevAzid2D *window() const { return ptrViewer->mapWindow(); }
    CMapView2D *view() const { return window()->mapView(); }

    std::unique_ptr<CRaRevAzider> ptrViewer;

private:
    SMapViewParts m_oSaved;
    int m_nOwner = 0;
};

// Takes argument 0 of each recorded emission, in order of arrival. The spied signal needs at least
// one argument, as at(0) is out of range on an empty list.
QStringList texts(const QSignalSpy &oSpy)
{
    QStringList lst;
    for (const QList<QVariant> &lstArgs : oSpy)
        lst << lstArgs.at(0).toString();
    return lst;
}

} // namespace

TEST_F(CMapViewerShellTest, BuildsTheStackAroundTheMapWindowAndRegistersTheView)
{
    auto *poStack = ptrViewer->findChild<QStackedWidget *>();
    ASSERT_NE(poStack, nullptr);
    EXPECT_EQ(poStack->widget(0), window());
    EXPECT_EQ(window()->getId(), 128);
    // indexOf() gives -1 for a widget that is not in the layout, so 0 shows both that the view is
    // there and that it comes first.
    EXPECT_EQ(window()->centralWidget()->layout()->indexOf(view()), 0);
    EXPECT_EQ(CRaRevAzidManager::instance()->getMapView(), view());
    EXPECT_EQ(window()->processingMode(), Qa::Undefined);
    ptrViewer.reset();
    // The manager outlives the viewer and must forget the view with it, or it would hand out a
    // dangling pointer. After the reset, window() and view() can no longer be called.
    EXPECT_EQ(CRaRevAzidManager::instance()->getMapView(), nullptr);
}

TEST_F(CMapViewerShellTest, RelaysSignalsBetweenMainWindowWindowAndView)
{
    // The signal is held as SIGNAL() text so that signals of different classes and signatures fit
    // one table.
    struct SRelay {
        const char *pszName;
        QObject *poReceiver;
        const char *pszExpected;
        std::function<void()> fnEmit;
    };
    // Named variables, because the handlers below take QPoint by non-const reference, which a
    // temporary cannot bind to.
    QPoint oA(1, 2);
    QPoint oB(3, 4);
    CRaRevAzider *poShell = ptrViewer.get();
    CRaRevAzid2D *poWindow = window();
    CMapView2D *poView = view();
    // Needed by the row on toggled lines: the window passes a toggle on in this mode alone.
    window()->setProcessingMode(Qa::LineProcessing);
    // The first rows run upwards from view to viewer, the later ones mostly downwards. Two are not
    // plain repeats: enablePingDisplays1 arrives under the name enablePingDisplays, and
    // rubberBandRequested is answered by the view's own hereIsTheRubberband.
    const std::vector<SRelay> vecRelays = {
        {"rubber band", poShell, SIGNAL(hereIsTheRubberband(QList<int>)),
         [=] {
             Q_EMIT poView->hereIsTheRubberband({1, 2});
         }},
        {"region to file", poShell, SIGNAL(regionToFile(QRect, QString)),
         [=] { Q_EMIT poView->regionToFile(QRect(), QStringLiteral("f")); }},
        {"file to region", poShell, SIGNAL(fileToRegion(QString)),
         [=] { Q_EMIT poView->fileToRegion(QStringLiteral("f")); }},
        {"corridor", poShell, SIGNAL(corridorLine(QList<int>)),
         [=] { Q_EMIT poView->corridorLine({}); }},
        {"ping displays", poShell, SIGNAL(enablePingDisplays()),
         [=] { Q_EMIT poView->enablePingDisplays1(); }},
        {"open all", poShell, SIGNAL(openAllFile(QString)),
         [=] { Q_EMIT poView->openAllFile(QStringLiteral("a")); }},
        {"open with time series", poShell, SIGNAL(openAllFileWithTimeSeries(QString)),
         [=] { Q_EMIT poView->openAllFileWithTimeSeries(QStringLiteral("a")); }},
        {"zoom time series", poShell, SIGNAL(zoomTimeSeries(int, int)),
         [=] { Q_EMIT poView->zoomTimeSeries(1, 2); }},
        {"colour map", poShell, SIGNAL(changeColormap(int)),
         [=] { Q_EMIT poView->changeColormap(3); }},
        {"safety", poShell, SIGNAL(safetyCorrEnabled(bool)),
         [=] { Q_EMIT poView->safetyCorrEnabled(true); }},
        {"calib triggered", poShell, SIGNAL(calibTriggered(bool)),
         [=] { Q_EMIT poView->calibTriggered(true); }},
        {"log", poShell, SIGNAL(msgToFile(QString)),
         [=] { Q_EMIT poView->msgToFile(QStringLiteral("x")); }},
        {"line toggled in line processing", poShell, SIGNAL(lineToggledSig(int, QString)),
         [=] { Q_EMIT poView->lineToggledSig(2, QStringLiteral("L")); }},
        {"reload selection", poWindow, SIGNAL(reloadSelectionSig()),
         [=] { poShell->receiveReloadSelectionSig_fromMainW(); }},
        {"toggle line", poWindow, SIGNAL(toggleLine(bool, QString)),
         [=] { Q_EMIT poShell->toggleLine(true, QStringLiteral("L")); }},
        {"grid changed", poWindow, SIGNAL(gridChanged()), [=] { Q_EMIT poShell->gridChanged(); }},
        {"rubber band requested reaches the view", poView, SIGNAL(hereIsTheRubberband(QList<int>)),
         [=] { Q_EMIT poShell->rubberBandRequested(); }},
        {"time series", poWindow, SIGNAL(timeSeriesActive(bool)),
         [=] { Q_EMIT poShell->timeSeriesActive(true); }},
        {"processing finished", poWindow, SIGNAL(processingFinished()),
         [=] { Q_EMIT poShell->processingFinished(); }},
        {"views", poShell, SIGNAL(viewChanged(int)), [=] { poShell->toggleViews(true); }},
    };
    for (const SRelay &r : vecRelays) {
        SCOPED_TRACE(r.pszName);
        QSignalSpy oSpy(r.poReceiver, r.pszExpected);
        // A mistyped SIGNAL() text still compiles; it shows only here, as an invalid spy.
        ASSERT_TRUE(oSpy.isValid());
        r.fnEmit();
        // No event loop runs after the emission, so the relay has to be direct. A signal connected
        // twice would count 2 and fail.
        EXPECT_EQ(oSpy.count(), 1);
    }
    // Point references do not fit a spy: counted by hand.
    int nCalib = 0;
    int nMeasure = 0;
    QObject::connect(poShell, &CRaRevAzider::startCalib, poShell,
                     [&](QStringList, QPoint &, QPoint &) { ++nCalib; });
    QObject::connect(poShell, &CRaRevAzider::measureDistance, poShell,
                     [&](QPoint &, QPoint &) { ++nMeasure; });
    Q_EMIT poView->startCalib({}, oA, oB);
    Q_EMIT poView->measureDistance(oA, oB);
    EXPECT_EQ(nCalib, 1);
    EXPECT_EQ(nMeasure, 1);
    // The projection chain ends at the viewer.
    ptrRecord->lstCalls.clear();
    Q_EMIT ptrViewer->onNewProjection(QStringLiteral("/s/dsx_projv6.txt"));
    EXPECT_EQ(calls(), QStringList{QStringLiteral("updateProj(/s/dsx_projv6.txt)")});
    QSignalSpy oViews(poShell, &CRaRevAzider::viewChanged);
    poShell->toggleViews(false);
    ASSERT_EQ(oViews.count(), 1);
    // The bool given to toggleViews() travels as an int: false arrives as 0.
    EXPECT_EQ(oViews.at(0).at(0).toInt(), 0);
}

TEST_F(CMapViewerShellTest, StatusReachesTheViewOnlyFor2D)
{
    QLabel oLabel;
    oLabel.hide();
    view()->setStatusWidgets(&oLabel, nullptr);
    // With false as fourth argument the text must stay away from the view's label.
    ptrViewer->updateStatus(QStringLiteral("Loading"), 1, 10, false, true);
    EXPECT_TRUE(oLabel.text().isEmpty());
    ptrViewer->updateStatus(QStringLiteral("Loading"), 1, 10, true);
    EXPECT_EQ(oLabel.text(), QStringLiteral("Loading"));
    // Leaving the fourth argument out acts like true. The new wording keeps the text of the
    // previous call from passing for this one.
    ptrViewer->updateStatus(QStringLiteral("Loading 2"), 1, 10);
    EXPECT_EQ(oLabel.text(), QStringLiteral("Loading 2"));
    // The label is local, while the view lives until TearDown(), so the view has to let go of it
    // here.
    view()->setStatusWidgets(nullptr, nullptr);
}

TEST_F(CMapViewerShellTest, ProcessingModesLogTheirTextsAndAreKept)
{
    struct SCase {
        int nMode;
        const char *pszText; // null: no text after the Init line
    };
    // Modes 0, 1 and 7 share one warning, and 5 adds no text of its own: mode 2 gives four log
    // lines, mode 5 only three.
    const SCase aCases[] = {
        {2, "CRaRevAzid2D::setProcessingMode - OK : Mode is PositionProcessing"},
        {3, "CRaRevAzid2D::setProcessingMode - OK : Mode is DepthProcessing"},
        {4, "CRaRevAzid2D::setProcessingMode - OK : Mode is LineProcessing"},
        {5, nullptr},
        {0, "CRaRevAzid2D::setProcessingMode - WARNING : Mode is Undefined"},
        {1, "CRaRevAzid2D::setProcessingMode - WARNING : Mode is Undefined"},
        {7, "CRaRevAzid2D::setProcessingMode - WARNING : Mode is Undefined"},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.nMode);
        // Spying on the viewer catches the window's lines too, since the viewer relays them. The
        // viewer logs its OK before the window's Init.
        QSignalSpy oLog(ptrViewer.get(), &CRaRevAzider::msgToFile);
        ptrViewer->setProcessingMode(Qa::EProcMode(c.nMode));
        QStringList lstExpected{QStringLiteral("CRaRevAzider::setProcessingMode - Init"),
                                QStringLiteral("CRaRevAzider::setProcessingMode - OK : Set "
                                               "processing mode in 2D mapView"),
                                QStringLiteral("CRaRevAzid2D::setProcessingMode - Init")};
        if (c.pszText)
            lstExpected << QLatin1String(c.pszText);
        EXPECT_EQ(texts(oLog), lstExpected);
        // A mode is stored even when logged as Undefined: 7 is read back as 7.
        EXPECT_EQ(int(window()->processingMode()), c.nMode);
    }
}

TEST_F(CMapViewerShellTest, SelectionSlotsLogByMode)
{
    struct SCase {
        int nMode;
        QStringList lstAll;
    };
    const QString strUndefined = QStringLiteral(
        "CRaRevAzid2D::onActionSelectAll - WARNING : Mode is Undefined, selecting positions AND "
        "depths");
    // Mode 1 logs its own warning and then falls through to the undefined one, giving two texts
    // after Init. Mode 4 gets the undefined one alone.
    const SCase aCases[] = {
        {1,
         {QStringLiteral("CRaRevAzid2D::onActionSelectAll - WARNING : Mode is SurveyDisplay, fall "
                         "through"),
          strUndefined}},
        {2,
         {QStringLiteral("CRaRevAzid2D::onActionSelectAll - OK : Mode is PositionProcessing, "
                         "selecting all positions")}},
        {3,
         {QStringLiteral("CRaRevAzid2D::onActionSelectAll - OK : Mode is DepthProcessing, "
                         "selecting all depths")}},
        {4, {strUndefined}},
    };
    for (const SCase &c : aCases) {
        SCOPED_TRACE(c.nMode);
        window()->setProcessingMode(Qa::EProcMode(c.nMode));
        // Created after the mode is set, so the lines logged by setProcessingMode() stay out of
        // the list.
        QSignalSpy oLog(window(), &CRaRevAzid2D::msgToFile);
        ptrViewer->onActionSelectAll();
        EXPECT_EQ(texts(oLog),
                  QStringList{QStringLiteral("CRaRevAzid2D::onActionSelectAll - Init")} + c.lstAll);
    }
    window()->setProcessingMode(Qa::DepthProcessing);
    QSignalSpy oLog(window(), &CRaRevAzid2D::msgToFile);
    // The mode is still DepthProcessing for both calls; one spy over the two also checks that each
    // logs Init and then its OK.
    ptrViewer->onActionSelectApply();
    ptrViewer->onActionSelectClear();
    EXPECT_EQ(texts(oLog),
              QStringList({QStringLiteral("CRaRevAzid2D::onActionSelectApply - Init"),
                           QStringLiteral("CRaRevAzid2D::onActionSelectApply - OK : Processing "
                                          "mode is DepthProcessing, applying depth selection"),
                           QStringLiteral("CRaRevAzid2D::onActionSelectClear - Init"),
                           QStringLiteral("CRaRevAzid2D::onActionSelectClear - OK : Processing "
                                          "mode is DepthProcessing, clearing depth selection")}));
}

TEST_F(CMapViewerShellTest, LineToggleIsPassedOnOnlyInLineProcessing)
{
    for (int nMode : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(nMode);
        window()->setProcessingMode(Qa::EProcMode(nMode));
        QSignalSpy oToggled(ptrViewer.get(), &CRaRevAzider::lineToggledSig);
        QSignalSpy oLog(window(), &CRaRevAzid2D::msgToFile);
        window()->receiveLineToggle(7, QStringLiteral("Line 7"));
        EXPECT_EQ(oToggled.count(), nMode == 4 ? 1 : 0);
        // Each toggle logs exactly one line, whether passed on or not; at(0) below relies on it.
        ASSERT_EQ(oLog.count(), 1);
        EXPECT_EQ(oLog.at(0).at(0).toString().contains(QStringLiteral("WARNING")), nMode != 4);
        // Only mode 4 has an emission to look at; in the others the spy is empty and at(0) would
        // be out of range.
        if (nMode == 4) {
            EXPECT_EQ(oToggled.at(0).at(0).toInt(), 7);
            EXPECT_EQ(oToggled.at(0).at(1).toString(), QStringLiteral("Line 7"));
        }
    }
}
