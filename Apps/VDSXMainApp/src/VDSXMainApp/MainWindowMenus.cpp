// The main window's actions, menus, tool bar and status bar.
#include "VDSXMainApp/MainLog.h"
#include "VDSXMainApp/MainWindow.h"

#include "VDSXMainApp/StorLocDlg.h"
#include "MapView/HandleTracks.h"
#include "MapView/MapView2D.h"
#include "MapView/QaSurveyManager.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "MapView/SettingsMapViewer.h"
#include "MapView/SettingsSurvey.h"
#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"
#include "MapView/RaRevAzider.h"
#include "VDSXMainApp/StationMapView.h"
#include "OrvidViewer/OrvidViewer.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VDSXMainApp/StationGlobals.h"
#include "VDSXMainApp/StatusInformationWidget.h"

#include "Platform/ConfigFolder.h"
#include "Platform/GuiIni.h"
#include "Platform/SettingsFile.h"
#include "QtAppFramework/UiStyle.h"

#include <QAction>
#include <QDockWidget>
#include <QGuiApplication>
#include "QtAppFramework/AppDockWidget.h"
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QSignalMapper>
#include <QStatusBar>
#include <QTimer>
#include <QWebSocket>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

// Builds the window in dependency order. constrActions fills m_mapActions and m_lstColorActions,
// and constrMenus then takes its entries out of them, so swapping these two leaves the menus with
// null actions and fails outright at the Colour Maps entry. Size and style come last, when the
// docks and the control pane are in place.
void CMainWindow::constrGui()
{
    logInfo("constrGui");
    setContextMenuPolicy(Qt::NoContextMenu);
    // Gives both right-hand corners to the right dock area, so docks there run the full height and
    // the top and bottom areas stop short of them. layoutLoad sets the same two corners again
    // after restoring a layout.
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    constrMapViewer();
    constrActions();
    constrMenus();
    constrToolBar();
    constrStatusBar();
    qDebug("constrDockWindows");
    constrDockWindows();
    qDebug("constrControlPane");
    constrControlPane();
    fitToScreen(QSize(1280, 1024), QSize(640, 480));
    loadCustomStyle();
    logInfo("constrGui done");
}

// Creates the map viewer, wires it to the window and makes it the central widget. With a lite
// level other than 0 nothing here runs, so code that uses m_poMapViewer has to reckon with a
// window that got no viewer from this method.
void CMainWindow::constrMapViewer()
{
    if (g_nLiteLevel != 0)
        return;
    installStationMapViewParts();
    m_poMapViewer = new CRaRevAzider(64, 128, &m_poMapViewOwner, 1, nullptr);
    // These text-based connections are matched by signature at run time. Renaming a signal or
    // changing a parameter on either side still compiles; Qt then logs a warning and the two ends
    // stay unconnected.
    connect(this, SIGNAL(updateStatus(const QString &, int, int, bool, bool)), m_poMapViewer,
            SLOT(updateStatus(const QString &, int, int, bool, bool)));
    connect(this, SIGNAL(requestReloadSelectionSig()), m_poMapViewer,
            SLOT(receiveReloadSelectionSig_fromMainW()));
    // Connects a signal to a signal: the viewer emits its own toggleLine whenever the window emits
    // one, so receivers need to know just the viewer.
    connect(this, SIGNAL(toggleLine(bool, const QString &)), m_poMapViewer,
            SIGNAL(toggleLine(bool, const QString &)));
    connect(m_poMapViewer, &CRaRevAzider::changeColormap, this, &CMainWindow::onColorChanged);
    connect(m_poMapViewer, &CRaRevAzider::safetyCorrEnabled, this,
            &CMainWindow::onSafetyCorrEnabled);
    connect(m_poMapViewer, &CRaRevAzider::calibTriggered, this, &CMainWindow::calibTriggeredSlot);
    connect(m_poMapViewer, &CRaRevAzider::startCalib, this, &CMainWindow::startCalibSlot);
    connect(m_poMapViewer, &CRaRevAzider::measureDistance, this, &CMainWindow::measureSlot);
    // The survey manager may be null. The viewer then works without being told of new projections,
    // and updateSurveyCloseMenu likewise treats a null manager as having no surveys loaded.
    if (m_poSurveyManager)
        connect(m_poSurveyManager, &CQaSurveyManager::newProjection, m_poMapViewer,
                &CRaRevAzider::onNewProjection);
    if (CMapView2D *poView = CRaRevAzidManager::instance()->getMapView())
        connect(poView, &CMapView2D::sigSetStatusText, this, &CMainWindow::setStatusText);
    // From here the window owns the viewer and deletes it with itself. Setting another central
    // widget later would delete this one, along with the connections made above.
    setCentralWidget(m_poMapViewer);
    // Takes the margins off so that the map reaches the edges of the central area. A widget
    // without a layout returns null here and is left as it is.
    if (QLayout *poLayout = m_poMapViewer->layout()) {
        poLayout->setContentsMargins(0, 0, 0, 0);
    }
}

// Sets size and minimum size, both cut to the free area of the screen. With 1280 x 1024 wanted on
// a free area of 1024 x 768, the window opens at 1024 x 768 and the 640 x 480 minimum stays as it
// is.
void CMainWindow::fitToScreen(const QSize &oWanted, const QSize &oMinimum)
{
    // A window larger than the screen it opens on has its edges, and the controls near them,
    // out of reach; it takes what the screen offers, inside the room panels leave.
    const QScreen *poScreen = screen();
    // Without a screen there is nothing to measure against, so the wanted sizes are taken uncut
    // and the position is left alone.
    if (!poScreen) {
        resize(oWanted);
        setMinimumSize(oMinimum);
        return;
    }
    const QRect oAvailable = poScreen->availableGeometry();
    // The minimum is cut as well, because Qt does not let a window go below its minimum: on a free
    // area of 600 x 400 an uncut 640 x 480 would force the window past the edges in spite of the
    // bounded resize that follows.
    setMinimumSize(oMinimum.boundedTo(oAvailable.size()));
    resize(oWanted.boundedTo(oAvailable.size()));
    // Tested after the resize, with the new size. A window that fits where it stands is not moved;
    // one that sticks out goes to the top left of the free area, where the bounded size has room.
    if (!oAvailable.contains(QRect(pos(), size())))
        move(oAvailable.topLeft());
}

// Makes an action owned by poParent; with a null parent the caller has to see to its ownership, as
// buildToolsMenu does for one planning entry. An empty tip leaves the status tip unset. The action
// is in no menu and connected to nothing yet.
QAction *CMainWindow::makeAction(const QString &strText, const QString &strTip, QObject *poParent)
{
    auto *poAction = new QAction(strText, poParent);
    if (!strTip.isEmpty())
        poAction->setStatusTip(strTip);
    return poAction;
}

// Picks the names of the four web pages by the controller's major version and stores them in
// members. constrActions reads them while it builds the page actions, and webPageName hands them
// out later, so this has to run before either.
void CMainWindow::readControllerVersion()
{
    // The controller's own settings, read as any file the station is handed: a FIFO or a
    // device in its place reads as an old controller's, without holding the start.
    const std::unique_ptr<const CSettingsFile> poController = CSettingsFile::openNative(
        QStringLiteral("Vantrel Zevozezi AS"), QStringLiteral("Tavrix"));
    const QString strVersion
        = poController->value(QStringLiteral("Version"), QStringLiteral("2,7,5")).toString();
    // The major version is the whole number before the first comma ("10,1,0" is 10); a text
    // that does not start with one counts as an old controller.
    bool bOk = false;
    const int nMajor = strVersion.section(QLatin1Char(','), 0, 0).trimmed().toInt(&bOk);
    // The value -1 stands for a text without a leading whole number. It is below 3, so it takes
    // the same branch as the default "2,7,5", whose major version is 2; "3,0" is the first to get
    // the names without .html.
    m_nControllerMajor = bOk ? nMajor : -1;
    const bool bNew = m_nControllerMajor >= 3;
    m_strInstSensorPage = bNew ? QStringLiteral("inst-sensor") : QStringLiteral("inst_input.html");
    m_strRuntimeFullPage = bNew ? QStringLiteral("runtime-full") : QStringLiteral("runtime.html");
    m_strRuntimeSurveyPage
        = bNew ? QStringLiteral("runtime-survey") : QStringLiteral("runt_mini.html");
    m_strRuntimeSvpPage
        = bNew ? QStringLiteral("runtime-svp") : QStringLiteral("runt_soundspeed.html");
}

// Maps a short key to the page name chosen by readControllerVersion. An unknown key gives a null
// string, which a caller can tell with isEmpty; the same comes back for a known key before the
// version has been read.
QString CMainWindow::webPageName(const QString &strWhich) const
{
    if (strWhich == QLatin1String("installation"))
        return m_strInstSensorPage;
    if (strWhich == QLatin1String("runtime"))
        return m_strRuntimeFullPage;
    if (strWhich == QLatin1String("survey"))
        return m_strRuntimeSurveyPage;
    if (strWhich == QLatin1String("svp"))
        return m_strRuntimeSvpPage;
    return QString();
}

// Creates the actions that menus and other code share. Most go into m_mapActions under their text;
// the colour map dialogs go into m_lstColorActions. Both are added to and not cleared first, so a
// second run would list the colour actions twice.
void CMainWindow::constrActions()
{
    // Comes first because the page table further down copies the page names into the actions; read
    // later, the actions would carry empty names.
    readControllerVersion();
    // Creates an action and files it under its text as displayed. A lookup has to build the key
    // the same way: with tr() where the text was translated here, and without it for plain ones
    // such as "Full Screen Mode" and "Calibration". A key that does not match yields null.
    auto hold = [this](const QString &strText, const QString &strTip, bool bCheckable,
                       QObject *poParent) {
        QAction *poAction = makeAction(strText, strTip, poParent);
        poAction->setCheckable(bCheckable);
        m_mapActions.insert(strText, poAction);
        return poAction;
    };
    struct SToggle {
        const char *pszText;
        const char *pszTip;
        bool bToolTipToo;
    };
    // The third field says whether the tip also becomes the tool tip. Where it is false Qt shows
    // the action's own text as the tool tip. The loop connects nothing, so a new row gives a
    // checkable action and no behaviour.
    const SToggle aToggles[] = {
        {"Helmsman Display", "Show/Hide the helmsman display", true},
        {"Beam Intensity", "Show or hide Beam Intensity widget", false},
        {"Cross Track", "Show or hide Cross Track widget", false},
        {"Numerical Display", "Show/Hide the numerical display", true},
        {"Scope", "Show or hide Scope widget", false},
        {"Stave", "Show or hide Stave widget", false},
        {"Seabed", "Show or hide Seabed widget", false},
        {"Sound Velocity Profile", "Show or hide Sound Velocity Profile widget", false},
        {"Time Series", "Show or hide Time Series widget", false},
        {"Water Column", "Show or hide Water Column widget", false},
        {"Waterfall", "Show or hide Waterfall widget", false},
        {"Preferences", "Show or hide control widget", false},
    };
    for (const SToggle &oToggle : aToggles) {
        QAction *poAction = hold(tr(oToggle.pszText), tr(oToggle.pszTip), true, this);
        if (oToggle.bToolTipToo)
            poAction->setToolTip(tr(oToggle.pszTip));
    }
    struct SPage {
        const char *pszText;
        const char *pszTip;
        QString strPage;
    };
    const SPage aPages[] = {
        {"Installation Parameters", "Show widget with installation parameters",
         m_strInstSensorPage},
        {"Runtime Parameters", "Show widget with runtime parameters", m_strRuntimeFullPage},
        {"Runtime Survey", "Show widget with often used runtime survey parameters",
         m_strRuntimeSurveyPage},
        {"Sound Velocity Management", "SVP and Sound velocity at transduser settings",
         m_strRuntimeSvpPage},
    };
    for (const SPage &oPage : aPages) {
        QAction *poAction = hold(tr(oPage.pszText), tr(oPage.pszTip), true, this);
        // The four page actions share one slot, and the object name is where the page to open is
        // kept. "New Survey..." and "View Sensors In 3D" carry their pages in the same way, so
        // these names must not be changed as if they were mere labels.
        poAction->setObjectName(oPage.strPage);
        connect(poAction, &QAction::triggered, this, &CMainWindow::onActionNavigateRTWeb);
    }
    QAction *poDebug
        = hold(tr("Show/Hide Debug Windows"), tr("Show or hide debug windows"), true, this);
    poDebug->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(poDebug, &QAction::triggered, this, &CMainWindow::showHideDebugWindows);
    QAction *poFull = hold(QStringLiteral("Full Screen Mode"), QString(), true, this);
    poFull->setToolTip(QStringLiteral("Maximized"));
    // Uses toggled and not triggered, so the window follows the check mark when code changes it
    // too, not just when the operator picks the entry.
    connect(poFull, &QAction::toggled, this,
            [this](bool bOn) { bOn ? showFullScreen() : showNormal(); });
    QAction *poCalib
        = hold(QStringLiteral("Calibration"), QStringLiteral("Start Calibration"), true, this);
    connect(poCalib, &QAction::triggered, this, &CMainWindow::onCalibrate);
    QAction *poSvp
        = hold(tr("SVP Editor (Web)"), tr("Show/Hide the Web based  SVP editor"), true, this);
    poSvp->setToolTip(tr("Show/Hide the Web based SVP editor"));
    QAction *poRtc = hold(tr("Realtime Data Controller"),
                          tr("Show/Hide the Realtime Data Controller"), true, this);
    poRtc->setToolTip(poRtc->statusTip());
    QAction *poRcc = hold(tr("Remote Connector Configuration"),
                          tr("Show/Hide Remote Connector Configuration"), true, this);
    poRcc->setToolTip(poRcc->statusTip());
    QAction *poRaw = hold(tr("Toggle Raw Data Logging"),
                          tr("Logging of partitioned datagrams as sent from the PU"), true, this);
    connect(poRaw, &QAction::triggered, this, &CMainWindow::ToggleDalcomRawLogging);
    QAction *poCombined = hold(tr("Toggle Combined Sounders"), QString(), true, this);
    connect(poCombined, &QAction::changed, this, &CMainWindow::onActionCombineSounders);
    hold(tr("Drop Current Sounder"), tr("Drop and disconnect active PU"), false, this);
    QAction *poColourMaps
        = hold(tr("Colour Maps..."), tr("Open the Colour Maps dialog box"), false, this);
    poColourMaps->setIcon(QIcon(QStringLiteral(":/images/iconToolsColorMaps.png")));
    connect(poColourMaps, &QAction::triggered, this, &CMainWindow::openColorMapsMenu);

    using Slot = void (CMainWindow::*)();
    // Pairs each grid value with the slot that opens its colour dialog. The resulting actions sit
    // in a list of their own, in this order, and the same objects appear both under Colour Setup
    // in the View menu and in the pop-up of "Colour Maps...".
    const std::pair<const char *, Slot> aColours[] = {
        {"Depth", &CMainWindow::colorMapGridDepthDialog},
        {"Reflectivity", &CMainWindow::colorMapGridReflectDialog},
        {"Depth Diff.", &CMainWindow::colorMapGridDepthDiffDialog},
        {"Cell Points", &CMainWindow::colorMapGridCellPointsDialog},
        {"Std Dev", &CMainWindow::colorMapGridStdDeviationDialog},
    };
    for (const auto &oColour : aColours) {
        QAction *poAction = makeAction(tr(oColour.first), QString(), this);
        connect(poAction, &QAction::triggered, this, oColour.second);
        m_lstColorActions << poAction;
    }
}

// Fills the menu bar from left to right in the order of the calls. It needs the actions from
// constrActions, and the pop-up for the colour maps is built from the same list that buildViewMenu
// has already used; an action may sit in several menus.
void CMainWindow::constrMenus()
{
    setSystemMenuClass(menuBar());
    buildFileMenu();
    buildViewMenu();
    buildToolsMenu();
    menuBar()->addSeparator();
    buildHelpMenu();
    m_poColorMapMenu = new QMenu(QStringLiteral("ColourMapMenu"), this);
    m_poColorMapMenu->addActions(m_lstColorActions);
    // The result of the lookup is used without a test, so the entry must have been made by
    // constrActions under exactly this translated text.
    m_mapActions.value(tr("Colour Maps..."))->setMenu(m_poColorMapMenu);
}

void CMainWindow::buildFileMenu()
{
    m_poFileMenu = menuBar()->addMenu(tr("&File"));
    QMenu *poMenu = m_poFileMenu;
    // The slot parameter is generic so that member functions and lambdas both fit. The action is
    // returned for callers that set more on it, such as the object name that tells which page "New
    // Survey..." opens.
    auto add = [&](const QString &strText, const QString &strTip, auto pfnSlot) {
        QAction *poAction = makeAction(strText, strTip, this);
        connect(poAction, &QAction::triggered, this, pfnSlot);
        poMenu->addAction(poAction);
        return poAction;
    };
    add(tr("New Survey..."), tr("Open widget with new survey page"),
        &CMainWindow::onActionNavigateRTWeb)
        ->setObjectName(QStringLiteral("pages/Survey_newSurvey.html"));
    // With another lite level these entries are left out and m_poSurveyCloseMenu is not created,
    // which is why updateSurveyCloseMenu tests that pointer before using it.
    if (g_nLiteLevel == 0) {
        add(tr("Open Terrain Model..."), tr("Open existing terrain model"),
            &CMainWindow::onActionLoadExistingGrid);
        m_poSurveyCloseMenu = poMenu->addMenu(QStringLiteral("Unload Terrain Model"));
        // The window is the parent, not the menu, so this entry outlives the clear() with which
        // updateSurveyCloseMenu empties the menu.
        m_poEmptySurveyAction
            = new QAction(QIcon(QStringLiteral(":/images/iconSurveyClose.png")), tr("Empty"), this);
        m_poEmptySurveyAction->setEnabled(false);
        m_poSurveyCloseMenu->addAction(m_poEmptySurveyAction);
        // Connected to the menu's own triggered signal, which passes on the chosen action. Surveys
        // that updateSurveyCloseMenu adds later therefore need no connection of their own.
        connect(m_poSurveyCloseMenu, &QMenu::triggered, this, &CMainWindow::onActionSurveyClose);
        add(tr("Edit Map Objects"), tr("Edit VALTY map objects"), &CMainWindow::onActionValtyOpen);
    }
    add(tr("Create All Grid Models..."),
        tr("Create grids for all Z vars, points in cell, depth diff. and std.dev."),
        &CMainWindow::onActionRegrid);
    QAction *poExport = poMenu->addAction(QStringLiteral("Create ASCII XYZ data"), this,
                                          &CMainWindow::exportPointCloud);
    poExport->setStatusTip(QStringLiteral(
        "Export current survey as ASCII XYZ data from pingx files to a given folder"));
    poMenu->addSeparator();
    if (g_nLiteLevel == 0) {
        add(tr("Import GeoTIFF Image"), tr("Import a GeoTIFF image from file"),
            &CMainWindow::onActionLoadTiff);
        add(tr("Unload GeoTIFF Images..."), tr("Unload GeoTIFF Image(s)"),
            &CMainWindow::onActionUnloadTiff);
    }
    poMenu->addSeparator();
    add(tr("Load Preferences..."), tr("Load a saved window layout, and all preferences"),
        &CMainWindow::onActionLayoutLoad);
    add(tr("Save Preferences..."), tr("Save the current window layout, and all preferences"),
        &CMainWindow::onActionLayoutSave);
    poMenu->addSeparator();
    // The lambda drops the checked flag that triggered sends, so onActionPUSave runs with its
    // default arguments. The load entry below does the same.
    add(tr("Save PU Parameters..."), tr("Save PU Parameters for active sounder to file"),
        [this] { onActionPUSave(); });
    add(tr("Load PU Parameters..."), tr("Load PU Parameters from file and use"),
        [this] { onActionPULoad(); });
    poMenu->addSeparator();
    add(tr("Remove processing data from survey"), tr("Remove PGDP files from survey"),
        &CMainWindow::onActionRemSurv);
    QAction *poStorage = poMenu->addAction(QStringLiteral("Storage locations"), this, [this] {
        CStorLocDlg oDialog(nullptr, {});
        m_oServices.runDialog(oDialog);
    });
    poStorage->setStatusTip(QStringLiteral("Set various storage locations"));
    add(tr("Remove Echo Sounder from Database"), tr("Remove an echosounder from the database"),
        &CMainWindow::onActionRemSounder);
    poMenu->addSeparator();
    QAction *poExit = makeAction(tr("E&xit"), tr("Exit the application"), this);
    poExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Leaves through close(), which sends the window a close event, so whatever the window does on
    // closing, the saving of the layout included, also happens for this entry and for Ctrl+Q.
    connect(poExit, &QAction::triggered, this, &QWidget::close);
    poMenu->addAction(poExit);
}

void CMainWindow::buildViewMenu()
{
    m_poViewMenu = menuBar()->addMenu(tr("&View"));
    QMenu *poMenu = m_poViewMenu;
    // Fetches a shared action by its text before translation. The text must match the one in
    // constrActions to the letter, or the result is null and the menu gets no such entry.
    auto held = [this](const char *pszText) { return m_mapActions.value(tr(pszText)); };
    if (g_nLiteLevel == 0) {
        QMenu *poColours = poMenu->addMenu(tr("Colour Setup"));
        poColours->menuAction()->setStatusTip(tr("Change Terrain Model Colours"));
        poColours->addActions(m_lstColorActions);
    }
    QMenu *poStatus = poMenu->addMenu(tr("Status Bar Items"));
    poStatus->menuAction()->setStatusTip(tr("Select item(s) to display on the status bar"));
    // The number ties three places together: it is the id of the field in constrStatusBar, the
    // data of the action read by onStatusItemShow, and the end of the key in gui.ini. "Across" is
    // field 3 and is stored as StatusField_3.
    const std::pair<const char *, int> aItems[] = {{"Depth Mode", 5},
                                                   {"Depth Re. Waterline", 4},
                                                   {"Across", 3},
                                                   {"Sound Speed Used", 2},
                                                   {"Beam Spacing", 1}};
    for (const auto &oItem : aItems) {
        QAction *poAction = poStatus->addAction(tr(oItem.first));
        poAction->setCheckable(true);
        poAction->setData(oItem.second);
        // Restoring the mark does not run onStatusItemShow: triggered is sent when an entry is
        // activated, not when setChecked changes it. The stored value is thus not written straight
        // back at every start.
        poAction->setChecked(
            platform::getGuiIniValue(QStringLiteral("RUNTIME"),
                                     QStringLiteral("StatusField_%1").arg(oItem.second))
                .toBool());
        connect(poAction, &QAction::triggered, this, &CMainWindow::onStatusItemShow);
    }
    m_poPaletteMenu = poMenu->addMenu(tr("Palettes"));
    m_poPaletteMenu->menuAction()->setStatusTip(tr("Select which colour palette to use"));
    for (const char *pszName : {"Day", "Dusk", "Bright Day"})
        addPaletteMenuItem(m_poPaletteMenu, QString::fromLatin1(pszName));
    // Modes 1 and 2 get this submenu. The two actions exist in the other modes as well, since
    // constrActions makes them regardless of the mode; they are just not offered here.
    if (m_nMode == 1 || m_nMode == 2) {
        QMenu *poRemote = poMenu->addMenu(tr("Remote Operator Settings"));
        poRemote->menuAction()->setStatusTip(tr("Change settings for remote control"));
        poRemote->addAction(held("Realtime Data Controller"));
        poRemote->addAction(held("Remote Connector Configuration"));
    }
    poMenu->addSeparator();
    for (const char *pszText : {"Installation Parameters", "Runtime Parameters", "Runtime Survey",
                                "Sound Velocity Management"})
        poMenu->addAction(held(pszText));
    poMenu->addSeparator();
    for (const char *pszText :
         {"Helmsman Display", "Beam Intensity", "Cross Track", "Numerical Display", "Scope",
          "Stave", "Seabed", "Sound Velocity Profile", "Time Series", "Water Column",
          "Waterfall"}) {
        // Three displays are left out in mode 1, so 8 of the 11 entries remain.
        // sideScanDisplaySetup likewise sets nothing up in that mode. The texts are compared with
        // qstrcmp because == on these pointers would compare addresses.
        const bool bNotRemote = qstrcmp(pszText, "Seabed") == 0
                                || qstrcmp(pszText, "Water Column") == 0
                                || qstrcmp(pszText, "Waterfall") == 0;
        if (!(bNotRemote && m_nMode == 1))
            poMenu->addAction(held(pszText));
    }
    poMenu->addSeparator();
    poMenu->addAction(held("Show/Hide Debug Windows"));
    // The entry says "Hide", so a check mark means hidden; onShowHideToolBar turns the flag round
    // before using it.
    QAction *poHide = poMenu->addAction(tr("Hide Toolbar"));
    poHide->setCheckable(true);
    connect(poHide, &QAction::triggered, this, &CMainWindow::onShowHideToolBar);
    QAction *poShot = poMenu->addAction(tr("Save screen shot"), this, &CMainWindow::saveScreenshot);
    poShot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    poMenu->addAction(tr("Reload Custom Style"), this, &CMainWindow::loadCustomStyle)
        ->setStatusTip(tr("Reload custom style"));
    poMenu->addSeparator();
    // Hides the listed docks by object name and skips a name that has no dock. The entry is not a
    // toggle: choosing it again does not bring the docks back, they are shown again one by one.
    QAction *poOnly = poMenu->addAction(QStringLiteral("RerUdaz only"), this, [this] {
        for (const char *pszName :
             {"beamDockWidget", "crossTrackDockWidget", "waterfallDockWidget",
              "timeSeriesDockWidget", "waterClmnDockWidget", "sonarDockWidget", "numDockWidget"})
            if (QDockWidget *poDock = findChild<QDockWidget *>(QString::fromLatin1(pszName)))
                poDock->hide();
    });
    poOnly->setStatusTip(QStringLiteral("Show only the geographical view"));
    // Looked up without tr(), since constrActions files this action under the untranslated text.
    // The held() helper would look for the translation and find nothing in a translated program.
    poMenu->addAction(m_mapActions.value(QStringLiteral("Full Screen Mode")));
    poMenu->addAction(held("Preferences"));
    // Every settings page, the map viewer's and the logger's among them.
    poMenu->addAction(tr("Options..."), this, &CMainWindow::onActionOpenOptionsDialog)
        ->setStatusTip(tr("All settings pages"));
}

// Builds the Tools menu. The background map, planning, user object, calibration and SVP editor
// entries depend on lite level 0, the raw logging entry on an environment variable, and the
// terrain transfers on mode 1.
void CMainWindow::buildToolsMenu()
{
    m_poToolsMenu = menuBar()->addMenu(tr("&Tools"));
    QMenu *poMenu = m_poToolsMenu;
    QAction *poExt = poMenu->addAction(tr("External Sensors"), this, &CMainWindow::onActionExtSens);
    poExt->setStatusTip(tr("External Sensor Setup"));
    QAction *poSensors
        = poMenu->addAction(tr("View Sensors In 3D"), this, &CMainWindow::onActionNavigateRTWeb);
    poSensors->setObjectName(QStringLiteral("pages/angular3d/angular3d.html"));
    poSensors->setToolTip(tr("View sensor locations in 3D"));
    if (g_nLiteLevel == 0) {
        poMenu->addSeparator();
        QAction *poMap = poMenu->addAction(QStringLiteral("Map Configurator"), this,
                                           &CMainWindow::startTerrainEditor);
        poMap->setToolTip(
            QStringLiteral("Launch map configurator for defining background map params."));
        poMenu->addAction(tr("Load Background Map"), this, &CMainWindow::openTerrainFile)
            ->setStatusTip(tr("Load background map from definition file"));
        // The viewer is looked up at the moment of the click, and a null result makes the entry do
        // nothing. Instead of a definition the viewer is handed the word REMOVE.
        poMenu->addAction(QStringLiteral("Unload Background Map"), this, [] {
            if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
                poViewer->addTerrainFromJson(QStringLiteral("REMOVE"));
        });
        poMenu->addSeparator();
        m_poPlanningMenu = poMenu->addMenu(tr("Planning"));
        m_poPlanningMenu->menuAction()->setStatusTip(tr("Planning tasks"));
        m_poPlanningMenu->setEnabled(false);
        // Lets many entries share one receiver: the mapper turns the triggered signal of an action
        // into mappedInt with the number set for that action. The viewer's planningMenuAction
        // receives the number, so the numbers in the table below must be ones it knows.
        auto *poMapper = new QSignalMapper(this);
        struct SPlan {
            const char *pszText;
            const char *pszTip;
            int nNumber;
        };
        const SPlan aPlans[] = {
            {"Open Job", "Open a planning job file", 20},
            {"Save Job", "Save a planning job to file", 22},
            {"Save Job As..", "Save planning job to a new file", 23},
            {"Clear Job", "Remove all planning objects", 26},
            {nullptr, nullptr, 0},
            {"Send Grid and Job to Helmsman",
             "Send grid and planning job to Remote Helmsman application", 27},
            {"Remove Grid and Job from Helmsman",
             "Remove grid and planning object from Remote Helmsman application", 28},
            {"Send Plan To External Host", "Send current plan to external host", 33},
        };
        for (const SPlan &oPlan : aPlans) {
            // A row without text stands for a separator. It has to be dealt with before the lines
            // below, which would otherwise make an action from null texts.
            if (!oPlan.pszText) {
                m_poPlanningMenu->addSeparator();
                continue;
            }
            // Entry 33 is created without a parent and given to the planning menu right after, so
            // it is deleted with that menu; the other entries belong to the window.
            QAction *poAction = makeAction(tr(oPlan.pszText), tr(oPlan.pszTip),
                                           oPlan.nNumber == 33 ? nullptr : this);
            if (oPlan.nNumber == 33)
                poAction->setParent(m_poPlanningMenu);
            m_poPlanningMenu->addAction(poAction);
            poMapper->setMapping(poAction, oPlan.nNumber);
            // QOverload<>::of picks map() without arguments, which finds the number through the
            // sender of the signal. It therefore has to be reached from the action's own signal,
            // after setMapping has registered that action.
            connect(poAction, &QAction::triggered, poMapper, QOverload<>::of(&QSignalMapper::map));
        }
        if (m_nMode == 1) {
            QAction *poAction = m_poPlanningMenu->addAction(tr("Send Job to Remote Vessel"));
            poMapper->setMapping(poAction, 32);
            connect(poAction, &QAction::triggered, poMapper, QOverload<>::of(&QSignalMapper::map));
        }
        // Here the viewer is looked up once, while the menu is built, and not at each click as in
        // viewerCall below. The planning entries act on the viewer that is found at this point.
        if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
            connect(poMapper, &QSignalMapper::mappedInt, poViewer,
                    &COrvidViewer::planningMenuAction);
        poMenu->addSeparator();
        QMenu *poObjects = poMenu->addMenu(tr("User Objects..."));
        // Turns a member function of the viewer into a click handler. The inner lambda copies the
        // function pointer because the parameter is gone by the time of the click, and it looks
        // the viewer up each time, doing nothing when there is none.
        auto viewerCall = [](void (COrvidViewer::*pfn)()) {
            return [pfn] {
                if (COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn")))
                    (poViewer->*pfn)();
            };
        };
        poObjects
            ->addAction(QStringLiteral("Load from file ..."), this,
                        &CMainWindow::openGeoJsonObjects)
            ->setStatusTip(QStringLiteral("Load objects fro GeoJSON file"));
        poObjects
            ->addAction(QStringLiteral("Save to file ..."), this, &CMainWindow::saveGeoJsonObjects)
            ->setStatusTip(QStringLiteral("Save objects to GeoJSON file"));
        poObjects
            ->addAction(QStringLiteral("Load from database"), this,
                        viewerCall(&COrvidViewer::addObjectsFromDatabase))
            ->setStatusTip(QStringLiteral("Load objects from database"));
        poObjects
            ->addAction(QStringLiteral("Save to database"), this,
                        viewerCall(&COrvidViewer::saveObjectsToDatabase))
            ->setStatusTip(QStringLiteral("Save Objects to database"));
        poObjects
            ->addAction(QStringLiteral("View saved positions"), this,
                        viewerCall(&COrvidViewer::loadSavedPos))
            ->setStatusTip(QStringLiteral("View stored positions"));
        poObjects
            ->addAction(QStringLiteral("View Geoid"), this,
                        [this] {
                            const QString strFile = m_oServices.askFileName(
                                this, tr("Open Data file"), QString(),
                                tr("Geoid (*.geoid);; All files (*.*)"), false);
                            COrvidViewer *poViewer = COrvidViewer::instance(QStringLiteral("vorn"));
                            // Three things must hold before the file is handed on: a file was
                            // picked (a cancelled dialog gives an empty name), the viewer features
                            // are on, and there is a viewer. Otherwise the choice has no effect.
                            if (!strFile.isEmpty() && m_bViewerFeatures && poViewer)
                                poViewer->addFromGeoid(strFile);
                        })
            ->setToolTip(QStringLiteral("View geoid file area"));
        poObjects
            ->addAction(QStringLiteral("Remove all from view"), this,
                        viewerCall(&COrvidViewer::removeAllObjects))
            ->setStatusTip(QStringLiteral("Remove all user object from the Geo View"));
        poMenu->addSeparator();
        poMenu->addAction(m_mapActions.value(QStringLiteral("Calibration")));
        poMenu->addAction(m_mapActions.value(tr("SVP Editor (Web)")));
    }
    initToolsMenu(QDir(platform::getProgramDataDir()).filePath(QStringLiteral("tools.ini")), true);
    // A variable that is set but empty counts as not set. The action itself exists either way,
    // made by constrActions; the variable merely decides whether the menu offers it.
    if (!qEnvironmentVariableIsEmpty("DALCOMRAWLOG")) {
        poMenu->addSeparator();
        poMenu->addAction(m_mapActions.value(tr("Toggle Raw Data Logging")));
    }
    poMenu->addSeparator();
    poMenu->addAction(tr("Restart Halcom"), this, &CMainWindow::onRestartHalcom)
        ->setStatusTip(tr("Restart Halcom and Grid Engine"));
    if (m_nMode == 1) {
        // Returns a handler bound to one request code. The link is tested at click time, since it
        // may come or go after the menu is built. The queued call is found by its name in text, so
        // renaming sendRequestToMxexec would not be caught when compiling.
        auto request = [this](int nCode) {
            return [this, nCode] {
                if (m_poRuntime)
                    QMetaObject::invokeMethod(m_poRuntime, "sendRequestToMxexec",
                                              Qt::QueuedConnection, Q_ARG(int, nCode),
                                              Q_ARG(QString, QString()));
            };
        };
        QAction *poAll = new QAction(QStringLiteral("Transfer all terrain files"), poMenu);
        connect(poAll, &QAction::triggered, this, request(495));
        QAction *poNewer = new QAction(QStringLiteral("Transfer newer terrain files"), poMenu);
        connect(poNewer, &QAction::triggered, this, &CMainWindow::onTransferNewerFiles);
        QAction *poXyz = new QAction(QStringLiteral("Transfer all XYZ files"), poMenu);
        connect(poXyz, &QAction::triggered, this, request(497));
        poMenu->addActions({poAll, poNewer, poXyz});
    }
}

// Asks for an age and sends request 496 with it. Its two neighbours in the menu, 495 and 497, need
// no value and are sent straight from the lambda in buildToolsMenu.
void CMainWindow::onTransferNewerFiles()
{
    QInputDialog oDialog(this);
    oDialog.setWindowTitle(tr("Enter age in minutes"));
    oDialog.setLabelText(tr("File age(min)"));
    oDialog.setInputMode(QInputDialog::IntInput);
    // The age is in minutes, so 2880 allows up to 48 hours back; the dialog starts at 60, which is
    // one hour.
    oDialog.setIntRange(0, 2880);
    oDialog.setIntStep(1);
    oDialog.setIntValue(60);
    // A cancelled dialog is the operator saying no: nothing is requested.
    if (m_oServices.runDialog(oDialog) != QDialog::Accepted || !m_poRuntime)
        return;
    // The request takes its argument as text, so the number goes as decimal digits, "60" for the
    // initial value. Being queued, the call copies its arguments and returns at once; the link
    // handles it from its own event loop.
    QMetaObject::invokeMethod(m_poRuntime, "sendRequestToMxexec", Qt::QueuedConnection,
                              Q_ARG(int, 496), Q_ARG(QString, QString::number(oDialog.intValue())));
}

void CMainWindow::buildHelpMenu()
{
    m_poHelpMenu = menuBar()->addMenu(tr("&Help"));
    QAction *poHelp = m_poHelpMenu->addAction(tr("Help"), this, &CMainWindow::showHelp);
    poHelp->setShortcut(QKeySequence(Qt::Key_F1));
    QAction *poTavrix = new QAction(QStringLiteral("Tavrix"), m_poHelpMenu);
    connect(poTavrix, &QAction::triggered, this, &CMainWindow::showTavrixHelp);
    m_poHelpMenu->addAction(poTavrix);
    m_poHelpMenu->addAction(QStringLiteral("MX Documents"), this, [this] {
        QString strFile = QStringLiteral("../../Doc/show_documents.html");
        // The path is relative to the working directory, not to the program file. When nothing is
        // found there the operator is asked for the file, and a cancelled dialog leaves the name
        // empty, so nothing is opened.
        if (!QFileInfo::exists(strFile))
            strFile = m_oServices.askFileName(this, tr("Locate show_documents"), QString(),
                                              tr("HTML (*.html)"), false);
        // The path is made absolute first because a file URL does not carry the working directory
        // that a relative path needs.
        if (!strFile.isEmpty())
            openInDesktop(QUrl::fromLocalFile(QFileInfo(strFile).absoluteFilePath()));
    });
    m_poHelpMenu->addAction(tr("&About DSX"), this, &CMainWindow::onActionAbout)
        ->setStatusTip(tr("Show the application's About box"));
}

// Adds a palette entry that remembers its name and turns it into a mode when chosen: "Day" is 0,
// "Dusk" 1, "Bright Day" 3. A name not listed here applies the current mode again, so a new
// palette needs a branch here as well as its menu name.
void CMainWindow::addPaletteMenuItem(QMenu *poMenu, const QString &strName)
{
    poMenu->addAction(strName, this, [this, strName] {
        int nMode = m_nPaletteMode;
        if (strName == QLatin1String("Day"))
            nMode = 0;
        else if (strName == QLatin1String("Dusk"))
            nMode = 1;
        else if (strName == QLatin1String("Bright Day"))
            nMode = 3;
        applyPalette(nMode);
    });
}

// Sets the palette from a mode name, with a vocabulary that differs from the menu's: "Dusk" and
// "Night" both give 1, "Bright" gives 3, and other texts give 0 instead of keeping the current
// mode.
void CMainWindow::changePalette(const QString &strMode)
{
    int nMode = 0;
    if (strMode == QLatin1String("Dusk") || strMode == QLatin1String("Night"))
        nMode = 1;
    else if (strMode == QLatin1String("Bright"))
        nMode = 3;
    applyPalette(nMode);
}

void CMainWindow::applyPalette(int nMode)
{
    // Stored before the docks are told, because onPaletteChanged takes the mode from this member
    // and not from an argument. Stored afterwards, the docks would be given the previous palette
    // while the style sheet already had the new one.
    m_nPaletteMode = nMode;
    applyStyleFile(nMode, m_nStyleScale);
    onPaletteChanged();
}

// Appends a button to the right end of the tool bar, so the order of the calls is the order on
// screen. The tool bar must exist already. The caller adds text, tool tip and connection.
QToolButton *CMainWindow::addToolButton(const QString &strIcon, const QString &strClass)
{
    auto *poButton = new QToolButton(this);
    // writer-checked: every caller names one of the program's resources
    if (!strIcon.isEmpty())
        poButton->setIcon(QIcon(strIcon));
    applyClassStyle(poButton, strClass);
    m_poToolBar->addWidget(poButton);
    return poButton;
}

// Builds the tool bar from left to right, so moving a block moves its controls on screen. Some are
// made for certain modes: the vessel list and the transfer rate in mode 1, the second status
// button in modes 1 and 2.
void CMainWindow::constrToolBar()
{
    m_poToolBar = createLogoToolBar(QStringLiteral("DSX"));
    m_poToolBar->setParent(this);
    m_poToolBar->setWindowTitle(tr("DSX Toolbar"));
    m_poToolBar->setFloatable(false);
    m_poToolBar->setMovable(false);
    addToolBar(m_poToolBar);

    m_poClockLabel = new QLabel(this);
    m_poClockLabel->setWordWrap(true);
    m_poClockLabel->setStyleSheet(QStringLiteral("font-size: 8pt;"));
    m_poClockLabel->setAlignment(Qt::AlignCenter);
    m_poToolBar->addWidget(m_poClockLabel);
    // Refreshes the clock once a second. The first tick comes a second after the start, which is
    // why UpdateUI is also called directly at the end of this method.
    m_poClockTimer = new QTimer(this);
    connect(m_poClockTimer, &QTimer::timeout, this, &CMainWindow::UpdateUI);
    m_poClockTimer->start(1000);

    auto combo = [this](const char *pszName, const QString &strTip) {
        auto *poCombo = new QComboBox(this);
        poCombo->setObjectName(QString::fromLatin1(pszName));
        poCombo->setToolTip(strTip);
        // The lists arrive from the link after the window is shown: a box sized at its first
        // showing would cut every name longer than what it held then.
        poCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // A name of any length a peer sends must not push the rest of the tool bar away.
        poCombo->setMaximumWidth(poCombo->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 32);
        m_poToolBar->addWidget(poCombo);
        return poCombo;
    };
    if (m_nMode == 1)
        m_poVesselCombo = combo("soundersComboCS", tr("Vessels avaliable for configuration"));
    m_poSounderCombo = combo("soundersComboCS", tr("Echo sounders avaliable for configuration"));

    m_poStartButton = new QToolButton(this);
    m_poStartButton->setIcon(QIcon(QStringLiteral(":/uistyle/md/av/ic_play_arrow_24px.svg")));
    m_poStartButton->setToolTip(tr("Start Selected Echo Sounder"));
    applyClassStyle(m_poStartButton, QStringLiteral("DSX5"));
    // The action that addWidget returns is kept because a widget in a tool bar is shown and hidden
    // through its action, not through its own setVisible. startRealTimeDispays uses it to take the
    // start button away.
    m_poStartAction = m_poToolBar->addWidget(m_poStartButton);
    connect(m_poStartButton, &QToolButton::clicked, this, &CMainWindow::onStartES);
    m_poToolBar->addSeparator();

    // Shared set-up for the ping, log and water column buttons. They begin unchecked and disabled,
    // so they cannot be pressed until other code enables them.
    auto toggle = [this](QToolButton *poButton, const QString &strText, const QString &strTip,
                         const char *pszClass, void (CMainWindow::*pfnSlot)(bool)) {
        poButton->setText(strText);
        poButton->setToolTip(strTip);
        applyClassStyle(poButton, QString::fromLatin1(pszClass));
        poButton->setCheckable(true);
        poButton->setChecked(false);
        poButton->setEnabled(false);
        if (poButton->isChecked())
            poButton->click();
        // Connected to clicked, not toggled: code that sets the check mark to match a reported
        // state does not run the slot, and so does not send a command as if the operator had
        // pressed the button.
        connect(poButton, &QToolButton::clicked, this, pfnSlot);
        m_poToolBar->addWidget(poButton);
    };
    m_poPingButton = new QToolButton(this);
    m_poPingButton->setIcon(QIcon(QStringLiteral(":/images/ic_wifi_tethering_24px_rot.svg")));
    m_poPingButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toggle(m_poPingButton, tr("Not Pinging"), tr("Press to toggle Pinging on/off (F10)"),
           "buttToggle", &CMainWindow::onTogglePinging);
    // The key goes through click(), which does nothing on a disabled button, so F10 obeys the same
    // enabling as the mouse. F2 and F5 below work the same way.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, m_poPingButton,
            &QToolButton::click);
    m_poLogButton = new QToolButton(this);
    QIcon oLogIcon;
    // One icon holds both pictures and Qt picks by check state: the stop sign while the button is
    // checked, the record dot while it is not. No code has to swap them when logging starts or
    // stops.
    oLogIcon.addFile(QStringLiteral(":/uistyle/md/av/ic_stop_24px.svg"), QSize(), QIcon::Normal,
                     QIcon::On);
    oLogIcon.addFile(QStringLiteral(":/uistyle/md/toggle/ic_radio_button_checked_24px.svg"),
                     QSize(), QIcon::Normal, QIcon::Off);
    m_poLogButton->setIcon(oLogIcon);
    m_poLogButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toggle(m_poLogButton, tr("Not Logging"), tr("Press to toggle Logging on/off (F2)"),
           "buttToggle", &CMainWindow::onToggleLogging);
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, m_poLogButton,
            &QToolButton::click);
    m_poWclButton = new QToolButton(this);
    m_poWclButton->setIcon(QIcon(QStringLiteral(":/images/ic_network_wifi_24px_rot.svg")));
    m_poWclButton->setStyleSheet(QString());
    toggle(m_poWclButton, QStringLiteral("WCL"), tr("Press to toggle WCol Logging on/off"), "DSX5",
           &CMainWindow::onToggleWCLogging);
    m_poToolBar->addSeparator();

    m_poLineCountButton = new QToolButton(this);
    m_poLineCountButton->setText(tr("Line cnt"));
    m_poLineCountButton->setToolTip(tr("Press to increment line number (F5)"));
    applyClassStyle(m_poLineCountButton, QStringLiteral("DSX5"));
    m_poLineCountButton->setEnabled(false);
    connect(m_poLineCountButton, &QToolButton::clicked, this, &CMainWindow::onLineIncrement);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated,
            m_poLineCountButton, &QToolButton::click);
    m_poToolBar->addWidget(m_poLineCountButton);

    m_poLineEdit = new QLineEdit(QStringLiteral("0000"));
    m_poLineEdit->setToolTip(tr("Current line number"));
    m_poLineEdit->setStatusTip(
        QStringLiteral("Enter new number and press Enter to manually change line number"));
    m_poLineEdit->setFixedWidth(45);
    m_poLineEdit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_poLineEdit->setAlignment(Qt::AlignCenter);
    m_poLineEdit->setEnabled(false);
    // Fires when Enter is pressed and not when code sets the text, so a line number shown from
    // outside is not sent back. Without a link the typed number stays in the field and nothing is
    // sent.
    connect(m_poLineEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_poRuntime)
            sendLineNumber();
    });
    m_poToolBar->addWidget(m_poLineEdit);
    m_poLineTimeEdit = new QLineEdit(QStringLiteral("99"), this);
    m_poLineTimeEdit->setToolTip(tr("Remaining time to automatic line change"));
    m_poLineTimeEdit->setFixedWidth(35);
    m_poLineTimeEdit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_poLineTimeEdit->setAlignment(Qt::AlignCenter);
    m_poLineTimeEdit->setReadOnly(true);
    m_poToolBar->addWidget(m_poLineTimeEdit);
    m_poToolBar->addSeparator();

    m_poSurveyCombo = combo("surveyCombo", tr("List of surveys logged by current echo sounders"));
    m_poSurveyCombo->setEnabled(false);
    m_poToolBar->addSeparator();

    m_poScaleEdit = new QLineEdit(QStringLiteral("10000"), this);
    m_poScaleEdit->setToolTip(tr("Background map scale"));
    m_poScaleEdit->setAlignment(Qt::AlignRight);
    m_poScaleEdit->setFixedWidth(30);
    // textChanged also fires for text set by code, so the width follows both typing and a scale
    // reported by the viewer.
    connect(m_poScaleEdit, &QLineEdit::textChanged, this, &CMainWindow::resize_to_content);
    // The first text came before the connection: sized now, the field shows all of it, not
    // its last three digits, until a viewer reports a scale (and when none ever does).
    resize_to_content();
    // Sent when Enter is pressed or the field loses focus, so half-typed numbers are not applied;
    // with textChanged each digit would set a new scale.
    connect(m_poScaleEdit, &QLineEdit::editingFinished, this, &CMainWindow::setScaleSlot);
    connect(this, &CMainWindow::scaleUpdated, this, &CMainWindow::updateScaleSlot);
    m_poToolBar->addWidget(m_poScaleEdit);
    m_poZoomInButton = addToolButton(QStringLiteral(":/uistyle/md/action/ic_zoom_in_24px.svg"),
                                     QStringLiteral("DSX5"));
    m_poZoomInButton->setText(tr("Zoom In"));
    m_poZoomInButton->setToolTip(tr("Zoom In"));
    connect(m_poZoomInButton, &QToolButton::clicked, this, &CMainWindow::onZoomIn);
    m_poZoomOutButton = addToolButton(QStringLiteral(":/uistyle/md/action/ic_zoom_out_24px.svg"),
                                      QStringLiteral("DSX5"));
    m_poZoomOutButton->setText(tr("Zoom Out"));
    m_poZoomOutButton->setToolTip(tr("Zoom Out"));
    connect(m_poZoomOutButton, &QToolButton::clicked, this, &CMainWindow::onZoomOut);
    m_poPuMsgButton = addToolButton(
        QStringLiteral(":/uistyle/md/action/ic_report_problem_24px.svg"), QStringLiteral("DSX5"));
    m_poPuMsgButton->setText(QStringLiteral("PUMsg"));
    m_poPuMsgButton->setToolTip(tr("Warnings and errors reported by the ES"));
    connect(m_poPuMsgButton, &QToolButton::clicked, this, &CMainWindow::onTriangleClicked);
    m_poToolBar->addSeparator();

    auto status = [this] {
        QToolButton *poButton
            = addToolButton(QStringLiteral(":/images/gewaiting_gray.ico"), QStringLiteral("DSX5"));
        poButton->setToolTip(tr("No update yet"));
        // The count is kept as a property on the button itself, so where there are two status
        // buttons each carries its own.
        poButton->setProperty("zerotimer", 0);
        connect(poButton, &QToolButton::clicked, this, &CMainWindow::onActionStatusClicked);
        return poButton;
    };
    m_poStatusButton = status();
    if (m_nMode == 1 || m_nMode == 2)
        m_poStatusButton2 = status();
    if (m_nMode == 1) {
        m_poTransferRateLabel = new QLabel(QStringLiteral("0 kB/s"), this);
        m_poTransferRateLabel->setToolTip(
            QStringLiteral("Transfer-rate in kB pr.sec (avg. last 10sec)"));
        m_poTransferRateLabel->setStyleSheet(QStringLiteral("font-size: 8pt;"));
        m_poTransferRateLabel->setAlignment(Qt::AlignCenter);
        m_poToolBar->addWidget(m_poTransferRateLabel);
    }
    auto *poSpacer = new QWidget(this);
    poSpacer->setObjectName(QStringLiteral("toolBarSpacer"));
    // An empty widget that takes up the spare width, since a tool bar has no stretch of its own.
    // It pushes the preferences button after it to the far right.
    poSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    poSpacer->setVisible(true);
    m_poToolBar->addWidget(poSpacer);
    m_poPrefButton = addToolButton(QStringLiteral(":/images/ic_settings_white_24dp.png"),
                                   QStringLiteral("DSX5"));
    m_poPrefButton->setToolTip(tr("Show or Hide Preferences pane"));
    connect(m_poPrefButton, &QToolButton::clicked, this, &CMainWindow::onActionPrefToggle);
    connectOperatorControls();
    UpdateUI();
}

void CMainWindow::UpdateUI()
{
    // Shows UTC whatever the time zone of the computer. The ISO text has a T between date and
    // time; replacing it with a line break puts the date above the time in the narrow label.
    if (m_poClockLabel)
        m_poClockLabel->setText(QDateTime::currentDateTimeUtc()
                                    .toString(Qt::ISODate)
                                    .replace(QLatin1Char('T'), QLatin1Char('\n')));
}

void CMainWindow::constrStatusBar()
{
    m_poStatusInfo = new StatusInformationWidget(this);
    m_poStatusInfo->setParent(this);
    // The first number is the id by which the field is shown, hidden and filled. The ids must stay
    // the same as those in the Status Bar Items menu, where 1 is beam spacing and 5 the depth
    // mode, or a menu entry would switch another field.
    const std::tuple<int, const char *, int> aFields[] = {{1, "Beam sp.:", 100},
                                                          {2, "SV used:", 60},
                                                          {3, "Across:", 60},
                                                          {4, "Depth re Waterl.:", 60},
                                                          {5, "Depth Mode:", 100}};
    for (const auto &oField : aFields)
        m_poStatusInfo->addStatusItem(std::get<0>(oField), tr(std::get<1>(oField)),
                                      std::get<2>(oField), QString(), false);
    m_poStatusInfo->setStatusItemText(3, QStringLiteral("123.0"));
    m_poStatusInfo->setStatusItemVisible(3, true);
    statusBar()->showMessage(tr("Ready"));
}

// Rebuilds the unload menu from the surveys loaded now. The entries are replaced as a whole, not
// compared with the previous ones, so pointers to earlier entries must not be kept across a call.
void CMainWindow::updateSurveyCloseMenu()
{
    const QStringList lstSurveys
        = m_poSurveyManager ? m_poSurveyManager->getLoadedSurveys() : QStringList();
    if (!m_poSurveyCloseMenu)
        return;
    if (m_poEmptySurveyAction && m_poSurveyCloseMenu->actions().contains(m_poEmptySurveyAction))
        m_poSurveyCloseMenu->removeAction(m_poEmptySurveyAction);
    // Deletes the survey entries of the previous run, which the menu made and owns. The "Empty"
    // action belongs to the window and has been taken out already.
    m_poSurveyCloseMenu->clear();
    for (const QString &strId : lstSurveys) {
        QAction *poAction = m_poSurveyCloseMenu->addAction(
            QIcon(QStringLiteral(":/images/iconSurveyClose.png")), strId);
        // The id is stored as data besides being the text, because a menu reads an & in a text as
        // a shortcut mark; the data keeps the id unchanged.
        poAction->setData(strId);
        poAction->setStatusTip(QStringLiteral("Close %1").arg(strId));
    }
}

// Passes on a zoom step when the scale field holds a usable number. The number is only checked,
// what goes out is nStep: "1:10000" is cut after the colon to "10000" and passes, while "1:" or
// "10 000" fails and nothing is sent.
void CMainWindow::zoomByStep(int nStep)
{
    if (!m_poScaleEdit || m_poScaleEdit->text().isEmpty())
        return;
    QString strText = m_poScaleEdit->text();
    const int nColon = strText.indexOf(QLatin1Char(':'));
    if (nColon >= 0)
        strText = strText.mid(nColon + 1);
    bool bOk = false;
    strText.toInt(&bOk, 10);
    if (bOk)
        Q_EMIT setScale(nStep);
}

// Sends the new state of the menu entry. Qt flips the check mark before it sends triggered, so
// isChecked() already tells what the operator wants: ON when the mark has just been set, OFF when
// it was removed.
void CMainWindow::ToggleDalcomRawLogging()
{
    QAction *poAction = m_mapActions.value(tr("Toggle Raw Data Logging"));
    if (m_poRuntime && poAction)
        QMetaObject::invokeMethod(
            m_poRuntime, "sendRequestToMxexec", Qt::QueuedConnection, Q_ARG(int, 487),
            Q_ARG(QString, poAction->isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF")));
}

// The delay is in milliseconds; with 0 the text stays until another message replaces it. The map
// view's status texts arrive here through the connection made in constrMapViewer.
void CMainWindow::setStatusText(QString strText, int nDelay)
{
    statusBar()->showMessage(strText, nDelay);
}

void CMainWindow::onActionRemSounder()
{
    // The request goes out with an empty text, so it does not say which sounder is meant. Without
    // a link the entry does nothing.
    if (m_poRuntime)
        QMetaObject::invokeMethod(m_poRuntime, "sendRequestToMxexec", Qt::QueuedConnection,
                                  Q_ARG(int, 483), Q_ARG(QString, QString()));
}

void CMainWindow::onStatusItemShow(bool bChecked)
{
    // sender() is the action just when the slot is reached through its signal. Called directly,
    // the slot finds none and returns without changing or storing anything.
    auto *poAction = qobject_cast<QAction *>(sender());
    if (!poAction)
        return;
    const int nId = poAction->data().toInt();
    m_poStatusInfo->setStatusItemVisible(nId, bChecked);
    // Stored at once under the key that buildViewMenu reads at the next start, so the mark on the
    // entry comes back; field 4, for instance, goes to StatusField_4.
    platform::setGuiIniValue(QStringLiteral("RUNTIME"), QStringLiteral("StatusField_%1").arg(nId),
                             bChecked);
}

void CMainWindow::onShowHideToolBar(bool bChecked)
{
    if (m_poToolBar)
        m_poToolBar->setVisible(!bChecked);
}

void CMainWindow::openColorMapsMenu()
{
    // popup() returns at once, unlike exec(), so the window goes on working while the menu is
    // open. The position is in screen coordinates, as popup() expects.
    if (m_poColorMapMenu)
        m_poColorMapMenu->popup(QCursor::pos());
}
