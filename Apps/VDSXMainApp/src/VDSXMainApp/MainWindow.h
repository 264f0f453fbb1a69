#pragma once

#include "VDSXMainApp/AcquisitionStates.h"
#include "VDSXMainApp/MainWindowServices.h"

#include "VDSXRuntime/NetworkLog.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVector>
#include <QPair>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class CAppDockWidget;
class COptionsDialog;
class CQtCmndConfigure;
class DecodeInterface;
class CColorMappingPane;
class CDSXProxy;
class CGeneralStore;
class CRepeatLog;
class CGfxDockWidget;
class CGfxSbHSVColorMap;
class CMsgWidget;
class CQtScopeDisplay;
class CQtSonarDisplay;
class CQtStaveDisplay;
class CQtWaterColumnAltDisplay;
class CQtWaterColumnDisplay;
class CPropertiesSurvey;
class CQaSurveyManager;
class CQtWebSocketServer;
class CRaRevAzider;
class CRuntimeLink;
class CWatchDogInterface;
class CPageRetry;
class CWebView;
class QAction;
class QCheckBox;
class QComboBox;
class QDateTime;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProcess;
class QSplashScreen;
class QTimer;
class QToolBar;
class QToolButton;
class QUdpSocket;
class QWebSocket;
class StatusInformationWidget;

// The station's one main window: built in a fixed order by its constructor, closed in order
// by closeEvent, torn down by its destructor.
class CMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    CMainWindow(int nArgc, char **ppArgv,
                SMainWindowServices oServices = SMainWindowServices::standard());
    ~CMainWindow() override;

    int mode() const { return m_nMode; }
    bool isPassive() const { return m_bPassive; }
    int paletteMode() const { return m_nPaletteMode; }
    QString layoutFilePath() const { return m_strLayoutFile; }
    void setLayoutFilePath(const QString &strPath) { m_strLayoutFile = strPath; }
    CRuntimeLink *runtimeLink() const { return m_poRuntime; }
    bool isRuntimeUp() const { return m_bRuntimeUp; }
    bool isPinging() const { return m_bPinging; }
    // Shows a toggle button's state (0 pinging, 1 logging, 2 water column) without sending
    // anything back to the processing unit.
    void setToggleState(int nWhich, bool bEnabled, bool bOn, int nStyle);
    int controllerGeneration() const { return m_nControllerGeneration; }
    QStringList shownSounders() const { return m_lstShownSounders; }
    QToolBar *mainToolBar() const { return m_poToolBar; }
    StatusInformationWidget *statusInformation() const { return m_poStatusInfo; }
    QWebSocket *calibrationSocket() const;
    QString webPageName(const QString &strWhich) const;
    int controllerMajorVersion() const { return m_nControllerMajor; }

    // The close path without the confirmation box, for a termination request of the system.
    void closeWithoutConfirmation();
    // A termination request of the system: the boxes that wait for the operator are closed,
    // the exit confirmation is not asked (and counts as answered Yes when it is open now),
    // and the window closes in order once those boxes have returned.
    void requestTermination();

    // Reply to a processing-unit message box.
    static QString makeMsgBoxReply(const QString &strId, int nButton, QCheckBox *poBox);
    QString showPuErrorBox(QString strId, QString strTitle, QString strText, bool bDontShowBox);
    QString showPuInfoBox(QString strId, QString strTitle, QString strText, bool bDontShowBox);
    QString showPuWarningBox(QString strId, QString strTitle, QString strText, bool bDontShowBox);

    // Layouts: each returns an error text, null on success.
    QString layoutSave(const QString &strPath);
    QString layoutLoad(const QString &strPath);
    // Writes every display dock's settings to the display-settings file; false (and logged)
    // when one could not be written, the file then holding what it held.
    bool saveDisplaySettings();
    // Writes values into the group "RUNTIME" of gui.ini; false (and logged) when the file
    // could not be written whole, which then keeps its earlier values.
    bool writeGuiIniRuntime(const QList<QPair<QString, QVariant>> &lstValues);
    // Where a start looks for the layout gui.ini names by its file name.
    QString configLayoutPath(const QString &strFileName) const;
    // The ping-display socket mode for the three transport tokens (processing unit over TCP,
    // water column over TCP, water column distributed) and the first set-up text.
    static int socketMode(int nPuTcp, int nWcolTcp, int nWcolDist, const QString &strAddress1);
    int sideScanDisplaySetup(bool bReset = false, bool bNoDb = false);
    // Applies the projection file of the current vessel's survey folder.
    void applySurveyProjection();
    QString sounderHost() const { return m_strSounderHost; }
    QString currentSurveyName() const { return m_strCurrentSurvey; }
    // The latest calls of the shells, oldest first (at most kShellCallsKept).
    QStringList shellCalls() const { return m_lstShellCalls; }
    static constexpr int kShellCallsKept = 64;
    // The file a survey folder's projection is read from; in remote-operator mode the copy
    // below this station's grid root.
    QString projectionFileFor(const QString &strFolder) const;
    virtual void logMsg(const QString &strText, unsigned int nType);
    bool initRunTime();
    // Handlers of the relayed messages; each checks its fields before any effect.
    void handleSounderList(const QStringList &lstFields);
    void handleLineNumber(const QStringList &lstFields);
    void handleControllerVersion(const QString &stParams);
    void handleToggleReply(int nID, const QStringList &lstFields);
    void warnBox(const QString &strText);
    void connectRuntimeLink();
    void startWithoutDatabase();
    void initSubSystems(bool bRestart);
    void enableRTShip();
    void startEdgeConn();
    void updateSurveyCloseMenu();
    void zoomByStep(int nStep);
    // The edge-connector restart delay now in force (back-off).
    int edgeRestartDelayMs() const { return m_nEdgeRestartDelayMs; }
    // The vessel the station works for, whether the remote operator follows a list of remote
    // vessels, and that list's combo box (null outside the remote-operator mode).
    QString vessel() const { return m_strVessel; }
    bool hasRemoteVessels() const { return m_bRemoteVessels; }
    QComboBox *vesselCombo() const { return m_poVesselCombo; }
    // Pauses taken so far in this process waiting for the edge connector's settings file; no
    // wait pauses again once kMaxEdgeSettingsPauses were taken. The setter is for tests.
    static constexpr int kMaxEdgeSettingsPauses = 61;
    static int edgeSettingsPauses();
    static void setEdgeSettingsPauses(int nPauses);
    // What the remote-connector service check last found; the setter is for tests.
    void setRemoteServiceRunning(bool bRunning) { m_bRemoteServiceRunning = bRunning; }
    bool isMqttConnected() const { return m_bMqttConnected; }
    int lastPuCode() const { return m_nLastPuCode; }
    // Edge connector settings writers; they record their calls until the connector brings them.
    void writeEdgeConnectorLogSettings();
    void writeEdgeConnectorMqttSettings();
    // Rewrites the edge connector's settings file for remote operation (1) or vessel mode (2)
    // and keeps the vessel-remote setting with it.
    void setEdgeConnectorMode(int nKind);
    // Adds the items of the tools files to the Tools menu: the working folder's "tools.ini",
    // then strDataFolderFile.
    void initToolsMenu(const QString &strDataFolderFile, bool bFromMenuBuilder);
    // The command of each tool item by id.
    QMap<int, QStringList> toolCommands() const { return m_mapTools; }
    // The layout file a screen of that size starts with when gui.ini names none.
    static QString defaultLayoutName(const QSize &oScreen);
    // True while the remote connector service was last seen running.
    bool isRemoteServiceRunning() const { return m_bRemoteServiceRunning; }
    // The file a screenshot taken at that moment goes to: "_2", "_3", ... are added while
    // the name is taken.
    static QString screenshotPath(const QString &strFolder, const QDateTime &oWhen);
    // The helpers of an earlier run that a restart ends, in order.
    static QStringList staleHelperNames();
    static constexpr int kVesselRemoteSetting = 18;
    // The real-time grids loaded in this process, in load order.
    QStringList realtimeGrids() const { return m_lstRealtimeGrids; }
    // The style sheet file in use and the decode plugins, in load order.
    QString styleFile() const { return m_strStyleFile; }
    QList<DecodeInterface *> decodePlugins() const { return m_lstPlugins; }
    static constexpr int kUseWatchDogSetting = 21;

public Q_SLOTS:
    void show();
    void initView(bool bFirstRun);
    void connectToCalibration();
    void changePalette(const QString &strMode);
    void UpdateUI();
    void ToggleDalcomRawLogging();
    void setStatusText(QString strText, int nDelay = 0);
    void customWebMenu(const QPoint &oPos);

    // Slots reached from the tool bar, menus and neighbours; their work belongs to the
    // window's operation and comes with it.
    void onStartES(bool);
    void onTogglePinging(bool bChecked);
    void onToggleLogging(bool);
    void onToggleWCLogging(bool);
    void onLineIncrement(bool);
    void resize_to_content();
    void updateScaleSlot(int nScale);
    void setScaleSlot();
    void onZoomIn() { zoomByStep(-1); }
    void onZoomOut() { zoomByStep(+1); }
    void onTriangleClicked(bool);
    void onActionStatusClicked(bool);
    void onActionPrefToggle();
    // The options dialog with every settings page, built on first use and shown again.
    void onActionOpenOptionsDialog();
    void onOptionsFinished(int nResult);
    void onSendPlan(QString pfile);
    void stopCalibSlot();
    void onPlanMsg(QString strMessage);
    void onSurveyOpenCompleted(QString strSurvey);
    void onSurveyCloseCompleted(QString strDatagram);
    // The survey manager's current survey becomes the runtime link's, whose helm stations
    // get its files.
    void followCurrentSurvey(const QString &strFolder);
    void onColorChanged(int nIndex);
    void onSafetyCorrEnabled(bool bOn);
    void startCalibSlot(QStringList lstLines, QPoint &oStart, QPoint &oEnd);
    void measureSlot(QPoint &oFrom, QPoint &oTo);
    void calibTriggeredSlot(bool bOn);
    void calibrationSocketConnection();
    void processWebSocketMessage(QString strText);
    // Adopts a socket accepted elsewhere as the incoming socket of the calibration link.
    void webSocketConnection(QWebSocket *poSocket);
    void webEngineLoadFinished(bool bOk);
    void webSocketError(QAbstractSocket::SocketError eError);
    void webSocketDisconnected();
    void onHandleMxMsg(int nID, QString stParams);
    void onUpdateTiqon(QStringList lstNames, QVector<int> vecStates);
    void edgeConnectorStatusSlot(QString strStatus, int nCode);
    // Why files do not reach the edge service, on the status line until it answers again.
    void showEdgeDelivery(QString strText);
    void pingDisplaySetup(bool bReset = false, bool bNoDb = false);
    void startRealTimeDispays(QString currsounder);
    void pingDisplayConfigure();
    void pingDispCmdRuntime();
    void onPaletteChanged(QString mode = QString());
    // Shells whose work belongs to the status panel, the sounder controls, the survey grids,
    // the processing-unit boxes and the plugins: each only records that it was called.
    void doIpuStatus(QString strStatus);
    void processIOP(QString strParams);
    void updateTransferRates(QString strA, QString strB, QString strC);
    void updateRemoteVesselList(QStringList lstVessels);
    void onResetTriangle();
    void onLoadRealtimeSurveyGrid(QString strVessel);
    void checkRemoteSurveyGrid(QString strVessel, QTimer *poTimer);
    void onPuMessage(int nID, QString stParams);
    void loadPlugins();
    void onActionNavigateRTWeb();
    void onActionLoadExistingGrid();
    void onActionRegrid();
    void onActionLoadTiff();
    void onActionUnloadTiff();
    void onActionLayoutLoad();
    void onActionLayoutSave();
    void onActionPUSave(QString strFolder = QString());
    void onActionPULoad(QString strFiles = QString());
    void onActionRemSurv();
    void onActionCrosslines();
    void onActionValtyOpen();
    void onActionExtSens();
    void onRestartHalcom();
    void onToolMenuItemClicked(int nId);
    void saveScreenshot();
    void onCmbSounderDlg(QString &strPair);
    void startLoggers();
    // The loggers kept in the settings database (ELogger values); those whose rows could not
    // be read are told, and read again while the database is busy.
    void startDatabaseLoggers(const QList<int> &lstLoggers, int nBoundMs);
    void showHelp();
    void showTavrixHelp();
    void openVTSite();
    void onActionAbout();
    void onActionRemSounder();
    void onActionSurveyClose(QAction *poAction);
    void onStatusItemShow(bool bChecked);
    void onShowHideToolBar(bool bChecked);
    void showHideDebugWindows();
    void onCalibrate();
    void openColorMapsMenu();
    void openColorMap(QString strGroup, QString strName, bool bOpenDialog = false);
    void setColorMapGridDepth();
    void setColorMapGridReflect();
    void setColorMapGridCellPoints();
    void setColorMapGridStdDeviation();
    void onActionCombineSounders();
    void colorMapGridDepthDialog()
    {
        openColorMap(QStringLiteral("Grid"), QStringLiteral("Depth"), true);
    }
    void colorMapGridReflectDialog()
    {
        openColorMap(QStringLiteral("Grid"), QStringLiteral("Reflect"), true);
    }
    void colorMapGridDepthDiffDialog()
    {
        openColorMap(QStringLiteral("Grid"), QStringLiteral("Depth Diff"), true);
    }
    void colorMapGridCellPointsDialog()
    {
        openColorMap(QStringLiteral("Grid"), QStringLiteral("CellPoints"), true);
    }
    void colorMapGridStdDeviationDialog()
    {
        openColorMap(QStringLiteral("Grid"), QStringLiteral("StdDeviation.Zt"), true);
    }
    void exportPointCloud();
    void openGeoJsonObjects();
    void saveGeoJsonObjects();
    void openTerrainFile();
    void startTerrainEditor();
    void showTransferControllerPage();
    void showHelmsmanDisplayPage();
    void showWebSettingsPage();
    void onTransferNewerFiles();
    void onSelectVessel(const QString &strVessel);
    // Sounder, survey and line controls of the tool bar.
    void onSelectESConfig(QString strName);
    void onRescan();
    void resetLineCountButton();
    void onSelectCurrentSurvey(QString strName);

Q_SIGNALS:
    void stopMxRT();
    void stopped();
    void setScale(int nStep);
    void scaleUpdated(int nScale);
    void updateStatus(const QString &, int, int, bool, bool);
    void requestReloadSelectionSig();
    void toggleLine(bool bOn, const QString &strName);
    void surveyOpened();
    // The processing unit's own view of pinging and water-column data, from its status.
    void signalIsPinging(bool bPinging);
    void signalIsWatercolumnData(bool bWaterColumn);

protected:
    void closeEvent(QCloseEvent *poEvent) override;
    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;

private:
    // Construction steps and builders.
    bool startCutShort(const char *pszNext);
    void decideMode(int nArgc, char **ppArgv);
    void constrInitMembers();
    void constrSurveyManager();
    void constrSettings();
    void constrInitApp(bool bSkipLoad);
    void constrGui();
    // Gives the window oWanted, or what the available geometry of its screen allows.
    void fitToScreen(const QSize &oWanted, const QSize &oMinimum);
    // Puts the window's inside at oSaved, within the room of the screen it lies on, its frame
    // included.
    void placeAsSaved(const QRect &oSaved);
    void constrMapViewer();
    void constrActions();
    void constrMenus();
    void constrToolBar();
    void constrStatusBar();
    void constrDockWindows();
    void constrControlPane();
    void constrDockWIndowsPing();
    // The Numerical Display's page on the host given, with the key by which the ping feed
    // knows the page for the station's own and keeps it a place.
    QUrl numDisplayUrl(const QString &strHost) const;
    void constrMakeConnections();
    void constrWebParts();
    void startWatchDog(int nArgc, char **ppArgv);
    void installEventFilterOnActiveWindow();
public Q_SLOTS:
    void loadCustomStyle();

private:
    // Builder helpers.
    QAction *makeAction(const QString &strText, const QString &strTip, QObject *poParent);
    void wireDockToggle(QDockWidget *poDock, QAction *poAction);
    // A page action closes its dock when unticked; ticked, it shows the page (when allowed).
    void wireWebDockToggle(QDockWidget *poDock, QAction *poAction);
    // A web dock shown for the first time floats over the middle of the window.
    void floatWebDock(QDockWidget *poDock);
    template <class TDock>
    TDock *addDisplayDock(const QString &strTitle, const char *pszName, Qt::DockWidgetArea eArea,
                          bool bHidden, QAction *poToggle);
    CAppDockWidget *addWebDock(const QString &strTitle, const char *pszName, int nMinH, int nMaxH,
                               int nMinW, int nMaxW, Qt::DockWidgetArea eArea);
    CWebView *makeWebView(bool bCustomMenu);
    void buildFileMenu();
    void buildViewMenu();
    void buildToolsMenu();
    void buildHelpMenu();
    void addPaletteMenuItem(QMenu *poMenu, const QString &strName);
    void applyPalette(int nMode);
    QToolButton *addToolButton(const QString &strIcon, const QString &strClass);
    QString showPuBox(int nIcon, const QString &strId, const QString &strTitle,
                      const QString &strText, bool bDontShowBox);
    void readControllerVersion();
    void onEdgeConnectorFinished();
    bool startHelperOrWarn(const QString &strHelper, const QString &strWorkDir,
                           const char *pszFailure);
    void checkRemoteService(bool bFirst);
    void showRemoteService(bool bRunning, bool bFirst);
    // Stores the pair of combined sounders (null: none) and tells the processing unit.
    void writeCombinedSounders(const QStringList *plstPair);
    void stopRuntimeThread();
    void runCloseSequence(bool bAsk, QCloseEvent *poEvent);
    void saveLayoutOnClose();
    // Save failures: each told on the status bar and in the log as it happens, and those
    // still not saved named once more at close.
    void watchSaveFailures();
    void tellSaveFailure(const QString &strPath, const QString &strReason);
    void reportUnsavedFiles();
    // Runtime message steps.
    void handleSafetyContour(const QStringList &lstFields);
    void handleSurveyOpened();
    void handleSounderSet(const QStringList &lstFields);
    void handleSounderStarted(const QStringList &lstFields);
    static QString toggleReplyWarning(int nID, const QStringList &lstFields);
    void keepSounderInBox();
    static QString startingText(const QString &strSounder);
    void handlePingingSurvey(bool bEnable);
    void handleLoggingSurvey(bool bEnable);
    void handleRemoteGridWatch(const QStringList &lstFields);
    void handleActiveVessels(const QString &stParams);
    void handlePalette(const QString &stParams);
    QString surveyFolderOfVessel() const;
    void followSurveyFolder(const QString &strFolder);
    void restorePlanAndOverlays();
    bool setUpProjection(const QString &strFile, const QString &strFolder, bool bAskOnFailure);
    // The "Invalid projection" box, unless the refusal was reported already.
    void reportInvalidProjection(const QString &strFolder);
    void passProjection(const QString &strFile);
    // Survey grids: the folder the operator chose (empty when cancelled) and the outlines of
    // a grid's processing blocks.
    QString chooseGridFolder();
    void writeBlockOutlines(const QString &strGrid);
    void loadRealtimeGrid(const QString &strVessel);
    // The style file with a palette mode and unit scale.
    void applyStyleFile(int nMode, int nScale);
    // Keeps the overlays for the next start: those the viewer holds and the new one.
    void rememberTiffs(const QString &strNew);
    void sendSettingsSentence(const char *pszCommand, const QString &strBaseName);
    CGfxDockWidget *displayDock(const char *pszName) const;
    void recordShell(const QString &strCall);
    // Calibration: whether the Tools action is checked, and the folder the raw files are
    // looked for in (empty when the operator cancelled the choice).
    bool isCalibrationOn() const;
    QString calibrationRawPath();
    // A new calibration socket that has not finished its opening handshake in time is let go
    // and told; the link then tries again while calibrating, as after a refusal.
    void watchCalibrationHandshake(QWebSocket *poSocket);
    // A socket of the link whose bytes waiting unsent for the tool pass their bound is closed
    // and told (CSendBacklog); the link is opened again by calibrating anew.
    void watchCalibrationBacklog(QWebSocket *poSocket);
    // A failure of the link: a line of the calibration log and the status line.
    void tellCalibrationFailure(const QString &strKind, const QString &strText);
    // Opens a help file, or asks for one with the dialog title; true when one was opened.
    bool openHelpFile(const QString &strPath, const QString &strTitle, bool bStore);
    // Hands a file or page to the desktop; when nothing could open it the operator is told.
    bool openInDesktop(const QUrl &oUrl);
    // Remote start: vessel and mode against the edge connector's settings file.
    void settleRemoteVessel();
    void waitForEdgeSettingsFile();
    void fillRemoteVessels();
    QAction *vesselComboAction() const;
    // The runtime and the edge connector both follow the vessel worked on.
    void followVessel(const QString &strVessel);
    // Hides the vessel choice when there is nothing to choose; warns when no vessel was found.
    void settleVesselChoice(bool bFound);
    // The word for the database loggers a wait held, once the database answers again.
    QString answeredAgainText(const QList<int> &lstStarted) const;
    void sendRequest(int nType, const QString &strText);
    // The acquisition buttons follow the unit's answers: a request disables its button until
    // the answer, or until the wait ends, when the button comes back with the unit's last
    // answered state and a word on the status line.
    void awaitToggle(int nWhich);
    void confirmToggle(int nWhich, const QString &strSounder, bool bOn, bool bEnabled, int nStyle);
    void onToggleUnanswered(int nWhich);
    bool togglePending(int nWhich) const;
    // A toggle waits for its own answer, and for the answer to a sounder selection.
    bool toggleHeld(int nWhich) const;
    // Shows the unit's last answered states of the sounder on the three buttons.
    void showSounderStates(const QString &strSounder);
    // The sounder box shows the sounder the link sends requests for.
    void showActiveSounderInBox();
    void onSelectionUnanswered();
    void onSelectionRefused(const QString &strSounder);
    // A status saying whether the unit pings settles a ping state left in doubt.
    void settlePingFromStatus(bool bPinging);
    // A state the unit has not told for the sounder shown: the button says so and sends
    // nothing, as a guess would send the opposite of what the unit does.
    void showToggleUnknown(int nWhich);
    // The unit said the sounder requests go to pings, or has not said that it does not.
    bool pingingOrInDoubt() const;
    // Asked when a request is about to go, not only when its dialog or page opened: true, with
    // a box, when the sounder requests go to pings or its ping state is not known.
    bool refusedWhilePinging(const QString &strTitle, const QString &strWhilePinging);
    // Every guard that follows the ping state, from each change of it: the survey box offers
    // a choice only when the unit offers it and the sounder does not ping; the new-survey and
    // installation pages, opened before, send nothing the operator submits meanwhile.
    void updatePingGuards();
    // The box of a refused new-survey or installation page, as it opens or as it submits.
    void showPageRefused(bool bNewSurvey);
    // The text of a "while pinging" refusal: its own when the sounder pings, else that the
    // unit has not told whether it does.
    QString whilePingingText(const QString &strWhilePinging) const;
    // Sends the line-number field's text when it is a line number; says why not otherwise.
    bool sendLineNumber();
    // true when the text may go to the unit; otherwise the status line says why, and nothing
    // is sent.
    bool requestTextAccepted(const QString &strWhat, const QString &strProblem,
                             const QString &strText);
    bool parameterFileAccepted(const QString &strFile);
    bool parameterLoadRefused();
    void sendParameterFile(const QString &strFile);
    // Operator controls: processing-unit messages, status panel, sounder controls.
    void connectOperatorControls();
    void showPuReply(int nID, const QString &stParams, int nTimes);
    void showPuMessage(const QStringList &lstFields);
    void setPuTriangle(const QStringList &lstFields);
    void askNewPuSerial(const QStringList &lstFields);
    void askSounderToRemove(const QString &strList);
    // Boxes for what the network sends never nest: while one is open (or any modal dialog),
    // later ones wait and are shown in turn. One with the key of a waiting one joins it (the
    // newest content kept), and fnShow learns how many times it came. Warnings and notices
    // (bNotice) wait a bounded number; questions, which have one key per kind, always wait.
    void showWhenNoBox(const QString &strKey, const std::function<void(int nTimes)> &fnShow,
                       bool bNotice);
    void showNextWaitingBox();
    // Looks at the waiting boxes again after nDelayMs, unless a look is due already or the
    // queue has stopped.
    void queueNextWaitingBox(int nDelayMs);
    // Once the window begins to close no box waits any more: the waiting ones are dropped
    // (their texts were logged as they came) and the queue's timer stops, so that nothing of
    // the queue runs on a window that is being taken apart.
    void stopBoxQueue();
    bool boxQueueStopped() const { return m_bClosing || m_bTerminating; }
    struct SWaitingBox;
    void showBoxNow(const SWaitingBox &oBox);
    // A warning, error or notice for a box, logged at WARN as it arrives whether or not its box
    // can show now; one that came lately is counted.
    void logBoxText(const QString &strTitle, const QString &strText);
    void logBoxCounts(const std::vector<QString> &vecLines);
    void watchHeldLogCounts();
    bool boxIsOpen() const;
    void infoBox(const QString &strTitle, const QString &strText);
    void warningBox(const QString &strTitle, const QString &strText);
    // Runs a text or item input dialog through the box runner; null when not accepted.
    QString askText(const QString &strTitle, const QString &strLabel, const QString &strValue,
                    int nWidth = 0);
    QString askItem(const QString &strTitle, const QString &strLabel, const QStringList &lstItems);
    void setModeLabel(bool bShow, int nKind);
    void applyMxStatus(const QString &strValue);
    void watchPuStatus();
    void onPuStatusLost();
    // Every display dock says since when no data came; an empty time clears them.
    void showNoDataInDocks(const QString &strSince);
    void sendTransmitAngle(const QString &strValue);
    // The icon's resource stays readable on the button ("iconSource").
    static void setButtonIcon(QToolButton *poButton, const QString &strIcon);
    void setRemoteStatus(int nState, const QString &strToolTip);
    // The remote status button's fault, its tool tip kept.
    void showRemoteFault();
    // Shows a broken remote link on the remote status button; true when it did.
    bool showRemoteLinkFault();

    SMainWindowServices m_oServices;
    QStringList m_lstArgs;
    // Held by pointer: a runtime thread that does not end in time is left to the process end
    // instead of being destroyed while it runs.
    std::unique_ptr<QThread> m_poRunTimeThread;
    QSplashScreen *m_poSplash = nullptr;
    QString m_strGuiIniPath;
    QString m_strConfigDir;
    QString m_strRemoteIp;
    QString m_strLayoutFile;
    QString m_strVessel = QStringLiteral("default");
    bool m_bRuntimeUp = false;
    // The unit's last answered ping state of the sounder the buttons show: what every guard
    // against acting while pinging reads (isPinging()).
    bool m_bPinging = false;
    CAcquisitionStates m_oAcquisition;
    // The sounder whose states the buttons show, and the requests waiting for their answer.
    QString m_strButtonsSounder;
    std::array<QTimer *, 3> m_apToggleWaits{};
    std::array<bool, 3> m_abToggleInDoubt{};
    std::array<bool, 3> m_abToggleUnknown{};
    QString m_strPendingSounder;
    QTimer *m_poSelectionWait = nullptr;
    // The unit's last word on whether the survey may be chosen (reply 461).
    bool m_bSurveyChoiceOffered = false;
    // The new-survey dock shows the new-survey page rather than the sensors in 3D.
    bool m_bNewSurveyPageShown = true;
    // The survey the unit named last as its current one (reply 461).
    QString m_strUnitSurvey;
    int m_nControllerGeneration = 3;
    QStringList m_lstShownSounders;
    QStringList m_lstAllSounders;
    QString m_strLast450Shown;
    QString m_strLast450All;
    bool m_bSeen450 = false;
    // Sounder set-up of the last changed 451: host, ports, texts.
    QString m_strSounderHost;
    int m_nPingDispPort = 0;
    int m_nSonarImgPort = 0;
    int m_nSetupThird = 0;
    QString m_strSetupText1;
    QString m_strSetupText2;
    bool m_bDualHead = false;
    bool m_bLastDualHead = false;
    QString m_strActiveSounderCopy;
    QString m_strCurrentSounder;
    QString m_strDisplaysStartedFor;
    QString m_strCurrentSurvey;
    QString m_strLast452Survey;
    bool m_bSurveyChanged = false;
    bool m_bSurveyChanged2 = false;
    bool m_bFirstProjectionDone = false;
    bool m_bPlansRestored = false;
    bool m_bRemotePortRead = false;
    QTimer *m_poRemoteGridTimer = nullptr;
    QString m_strRemoteGridVessel;
    QStringList m_lstShellCalls;
    // Operator controls: the last processing-unit message code, the processing unit's status
    // items (key to value and colour), the remote link's flags, whether a passive-sonar line
    // was ever seen, whether the timing-unit indicators exist, the remote vessels last listed
    // (sorted, joined) and the socket of the transmit-angle datagrams.
    int m_nLastPuCode = 0;
    // The processing unit's status watch: restarted by each status, it marks the unit lost.
    QTimer *m_poPuStatusWatch = nullptr;
    QString m_strLastPuStatusTime;
    bool m_bPuStatusLost = false;
    int m_nOpenBoxes = 0;
    bool m_bWaitingBoxQueued = false;
    QTimer *m_poWaitingBoxTimer = nullptr;
    QList<int> m_lstLoggersWaiting; // database loggers not started yet
    struct SWaitingBox {
        QString strKey;
        std::function<void(int)> fnShow;
        int nTimes;
        bool bNotice;
    };
    QList<SWaitingBox> m_lstWaitingBoxes;
    // Boxes that found the waiting list full: logged on arrival, counted, not shown.
    int m_nBoxesLeftOut = 0;
    // The window's lines whose text a peer sent.
    CNetworkLog m_oNetworkLog{"Dsx5Main", 10};
    // The texts of its boxes, each logged as it comes, repeats counted.
    std::unique_ptr<CRepeatLog> m_ptrBoxLog;
    QMap<QString, QString> m_mapPuStatus;
    bool m_bMqttConnected = true;
    bool m_bPassiveSeen = false;
    bool m_bIndicatorsCreated = false;
    QString m_strRemoteVesselsJoined;
    QUdpSocket *m_poAngleSocket = nullptr;
    // Plugins that decode, in load order; each is handed every new projection file. The
    // plugins stay loaded until the process ends.
    QList<DecodeInterface *> m_lstPlugins;
    bool m_bPluginsLoaded = false;
    QStringList m_lstRealtimeGrids;
    QString m_strStyleFile;
    CQtCmndConfigure *m_poConfigureCommand = nullptr;
    // The cross-track display reads its colours through the ping-display interface, which
    // the window outlives.
    std::unique_ptr<CGfxSbHSVColorMap> m_poCrossTrackColorMap;
    bool m_bNoWeb = false;
    bool m_bPassive = false;
    bool m_bViewerFeatures = true;
    bool m_bLoadRealtimeGrid = true;
    bool m_bClosing = false;
    bool m_bSkipConfirm = false;
    bool m_bTerminating = false;
    // The start ended before the window was whole: its layout and settings are not the
    // operator's, and the close keeps the stored ones.
    bool m_bStartCutShort = false;
    int m_nMode = 0;
    int m_nControllerMajor = 3;
    int m_nStyleScale = 1;
    int m_nPaletteMode = 0;
    bool m_bPaletteApplied = false;
    int m_nEdgeRestartDelayMs = 0;
    QElapsedTimer m_oEdgeRunTime; // since the edge connector's last start
    QString m_strInstSensorPage;
    QString m_strRuntimeFullPage;
    QString m_strRuntimeSurveyPage;
    QString m_strRuntimeSvpPage;

    CQtWebSocketServer *m_poWebSocketServer = nullptr;
    CWatchDogInterface *m_poWatchDog = nullptr;
    CGeneralStore *m_poSettingsStore = nullptr;
    CQaSurveyManager *m_poSurveyManager = nullptr;
    CRaRevAzider *m_poMapViewer = nullptr;
    void *m_poMapViewOwner = nullptr;
    StatusInformationWidget *m_poStatusInfo = nullptr;
    CRuntimeLink *m_poRuntime = nullptr;
    CDSXProxy *m_poProxy = nullptr; // the application owns it; remote operator only
    bool m_bRemoteVessels = false;
    QPointer<QWebSocket> m_poCalibSocket;
    QPointer<QWebSocket> m_poIncomingSocket;
    // What the calibration tool makes the window log: one line a minute for each kind, with
    // a count of those left out.
    CNetworkLog m_oCalibrationLog{"Dsx5Main", 1};
    // The raw-data folder the operator chose last for a calibration; cleared when it held
    // no raw file for the lines.
    QString m_strCalibRawFolder;
    QTimer *m_poRemoteCheckTimer = nullptr;
    QTimer *m_poClockTimer = nullptr;
    QProcess *m_poEdgeProcess = nullptr;
    QTimer *m_poEdgeRestartTimer = nullptr;
    bool m_bRemoteServiceRunning = false;
    bool m_bServiceQueryOpen = false;
    QString m_strLast451Name; // first field of the last sounder set-up, for the viewer's toggle
    QMap<int, QStringList> m_mapTools;

    // Menus and actions other parts refer to.
    QMenu *m_poFileMenu = nullptr;
    QMenu *m_poViewMenu = nullptr;
    QMenu *m_poToolsMenu = nullptr;
    QMenu *m_poHelpMenu = nullptr;
    QMenu *m_poSurveyCloseMenu = nullptr;
    QMenu *m_poPlanningMenu = nullptr;
    QMenu *m_poColorMapMenu = nullptr;
    QMenu *m_poPaletteMenu = nullptr;
    QAction *m_poEmptySurveyAction = nullptr;
    QMap<QString, QAction *> m_mapActions; // by entry text, for the actions held by the window
    QList<QAction *> m_lstColorActions;

    // Tool bar.
    QToolBar *m_poToolBar = nullptr;
    QLabel *m_poClockLabel = nullptr;
    QComboBox *m_poVesselCombo = nullptr;
    QComboBox *m_poSounderCombo = nullptr;
    QToolButton *m_poStartButton = nullptr;
    QAction *m_poStartAction = nullptr;
    QToolButton *m_poPingButton = nullptr;
    QToolButton *m_poLogButton = nullptr;
    QToolButton *m_poWclButton = nullptr;
    QToolButton *m_poLineCountButton = nullptr;
    QLineEdit *m_poLineEdit = nullptr;
    QLineEdit *m_poLineTimeEdit = nullptr;
    QComboBox *m_poSurveyCombo = nullptr;
    QLineEdit *m_poScaleEdit = nullptr;
    QToolButton *m_poZoomInButton = nullptr;
    QToolButton *m_poZoomOutButton = nullptr;
    QToolButton *m_poPuMsgButton = nullptr;
    QToolButton *m_poStatusButton = nullptr;
    QToolButton *m_poStatusButton2 = nullptr;
    QLabel *m_poTransferRateLabel = nullptr;
    QToolButton *m_poPrefButton = nullptr;

    // Docks and panes.
    CAppDockWidget *m_poOutputDock = nullptr;
    CAppDockWidget *m_poDebugDock = nullptr;
    std::atomic<QPlainTextEdit *> m_poDebugPane{nullptr};
    CAppDockWidget *m_poPrefDock = nullptr;
    CPropertiesSurvey *m_poSurveyPage = nullptr;
    QPointer<COptionsDialog> m_poOptionsDialog;
    CColorMappingPane *m_poColorMappingPane = nullptr;
    QList<CGfxDockWidget *> m_lstDisplayDocks; // the docks whose refresh stops at the end
    QList<CGfxDockWidget *> m_lstAllDisplayDocks;
    CAppDockWidget *m_poRuntimeDock = nullptr;
    CAppDockWidget *m_poInstallDock = nullptr;
    CAppDockWidget *m_poSoundSpeedDock = nullptr;
    CAppDockWidget *m_poNewSurveyDock = nullptr;
    CAppDockWidget *m_poNumDock = nullptr;
    CAppDockWidget *m_poHelmDock = nullptr;
    CAppDockWidget *m_poWebCrossDock = nullptr;
    CAppDockWidget *m_poSvpEditorDock = nullptr;
    CAppDockWidget *m_poRemoteDock = nullptr;
    CAppDockWidget *m_poLinesDock = nullptr;
    CMsgWidget *m_poMsgDock = nullptr;
    // The ping-display docks the runtime link talks to; null when not built.
    CQtWaterColumnDisplay *m_poWcolDock = nullptr;
    CQtWaterColumnAltDisplay *m_poWcolAltDock = nullptr;
    CQtStaveDisplay *m_poStaveDock = nullptr;
    CQtScopeDisplay *m_poScopeDock = nullptr;
    CQtSonarDisplay *m_poSonarDock = nullptr;
    QPointer<CWebView> m_poRuntimeView;
    QPointer<CWebView> m_poInstallView;
    QPointer<CWebView> m_poSoundSpeedView;
    QPointer<CWebView> m_poNewSurveyView;
    QPointer<CWebView> m_poNumView;
    CPageRetry *m_poPageRetry = nullptr;
    QPointer<CWebView> m_poHelmView;
    QPointer<CWebView> m_poWebCrossView;
    QPointer<CWebView> m_poSvpEditorView;
    QPointer<CWebView> m_poRemoteView;
};
