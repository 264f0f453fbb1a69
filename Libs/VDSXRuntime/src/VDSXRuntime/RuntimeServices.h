#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the runtime link uses of the station's viewer, survey manager, map view and
// projection, as small interfaces. A null member means the service is absent and the call is
// skipped. The runtime calls the viewer and the projection from its own thread; the survey
// manager, the map view and the notifier belong to the GUI side and are only called there
// (the runtime posts those calls to the application's thread).

class IRuntimeViewer
{
public:
    virtual ~IRuntimeViewer() = default;
    // Shows a named dynamic object; the text is "lon,lat,height" in degrees.
    virtual void addDynObj(const QString &strName, const QString &strText) = 0;
    // A new helm multicast group for the planning bridge.
    virtual void updateHelmAddr(const QString &strGroup) = 0;
    // The ship model: whether one exists, and its depth-tail mode (0 draws no tail).
    virtual bool hasShipModel() = 0;
    virtual int depthTailMode() = 0;
    // Tail points as consecutive (easting, northing, -depth) triples in metres.
    virtual void pushDepthTail(const std::vector<double> &vecPoints, const QString &strName) = 0;
    // Moves the vessel; easting and northing in whole centimetres, heading in 1/100 degree.
    virtual void updatePosition(int nEasting, int nNorthing, int nHeading, const QString &strId)
        = 0;
    // The whole position datagram, when it carries the vessel's attitude.
    virtual void onShipPosition(const QByteArray &baDatagram) = 0;
    // Shows the plan file's job; an empty path clears the planning job.
    virtual void openPlanJob(const QString &strPath) = 0;
    // Activates a plan line; -1 deactivates.
    virtual void selectPlanObject(int nIndex) = 0;
    virtual void setLoggingState(bool bLogging) = 0;
    virtual void setCorridorWidth(float fWidth) = 0;
    // The projection file changed.
    virtual void updateProj(const QString &strPath) = 0;
    // Positions and tail points from here on are in another projection: what was drawn in the
    // one before lies elsewhere in it.
    virtual void projectionChanged() = 0;
};

class IRuntimeSurveyManager
{
public:
    virtual ~IRuntimeSurveyManager() = default;
    // Low 32 bits of the file's hash; -1 when it cannot be opened.
    virtual int fileHash(const QString &strPath) = 0;
    // Hash of the projection loaded last; 0 before the first load.
    virtual int projectionHash() = 0;
    virtual void closeAllSurveys() = 0;
    virtual void surveyLoadGrid(const QString &strPath, bool bAsk) = 0;
    // 0 on success, 1 on failure.
    virtual int initProjection(const QString &strFile, const QString &strName,
                               const QString &strSurveyFolder)
        = 0;
};

class IRuntimeMapView
{
public:
    virtual ~IRuntimeMapView() = default;
    virtual void moveToVessel(bool bClicked, int nNorthOffset, int nEastOffset) = 0;
    // Starts drawing a new "LINE" or "POLYGON" object.
    virtual void addValtyObject(const QString &strKind) = 0;
    // Answers a selection request; the text is the whole command sentence.
    virtual void selectValtyObjects(const QString &strSentence) = 0;
};

// The runtime's projection object.
class IRuntimeProjection
{
public:
    virtual ~IRuntimeProjection() = default;
    // Why a projection tried is not taken; empty when it is.
    using FnRefusal = std::function<QString(IRuntimeProjection &)>;

    // Stores the path; true when the file was read and is new or changed.
    virtual bool setFile(const std::string &strPath) = 0;
    // Tries the file at strPath on a projection of its own: when it gives a transform in
    // centimetres and fnRefusal finds nothing against it, it becomes this projection in one
    // step (a tail batch on another thread sees the old one or the new one). Otherwise this
    // projection stays as it was. What was against it, in a few words; empty when it was
    // taken.
    virtual QString adoptFile(const std::string &strPath, const FnRefusal &fnRefusal) = 0;
    // 0, or -1 when the transform cannot be built.
    virtual int initTransform() = 0;
    // Degrees to centimetres; -1 when there is no answer.
    virtual int forward(double dLat, double dLon, double &dNorthing, double &dEasting) = 0;
    // Centimetres to degrees; -1 when there is no answer.
    virtual int inverse(double dNorthing, double dEasting, double &dLat, double &dLon) = 0;
    // nCount positions at once, each as forward() gives it; pnResults gets each one's result.
    // One lock for the whole batch where the projection locks at all.
    virtual void forwardBatch(std::size_t nCount, const double *pdLat, const double *pdLon,
                              double *pdNorthing, double *pdEasting, int *pnResults)
    {
        for (std::size_t i = 0; i < nCount; ++i)
            pnResults[i] = forward(pdLat[i], pdLon[i], pdNorthing[i], pdEasting[i]);
    }
};

// Tells the operator something went wrong, without waiting for an answer.
class IRuntimeNotifier
{
public:
    virtual ~IRuntimeNotifier() = default;
    virtual void warning(const QString &strTitle, const QString &strText) = 0;
};

struct SRuntimeServices {
    std::shared_ptr<IRuntimeViewer> pViewer;
    std::shared_ptr<IRuntimeSurveyManager> pSurveyManager;
    std::shared_ptr<IRuntimeMapView> pMapView;
    std::shared_ptr<IRuntimeProjection> pProjection;
    std::shared_ptr<IRuntimeNotifier> pNotifier;
    // Reads a settings token as text; null reads the station's token store.
    std::function<QString(const QString &)> fnTokenText;
};

// Ports and waits of the runtime link. The defaults are the station's; tests bind on the
// loopback address with ports of their own and short waits.
struct SRuntimeConfig {
    QHostAddress oBindAddress = QHostAddress(QHostAddress::AnyIPv4);
    QHostAddress oLocalHost = QHostAddress(QHostAddress::LocalHost);
    quint16 nDepthPort = 25030;
    quint16 nCtrlPort = 25035;
    quint16 nPuPort = 4002;
    quint16 nControllerPort = 14002;
    quint16 nSounderServicePort = 4811;
    quint16 nClosingPort = 4817;
    quint16 nHelmTcpPort = 16655;
    int nHelmPosPort = 25125;
    int nHelmTailPort = 25130;
    int nHelmCtrlPort = 25135;
    // Pause before the first vessel set-up sentence is handled, and what pauses (null sleeps
    // the runtime thread).
    int nSetupPauseMs = 2000;
    std::function<void(int)> fnSetupPause;
    // How long a processing-unit message id is not put forward again.
    int nPuMsgRepeatMs = 5000;
    int nStartShotMs = 5000;
    // How long a request waits for its reply; replies that only answer a request are refused
    // when none of their kind waits.
    int nReplyWaitMs = 30000;
    int nAliveMs = 10000;
    int nGridTimerMs = 10000;
    // Encoded bytes one helm grid pass queues at most for each helm station.
    qint64 nHelmPassBytes = 25600000;
    // A helm station whose bytes stay waiting this long, none taken, is dropped.
    int nHelmStallMs = 30000;
    int nHelmReconnectMs = 1000;
    // Milliseconds on a clock that only goes forward: every interval, gap and timeout of the
    // link is measured on it, so a clock set back or forward stops none of them. Null reads
    // the steady clock.
    std::function<qint64()> fnNowMs;
    // Milliseconds since the epoch, for what is shown or sent as a time of day; null reads
    // the system clock.
    std::function<qint64()> fnWallMs;
    // Between two trials of helm projections, on that clock: each trial writes the copy and
    // builds a transform. The newest text sent meanwhile waits for the end of the gap.
    int nProjectionTrialGapMs = 1000;
    // Port of the local planning service that takes position datagrams.
    quint16 nPlanningPort = 4891;
    // Delay of the first "move to vessel" after the first follow.
    int nFirstFollowMs = 10000;
    // Where measured waypoints go ("address:port"); empty reads the station's token.
    QString strWaypointDestination;
    // 0 full station; above 0 no viewer calls.
    int nLiteLevel = 0;
    // Start the helm TCP server in the vessel modes.
    bool bHelmServer = true;
};
