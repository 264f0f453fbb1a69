/*
 * Owns the seabed-image chain and the configure sentence sent for it. The constructor wires
 * buffer, decoder, state machine and display together with raw pointers, and the destructor takes
 * them down with the machine first. Starts, stops and sounder changes are passed on to the
 * machine, while the sentence is built from the display's current values and remembered, so that
 * an unchanged one can be held back. The depth buffer is only borrowed and is read under its lock.
 */
#include "QtPingDisplay/QtSnrImgDispIntrfac.h"

#include "RealTimeDisplay/RtdBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"

#include <QThread>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kSonarDebugFlags = 16;

log4cplus::Logger &interfaceLogger()
{
    static log4cplus::Logger oLogger
        = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("SonarDispIF"));
    return oLogger;
}

} // namespace

CQtSnrImgDispIntrfac::CQtSnrImgDispIntrfac(gcn::ILogger *poLogger, uint8_t nTraceFlags)
    : m_poLogger(poLogger)
{
    // The graphics set-up without the shared font, and the display's node classes.
    rtdInitClasses();
    m_poBuffer = std::make_unique<CRtdSonarImageBuffer>(kBufferCapacity, "SID0_BUF", m_poLogger,
                                                        kSonarDebugFlags);
    m_poDecoder = std::make_unique<CRtdSonarImageDecoder>("SID0_DEC", m_poLogger, kSonarDebugFlags);
    m_poDecoder->m_poSonarBuffer = m_poBuffer.get();
    m_poFsm = std::make_unique<CQtSnrImgDispFsm>();
    m_poFsm->setupFsm("SID0_FSM", CQtSnrImgDispFsm::StateIdle, m_poLogger, nTraceFlags);
    m_poFsm->registerBuffer(m_poBuffer.get(), CQtSnrImgDispFsm::SigSonarImage);
    // The buffer is registered before the thread starts, so the machine has it from its first job.
    m_poFsm->start(QThread::NormalPriority);
    m_poDisplay = std::make_unique<CRtdSonarImageDisplay>(m_poLogger);
    m_poDisplay->setDecoder(m_poDecoder.get());
    m_poDisplay->setColorCode(1);
}

CQtSnrImgDispIntrfac::~CQtSnrImgDispIntrfac()
{
    // The machine goes first because it holds the raw buffer pointer. Left to the members' own
    // order, the machine, declared first, would be destroyed last, after the buffer.
    if (m_poFsm)
        m_poFsm->stop();
    m_poFsm.reset();
    m_poDisplay.reset();
    m_poDecoder.reset();
    m_poBuffer.reset();
}

// A sentence handed over while the machine was not active went nowhere: the first one after
// a start or a stop goes whatever it says.
void CQtSnrImgDispIntrfac::start()
{
    m_strLastSent.clear();
    if (m_poFsm)
        m_poFsm->activate();
}

void CQtSnrImgDispIntrfac::stop()
{
    m_strLastSent.clear();
    if (m_poFsm)
        m_poFsm->deactivate();
}

void CQtSnrImgDispIntrfac::close()
{
    m_strLastSent.clear();
    // With the three numbers zeroed, the manager's comparison takes the same sounder as a new one
    // when it is set up again.
    m_oSetup.nModel = 0;
    m_oSetup.nSerial = 0;
    m_oSetup.nKind = 0;
    if (m_poFsm)
        m_poFsm->close();
}

void CQtSnrImgDispIntrfac::clear()
{
    if (m_poBuffer)
        m_poBuffer->clear();
    if (m_poDecoder)
        m_poDecoder->reset();
}

void CQtSnrImgDispIntrfac::setSetup(const SSnrImgDispSetup &oSetup)
{
    m_oSetup = oSetup;
    m_strLastSent.clear();
    if (m_poFsm)
        m_poFsm->open(oSetup);
}

void CQtSnrImgDispIntrfac::restart()
{
    stop();
    clear();
    start();
}

bool CQtSnrImgDispIntrfac::buildConfigure(char (&acSentence)[kSentenceSize]) const
{
    std::memset(acSentence, 0, kSentenceSize);
    if (!m_poDisplay)
        return false;
    const CRtdSonarImageDisplay &d = *m_poDisplay;
    std::uint32_t nRows = 0;
    std::uint32_t nColumns = 0;
    d.getImageSize(nRows, nColumns);
    int nAmplMin = 0;
    int nAmplMax = 0;
    d.getAmplMin(nAmplMin);
    d.getAmplMax(nAmplMax);
    // The column count is capped: a display 3500 columns wide asks for 3000. The active field is
    // inverted, 0 for an active display. The rest of the array stays zero from the memset, which
    // matters because send() passes on all 100 bytes.
    std::snprintf(acSentence, kSentenceSize, "$VTDSX,27,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n",
                  int(d.m_nSentenceValue), d.isActive() ? 0 : 1,
                  int(std::min(nColumns, kMaxColumns)), int(d.m_nAcrossMin), int(d.m_nAcrossMax),
                  int(static_cast<std::int8_t>(d.m_nSentenceFlag)), nAmplMin, nAmplMax, 0);
    return true;
}

void CQtSnrImgDispIntrfac::sendConfigure(int nDelayMs) { send(nDelayMs, false); }

void CQtSnrImgDispIntrfac::sendConfigureIfChanged(int nDelayMs) { send(nDelayMs, true); }

void CQtSnrImgDispIntrfac::send(int nDelayMs, bool bOnlyIfChanged)
{
    if (!m_poFsm || !m_poDisplay)
        return;
    char acSentence[kSentenceSize];
    if (!buildConfigure(acSentence))
        return;
    const std::string strSentence(acSentence);
    // The same text still goes out when the machine's dropped count has moved, since the copy last
    // handed over may be among the lost ones.
    if (bOnlyIfChanged && strSentence == m_strLastSent
        && m_poFsm->droppedSends() == m_nDroppedAtLastSent)
        return;
    m_strLastSent = strSentence;
    // Read before the send: if the machine drops this very sentence, the count differs at the next
    // call and the sentence goes again.
    m_nDroppedAtLastSent = m_poFsm->droppedSends();
    m_poFsm->send(acSentence, int(kSentenceSize), nDelayMs);
}

CRtdSonarImageDisplay *CQtSnrImgDispIntrfac::getDisplay(bool bCreate)
{
    if (!m_poDisplay && bCreate) {
        m_poDisplay = std::make_unique<CRtdSonarImageDisplay>(nullptr);
        m_poDisplay->setDecoder(m_poDecoder.get());
    }
    return m_poDisplay.get();
}

bool CQtSnrImgDispIntrfac::getRangeComputedReflectivity(float &fMin, float &fMax)
{
    if (!m_poDepthBuffer)
        return false;
    try {
        // The lock is held from finding the record until its values are read, so the record cannot
        // be replaced in between.
        CRtdBufferLock oLock(*m_poDepthBuffer);
        CRtdDepthRecord *r = m_poDepthBuffer->getNewest();
        if (!r)
            return false;
        r->getRangeComputedReflectivity(fMin, fMax);
        return true;
    } catch (...) {
        LOG4CPLUS_WARN(interfaceLogger(), "***EXCEPTION***");
    }
    return false;
}
