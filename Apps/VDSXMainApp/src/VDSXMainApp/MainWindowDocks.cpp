// The main window's docks: log panes, preferences, real-time displays and web pages.
#include "QtPingDisplay/PingDisplayDock.h"
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"
#include "VDSXMainApp/PageRetry.h"

#include "VDSXMainApp/PropertiesApplication.h"
#include "VDSXMainApp/PropertiesLogging.h"
#include "VDSXMainApp/PropertiesMapViewer.h"
#include "VDSXMainApp/PropertiesSurvey.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "MapView/ColorMappingPane.h"
#include "VDSXMainApp/MessageHandler.h"
#include "VDSXMainApp/SettingsApplication.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/WebView.h"

#include "Platform/ConfigFolder.h"
#include "QtAppFramework/ControlPane.h"
#include "QtAppFramework/LoggingManager.h"
#include "QtAppFramework/OptionsDialog.h"
#include "QtAppFramework/OutputWindow.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/QtBeamIntensityDisplay.h"
#include "QtPingDisplay/QtCrossTrackDisplay.h"
#include "QtPingDisplay/QtWaterColumnDisplay.h"
#include "QtPingDisplay/QtWaterColumnAltDisplay.h"
#include "QtPingDisplay/QtWaterfallDisplay.h"
#include "QtPingDisplay/QtTimeSeriesDisplay.h"
#include "QtPingDisplay/QtSVPDisplay.h"
#include "QtPingDisplay/QtScopeDisplay.h"
#include "QtPingDisplay/QtSonarDisplay.h"
#include "QtPingDisplay/QtStaveDisplay.h"
#include "QtPingDisplay/QtWebSocketServer.h"

#include <QAction>
#include <QWebSocket>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QNetworkProxyFactory>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <exception>

namespace {
// Builds the docks of the main window and keeps each one in step with its menu action.
// constrDockWIndowsPing() makes the real-time displays and the web docks, choosing them by the
// lite level, the mode and the settings, while constrControlPane() and constrDockWindows() make
// the preferences, log and colour mapping panes. Menu actions are looked up by translated text in
// m_mapActions, which has to be filled before the docks are built. Some web pages load at once,
// others when their dock is first opened, and a failed load of a page made by makeWebView() goes
// to one shared retry object.
const Qt::DockWidgetAreas kLRB
    = Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea;
} // namespace

// Ties dock and action both ways. QAction::triggered comes from the operator and not from
// setChecked(), so the tick set by visibilityChanged does not feed back into the dock. Either
// pointer may be null: an action missing from m_mapActions looks up as null and the dock is left
// unwired.
void CMainWindow::wireDockToggle(QDockWidget *poDock, QAction *poAction)
{
    if (!poDock || !poAction)
        return;
    poAction->setChecked(poDock->isVisible());
    connect(poAction, &QAction::triggered, poDock, &QWidget::setVisible);
    connect(poDock, &QDockWidget::visibilityChanged, poAction, &QAction::setChecked);
}

// Differs from wireDockToggle() in one direction: unticking hides the dock, but ticking does not
// show it here. Whoever opens the page has to show the dock, and the tick then follows its
// visibility.
void CMainWindow::wireWebDockToggle(QDockWidget *poDock, QAction *poAction)
{
    if (!poDock || !poAction)
        return;
    poAction->setChecked(poDock->isVisible());
    connect(poAction, &QAction::triggered, poDock, [poDock](bool bOn) {
        if (!bOn)
            poDock->hide();
    });
    connect(poDock, &QDockWidget::visibilityChanged, poAction, &QAction::setChecked);
}

void CMainWindow::floatWebDock(QDockWidget *poDock)
{
    poDock->setFloating(true);
    // Half the window at least, within the dock's bounds; placed where it leaves the menus and
    // the tool bar free.
    const QRect oWindow = geometry();
    // The dock's own bounds win over half the window. A window of 1200 by 900 halves to 600 by
    // 450; a dock with a minimum of 800 by 400 then gets 800 by 450.
    const QSize oSize
        = (oWindow.size() / 2).expandedTo(poDock->minimumSize()).boundedTo(poDock->maximumSize());
    QRect oPlace(QPoint(0, 0), oSize);
    oPlace.moveCenter(oWindow.center());
    poDock->setGeometry(oPlace);
}

// The dock is made without a parent and becomes the main window's child in addDockWidget(). The
// "Geo View" page is kept in m_poSurveyPage for later use.
void CMainWindow::constrControlPane()
{
    auto *poContainer = new QWidget;
    auto *poLayout = new QHBoxLayout;
    poLayout->setSpacing(4);
    poLayout->setContentsMargins(0, 4, 0, 4);
    auto *poPane = new CControlPane(this);
    // Each page added comes to the front: "Geo View" is the one the pane opens on. The map
    // viewer and logging pages live in the options dialog.
    poPane->addNode(new CPropertiesApplication(tr("Application"), poPane));
    m_poSurveyPage = new CPropertiesSurvey(tr("Geo View"), poPane);
    poPane->addNode(m_poSurveyPage);
    poPane->activate();
    m_poPrefDock = new CAppDockWidget(tr("Preferences"), nullptr, {}, Qt::AllDockWidgetAreas);
    m_poPrefDock->setObjectName(QStringLiteral("controlDockWidget"));
    m_poPrefDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_poPrefDock->setContentsMargins(1, 0, 0, 0);
    poLayout->addWidget(poPane);
    poContainer->setLayout(poLayout);
    m_poPrefDock->setWidget(poContainer);
    addDockWidget(Qt::RightDockWidgetArea, m_poPrefDock);
    // Hidden before it is wired, so that the action starts unticked.
    m_poPrefDock->hide();
    wireDockToggle(m_poPrefDock, m_mapActions.value(tr("Preferences")));
}

// The dialog is built on first use and reused while the pointer stays set. init() runs at each
// opening, also for a reused dialog.
void CMainWindow::onActionOpenOptionsDialog()
{
    if (!m_poOptionsDialog) {
        m_poOptionsDialog = new COptionsDialog(this);
        m_poOptionsDialog->addNode(
            new CPropertiesApplication(tr("Application"), m_poOptionsDialog));
        m_poOptionsDialog->addNode(new CPropertiesMapViewer(tr("Map Viewer"), m_poOptionsDialog));
        m_poOptionsDialog->addNode(new CPropertiesSurvey(tr("Survey"), m_poOptionsDialog));
        m_poOptionsDialog->addNode(new CPropertiesLogging(tr("Logging"), m_poOptionsDialog));
        m_poOptionsDialog->activate();
        connect(m_poOptionsDialog, &QDialog::finished, this, &CMainWindow::onOptionsFinished);
    }
    m_poOptionsDialog->init();
    m_poOptionsDialog->show();
}

// With WA_DeleteOnClose the dialog is about to delete itself, so the pointer is dropped and the
// next opening builds a new one. Without that attribute the dialog lives on and is kept.
void CMainWindow::onOptionsFinished(int)
{
    if (m_poOptionsDialog && m_poOptionsDialog->testAttribute(Qt::WA_DeleteOnClose))
        m_poOptionsDialog = nullptr;
}

// Both log panes start hidden and get no menu action here; showHideDebugWindows() shows and hides
// them together. The Output pane is registered with the logging manager, while the Debug pane's
// text view becomes the debug target.
void CMainWindow::constrDockWindows()
{
    auto *poOutput = new COutputWindow(tr("Output"), nullptr, {}, Qt::AllDockWidgetAreas);
    poOutput->setObjectName(QStringLiteral("OutputGeneral"));
    addDockWidget(Qt::BottomDockWidgetArea, poOutput);
    poOutput->hide();
    CLoggingManager::instance()->addOutputWindow(1, poOutput);
    m_poOutputDock = poOutput;
    auto *poDebug = new COutputWindow(tr("Debug"), nullptr, {}, Qt::AllDockWidgetAreas);
    poDebug->setObjectName(QStringLiteral("OutputDebug"));
    addDockWidget(Qt::BottomDockWidgetArea, poDebug);
    m_poDebugPane = poDebug->textView();
    setDebugPaneTarget(poDebug->textView());
    poDebug->hide();
    m_poDebugDock = poDebug;
    m_poColorMappingPane = new CColorMappingPane(nullptr);
    // Qt::Window keeps the pane a separate window although the main window owns it. It exists even
    // while hidden, because openColorMap() searches its tree.
    m_poColorMappingPane->setParent(this, Qt::Window);
    m_poColorMappingPane->hide();
    connect(this, &CMainWindow::surveyOpened, m_poColorMappingPane,
            &CColorMappingPane::updateModel);
}

// Makes one display dock, places it, hides it if asked and then wires it, so that the action picks
// up the right first state. The dock always enters m_lstAllDisplayDocks; the caller decides
// whether it also enters m_lstDisplayDocks.
template <class TDock>
TDock *CMainWindow::addDisplayDock(const QString &strTitle, const char *pszName,
                                   Qt::DockWidgetArea eArea, bool bHidden, QAction *poToggle)
{
    auto *poDock = new TDock(strTitle, this, {}, Qt::AllDockWidgetAreas);
    poDock->setObjectName(QString::fromLatin1(pszName));
    poDock->setAllowedAreas(kLRB);
    addDockWidget(eArea, poDock);
    if (bHidden)
        poDock->hide();
    wireDockToggle(poDock, poToggle);
    m_lstAllDisplayDocks << poDock;
    return poDock;
}

// Returns null when the service supplies no view, so callers test the result before loading a page
// or placing the view. The view starts hidden, and its finished loads are reported to
// webEngineLoadFinished(), which picks out the failures.
CWebView *CMainWindow::makeWebView(bool bCustomMenu)
{
    CWebView *poView = m_oServices.makeWebView(this);
    if (!poView)
        return nullptr;
    if (bCustomMenu) {
        poView->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(poView, &QWidget::customContextMenuRequested, this, &CMainWindow::customWebMenu);
    }
    poView->hide();
    connect(poView, &CWebView::loadFinished, this, &CMainWindow::webEngineLoadFinished);
    return poView;
}

// A maximum of 0 means no upper bound. The dock is left as addDockWidget() places it: hiding it,
// giving it a view and wiring its action are the caller's work.
CAppDockWidget *CMainWindow::addWebDock(const QString &strTitle, const char *pszName, int nMinH,
                                        int nMaxH, int nMinW, int nMaxW, Qt::DockWidgetArea eArea)
{
    auto *poDock = new CAppDockWidget(strTitle, this);
    poDock->setObjectName(QString::fromLatin1(pszName));
    poDock->setAllowedAreas(kLRB);
    poDock->setMinimumHeight(nMinH);
    if (nMaxH > 0)
        poDock->setMaximumHeight(nMaxH);
    // Never so narrow that its title bar cuts the name of what it shows.
    poDock->setMinimumWidth(std::max(nMinW, poDock->titleWidth()));
    // The title can push the minimum above the given maximum, so the maximum is raised to match.
    // With nMinW 100, nMaxW 120 and a title 140 wide, both bounds become 140.
    if (nMaxW > 0)
        poDock->setMaximumWidth(std::max(nMaxW, poDock->minimumWidth()));
    addDockWidget(eArea, poDock);
    return poDock;
}

// Runs inside one try block: an exception is logged and not passed on, so the docks made before it
// stay and the ones after it are not built. Level 2 leaves out the display docks, level 0 puts the
// runtime page in a dock, and other levels make that page the central widget.
void CMainWindow::constrDockWIndowsPing()
{
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::constrDockWIndowsPing starting");
    try {
        // The profile is prepared before the first makeWebView() call below.
        if (m_oServices.prepareWebProfile)
            m_oServices.prepareWebProfile(platform::getVendorDataDir());
        const QScreen *poScreen = QGuiApplication::primaryScreen();
        const QRect oScreen = poScreen ? poScreen->geometry() : QRect(0, 0, 1280, 1024);
        // Web docks may take at most nine tenths of the screen. The fallback screen of 1280 by
        // 1024 gives nW 1152 and nH 921.
        const int nH = int(oScreen.height() * 0.9);
        const int nW = int(oScreen.width() * 0.9);
        QVariant vWcol;
        if (CSettingsManager *poManager = CSettingsManager::instance())
            poManager->getValue(CSettingsGroup::Application, CSettingsApplication::WcolNew, vWcol,
                                false);
        // Without a settings manager or a stored value the variant stays invalid and reads as
        // false, which selects the older water column display.
        g_bWcolNew = vWcol.toBool();
        auto toggle = [this](const char *pszText) { return m_mapActions.value(tr(pszText)); };

        if (g_nLiteLevel != 2) {
            // Built by hand because its constructor takes an extra argument that addDisplayDock()
            // does not pass; the steps otherwise match that helper, and the dock stays shown.
            auto *poBeam = new CQtBeamIntensityDisplay(tr("Beam Intensity"), 1, this, {},
                                                       Qt::AllDockWidgetAreas);
            poBeam->setObjectName(QStringLiteral("beamDockWidget"));
            poBeam->setAllowedAreas(kLRB);
            addDockWidget(Qt::LeftDockWidgetArea, poBeam);
            wireDockToggle(poBeam, toggle("Beam Intensity"));
            m_lstAllDisplayDocks << poBeam;
            m_lstDisplayDocks << poBeam;
            g_nDockTitleOffset = poBeam->style()->pixelMetric(QStyle::PM_TitleBarHeight) - 4;
            // With g_bCrossNew the web dock further down takes over both the title and the "Cross
            // Track" action, so the two are never built together.
            if (!g_bCrossNew)
                m_lstDisplayDocks << addDisplayDock<CQtCrossTrackDisplay>(
                    tr("Cross Track"), "crossTrackDockWidget", Qt::LeftDockWidgetArea, false,
                    toggle("Cross Track"));
            // Mode 1 has no waterfall, water column or seabed display.
            if (m_nMode != 1)
                m_lstDisplayDocks << addDisplayDock<CQtWaterfallDisplay>(
                    tr("Waterfall"), "waterfallDockWidget", Qt::LeftDockWidgetArea, false,
                    toggle("Waterfall"));
            m_lstDisplayDocks << addDisplayDock<CQtTimeSeriesDisplay>(
                tr("Time Series"), "timeSeriesDockWidget", Qt::LeftDockWidgetArea, false,
                toggle("Time Series"));
            // At most one of the two water column docks is built, so the other pointer has to be
            // tested before use, as onTogglePinging() does. This one enters m_lstAllDisplayDocks
            // but not m_lstDisplayDocks.
            if (m_nMode != 1 && g_bWcolNew)
                m_poWcolAltDock = addDisplayDock<CQtWaterColumnAltDisplay>(
                    tr("Water Column"), "waterClmnAltDockWidget", Qt::BottomDockWidgetArea, false,
                    toggle("Water Column"));
            if (m_nMode != 1 && !g_bWcolNew)
                m_lstDisplayDocks << (m_poWcolDock = addDisplayDock<CQtWaterColumnDisplay>(
                                          tr("Water Column"), "waterClmnDockWidget",
                                          Qt::BottomDockWidgetArea, false, toggle("Water Column")));
            m_lstDisplayDocks << addDisplayDock<CQtSVPDisplay>(
                tr("Sound Velocity Profile"), "svpDockWidget", Qt::RightDockWidgetArea, true,
                toggle("Sound Velocity Profile"));
            m_lstDisplayDocks << (m_poScopeDock = addDisplayDock<CQtScopeDisplay>(
                                      tr("Scope"), "scopeDockWidget", Qt::BottomDockWidgetArea,
                                      true, toggle("Scope")));
            if (m_nMode != 1)
                m_lstDisplayDocks << (m_poSonarDock = addDisplayDock<CQtSonarDisplay>(
                                          tr("Seabed"), "sonarDockWidget", Qt::BottomDockWidgetArea,
                                          false, toggle("Seabed")));
            m_lstDisplayDocks << (m_poStaveDock = addDisplayDock<CQtStaveDisplay>(
                                      tr("Stave"), "staveDockWidget", Qt::RightDockWidgetArea, true,
                                      toggle("Stave")));
        }

        const QString strHost = m_strRemoteIp;
        // Holds strHost by reference, so it must not outlive this method; use it for loads made
        // here and not inside a connected slot.
        auto page = [&strHost](int nPort, const QString &strPage) {
            return QUrl(QStringLiteral("http://%1:%2/%3").arg(strHost).arg(nPort).arg(strPage));
        };
        // Several docks used to share one object name; a saved layout identifies docks by it,
        // so each dock gets its own.
        m_poRuntimeView = makeWebView(true);
        // At other levels the dock stays null, placeView() returns at once for it, and the view
        // becomes the central widget near the end.
        if (g_nLiteLevel == 0)
            m_poRuntimeDock = addWebDock(tr("Runtime"), "webDockWidget", 200, nH, 200, nW,
                                         Qt::BottomDockWidgetArea);
        if (m_poRuntimeView)
            m_poRuntimeView->load(page(8088, m_strRuntimeFullPage));
        // Applies to the whole process, not just to these pages: Qt stops looking up the system's
        // proxy settings.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        // Puts the view into its dock, hides the dock and wires up to two actions; a null action
        // is skipped. The dock takes over the page's title after each finished load, whether or
        // not the load succeeded.
        auto placeView = [this](CAppDockWidget *poDock, CWebView *poView, QAction *poToggle,
                                QAction *poToggle2) {
            if (!poDock)
                return;
            if (poView) {
                poDock->setWidget(poView);
                connect(poView, &CWebView::loadFinished, poDock,
                        [poDock, poView](bool) { poDock->setWindowTitle(poView->title()); });
            }
            poDock->hide();
            wireWebDockToggle(poDock, poToggle);
            wireWebDockToggle(poDock, poToggle2);
        };
        // Two actions share this dock, so both ticks follow its visibility and unticking either
        // one hides it.
        placeView(m_poRuntimeDock, m_poRuntimeView, toggle("Runtime Parameters"),
                  toggle("Runtime Survey"));

        m_poInstallView = makeWebView(true);
        m_poInstallDock = addWebDock(tr("Installation"), "webDockWidgetInstallation", 400, nH, 800,
                                     nW, Qt::BottomDockWidgetArea);
        placeView(m_poInstallDock, m_poInstallView, toggle("Installation Parameters"), nullptr);
        if (m_poInstallView)
            m_poInstallView->load(page(8088, m_strInstSensorPage));
        m_poSoundSpeedView = makeWebView(true);
        m_poSoundSpeedDock = addWebDock(tr("Soundspeed management"), "webDockWidgetSoundspeed", 400,
                                        nH, 800, nW, Qt::BottomDockWidgetArea);
        placeView(m_poSoundSpeedDock, m_poSoundSpeedView, toggle("Sound Velocity Management"),
                  nullptr);
        if (m_poSoundSpeedView)
            m_poSoundSpeedView->load(page(8088, m_strRuntimeSvpPage));
        m_poNewSurveyView = makeWebView(false);
        // The minimum size depends on the screen. With nH 921 and nW 1152 the dock gets a minimum
        // height of 200 and a minimum width of 600; a screen 1200 high gives nH 1080 and a minimum
        // height of 800.
        m_poNewSurveyDock
            = addWebDock(tr("New Survey"), "webDockWidgetNewSurvey", nH > 1000 ? 800 : 200, nH,
                         nW > 1000 ? 600 : 200, nW, Qt::BottomDockWidgetArea);
        // No menu action is wired to this dock here.
        placeView(m_poNewSurveyDock, m_poNewSurveyView, nullptr, nullptr);
        // Opened before the unit began pinging, the pages refuse as they submit, with the
        // box they would have shown as they opened.
        if (m_poInstallView)
            connect(m_poInstallView, &CWebView::submissionRefused, this,
                    [this] { showPageRefused(false); });
        if (m_poNewSurveyView)
            connect(m_poNewSurveyView, &CWebView::submissionRefused, this,
                    [this] { showPageRefused(true); });
        // updatePingGuards() passes over null views, so it is called once both exist; an earlier
        // call would not have told them the present ping state.
        updatePingGuards();
        if (m_poNewSurveyView)
            m_poNewSurveyView->load(
                g_bCrossNew ? QUrl(QStringLiteral("http://%1:43604/panels/newsurvey").arg(strHost))
                            : page(8188, QStringLiteral("pages/Survey_newSurvey.html")));

        m_poNumView = makeWebView(false);
        // Both maxima are 0, so this dock may grow freely. It is not hidden here, and
        // wireDockToggle() fits because its page is loaded straight away.
        m_poNumDock = addWebDock(tr("Numerical Display"), "numDockWidget", 200, 0, 100, 0,
                                 Qt::RightDockWidgetArea);
        if (m_poNumView) {
            m_poNumDock->setWidget(m_poNumView);
            m_poNumView->load(numDisplayUrl(strHost));
        }
        wireDockToggle(m_poNumDock, toggle("Numerical Display"));

        // Without web pages the helmsman dock stays unbuilt, which is why
        // showHelmsmanDisplayPage() tests the pointer first. The SVP editor and remote docks below
        // depend on the same flag.
        if (!m_bNoWeb) {
            m_poHelmDock = addWebDock(tr("Helmsman Display"), "helmDockWidget", 200, nH, 200, nW,
                                      Qt::RightDockWidgetArea);
            m_poHelmDock->hide();
            QAction *poHelm = toggle("Helmsman Display");
            // Used without a null test, unlike in the wiring helpers, so this action has to be in
            // m_mapActions. The same goes for the SVP editor and the two remote actions below.
            poHelm->setChecked(m_poHelmDock->isVisible());
            // Opening has to load the page as well as show the dock, so neither wiring helper
            // fits.
            connect(poHelm, &QAction::triggered, this,
                    [this](bool bOn) { bOn ? showHelmsmanDisplayPage() : m_poHelmDock->hide(); });
            connect(m_poHelmDock, &QDockWidget::visibilityChanged, poHelm, &QAction::setChecked);
        }
        if (g_bCrossNew) {
            m_poWebCrossView = makeWebView(false);
            m_poWebCrossDock = addWebDock(tr("Cross Track"), "crossDockWidget", 200, 0, 100, 0,
                                          Qt::LeftDockWidgetArea);
            if (m_poWebCrossView) {
                m_poWebCrossDock->setWidget(m_poWebCrossView);
                // This page comes from the station itself, not from strHost.
                m_poWebCrossView->load(
                    QUrl(QStringLiteral("http://127.0.0.1:43604/panels/crosstrack")));
            }
            wireDockToggle(m_poWebCrossDock, toggle("Cross Track"));
        }
        if (!m_bNoWeb) {
            m_poSvpEditorView = makeWebView(true);
            m_poSvpEditorDock = addWebDock(tr("SVP Editor"), "svpEditorDockWidget", 200, nH, 200,
                                           nW, Qt::RightDockWidgetArea);
            if (m_poSvpEditorView) {
                m_poSvpEditorDock->setWidget(m_poSvpEditorView);
                m_poSvpEditorView->load(page(8188, QStringLiteral("Pages/SVPEditor.html")));
            }
            m_poSvpEditorDock->hide();
            QAction *poSvp = toggle("SVP Editor (Web)");
            poSvp->setChecked(false);
            // The dock is floated and centred just when it opens from hidden, so a visible one
            // keeps the place the operator gave it. The page reloads on closing as well as on
            // opening.
            connect(poSvp, &QAction::triggered, this, [this](bool bOn) {
                if (!m_poSvpEditorDock->isVisible())
                    floatWebDock(m_poSvpEditorDock);
                m_poSvpEditorDock->setVisible(bOn);
                if (m_poSvpEditorView)
                    m_poSvpEditorView->reload();
            });
            connect(m_poSvpEditorDock, &QDockWidget::visibilityChanged, poSvp,
                    &QAction::setChecked);

            // One dock serves two pages. Both actions are ticked whenever it is visible, whichever
            // page it holds, and triggering either one opens its page rather than closing the
            // dock.
            m_poRemoteDock = addWebDock(tr("Remote operator settings"), "RTcontDockWidget", 400, nH,
                                        800, nW, Qt::RightDockWidgetArea);
            m_poRemoteDock->hide();
            QAction *poRcc = toggle("Remote Connector Configuration");
            QAction *poRtc = toggle("Realtime Data Controller");
            poRcc->setChecked(m_poRemoteDock->isVisible());
            poRtc->setChecked(m_poRemoteDock->isVisible());
            connect(poRcc, &QAction::triggered, this, &CMainWindow::showWebSettingsPage);
            connect(poRtc, &QAction::triggered, this, &CMainWindow::showTransferControllerPage);
            connect(m_poRemoteDock, &QDockWidget::visibilityChanged, poRcc, &QAction::setChecked);
            connect(m_poRemoteDock, &QDockWidget::visibilityChanged, poRtc, &QAction::setChecked);
        }
        if (g_nLiteLevel != 0 && m_poRuntimeView) {
            // makeWebView() left the view hidden, so it is shown explicitly before it fills the
            // window.
            m_poRuntimeView->show();
            setCentralWidget(m_poRuntimeView);
        }
        // The display docks were not built at this level, so their menu entries would do nothing
        // and are hidden.
        if (g_nLiteLevel == 2)
            for (const char *pszText :
                 {"Beam Intensity", "Cross Track", "Waterfall", "Time Series", "Water Column",
                  "Sound Velocity Profile", "Scope", "Seabed", "Stave"})
                if (QAction *poAction = toggle(pszText))
                    poAction->setVisible(false);
        LOG4CPLUS_INFO(mainLogger(), "Done CMainWindow::constrDockWIndowsPing()");
    } catch (const std::exception &oError) {
        // what() is tested because printing a null string is undefined.
        const char *pszWhat = oError.what() ? oError.what() : "Unknown exception";
        qDebug("Exeption in CMainWindow::constrDockWIndowsPing %s", pszWhat);
        LOG4CPLUS_FATAL(mainLogger(), "Exeption in CMainWindow::constrDockWIndowsPing" << pszWhat);
    } catch (...) {
        qDebug("Exeption in CMainWindow::constrDockWIndowsPing");
        LOG4CPLUS_FATAL(mainLogger(), "Exeption in CMainWindow::constrDockWIndowsPing");
    }
    LOG4CPLUS_INFO(mainLogger(), "CMainWindow::constrDockWIndowsPing done");
}

// Works only as a slot, since the view is taken from sender(); a direct call finds no view and
// returns.
void CMainWindow::customWebMenu(const QPoint &oPos)
{
    auto *poView = qobject_cast<CWebView *>(sender());
    if (!poView)
        return;
    auto *poOpen = new QAction(tr("Open in browser"), poView);
    connect(poOpen, &QAction::triggered, poView, [this, poView] { openInDesktop(poView->url()); });
    QMenu *poMenu = poView->createStandardContextMenu();
    poMenu->addAction(poOpen);
    // exec() blocks until the menu closes, so menu and action can be deleted right after it. The
    // action belongs to the view and not to the menu, so it needs its own delete.
    poMenu->exec(poView->mapToGlobal(oPos));
    delete poMenu;
    delete poOpen;
}

// Acts on failed loads only. The view is shown and handed to one CPageRetry, which is created at
// the first failure and shared by all views made by makeWebView().
void CMainWindow::webEngineLoadFinished(bool bOk)
{
    auto *poView = qobject_cast<CWebView *>(sender());
    if (bOk || !poView)
        return;
    poView->show();
    if (!m_poPageRetry)
        m_poPageRetry = new CPageRetry(m_oServices.nPageRetryMs, this);
    m_poPageRetry->retry(poView);
}

// Shares m_poRemoteDock and m_poRemoteView with showWebSettingsPage(): the view is made by
// whichever runs first, and each load replaces the other's page. If no view could be made, the
// dock opens without a page and the next call tries again.
void CMainWindow::showTransferControllerPage()
{
    if (!m_poRemoteDock)
        return;
    if (!m_poRemoteDock->isVisible())
        floatWebDock(m_poRemoteDock);
    m_poRemoteDock->setVisible(true);
    if (!m_poRemoteView) {
        m_poRemoteView = makeWebView(false);
        if (m_poRemoteView)
            m_poRemoteDock->setWidget(m_poRemoteView);
    }
    if (m_poRemoteView)
        m_poRemoteView->load(
            QUrl(QStringLiteral("http://%1:8188/%2")
                     .arg(m_strRemoteIp, QStringLiteral("Pages/Transfercontroller.html"))));
}

void CMainWindow::showWebSettingsPage()
{
    if (!m_poRemoteDock)
        return;
    // A dock that is already open keeps its place and is only brought to the front; a hidden one
    // is floated and centred before it is shown.
    if (m_poRemoteDock->isVisible())
        m_poRemoteDock->raise();
    else
        floatWebDock(m_poRemoteDock);
    m_poRemoteDock->show();
    if (!m_poRemoteView) {
        m_poRemoteView = makeWebView(false);
        if (m_poRemoteView)
            m_poRemoteDock->setWidget(m_poRemoteView);
    }
    if (m_poRemoteView)
        m_poRemoteView->load(QUrl(
            QStringLiteral("http://%1:5000/%2").arg(m_strRemoteIp, QStringLiteral("settings"))));
}

// The view is made at the first opening and reused, but the page is loaded afresh each time. If no
// view can be made, the dock is still shown, without a page.
void CMainWindow::showHelmsmanDisplayPage()
{
    if (!m_poHelmDock)
        return;
    if (!m_poHelmDock->isVisible())
        floatWebDock(m_poHelmDock);
    m_poHelmDock->setVisible(true);
    if (!m_poHelmView)
        m_poHelmView = makeWebView(false);
    if (!m_poHelmView)
        return;
    m_poHelmView->hide();
    m_poHelmView->load(QUrl(QStringLiteral("http://%1:8188/%2")
                                .arg(m_strRemoteIp, QStringLiteral("Pages/HelmsmanDisplay.html"))));
    m_poHelmDock->setWidget(m_poHelmView);
    // Needed because the dock is already visible by now: Qt does not promise to show a widget put
    // into a visible dock.
    m_poHelmView->show();
    m_poHelmView->reload();
}

void CMainWindow::showHideDebugWindows()
{
    auto *poAction = qobject_cast<QAction *>(sender());
    // Both panes follow the tick of the action that sent the signal; when called directly, without
    // an action, the method shows them.
    const bool bShow = poAction ? poAction->isChecked() : true;
    if (m_poOutputDock)
        m_poOutputDock->setVisible(bShow);
    if (m_poDebugDock)
        m_poDebugDock->setVisible(bShow);
}

// The web socket server has to exist before the page is loaded if the address is to pass through
// withStationKey(); until then the plain address is returned.
QUrl CMainWindow::numDisplayUrl(const QString &strHost) const
{
    const QUrl oPage(
        QStringLiteral("http://%1:8188/%2").arg(strHost, QStringLiteral("Pages/Numdisp.html")));
    return m_poWebSocketServer ? m_poWebSocketServer->withStationKey(oPage) : oPage;
}
