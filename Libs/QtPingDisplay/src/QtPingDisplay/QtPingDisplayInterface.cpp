/*
 * Takes sounder datagrams from the socket thread to the ping displays and web pages. The
 * constructor builds buffers, decoders, the image generator, two timers and the state machine in
 * that order, since each step uses pointers made by an earlier one. From then on the state
 * machine's input thread fills the buffers, and the timer slots on the GUI thread read the newest
 * contents, either sending them as JSON or handing them to the generator. Two pending counts let
 * one water-column job and one depth job run at a time, and the generator's finished signals
 * release them. Code that reads a record outside the input thread has to hold that buffer's lock.
 */
#include "QtPingDisplay/QtPingDisplayInterface.h"

#include "Graphics/GfxLibrary.h"
#include "VDSXRuntime/NetworkLog.h"
#include "QtAppFramework/QtLogger.h"
#include "QtAppFramework/SettingsManager.h"
#include "QtPingDisplay/PingDgmClassifier.h"
#include "QtPingDisplay/PingDispGenerator.h"
#include "QtPingDisplay/PingDispJson.h"
#include "QtPingDisplay/PingDispLoggers.h"
#include "QtPingDisplay/QtWcPingJoin.h"
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdByteReader.h"
#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackData.h"
#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDisplayFactory.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdInstallParamRecord.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDoubleBuffer.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"

#include <QDir>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <atomic>
#include <cstdio>
#include <exception>

// The logger is looked up on the first call and kept in a function-local static, which the
// language initialises once even when several threads arrive together.
log4cplus::Logger &pingInterfaceLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("CQtPingDisplayInterface"));
    return oLogger;
}

namespace {

constexpr int kDebugFlags = 0x10;
// The second id the installation buffer takes.
constexpr int kInstallAltId = 52026;
constexpr int kSettingsGroupApplication = 2;
constexpr int kSettingWcolNew = 25;
constexpr unsigned kAllDevices = 0xFFFF;
constexpr unsigned kFileDevice = 2;
// The depth record's consumer bit for 'handed to the ping-image generator'.
constexpr uint32_t kDepthHandedOver = 4;
// What the pending depth length reads while a depth job runs.
constexpr int kDepthRecordBytes = 440;

// Written from the settings in createDecoders() and read afterwards to pick the water-column path.
// The generator's finished signal, its trigger and the presence of decoder 7 all depend on this
// one value.
std::atomic<bool> g_bWcolNew{false};

// The data a job works on came from a unit, which may send the same fault again and again:
// a line a minute of each function's exceptions.
void logException(const char *szFunction, const QString &strLine)
{
    // Allocated once and not deleted, so that the log can still be written to while static objects
    // are being destroyed at process exit.
    static CNetworkLog &s_oLog = *new CNetworkLog("CQtPingDisplayInterface", 1);
    s_oLog.write(CNetworkLog::Warn, QStringLiteral("the jobs"), QLatin1String(szFunction), strLine);
}

// Runs f at once on the calling thread and ends every exception here, so none escapes through a
// timer slot into Qt's event loop. The caller gets no error back: variables the lambda captured by
// reference keep whatever they held when it threw, so set a success flag as the lambda's last
// step.
template <typename F>
void logged(const char *szFunction, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        // The two-argument arg() fills both markers in one pass, so a "%1" inside the exception's
        // own text stays as it is.
        logException(szFunction,
                     QStringLiteral("***EXCEPTION*** %1: %2")
                         .arg(QLatin1String(szFunction), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        logException(szFunction, QStringLiteral("***EXCEPTION*** ") + QLatin1String(szFunction));
    }
}

} // namespace

bool CQtPingDisplayInterface::wcolNew() { return g_bWcolNew.load(); }

// The order of the steps matters: decoders take raw pointers to the buffers, the generator takes
// decoder 7 and the setting read in createDecoders(), and the state machine registers the finished
// buffers.
CQtPingDisplayInterface::CQtPingDisplayInterface(gcn::ILogger *poLogger, uint8_t nTraceFlags,
                                                 bool bOwnLogger, IRtdDisplayFactory *poFactory,
                                                 uint16_t nSkmPort)
    : m_poLogger(poLogger), m_poFactory(poFactory ? poFactory : &rtdDisplayFactory())
{
    // Set before createBuffers() and createDecoders(), which pass this flag to the constructors of
    // several buffers and of the water-column decoder.
    m_oSetup.nNewFormat = 1;
    // Without the shared font: an interface made before the manager leaves the font to it.
    initGfxLibrary(false);
    // A logger passed in stays the caller's. One is made here only when none was passed and
    // bOwnLogger asks for it; with neither, m_poLogger stays null and is handed on as null.
    if (!m_poLogger && bOwnLogger) {
        const QByteArray oFile
            = QDir(QDir::tempPath()).filePath("_dsx_ping_disp.log").toLocal8Bit();
        auto *poOwn = new CQtLogger(oFile.constData(), 1000000, 0, nullptr);
        poOwn->enableOutput(kFileDevice);
        m_poLogger = poOwn;
        // Tells the destructor that this object has to delete the logger.
        m_bOwnLogger = true;
    }
    createBuffers();
    createDecoders();
    createGenerator();

    // Both timers deliver through the event loop, so their slots cannot run before the constructor
    // has returned, although the state machine is created after they are started.
    m_poDisplayTimer = new QTimer(this);
    connect(m_poDisplayTimer, &QTimer::timeout, this,
            &CQtPingDisplayInterface::timeoutUpdateDisplay);
    m_poDisplayTimer->start(m_nDisplayIntervalMs);
    m_poDepthTimer = new QTimer(this);
    connect(m_poDepthTimer, &QTimer::timeout, this, &CQtPingDisplayInterface::timeoutDepthData);
    m_poDepthTimer->start(m_nDepthIntervalMs);

    createFsm(nTraceFlags);
    bindSkmPort(nSkmPort);
}

// Creates the buffers and fills the table behind buffer(). Slots 4, 8 and 10 to 13 stay null, so
// buffer(4) returns null although the kind is in range; the stave and water-column buffers are
// double buffers of another base type and are reached through their own members.
void CQtPingDisplayInterface::createBuffers()
{
    const int bNdf = m_oSetup.nNewFormat;
    m_poAttitude = new CRtdAttitudeBuffer(60, "PD0_ATT_BUF", m_poLogger, kDebugFlags, bNdf);
    m_poDepth = new CRtdDepthBuffer(50, "PD0_DPT_BUF", m_poLogger, kDebugFlags, bNdf);
    m_poHeight = new CRtdHeightBuffer(60, "PD0_HGT_BUF", m_poLogger, kDebugFlags);
    m_poInstall = new CRtdInstallParamBuffer(10, "PD0_IP__BUF", m_poLogger, kDebugFlags, bNdf);
    m_poRuntime = new CRtdRuntimeParamBuffer(10, "PD0_RP__BUF", m_poLogger, kDebugFlags);
    m_poPingInfo = new CRtdPingInfoBuffer(10, "PD0_PIF_BUF", m_poLogger, kDebugFlags);
    m_poScope = new CRtdScopeBuffer(1, "PD0_SCP_BUF", m_poLogger, kDebugFlags);
    m_poSingleDepth = new CRtdSingleDepthBuffer(60, "PD0_SGL_BUF", m_poLogger, kDebugFlags);
    m_poStave = new CRtdStaveDoubleBuffer(20, "PD0_STV_BUF", m_poLogger, kDebugFlags);
    m_poSvp = new CRtdSVPBuffer(10, "PD0_SVP_BUF", m_poLogger, kDebugFlags, bNdf);
    m_poWaterCol = new CRtdWaterColDoubleBuffer(150, "PD0_WCD_BUF", m_poLogger, kDebugFlags);

    m_apoBuffers[0] = m_poAttitude;
    m_apoBuffers[1] = m_poDepth;
    m_apoBuffers[2] = m_poHeight;
    m_apoBuffers[3] = m_poInstall;
    m_apoBuffers[5] = m_poPingInfo;
    m_apoBuffers[6] = m_poScope;
    m_apoBuffers[7] = m_poSingleDepth;
    m_apoBuffers[9] = m_poSvp;
}

// Each decoder borrows raw pointers to the buffers it reads and owns none of them, so the buffers
// must exist before this runs and outlive the decoders.
void CQtPingDisplayInterface::createDecoders()
{
    auto *poBeam = new CRtdBeamIntensityDecoder("BID0_DECODER", m_poLogger, kDebugFlags);
    poBeam->m_poDepthBuffer = m_poDepth;
    auto *poCcd = new CRtdCCDDecoder("CCD0_DECODER", m_poLogger, kDebugFlags);
    poCcd->m_poDepthBuffer = m_poDepth;
    auto *poCross = new CRtdCrossTrackDecoder("CTD0_DECODER", m_poLogger, kDebugFlags);
    poCross->m_poDepthBuffer = m_poDepth;
    poCross->m_poPingInfoBuffer = m_poPingInfo;
    auto *poScope = new CRtdScopeDecoder("SCD0_DECODER", m_poLogger, kDebugFlags);
    poScope->m_poScopeBuffer = m_poScope;
    auto *poStave = new CRtdStaveDecoder("STV0_DECODER", m_poLogger, kDebugFlags);
    poStave->m_poStaveBuffer = m_poStave;
    auto *poSvp = new CRtdSVPDecoder("SVD0_DECODER", m_poLogger, kDebugFlags);
    poSvp->m_poSVPBuffer = m_poSvp;
    auto *poSeries = new CRtdTimeSeriesDecoder("TSD0_DECODER", m_poLogger, kDebugFlags);
    poSeries->m_poAttitudeBuffer = m_poAttitude;
    poSeries->m_poDepthBuffer = m_poDepth;
    poSeries->m_poHeightBuffer = m_poHeight;
    poSeries->m_poSingleDepthBuffer = m_poSingleDepth;

    QVariant oWcolNew;
    CSettingsManager::instance()->getValue(kSettingsGroupApplication, kSettingWcolNew, oWcolNew,
                                           false);
    g_bWcolNew = oWcolNew.toBool();
    CRtdWaterColDecoder *poWaterCol = nullptr;
    // With the new water-column setting no decoder is made and slot 7 stays null. Code that walks
    // m_apoDecoders or takes slot 7 has to allow for that.
    if (!g_bWcolNew) {
        poWaterCol = new CRtdWaterColDecoder("WCD0_DECODER", m_poLogger, kDebugFlags,
                                             m_oSetup.nNewFormat, 0);
        poWaterCol->m_poWaterColBuffer = m_poWaterCol;
        poWaterCol->m_poInstallBuffer = m_poInstall;
        poWaterCol->m_poDepthBuffer = m_poDepth;
    }
    auto *poWaterfall = new CRtdWaterfallDecoder("WFD0_DECODER", m_poLogger, kDebugFlags);
    poWaterfall->m_poDepthBuffer = m_poDepth;
    // The position in this list is the display kind. giveDecoder() relies on 2, 4 and 7,
    // updateSonarConfig() on 2 and createGenerator() on 7, so a new entry must not shift the
    // others.
    m_apoDecoders
        = {poBeam, poCcd, poCross, poScope, poStave, poSvp, poSeries, poWaterCol, poWaterfall};
}

void CQtPingDisplayInterface::createGenerator()
{
    m_poGenerator = new CPingDispGenerator(this);
    // The signal connected here must match the trigger chosen in handOverWaterColumn(), which
    // tests the same flag. With a mismatched pair the pending count would not be released and no
    // further water-column ping would be handed over.
    if (g_bWcolNew)
        connect(m_poGenerator, &CPingDispGenerator::waterColumnFinished, this,
                &CQtPingDisplayInterface::waterColumnFinished);
    else
        connect(m_poGenerator, &CPingDispGenerator::waterColumnFinishedLeg, this,
                &CQtPingDisplayInterface::waterColumnFinishedLeg);
    connect(m_poGenerator, &CPingDispGenerator::beamIntFinished, this,
            &CQtPingDisplayInterface::depthFinished);
    // The cast yields null when slot 7 is empty, so under the new setting the generator is given a
    // null template.
    m_poGenerator->setWaterColumnTemplate(dynamic_cast<CRtdWaterColDecoder *>(m_apoDecoders[7]));
}

// Ties each datagram id to the buffer that stores it, and does so before start(), so that the
// registrations are complete when the machine begins. The installation buffer is registered twice
// because its records arrive under two ids.
void CQtPingDisplayInterface::createFsm(uint8_t nTraceFlags)
{
    m_poFsm = new CQtPingDisplayFsm;
    m_poFsm->setupFsm("PD0_FSM", m_poLogger, nTraceFlags);
    m_poFsm->registerBuffer(m_poAttitude, PingDgmSKM);
    m_poFsm->registerBuffer(m_poDepth, PingDgmMPD);
    m_poFsm->registerBuffer(m_poInstall, PingDgmIIP);
    m_poFsm->registerBuffer(m_poInstall, kInstallAltId);
    m_poFsm->registerBuffer(m_poScope, PingDgmMSC);
    m_poFsm->registerDoubleBuffer(m_poStave, PingDgmMST);
    m_poFsm->registerBuffer(m_poSvp, PingDgmSVP);
    m_poFsm->registerDoubleBuffer(m_poWaterCol, PingDgmMWC);
    m_poFsm->start(QThread::NormalPriority);
}

void CQtPingDisplayInterface::bindSkmPort(uint16_t nPort)
{
    m_poSocket = new QUdpSocket(this);
    // ShareAddress lets other sockets bind the same local address and port, which a plain bind
    // could refuse.
    m_bSkmBound = m_poSocket->bind(QHostAddress::LocalHost, nPort, QUdpSocket::ShareAddress);
    if (m_bSkmBound) {
        connect(m_poSocket, &QUdpSocket::readyRead, this, &CQtPingDisplayInterface::readyRead);
    } else {
        // Nothing else drains the relayed motion copies then; say so once.
        LOG4CPLUS_WARN(pingInterfaceLogger(), "CQtPingDisplayInterface: cannot bind 127.0.0.1:"
                                                  << nPort << ": "
                                                  << m_poSocket->errorString().toStdString());
    }
}

CQtPingDisplayInterface::~CQtPingDisplayInterface()
{
    // The state machine goes first, because its input thread stores into the buffers deleted
    // further down.
    if (m_poFsm) {
        stopFsm();
        delete m_poFsm;
        m_poFsm = nullptr;
    }
    // Displays go before decoders and decoders before buffers, since each holds pointers into the
    // next group. The loop variables are references, so the table slots themselves become null.
    for (IRtdDisplay *&p : m_apoDisplays) {
        delete p;
        p = nullptr;
    }
    for (CRtdDecoder *&p : m_apoDecoders) {
        delete p;
        p = nullptr;
    }
    delete m_poAttitude;
    delete m_poDepth;
    delete m_poHeight;
    delete m_poInstall;
    delete m_poRuntime;
    delete m_poPingInfo;
    delete m_poScope;
    delete m_poSingleDepth;
    delete m_poStave;
    delete m_poSvp;
    delete m_poWaterCol;
    // Comes last because the state machine, displays, decoders and buffers were all given this
    // logger. One passed in by the caller is left alone.
    if (m_bOwnLogger) {
        m_poLogger->disableOutput(kAllDevices);
        delete m_poLogger;
    }
}

void CQtPingDisplayInterface::startFsm()
{
    if (m_poFsm)
        m_poFsm->activate();
}

void CQtPingDisplayInterface::stopFsm()
{
    if (m_poFsm)
        m_poFsm->deactivate();
}

// Keeps a copy of the set-up for updateSonarConfig() and passes the pointer on. A null pointer
// leaves the stored copy as it was but still reaches the state machine's open().
void CQtPingDisplayInterface::openSockets(const SPingDispSetup *poSetup)
{
    if (poSetup)
        m_oSetup = *poSetup;
    if (m_poFsm)
        m_poFsm->open(poSetup);
}

void CQtPingDisplayInterface::closeSockets()
{
    // Zero model and serial mean that no sounder is chosen, so updateSonarConfig() stops
    // overriding the configuration with the set-up's values. The ports and host names in the copy
    // are kept, and the format flag returns to its value from construction.
    m_oSetup.nModel = 0;
    m_oSetup.nSerial = 0;
    m_oSetup.nNumHeads = 0;
    m_oSetup.nNewFormat = 1;
    if (m_poFsm)
        m_poFsm->close();
}

void CQtPingDisplayInterface::requestTcpConnect()
{
    if (m_poFsm)
        m_poFsm->requestTcpConnect();
}

bool CQtPingDisplayInterface::socketsOpen() const { return m_poFsm && m_poFsm->socketsOpen(); }

int CQtPingDisplayInterface::tcpState() const { return m_poFsm ? m_poFsm->tcpState() : 0; }

void CQtPingDisplayInterface::registerCommand(CRtdCommand *poCommand, int nId)
{
    if (m_poFsm)
        m_poFsm->registerCommand(poCommand, nId);
}

CRtdBuffer *CQtPingDisplayInterface::buffer(int nKind) const
{
    // Null has two meanings here: the kind is out of range, or it is in range but has no buffer in
    // the table.
    return nKind >= 0 && nKind < kNumBufferKinds ? m_apoBuffers[size_t(nKind)] : nullptr;
}

CRtdDecoder *CQtPingDisplayInterface::decoder(int nKind) const
{
    return nKind >= 0 && nKind < kNumDisplayKinds ? m_apoDecoders[size_t(nKind)] : nullptr;
}

// Empties the measurement data and resets the decoders. The installation buffer is left alone
// because getSonarConfig() reads the sounder's configuration from it: were it emptied, the next
// updateSonarConfig() would find no record and could see a change again. The attitude buffer is
// cleared only on request.
void CQtPingDisplayInterface::clearAll(bool bWithAttitude)
{
    if (bWithAttitude && m_poAttitude)
        m_poAttitude->clear();
    for (CRtdBuffer *p :
         {static_cast<CRtdBuffer *>(m_poDepth), static_cast<CRtdBuffer *>(m_poHeight),
          static_cast<CRtdBuffer *>(m_poPingInfo), static_cast<CRtdBuffer *>(m_poScope),
          static_cast<CRtdBuffer *>(m_poSingleDepth)})
        if (p)
            p->clear();
    for (CRtdDoubleBuffer *p : {static_cast<CRtdDoubleBuffer *>(m_poStave),
                                static_cast<CRtdDoubleBuffer *>(m_poWaterCol)}) {
        // A double buffer has two halves, and both must be cleared or old pings would remain in
        // the other one.
        if (p) {
            p->clear(CRtdDoubleBuffer::eBufferA);
            p->clear(CRtdDoubleBuffer::eBufferB);
        }
    }
    for (CRtdDecoder *p : m_apoDecoders)
        if (p)
            p->reset();
}

IRtdDisplay *CQtPingDisplayInterface::createDisplay(int nKind, bool bCreate)
{
    if (nKind < 0 || nKind >= kNumDisplayKinds)
        return nullptr;
    // A reference to the table slot, so the new display is stored as it is made. If the factory
    // returns null the slot stays empty, and the next request with bCreate tries again.
    IRtdDisplay *&poDisplay = m_apoDisplays[size_t(nKind)];
    if (poDisplay || !bCreate)
        return poDisplay;
    poDisplay = m_poFactory->createDisplay(nKind, m_poLogger);
    if (poDisplay)
        giveDecoder(poDisplay, nKind);
    return poDisplay;
}

// Connects a new display to the decoder of the same kind. Kinds 7 and 4 take their concrete
// decoder type through calls of their own, and kind 7 receives null when no water-column decoder
// was made.
void CQtPingDisplayInterface::giveDecoder(IRtdDisplay *poDisplay, int nKind)
{
    CRtdDecoder *poDecoder = m_apoDecoders[size_t(nKind)];
    switch (nKind) {
    case 7:
        poDisplay->setDecoder(dynamic_cast<CRtdWaterColDecoder *>(poDecoder));
        break;
    case 4:
        poDisplay->setColorScale(dynamic_cast<CRtdStaveDecoder *>(poDecoder));
        break;
    case 2:
        poDisplay->attachDecoder(poDecoder);
        poDisplay->setColorMap(&m_poCrossTrackColorMap);
        break;
    default:
        poDisplay->attachDecoder(poDecoder);
        break;
    }
}

namespace {

// The heads' across offsets from the active position system's antenna; a key the record
// lacks reads as 0.
void legacyOffsets(const CRtdInstallParamRecord &oRecord, CRtdSonarConfig &oConfig)
{
    unsigned nSystem = 0;
    oRecord.getIntParam("APS", &nSystem);
    char szPosition[24];
    // The active system's number forms the key: 1 gives "P1Y". With P1Y = 0.5 and S2Y = -1.25 the
    // first offset is 0.5 - (-1.25) = 1.75; without an S3Y entry the second offset is 0.
    std::snprintf(szPosition, sizeof szPosition, "P%dY", int(nSystem));
    float fHead1 = 0, fPosition = 0, fHead2 = 0;
    oRecord.getFloatParam("S2Y", &fHead1);
    oRecord.getFloatParam(szPosition, &fPosition);
    const bool bHead2 = oRecord.getFloatParam("S3Y", &fHead2);
    oConfig.m_afOffsets[0] = fPosition - fHead1;
    oConfig.m_afOffsets[1] = bHead2 ? fPosition - fHead2 : 0.0f;
}

} // namespace

// Fills oConfig from the installation record of the given sounder, holding the buffer's lock
// throughout because the input thread may replace records. Without a matching record oConfig is
// left untouched and the result is false. False does not always mean untouched, though: the legacy
// branch fills the fields and still returns false.
bool CQtPingDisplayInterface::getSonarConfig(unsigned short nModel, unsigned short nSerial,
                                             CRtdSonarConfig &oConfig)
{
    if (!m_poInstall)
        return false;
    bool bResult = false;
    CRtdBufferLock oLock(*m_poInstall);
    logged("CQtPingDisplayInterface::getSonarConfig", [&] {
        CRtdInstallParamRecord *poRecord = m_poInstall->getInstallParam(nModel, nSerial);
        if (!poRecord)
            return;
        oConfig.m_bNewFormat = m_oSetup.nNewFormat;
        oConfig.m_nModel = poRecord->getModel();
        oConfig.m_nSerial = poRecord->getSerial();
        oConfig.m_nSerialCopy = poRecord->getSerial();
        oConfig.m_nSerial2 = poRecord->getSerial2();
        if (m_oSetup.nNewFormat) {
            oConfig.m_nHeadCount = poRecord->getActiveReceivers();
            bResult = true;
            return;
        }
        unsigned nValue = 0;
        // The parameter is read as unsigned and narrowed to a signed 16-bit value, so 65535 is
        // stored as -1. A missing key leaves the field as the caller had it.
        if (poRecord->getIntParam("FX1", &nValue))
            oConfig.m_nFX1 = int16_t(nValue);
        if (poRecord->getIntParam("FX2", &nValue))
            oConfig.m_nFX2 = int16_t(nValue);
        legacyOffsets(*poRecord, oConfig);
        // The runtime-parameter buffer is fed by no datagram here, so the mode bits (and
        // with them a true answer) never come for legacy sounders.
    });
    return bResult;
}

// Compares the configuration in the installation record with the one in use and spreads the result
// to the state machine and buffers. The result of getSonarConfig() is ignored on purpose of the
// comparison: with no record, oFresh is a default configuration and is compared as such.
void CQtPingDisplayInterface::updateSonarConfig()
{
    CRtdSonarConfig oFresh;
    getSonarConfig(uint16_t(m_oSetup.nModel), uint16_t(m_oSetup.nSerial), oFresh);
    if (oFresh != m_oSonarConfig) {
        // The machine is stopped while the buffers are emptied and the configuration is swapped,
        // so that data stored under the old configuration does not mix with the new.
        stopFsm();
        clearAll(true);
        m_oSonarConfig = oFresh;
        startFsm();
    } else {
        m_oSonarConfig = oFresh;
    }
    if (m_poFsm)
        m_poFsm->setSonarConfig(m_oSonarConfig);
    // The set-up's model, serial and head count replace those from the record only after
    // m_oSonarConfig was stored. They therefore stay out of the next comparison, and the state
    // machine receives the record's values while the buffers receive the chosen sounder's.
    if (m_oSetup.nModel != 0 && m_oSetup.nSerial != 0) {
        oFresh.m_nModel = uint16_t(m_oSetup.nModel);
        oFresh.m_nSerial = uint16_t(m_oSetup.nSerial);
        oFresh.m_nHeadCount = uint32_t(m_oSetup.nNumHeads);
    }
    // Every buffer that picks a sounder's record by the configuration gets it; the profile
    // buffer above all, or the profile display would show whichever sounder sent last.
    if (m_poDepth)
        m_poDepth->sonarConfig() = oFresh;
    if (m_poPingInfo)
        m_poPingInfo->m_oSonarConfig = oFresh;
    if (m_poSvp)
        m_poSvp->m_oSonarConfig = oFresh;
    if (m_poStave)
        m_poStave->setSonarConfig(oFresh);
    if (m_poWaterCol)
        m_poWaterCol->setSonarConfig(oFresh);
    if (m_poRuntime)
        m_poRuntime->m_oSonarConfig = oFresh;
    auto *poCross = dynamic_cast<CRtdCrossTrackDecoder *>(m_apoDecoders[2]);
    IRtdDisplay *poCrossDisplay = m_apoDisplays[2];
    if (poCross && poCrossDisplay) {
        CRtdCrossTrackData *poData = CRtdCrossTrackDecoder::getData();
        const unsigned nHeads = oFresh.getNumHeads();
        // The shared cross-track arrays and the display must agree on the head count, so both
        // change together, and only when the number differs. The beam capacity is carried over
        // unchanged.
        if (poData && nHeads != poData->m_nMaxHeads) {
            poData->resize(nHeads, poData->m_nMaxBeams, poData->m_bAllocated != 0);
            poCrossDisplay->setNumHeads(nHeads);
        }
    }
}

void CQtPingDisplayInterface::handleRuntimeChanged()
{
    // The runtime-parameter buffer is registered for no datagram and stays empty.
}

// One display tick. The water column is only handed to the generator here, while the other three
// send their JSON messages directly.
void CQtPingDisplayInterface::timeoutUpdateDisplay()
{
    updateWaterColumn();
    updateCrosstrack();
    updateInstallationGui();
    updateStationStatus();
}

void CQtPingDisplayInterface::setNoDataSince(const QString &strSince)
{
    // Before the first call the optional holds no value, which differs from every string. The
    // first call therefore sends a status at once, even for an empty string.
    const bool bChanged = m_oNoDataSince != strSince;
    m_oNoDataSince = strSince;
    if (bChanged)
        updateStationStatus();
}

void CQtPingDisplayInterface::updateStationStatus()
{
    if (m_oNoDataSince)
        Q_EMIT sendToPingDispWebSockets(buildStationStatusJson(*m_oNoDataSince));
}

void CQtPingDisplayInterface::updateWaterColumn()
{
    // The generator's finished signal comes before its job's thread has ended, and a ping
    // handed over in between would be dropped while still counted as pending: the water
    // column would wait for it for ever.
    if (!m_poWaterCol || !m_poGenerator || m_nWcPending != 0 || m_poGenerator->waterColumnBusy())
        return;
    const SWcJoinedPing oPing = joinWaterColumnPing(*m_poWaterCol, m_oFragments);
    if (oPing.handOver())
        handOverWaterColumn(oPing.oHead1, oPing.oHead2);
}

// Queues one joined ping with the generator. The length of head 1 serves as the pending count, and
// while it is not 0 updateWaterColumn() starts nothing new.
void CQtPingDisplayInterface::handOverWaterColumn(const QByteArray &oHead1,
                                                  const QByteArray &oHead2)
{
    m_oWcHead1 = oHead1;
    m_oWcHead2 = oHead2;
    m_nWcPending = m_oWcHead1.size();
    m_poGenerator->appendWcHead1(m_oWcHead1);
    m_poGenerator->appendWcHead2(m_oWcHead2);
    const QByteArray oInstall = newestInstallation();
    if (!oInstall.isEmpty())
        m_poGenerator->setInstallation(oInstall);
    // The trigger runs from the event loop about a millisecond later, after both heads and the
    // installation data are in place. With the generator as context object, the call is dropped if
    // the generator is destroyed first.
    if (g_bWcolNew)
        QTimer::singleShot(1, m_poGenerator, &CPingDispGenerator::triggerWcGeneration);
    else
        QTimer::singleShot(1, m_poGenerator, &CPingDispGenerator::triggerWcGenerationLeg);
}

// Returns a deep copy, so the bytes stay valid after the lock is released and the record is
// replaced.
QByteArray CQtPingDisplayInterface::newestInstallation()
{
    if (!m_poInstall)
        return QByteArray();
    // The state machine's input thread replaces records: read under the buffer's lock.
    CRtdBufferLock oLock(*m_poInstall);
    const CRtdInstallParamRecord *poRecord = m_poInstall->getNewest();
    const uint8_t *pDgm = poRecord ? poRecord->getDatagram() : nullptr;
    if (!pDgm)
        return QByteArray();
    // The record ends its text with a 0 at its last byte; the length field may claim more
    // than was received, so the copy ends at that 0.
    const uint32_t nClaimed = CRtdByteReader(pDgm, 4).u32(0);
    const size_t nText = CRtdInstallParamRecord::kNdfTextStart;
    // Also keeps the unsigned subtraction below from wrapping round when the claimed length is
    // shorter than the text's start.
    if (nClaimed <= nText)
        return QByteArray();
    const char *pText = reinterpret_cast<const char *>(pDgm) + nText;
    // If the length field claims 500 bytes of text but the 0 stands after 300, the copy holds the
    // header and 300 bytes of text, without the 0.
    const size_t nLen = nText + qstrnlen(pText, uint(nClaimed - nText));
    return QByteArray(reinterpret_cast<const char *>(pDgm), int(nLen));
}

void CQtPingDisplayInterface::updateCrosstrack()
{
    if (!m_poDepth)
        return;
    QByteArray oMessage;
    {
        // The lock covers only the building of the message. It is released before the signal is
        // emitted, so connected slots do not hold up the input thread.
        CRtdBufferLock oLock(*m_poDepth);
        logged("void CQtPingDisplayInterface::updateCrosstrack(void)", [&] {
            if (CRtdDepthRecord *poNewest = m_poDepth->getNewest())
                oMessage = buildCrossTrackJson(poNewest);
        });
    }
    if (!oMessage.isEmpty())
        Q_EMIT sendToPingDispWebSockets(oMessage);
}

void CQtPingDisplayInterface::updateInstallationGui()
{
    logged("void CQtPingDisplayInterface::updateInstallationGui(void)", [&] {
        const QByteArray oInstall = newestInstallation();
        if (!oInstall.isEmpty())
            Q_EMIT sendToPingDispWebSockets(buildInstallationJson(oInstall));
    });
}

void CQtPingDisplayInterface::updateTimeSeries(QByteArray) {}

void CQtPingDisplayInterface::readyRead()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot ends
    // here.
    auto *poSocket = qobject_cast<QUdpSocket *>(sender());
    if (!poSocket) {
        LOG4CPLUS_DEBUG(pingInterfaceLogger(),
                        "CQtPingDisplayInterface::readyRead could not match sockets");
        return;
    }
    // Reads and discards everything that is waiting. Qt does not announce further datagrams on a
    // UDP socket while an earlier one is left unread.
    while (poSocket->hasPendingDatagrams())
        poSocket->receiveDatagram();
}

void CQtPingDisplayInterface::setDepthInterval(int)
{
    LOG4CPLUS_DEBUG(pingInterfaceLogger(),
                    "CQtPingDisplayInterface::setDepthInterval - NOT IMPLEMENTED");
}

void CQtPingDisplayInterface::setWcdInterval(int)
{
    LOG4CPLUS_DEBUG(pingInterfaceLogger(),
                    "CQtPingDisplayInterface::setWcdInterval - NOT IMPLEMENTED");
}

void CQtPingDisplayInterface::timeoutDepthData()
{
    // The first of the job's three workers to finish releases the pending count, while the
    // other two still run: a record handed over then would be dropped by the busy generator
    // and stay counted as pending, and the profile would never be drawn again.
    if (!m_poDepth || !m_poGenerator || m_nDepthPending != 0 || m_poGenerator->isMpdBusy())
        return;
    PingDepthRecordPtr pCopy;
    {
        CRtdBufferLock oLock(*m_poDepth);
        // The consumer bit makes each record go to the generator once. A record with bits 1
        // becomes 5 after the hand-over; on the next tick 5 & 4 is not 0 and the slot returns. The
        // copy and the mark happen under one lock, so the mark lands on the record that was
        // copied.
        CRtdDepthRecord *poNewest = m_poDepth->getNewest();
        if (!poNewest || (poNewest->m_nConsumerBits & kDepthHandedOver))
            return;
        // The workers get a copy of their own, per-beam arrays included: the buffer may
        // overwrite the record while they read.
        pCopy = std::make_shared<const CRtdDepthRecord>(*poNewest);
        poNewest->m_nConsumerBits |= kDepthHandedOver;
    }
    // The code here tests this count only against 0; the value itself is not used as a length.
    m_nDepthPending = kDepthRecordBytes;
    m_poGenerator->appendDepth(std::move(pCopy));
    QTimer::singleShot(1, m_poGenerator, &CPingDispGenerator::triggerMPDGeneration);
}

// Called on the generator's beamIntFinished signal. Releasing the count is not enough for the next
// record to go out, as timeoutDepthData() also asks whether the generator is still busy.
void CQtPingDisplayInterface::depthFinished() { m_nDepthPending = 0; }

// Ends a job started by triggerWcGeneration(). Setting the count to 0 lets the next display tick
// look for another ping.
void CQtPingDisplayInterface::waterColumnFinished()
{
    m_oWcHead1.clear();
    m_nWcPending = 0;
}

// The counterpart for jobs started by triggerWcGenerationLeg(), connected when the new
// water-column setting is off.
void CQtPingDisplayInterface::waterColumnFinishedLeg()
{
    m_oWcHead1.clear();
    m_oWcHead2.clear();
    m_nWcPending = 0;
}
