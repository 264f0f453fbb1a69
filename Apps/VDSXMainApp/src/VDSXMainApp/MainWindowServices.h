#pragma once

#include <QString>
#include <QStringList>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <functional>

class CRuntimeLink;
class CWebView;
class QDialog;
class QObject;
class QUrl;
class QWidget;

// Everything the main window reaches outside itself, as factories and hooks, so that tests
// can put recording fakes, a box runner and short waits in place of the real neighbours.
// standard() gives what the station runs with.
struct SMainWindowServices {
    // Runs a modal dialog or message box and returns its exec() result.
    std::function<int(QDialog &)> runDialog;
    // Asks for a file name; empty when cancelled.
    std::function<QString(QWidget *poParent, const QString &strTitle, const QString &strDir,
                          const QString &strFilter, bool bSave)>
        askFileName;
    // Logs the window's settings-database accessor in; false when that fails, with the
    // accessor's reason in *pstrWhy.
    std::function<bool(QString *pstrWhy)> connectSettingsDatabase;
    // Makes one web view with the given parent.
    std::function<CWebView *(QWidget *poParent)> makeWebView;
    // Prepares the web engine's default profile before the web docks are built.
    std::function<void(const QString &strDownloadFolder)> prepareWebProfile;
    // The runtime link for the operating mode, created in the calling thread; the window moves
    // it to its runtime thread, which deletes it when it ends. Null runs without a link.
    std::function<CRuntimeLink *(int nMode)> makeRuntimeLink;
    // Helper processes by their station names ("WatchDog.exe"), through the helper table.
    std::function<qint64(const QString &strHelper, const QStringList &lstArgs,
                         const QString &strWorkDir)>
        startHelper;
    std::function<void(const QString &strHelper)> killHelper;
    std::function<bool(const QString &strHelper)> isHelperRunning;
    // Starts a program (no shell) with an argument list; its process id, or -1.
    std::function<qint64(const QString &strProgram, const QStringList &lstArgs,
                         const QString &strWorkDir)>
        startProgram;
    // Asks whether a system service runs (the remote connector's) without holding the caller:
    // fnAnswer gets the answer later, in poContext's thread and never after poContext went. A
    // service manager that did not answer within nTimeoutMs is ended: the service does not run.
    std::function<void(const QString &strService, int nTimeoutMs, QObject *poContext,
                       std::function<void(bool bRunning)> fnAnswer)>
        askServiceRunning;
    // Size in pixels of the screen that holds the widget.
    std::function<QSize(QWidget *poWidget)> screenSize;
    // The room windows may take (panels left out) on the screen that holds the middle of
    // oWindow, else on the primary screen; empty without a screen.
    std::function<QRect(const QRect &oWindow)> screenArea;
    // Opens a URL (a help file among them) in the desktop's handler; false when none took it.
    std::function<bool(const QUrl &oUrl)> openUrl;
    // Asks for a folder, showing folders only and not resolving links; empty when cancelled.
    std::function<QString(QWidget *poParent, const QString &strTitle, const QString &strDir)>
        askFolder;
    // Brings the visible top-level window of that title to the front; false when there is none.
    std::function<bool(const QString &strTitle)> activateWindow;
    // Northing and easting in the projection in force to latitude and longitude in degrees;
    // 0, or -1 on failure. Empty: the station's projection.
    std::function<int(double dNorth, double dEast, double &dLat, double &dLon)> inverseProjection;

    int nRuntimeStopWaitMs = 10000; // bound on the runtime thread's end
    int nFirstViewDelayMs = 3000;   // first-view initialisation after construction
    int nEventFilterRetryMs = 500;  // second try at the active window
    int nWatchdogJoinDelayMs = 500; // first watchdog join
    // The local settings service: receives "$SAVE_SETTINGS," and the transmit angle.
    quint16 nSaveSettingsPort = 4811;
    quint16 nCalibrationPort = 11225;    // the calibration service's WebSocket
    int nCalibrationRetryMs = 1000;      // between connection attempts while it does not listen
    int nCalibrationLinesDelayMs = 2000; // from SHOW to the lines and the corridor
    int nCalibrationHandshakeMs = 10000; // from a connection to the tool's answered handshake
    quint16 nLoggerPort = 4001;          // the local logger-control service
    int nLoggerRetryMs = 15000; // between reads of logger settings the busy database refused
    // The servers of the page actions' pages: parameter pages, local pages, web panels.
    quint16 nParameterPagePort = 8088;
    quint16 nLocalPagePort = 8188;
    quint16 nPanelPort = 43604;
    int nPageRetryMs = 1000; // between tries at a web page that failed to load
    quint16 nWatchdogPort = 33455;
    int nEdgeRestartFirstMs = 1000; // edge-connector restart back-off: first delay ...
    int nEdgeRestartMaxMs = 60000;  // ... doubling up to this
    // A connector that ran longer than this was working: its end starts the waits afresh.
    int nEdgeRunResetMs = 60000;
    // Between looks for the edge connector's settings file at a remote start.
    int nEdgeSettingsPauseMs = 1000;
    // The line-count button rests this long after each press.
    int nLineCountPauseMs = 2000;
    // A pinging, logging or sounder-selection request not answered within this is given up:
    // its button comes back with the unit's last answered state.
    int nToggleReplyMs = 10000;
    int nRemoteServiceCheckMs = 10000; // remote connector service watch in the remote modes
    int nServiceQueryTimeoutMs = 5000; // bound on one answer of the service manager
    int nRemoteGridLoadDelayMs = 2000; // from a remote survey's file appearing to its load
    int nDiskDialogPauseMs = 1000;     // after the first run's storage dialog
    // Without a status from the processing unit for this long, its data counts as stopped.
    int nPuStatusTimeoutMs = 30000;
    // The box texts' log counts repeats within this interval, and tells its counts once
    // this long passed with none.
    int nLogQuietMs = 60000;

    static SMainWindowServices standard();
};
