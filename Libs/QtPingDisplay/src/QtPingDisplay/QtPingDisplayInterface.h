#pragma once

#include "QtPingDisplay/QtPingDisplayFsm.h"
#include "QtPingDisplay/QtWcFragmentMap.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class CGfxSbHSVColorMap;
class CPingDispGenerator;
class CRtdAttitudeBuffer;
class CRtdBuffer;
class CRtdDecoder;
class CRtdDepthBuffer;
class CRtdHeightBuffer;
class CRtdInstallParamBuffer;
class CRtdPingInfoBuffer;
class CRtdRuntimeParamBuffer;
class CRtdScopeBuffer;
class CRtdSingleDepthBuffer;
class CRtdStaveDoubleBuffer;
class CRtdSVPBuffer;
class CRtdWaterColDoubleBuffer;
class IRtdDisplay;
class IRtdDisplayFactory;
class QTimer;
class QUdpSocket;

// Owns everything the real-time ping displays are fed from: the buffers of every datagram
// kind, their decoders, the state machine with its socket thread, the displays the docks ask
// for, the sonar configuration, the local "#SKM" port and the two one-second timers. GUI
// thread only; the state machine's input thread stores into the buffers under their locks.
class CQtPingDisplayInterface : public QObject
{
    Q_OBJECT
public:
    static constexpr int kNumDisplayKinds = 9;
    static constexpr int kNumBufferKinds = 14;
    static constexpr uint16_t kSkmPort = 5202;

    // poFactory null: the process's display factory.
    CQtPingDisplayInterface(gcn::ILogger *poLogger, uint8_t nTraceFlags, bool bOwnLogger,
                            IRtdDisplayFactory *poFactory = nullptr, uint16_t nSkmPort = kSkmPort);
    ~CQtPingDisplayInterface() override;

    void startFsm();
    void stopFsm();
    void openSockets(const SPingDispSetup *poSetup);
    void closeSockets();
    void requestTcpConnect();
    bool socketsOpen() const;
    // Water-column TCP client of the current socket thread: 0 unconnected, 2 connecting,
    // 3 connected.
    int tcpState() const;
    void clearAll(bool bWithAttitude);
    // The display of the kind, made (and given its decoder) on first request when bCreate.
    IRtdDisplay *createDisplay(int nKind, bool bCreate);
    void registerCommand(CRtdCommand *poCommand, int nId);

    bool getSonarConfig(unsigned short nModel, unsigned short nSerial, CRtdSonarConfig &oConfig);
    void updateSonarConfig();
    void handleRuntimeChanged();

    const SPingDispSetup &setup() const { return m_oSetup; }
    CQtPingDisplayFsm *fsm() const { return m_poFsm; }
    CRtdBuffer *buffer(int nKind) const;
    CRtdDecoder *decoder(int nKind) const;
    CRtdDepthBuffer *depthBuffer() const { return m_poDepth; }
    CRtdInstallParamBuffer *installBuffer() const { return m_poInstall; }
    CRtdRuntimeParamBuffer *runtimeBuffer() const { return m_poRuntime; }
    CRtdPingInfoBuffer *pingInfoBuffer() const { return m_poPingInfo; }
    CRtdSVPBuffer *svpBuffer() const { return m_poSvp; }
    CRtdWaterColDoubleBuffer *waterColBuffer() const { return m_poWaterCol; }
    const CRtdSonarConfig &sonarConfig() const { return m_oSonarConfig; }
    // The main window stores the cross-track colour map here; displays read it through
    // its address.
    CGfxSbHSVColorMap *&crossTrackColorMap() { return m_poCrossTrackColorMap; }
    bool skmPortBound() const { return m_bSkmBound; }
    CPingDispGenerator *generator() const { return m_poGenerator; }
    // Jobs pending with the generator: the joined ping's length, and the depth job.
    int wcPending() const { return m_nWcPending; }
    bool depthPending() const { return m_nDepthPending != 0; }
    // The station's time of its last data while none comes, empty while data comes: sent to
    // the pages at once and with each display update from then on, so that a page shows the
    // docks' time and a page opened later learns it. Before the first call no status is sent.
    void setNoDataSince(const QString &strSince);
    // The process-wide "WcolNew" setting as read by the last construction.
    static bool wcolNew();

signals:
    void sendToPingDispWebSockets(QByteArray oMessage);

public slots:
    void timeoutUpdateDisplay();
    void updateWaterColumn();
    void updateCrosstrack();
    void updateInstallationGui();
    void updateStationStatus();
    void updateTimeSeries(QByteArray);
    void readyRead();
    void setDepthInterval(int);
    void setWcdInterval(int);
    void timeoutDepthData();
    void depthFinished();
    void waterColumnFinished();
    void waterColumnFinishedLeg();

private:
    void createBuffers();
    void createDecoders();
    void createFsm(uint8_t nTraceFlags);
    void bindSkmPort(uint16_t nPort);
    void giveDecoder(IRtdDisplay *poDisplay, int nKind);
    void createGenerator();
    void handOverWaterColumn(const QByteArray &oHead1, const QByteArray &oHead2);
    // The newest installation datagram's bytes; empty without one.
    QByteArray newestInstallation();

    QUdpSocket *m_poSocket = nullptr;
    CQtPingDisplayFsm *m_poFsm = nullptr;
    SPingDispSetup m_oSetup;
    gcn::ILogger *m_poLogger = nullptr;
    bool m_bOwnLogger = false;
    bool m_bSkmBound = false;
    std::optional<QString> m_oNoDataSince;
    IRtdDisplayFactory *m_poFactory = nullptr;

    CRtdAttitudeBuffer *m_poAttitude = nullptr;
    CRtdDepthBuffer *m_poDepth = nullptr;
    CRtdHeightBuffer *m_poHeight = nullptr;
    CRtdInstallParamBuffer *m_poInstall = nullptr;
    CRtdRuntimeParamBuffer *m_poRuntime = nullptr;
    CRtdPingInfoBuffer *m_poPingInfo = nullptr;
    CRtdScopeBuffer *m_poScope = nullptr;
    CRtdStaveDoubleBuffer *m_poStave = nullptr;
    CRtdSVPBuffer *m_poSvp = nullptr;
    CRtdSingleDepthBuffer *m_poSingleDepth = nullptr;
    CRtdWaterColDoubleBuffer *m_poWaterCol = nullptr;

    // The water-column ping of the pending job, head 1 and head 2; empty when none.
    QByteArray m_oWcHead1;
    QByteArray m_oWcHead2;
    int m_nWcPending = 0;
    int m_nDepthPending = 0;

    std::array<CRtdDecoder *, kNumDisplayKinds> m_apoDecoders{};
    CPingDispGenerator *m_poGenerator = nullptr;
    std::array<CRtdBuffer *, kNumBufferKinds> m_apoBuffers{};
    std::array<IRtdDisplay *, kNumDisplayKinds> m_apoDisplays{};

    CRtdSonarConfig m_oSonarConfig;
    CGfxSbHSVColorMap *m_poCrossTrackColorMap = nullptr;
    int m_nDepthIntervalMs = 1000;
    int m_nDisplayIntervalMs = 1000;
    QTimer *m_poDepthTimer = nullptr;
    QTimer *m_poDisplayTimer = nullptr;
    CQtWcFragmentMap m_oFragments;
};
