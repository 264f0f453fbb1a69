#pragma once

#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/OrvidHostWindow.h"
#include "OrvidClient/Pipes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class CPlanningInterf;
class CProjection;
class COrvidDataManager;
class COrvidObjs;
class CShipModel;
class QDialog;
class QAction;
class QMenu;
class QMessageBox;
class QWidget;

// The waits of the viewer object. The defaults are the station's; tests use short ones.
struct SOrvidViewerTimings {
    int nLivenessFirstMs = 5000; // from initViewer to the first liveness request
    int nLivenessTickMs = 2000;  // ticks counted while a request is unanswered
    int nLivenessAgainMs = 5000; // from an answer to the next request
    int nUnansweredTicks = 10;   // ticks before the operator is asked to restart
    int nGraticuleDelayMs = 3000;
    int nGridColourMs = 5000;
    int nCameraPollMs = 1000;     // when CAMTIMER does not give a usable period
    int n2DZoomNudgeMs = 1500;    // from the switch back to 2D to the zoom out and in
    int n2DMoveToVesselMs = 2000; // ... and to the camera over the vessel
    int nPlanSaveSettleMs = 1000; // planning actions that save a plan, before it is used
    int nLineActivateMs = 100;    // a new plan line, before it is activated
    // The viewer process's time to make its pipes: seconds on a loaded machine. The wait ends
    // as soon as they are there, or the process has ended; 0 waits not at all.
    int nPipesAppearMs = 30000;
    // A look at a GeoTIFF image (on a share that may not answer), before it is given up.
    int nFileWaitMs = 10000;
    Vorn::Orvid::QtClient::SPipeTimings oPipes;
    Vorn::Orvid::QtClient::SShutdownWaits oShutdown;
    Vorn::Orvid::QtClient::SHostWindowWaits oHost;
};

// What the viewer object makes and calls outside itself. Empty members take the station's
// own; tests hand in fakes.
struct SOrvidViewerParts {
    std::function<COrvidDataManager *()> fnMakeDataManager;
    std::function<CShipModel *(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher>)>
        fnMakeShipModel;
    std::function<CPlanningInterf *(bool bHelm)> fnMakePlanning;
    std::function<std::shared_ptr<COrvidObjs>()> fnMakeUserObjects;
    // The process-wide projection; null counts as unusable.
    std::function<CProjection *()> fnProjection;
    // Runs a modal box and returns the button pressed.
    std::function<int(QMessageBox &)> fnRunBox;
    // Ends the process (the scene could not be set up).
    std::function<void(int)> fnExitProcess;
    // Ends the event loop with a code (the projection is unusable).
    std::function<void(int)> fnEndEventLoop;
    // Runs a modal dialog and returns its result.
    std::function<int(QDialog &)> fnRunDialog;
    // Asks for a palette file to open (bSave false) or to save; empty when cancelled.
    std::function<QString(bool bSave, const QString &strCaption, const QString &strFolder,
                          const QString &strFilter)>
        fnAskFileName;
    // Asks for a file name to save to (parent, caption, folder, filter); empty: none chosen.
    std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
        fnSaveFileName;
    // Replaces a file's content whole, or leaves the old one; false when it was left.
    std::function<bool(const QString &strPath, const QByteArray &baContent)> fnReplaceFile;
    // The time of a saved position.
    std::function<QDateTime()> fnNow;
    // Shows a context menu whose entries are connected and returns the entry chosen (it has
    // been triggered then); null when none was.
    std::function<QAction *(QMenu &)> fnExecMenu;
    // Hands the current survey's projection and grid index to the helm display.
    std::function<void(const QString &strClient)> fnSendSurveyInfoToHelm;
    // Ends the viewer process, if one runs, and starts a new one on the viewer object's pipe:
    // empty when it started, else why not. The station's entry hands in its launcher; without
    // one there is no program to start.
    std::function<QString()> fnRestartViewerProcess;
    // Reaps the viewer process once it has ended: how it ended, or empty while it runs (or
    // when the station started none).
    std::function<QString()> fnReapViewerProcess;
};

// What the map side gives the viewer object; installed by the map view.
class IViewerMapSide
{
public:
    virtual ~IViewerMapSide() = default;
    // Low 32 bits of the file's hash; -1 when it cannot be read.
    virtual int fileHash(const QString &strPath) = 0;
    // Hash of the projection file in use; 0 when none.
    virtual int projectionHash() = 0;
    virtual void closeAllSurveys() = 0;
    // Toggles the 2D map's "Follow Vessel on/off".
    virtual void toggleFollowShip() = 0;
};

// How the station's entry lets COrvidViewer::instance make the real object.
struct SOrvidViewerDefaults {
    int nLiteLevel = 0;
    SOrvidViewerParts oParts;
    SOrvidViewerTimings oTimings;
};
