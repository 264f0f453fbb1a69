#pragma once

#include "QtPingDisplay/QtSnrImgDispFsm.h"
#include "RealTimeDisplay/RtdSonarConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace gcn {
class ILogger;
}
class CRtdDepthBuffer;
class CRtdSonarImageBuffer;
class CRtdSonarImageDecoder;
class CRtdSonarImageDisplay;

// The seabed-image chain: its buffer "SID0_BUF", decoder "SID0_DEC", state machine and
// display, and the configure sentence ("$VTDSX,27") built from what the display holds. GUI
// thread only; the machine's jobs run on its own thread.
class CQtSnrImgDispIntrfac
{
public:
    static constexpr unsigned kBufferCapacity = 300;
    // The cell capacity of a sonar-image record: the sentence never asks for more.
    static constexpr std::uint32_t kMaxColumns = 3000;
    static constexpr std::size_t kSentenceSize = 100;

    CQtSnrImgDispIntrfac(gcn::ILogger *poLogger, uint8_t nTraceFlags);
    ~CQtSnrImgDispIntrfac();
    CQtSnrImgDispIntrfac(const CQtSnrImgDispIntrfac &) = delete;
    CQtSnrImgDispIntrfac &operator=(const CQtSnrImgDispIntrfac &) = delete;

    void start();
    void stop();
    void close();
    void clear();
    void setSetup(const SSnrImgDispSetup &oSetup);
    void restart();
    // Builds the sentence and hands it to the machine with the delay; nothing without a
    // display.
    void sendConfigure(int nDelayMs);
    // The same, but nothing when the sentence says what the one last handed over said and the
    // machine has dropped none since: a resize or a settings page that changes nothing the
    // sentence carries does not configure the unit again.
    void sendConfigureIfChanged(int nDelayMs);
    // The 100 zero-padded bytes of the sentence; false without a display.
    bool buildConfigure(char (&acSentence)[kSentenceSize]) const;
    CRtdSonarImageDisplay *getDisplay(bool bCreate);
    // The reflectivity range of the newest depth record; false without a depth buffer or
    // record.
    bool getRangeComputedReflectivity(float &fMin, float &fMax);
    void setDepthBuffer(CRtdDepthBuffer *poBuffer) { m_poDepthBuffer = poBuffer; }
    CRtdDepthBuffer *depthBuffer() const { return m_poDepthBuffer; }

    const SSnrImgDispSetup &setup() const { return m_oSetup; }
    CQtSnrImgDispFsm *fsm() const { return m_poFsm.get(); }
    CRtdSonarImageBuffer *buffer() const { return m_poBuffer.get(); }
    CRtdSonarImageDecoder *decoder() const { return m_poDecoder.get(); }

private:
    void send(int nDelayMs, bool bOnlyIfChanged);

    std::unique_ptr<CQtSnrImgDispFsm> m_poFsm;
    SSnrImgDispSetup m_oSetup;
    gcn::ILogger *m_poLogger;
    std::unique_ptr<CRtdSonarImageBuffer> m_poBuffer;
    std::unique_ptr<CRtdSonarImageDecoder> m_poDecoder;
    std::unique_ptr<CRtdSonarImageDisplay> m_poDisplay;
    CRtdSonarConfig m_oSonarConfig;
    CRtdDepthBuffer *m_poDepthBuffer = nullptr;
    // The sentence last handed to the machine, and the machine's dropped count then; a new
    // set-up or a close forgets it.
    std::string m_strLastSent;
    std::uint64_t m_nDroppedAtLastSent = 0;
};
