#pragma once

#include "VDSXRuntime/ProjectionTurns.h"
#include "VDSXRuntime/RefusedTexts.h"
#include "VDSXRuntime/RuntimeLink.h"
#include "VDSXRuntime/RuntimeServices.h"
#include "VDSXRuntime/VesselSetup.h"

#include "Platform/RefusalLog.h"
#include "Platform/ThreadHandOver.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUdpSocket>
#include <QVector>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHelmFramePool;
class CNmeaWaypointOutput;
class CPuMsgModel;
class CVtdsxDatagram;
class QTimer;

namespace qv {
namespace hlmsocktcp {
class client;
class io_thread;
class server;
} // namespace hlmsocktcp
} // namespace qv

// The one link per process between the station and the sounder side: the processing unit,
// the local sounder controller and the remote helm. It owns the sockets on which control,
// depth-tail and position datagrams arrive and the state they build up, and reports every
// result as a relay code and a text through relayToMapView().
//
// Threads: created in the GUI thread and then moved to a runtime thread of its own. Every
// handler runs there. The request and selection operations may be called from any thread:
// a call from another thread is queued into the runtime thread, in call order. The
// accessors read under a lock and may be called from any thread.
class CMXRuntime : public CRuntimeLink
{
    Q_OBJECT
public:
    enum EMode {
        ModeVessel = 0,
        ModeRemoteOperator = 1,
        ModeVesselRemote = 2,
        ModeNone = 3,
        ModeHelmDisplay = 4
    };

    // A runtime of its own (tests, tools); instance() holds the station's.
    CMXRuntime(int nMode, const SRuntimeConfig &oConfig, const SRuntimeServices &oServices,
               QObject *poParent = nullptr);
    ~CMXRuntime() override;

    // The station's runtime, created by the first call in the application's thread with the
    // defaults set by setInstanceDefaults(); later calls ignore the mode. Before it exists, a
    // call from any other thread returns null.
    static CMXRuntime *instance(int nMode);
    // The station's runtime while it lives, else null; never makes one. For those that only
    // hand it something: a link made for them would start its ports with nobody to run it.
    static CMXRuntime *existing();
    static void setInstanceDefaults(const SRuntimeConfig &oConfig,
                                    const SRuntimeServices &oServices);

    int mode() const { return m_nMode; }
    const SRuntimeConfig &config() const { return m_oConfig; }
    CPuMsgModel *msgModel() const override { return m_pMsgModel; }

    // Accessors, safe from any thread.
    QString activeSounder() const override;
    QString currentVessel() const override;
    bool esMapFlag(const QString &strSounder) const override;
    QString vesselFolder(const QString &strVessel) const override;
    QMap<QString, QString> vesselFolders() const;
    // The sounder names the link holds for the vessel (none when it holds none).
    QStringList vesselSounders(const QString &strVessel) const;
    QString helmGroup() const;
    QStringList puAddresses() const;
    quint16 helmServerPort() const;
    // Ports the input sockets are bound to (0 when absent); set before the runtime starts.
    quint16 ctrlPort() const { return m_nBoundCtrlPort; }
    quint16 depthPort() const { return m_nBoundDepthPort; }
    quint16 shipPort() const { return m_nBoundShipPort; }
    qint32 model() const;
    qint32 serial() const;

    void sendClosing() override;

    // Requests (callable from any thread).
    void sendRequestToMxexec(int nType, const QString &strArg, bool bSecond = false) override;
    void registerEchoSounders(const QString &strList, const QString &strVessel);
    void setActiveSounder(const QString &strName) override;
    void getSounderModelSerial(uint &nModel, uint &nSerial) override;
    bool sendCombinedSounders() override;
    void setCurrentVessel(const QString &strVessel) override;
    static QString buildGuiConf(const SVesselSetup &oSetup);
    void sendFileToHelm(const QString &strPath);
    // The vessel station's current survey folder, as the survey side last reported it; the
    // grid pass and the survey-information sender read this copy; a survey set while helm
    // stations are connected sends them its files (any thread).
    void setCurrentSurvey(const QString &strFolder);
    QString currentSurvey() const;
    // Sends the current survey's projection and grid index files to every helm station;
    // the argument names the station that caused it and is not used. Like sendFileToHelm(),
    // a call from another thread is queued into the runtime thread.
    void sendSurveyInfoToHelm(const std::string &strClient);
    // The files below the folder whose names match the filter, path to bytes, ordered by
    // path: with bOnlyChanged only those whose time or size differs from the version last
    // read here (a clock set back makes older times just as new), with
    // nMinutes only those changed within that many minutes. Reading stops near the pass
    // budget; pTimes receives each file's modification time (s since 1970).
    QMap<QString, QByteArray> getAllFileData(const QString &strFolder, const QString &strFilter,
                                             bool bOnlyChanged, bool bTerrainOnly, uint nMinutes,
                                             QHash<QString, qint64> *pTimes = nullptr);
    // Encoded bytes one grid pass queues at most for each helm station.
    qint64 helmPassMax() const { return m_oConfig.nHelmPassBytes; }
    // Helm stations connected, and the bytes they all still have queued (any thread).
    int helmPeerCount() const;
    qint64 helmQueuedBytes() const;
    // Largest message sent as one frame.
    static int helmFrameMax() { return 10485756; }
    void reconnectHelmSocks();
    // Distance and heading between two map points (x easting, y northing, centimetres of
    // the projection), or from the vessel to the first when the second is (0, 0), sent as
    // waypoint sentences to the chart display.
    void measureDistance(const QPoint &oFirst, const QPoint &oSecond) override;
    void takeDepthTail(const QByteArray &baRecord) override;

    // Handlers, run in the runtime thread (public for tests, fuzzing and benchmarks).
    void processCtrlDatagrams(QByteArray &baDatagram, const QString &strSender);
    void processMXExecDatagrams(QByteArray &baSentence, const QString &strSender);
    void processRuntimeParams(QByteArray &baSentence);
    void processGUISetup(const QByteArray &baSentence);
    void processVTDSX470(const QByteArray &baSentence);
    void processTiqonStatus(QByteArray &baSentence);
    void processSSBPosition(QByteArray &baDatagram);
    void processShipPosition(QByteArray &baDatagram, const QString &strSender);
    void processGGAPosition(QByteArray &baDatagram);
    void processRTDepths(QByteArray &baDatagram);
    void processPQDSX(QByteArray &baDatagram, const QString &strSender);
    void processPlanFile(QByteArray &baDatagram);
    // One frame of the helm data client; runs on the helm I/O thread.
    void handlePUDataTCP(const QByteArray &baPayload);
    bool writeTiffFile(const QString &strVessel, const QString &strPath, const QByteArray &baData);
    bool writeSurveyFile(const QString &strVessel, const QString &strPath,
                         const QByteArray &baData);
    // Largest plan file taken, as large as a sender frames one.
    static int helmPlanMax() { return 102396; }
    // Folder below which received survey files are stored.
    QString helmGridBase() const;

    // Largest number of sender addresses remembered.
    static int maxPuAddresses() { return 64; }
    // Largest timing-unit status sentence taken apart.
    static int maxTiqonSentence() { return 198; }
    // Senders whose helm projection waits for its trial, at most, senders whose count of
    // projections sent lately is kept, and helm projections remembered as refused.
    static int maxProjectionSenders() { return 8; }
    static int maxKnownProjectionSenders() { return 1024; }
    static int maxRefusedProjections() { return 1024; }

public Q_SLOTS:
    void readMXExecDatagram();
    void readShipDatagram();
    void readRTDepthDatagram();
    void readCtrlDatagram();
    void onSocketError(QAbstractSocket::SocketError eError);
    void wcolVisible(int nVisible) override;
    void staveVisible(bool bVisible) override;
    void scopeVisible(bool bVisible) override;
    void onStaveLogging(bool bOn) override;
    void onWcolDepthPicked(double dDepth) override;
    void onWcolBeamPicked(int nBeam) override;
    void onMoveTimer();
    void userSetCoverage(int nPort, int nStarboard) override;
    void requestDefaultCoverage() override;
    void onDropSounder() override;
    void onAlive();
    void initDB();
    void shutdown() override;
    void setHelmGrp(int nModel);
    void setProjFile(std::string strPath) override;
    void sendGrids();

private:
    // A file as last sent: its modification time (s since 1970) and size. Any other time or
    // size is a change, whichever way the clock or the file moved.
    struct SFileVersion {
        qint64 nMtime = 0;
        qint64 nSize = -1;
        bool operator==(const SFileVersion &o) const
        {
            return nMtime == o.nMtime && nSize == o.nSize;
        }
        bool operator!=(const SFileVersion &o) const { return !(*this == o); }
    };
    // Reads the files getAllFileData() would collect, one at a time in the same order, and
    // hands each to fnFile (path, bytes, version) before the next is read; stops when fnFile
    // answers false. Only files fnWanted (path, version) takes are read; null takes all.
    // Answers how many were handed over.
    int readGridFiles(const QString &strFolder, const QString &strFilter,
                      const std::function<bool(const QString &, const SFileVersion &)> &fnWanted,
                      bool bTerrainOnly, uint nMinutes,
                      const std::function<bool(const QString &, const QByteArray &,
                                               const SFileVersion &)> &fnFile);
    // The helm stations a grid pass serves now, stalled ones dropped first.
    std::vector<std::uint64_t> helmPeersReady(qv::hlmsocktcp::server &oServer);
    bool tileChangedFor(std::uint64_t nPeer, const QString &strPath,
                        const SFileVersion &oVersion) const;
    void init(int nMode);
    void openVesselSockets();
    void startHelmServer();
    std::shared_ptr<qv::hlmsocktcp::server> helmServer() const;
    void openHelmSockets();
    QUdpSocket *openHelmSocket(int nPort, QAbstractSocket::BindMode eMode);
    void joinHelmGroup(QUdpSocket *poSocket, bool bJoin, const QString &strGroup);
    void readHelmSettings();
    void bindFailed(const QString &strText);
    bool inRuntimeThread() const;
    template <typename Fn>
    bool queueIfForeign(Fn fnCall);

    // Replies are taken in the request's message number only, from the link's peers only,
    // and the ones that merely answer a request only while such a request waits; the rest is
    // refused and counted.
    static constexpr int kReplyMessage = 450;
    // Serious processing-unit messages that wait for the operator, at most.
    static constexpr int kMaxPendingPuMsgs = 1000;
    bool replyAccepted(int nMsg, int nType, const QString &strAddress);
    bool isLinkPeer(const QString &strAddress) const;
    static bool answersRequestOnly(int nType);
    void awaitReply(int nType);
    bool takeAwaitedReply(int nType);
    // The starts this station asked for, by the unit's spelling of the sounder: only their
    // answers move this station's requests to the started sounder.
    void noteStartAsked(const QString &strSounder);
    bool takeStartAsked(const QString &strSounder);
    static QString unitSpelling(const QString &strSentence);
    // Logs a refused datagram at most once a minute per reason, whichever address sent it
    // (source addresses are easy to forge, and each would be a budget of its own): the line
    // as given the first time, then the last one with the number refused since from all
    // senders together.
    enum ELogAs { LogWarn, LogInfo, LogDebug, LogFatal };
    // Whether an exception of a handler is due in the log, and for how many.
    int exceptionsDue(const char *szHandler);
    void logRefused(const QString &strReason, const QString &strLine, ELogAs eLevel = LogWarn);
    static void writeRefused(const QString &strLine, int nCount, ELogAs eLevel);
    // Reply handlers; false ends the sentence's processing without a relay.
    bool replyFor(int nType, const CVtdsxDatagram &oParser, QString &strRelay);
    bool reply450(const CVtdsxDatagram &oParser, QString &strRelay);
    bool reply451(const CVtdsxDatagram &oParser, QString &strRelay);
    bool reply452(const CVtdsxDatagram &oParser, QString &strRelay);
    bool replyStatus(int nType, const CVtdsxDatagram &oParser, QString &strRelay);
    bool replyDisplay(int nType, const CVtdsxDatagram &oParser, QString &strRelay);
    void checkProjection(const QString &strVessel);
    void tellProjectionChanged();
    void updateSurveyFolder(const QString &strVessel, const QString &strFolder);
    bool matchesActive(const QString &strField3, QString &strSounder) const;
    bool vesselHasSounder(const QString &strVessel, const QString &strSounder) const;
    void noteAnsweredState(int nType, const QString &strSounder, int nState, bool bEnabled);
    int sounderIndex(const QString &strVessel, const QString &strSounder) const;
    void processGUISetupFields(const QStringList &lstFields);
    void setupHelmGroupOf(qint32 nModel);
    void relayNextPendingPuMsg();
    void answerPuMsg(const QString &strArg);

    void sendToPu(const QString &strSentence);
    void sendToController(const QString &strSentence);
    void sendDatagram(const QByteArray &baData, const QHostAddress &oAddress, quint16 nPort);
    void doSendRequest(int nType, const QString &strArg, bool bSecond);
    void doSetActiveSounder(const QString &strName);
    void doSetCurrentVessel(const QString &strVessel);
    void startRequestTimers();

    // Monotonic milliseconds for intervals; wall-clock milliseconds for times of day.
    qint64 nowMs() const;
    qint64 wallMs() const;
    int tokenInt(const char *szToken) const;
    void relayTail(const QByteArray &baDatagram, qint64 nNow);
    void sendTailRelay(const QByteArray &baDatagram, const QHostAddress &oSendIp, quint16 nPort,
                       bool bNoMcast);
    void logInvalidTail(int nCount, ELogAs eLevel = LogInfo);
    void collectBinaryTail(const QByteArray &baDatagram, qint64 nNow);
    void collectSentenceTail(const QByteArray &baDatagram, qint64 nNow);
    void projectTailBatch();
    void openPositionRelays();
    void relayPosition(QByteArray &baDatagram);
    void followVessel();
    void checkHelmSender(const QString &strSender);
    void startHelmDataClient(const QString &strAddress);
    QString helmPath(const QString &strPath);
    void writePlanFile(const QString &strName, const QByteArray &baData);
    void reportWriteFailure(const QString &strPath, const QString &strError);
    bool startConverter(const QString &strVessel, const QString &strSurvey,
                        const QString &strFolder);
    void runCommand(const QByteArray &baDatagram, const QString &strSender);
    void checkHelmProjection(const QByteArray &baDatagram, const QString &strSender);
    void tryHelmProjection(const QByteArray &baContent, const QString &strSender);
    void refuseHelmProjection(const QByteArray &baContent, const QString &strSender,
                              const QString &strWhy);
    qint64 projectionTrialWaitMs() const;
    void offerHelmProjection(const QByteArray &baContent, const QString &strSender);
    void logUntriedProjection(const QString &strSender, const QByteArray &baDropped);
    void tryDueProjections();
    // Why the text was refused before, where that still holds; empty when it was not.
    QString rememberedRefusal(const QByteArray &baContent) const;
    // Why a projection tried would not place the vessel where it was last; empty when it
    // would, or when no position came yet.
    QString vesselRefusal(IRuntimeProjection &oProjection) const;
    void noteVesselPosition(double dLat, double dLon);
    void onHelmClients(const std::vector<std::string> &lstClients);
    // sendSurveyInfoToHelm() in the calling thread: the helm server's own threads call it
    // while the server is alive.
    void sendSurveyInfo();
    bool sendHelmFrame(const QByteArray &baMessage);
    int newestGridLevel(const QString &strMedian) const;

    void setActiveSounderLocked(const QString &strName);
    void setStartedFlag(const QString &strKey);

    const SRuntimeConfig m_oConfig;
    const SRuntimeServices m_oServices;

    QByteArray m_pPosDatagram;
    QString m_strLastPuMsg;
    QUdpSocket *m_pExecSocket = nullptr;
    QUdpSocket *m_pShipSocket = nullptr;
    QUdpSocket *m_pRTDepthSocket = nullptr;
    QUdpSocket *m_pCtrlSocket = nullptr;
    QUdpSocket m_oLocalSocket;
    QMap<QString, SEchoSounderEntry> m_mapEchoSounders;
    qint32 m_nModel = 0;
    qint32 m_nSerial = 0;
    QString m_strActiveSounder;
    QMap<QString, QString> m_mapVesselFolder;
    QStringList m_lstCombined;
    QString m_strCurrentVessel = QStringLiteral("default");
    bool m_bPuMsgShowing = false;
    QHash<QString, QByteArray> m_hashPendingPuMsgs;
    QStringList m_lstPendingOrder;
    QHostAddress m_oPuAddress = QHostAddress(QHostAddress::LocalHost);
    QStringList m_lstPuAddresses;
    // Per reply type, when each request still waiting for it was sent (runtime thread).
    QHash<int, QVector<qint64>> m_hashAwaitedReplies;
    QVector<QPair<QString, qint64>> m_vecStartsAsked;
    CRefusalLog m_oRefusals;
    int m_nMode = ModeNone;
    QMap<QString, QStringList> m_mapVesselSounders;
    QMap<QString, QStringList> m_mapVesselNotStarted;
    QString m_strStartedSounder;
    CPuMsgModel *m_pMsgModel = nullptr;
    QTimer *m_pAliveTimer = nullptr;
    // Ends the window in which the last processing-unit message id is not put forward again.
    QTimer *m_pPuMsgRepeatTimer = nullptr;
    QMap<QString, SVesselSetup> m_mapVesselSetup;
    std::array<int, 7> m_anTiqonState{};
    QStringList m_lstTiqonNames;
    QString m_strHelmGroup;
    bool m_bHelmNoMcast = false;
    int m_nHelmPosPort = 0;
    int m_nHelmTailPort = 0;
    int m_nHelmCtrlPort = 0;
    std::shared_ptr<IRuntimeProjection> m_pProjection;
    // The text of the helm projection in force (empty when another file is), and the ones
    // refused: the same sentence again changes nothing, so it writes nothing.
    QByteArray m_baHelmProjection;
    CRefusedTexts m_oRefusedProjections{maxRefusedProjections()};
    // When a helm projection was last tried: each trial writes a file and builds a PROJ
    // context, so all senders together get one a second. The master station sends each
    // projection once, so what is sent within that second waits, the newest of each sender,
    // and the senders take turns.
    bool m_bProjectionTried = false;
    qint64 m_nProjectionTriedMs = 0;
    CProjectionTurns m_oProjectionTurns{maxProjectionSenders(), maxKnownProjectionSenders()};
    QTimer *m_pProjectionTimer = nullptr;
    std::unique_ptr<qv::hlmsocktcp::io_thread> m_pHelmIo;
    // Set and reset in the runtime thread, read from any (the window asks for the helm
    // stations): every use takes its own reference under the lock.
    std::shared_ptr<qv::hlmsocktcp::server> m_pHelmServer;
    mutable std::mutex m_oHelmServerMutex;
    // Helm display: the client that receives the vessel station's files.
    std::unique_ptr<qv::hlmsocktcp::client> m_pHelmClient;
    std::atomic<bool> m_bHelmClient{false};
    std::vector<qint64> m_vecPids;
    std::atomic<quint16> m_nBoundCtrlPort{0};
    std::atomic<quint16> m_nBoundDepthPort{0};
    std::atomic<quint16> m_nBoundShipPort{0};

    // Handler state that the station kept process-wide.
    bool m_bSetupSeen = false;
    QString m_strLastSurveyFolder;
    QString m_strLastShipSender;
    bool m_bShipSenderSeen = false;

    // Depth tail: shared by the runtime thread and the ping-display input thread, so every
    // member below is used under m_oTailMutex only.
    std::mutex m_oTailMutex;
    qint64 m_nTailUpdateMs = 1000;
    qint64 m_nTailTokenReadAt = -1;
    qint64 m_nTailLastHandOver = 0;
    qint64 m_nTailLastProjection = 0;
    qint64 m_nTailLastRelay = 0;
    qint64 m_nTailRelayMs = 4000;
    bool m_bTailRelayRead = false;
    bool m_bTailNoMcast = false;
    quint16 m_nTailRelayPort = 25130;
    QHostAddress m_oTailSendIp;
    quint16 m_nTailExpectedSeq = 0;
    std::vector<double> m_vecTailLat;
    std::vector<double> m_vecTailLon;
    std::vector<double> m_vecTailDepth;
    // Projection outputs of one tail batch, kept to spare an allocation per batch.
    std::vector<double> m_vecTailNorthing;
    std::vector<double> m_vecTailEasting;
    std::vector<int> m_vecTailResult;
    std::vector<double> m_vecTailPoints;
    QUdpSocket *m_pTailRelaySocket = nullptr;

    // Vessel position state, runtime thread only.
    bool m_bHelmCheckDone = false;
    bool m_bPrevPosSeen = false;
    qint32 m_nPrevRawLat = 0;
    qint32 m_nPrevRawLon = 0;
    // Where the vessel was last reported, in degrees, whether placed or not: a projection
    // offered later must place it there.
    bool m_bVesselSeen = false;
    double m_dVesselLat = 0.0;
    double m_dVesselLon = 0.0;
    QUdpSocket *m_pHelmRelaySocket = nullptr;
    QUdpSocket *m_pPlanSocket = nullptr;
    bool m_bPosNoMcast = false;
    quint16 m_nPosRelayPort = 25125;
    qint64 m_nFollowMs = -1;
    qint64 m_nLastFollow = 0;
    bool m_bFirstFollowDone = false;
    QString m_strHelmPeer;
    std::unique_ptr<CNmeaWaypointOutput> m_pWaypointOut;

    // Helm file reception, on the helm I/O thread one frame after another.
    quint32 m_nTileCounter = 0;
    QStringList m_lstConvertersStarted;

    // Helm file sending, runtime thread only: the versions read by getAllFileData(), and
    // those of the grid passes for each helm station by the server's peer id (a station that
    // comes has none, and gets every tile).
    QHash<QString, SFileVersion> m_hashSentFileTimes;
    QHash<std::uint64_t, QHash<QString, SFileVersion>> m_hashHelmSent;
    // The grid pass's frames, made on its first pass, and the tile just read.
    std::unique_ptr<CHelmFramePool> m_pHelmFrames;
    QByteArray m_baTileBuffer;
    QString m_strCurrentSurvey;

    // Guards what the accessors read; written only in the runtime thread.
    mutable std::mutex m_oStateMutex;
};

template <typename Fn>
bool CMXRuntime::queueIfForeign(Fn fnCall)
{
    if (inRuntimeThread())
        return false;
    platform::postTo(this, std::move(fnCall));
    return true;
}
