// Hands arbitrary bytes to the store of every real-time buffer, in both framing flags and
// with the integrity switch on and off, then runs the readers and the debug dumps.
#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdHeightBuffer.h"
#include "RealTimeDisplay/RtdInstallParamBuffer.h"
#include "RealTimeDisplay/RtdPositionBuffer.h"
#include "RealTimeDisplay/RtdRuntimeParamBuffer.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdSingleDepthBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kAllDebug = 0x1F17;

// One set of buffers serves the whole run, so records stored for one input are still there for the
// next until a clear. apAll owns every buffer, and the typed pointers are views into it that let
// readBack() call readers the base class does not offer.
struct SBuffers {
    rtdfuzz::CRtdNullLogger oLog;
    std::vector<std::unique_ptr<CRtdBuffer>> apAll;
    CRtdDepthBuffer *apDepth[2];
    CRtdAttitudeBuffer *apAttitude[2];
    CRtdInstallParamBuffer *apInstall[2];
    CRtdSVPBuffer *apSvp[2];
    CRtdHeightBuffer *poHeight;
    CRtdPositionBuffer *poPosition;
    CRtdRuntimeParamBuffer *poRuntime;
    CRtdPingInfoBuffer *poPingInfo;
    CRtdScopeBuffer *poScope;
    CRtdSonarImageBuffer *poImage;
    CRtdSingleDepthBuffer *poSingle;

    // Taking the arguments by value lets a literal such as "DPT" arrive as a plain const char
    // pointer. Ownership passes to apAll, so the returned pointer must not be deleted.
    template <typename B, typename... A>
    B *make(A... args)
    {
        B *p = new B(args...);
        apAll.emplace_back(p);
        return p;
    }

    SBuffers()
    {
        // The array index is also the framing flag given to the constructor: apDepth[0] is built
        // with 0 and apDepth[1] with 1.
        for (int bNdf = 0; bNdf < 2; ++bNdf) {
            apDepth[bNdf] = make<CRtdDepthBuffer>(3u, "DPT", &oLog, kAllDebug, bNdf);
            apAttitude[bNdf] = make<CRtdAttitudeBuffer>(3u, "ATT", &oLog, kAllDebug, bNdf);
            apInstall[bNdf] = make<CRtdInstallParamBuffer>(2u, "IP", &oLog, kAllDebug, bNdf);
            apSvp[bNdf] = make<CRtdSVPBuffer>(2u, "SVP", &oLog, kAllDebug, bNdf);
        }
        poHeight = make<CRtdHeightBuffer>(3u, "HGT", &oLog, kAllDebug);
        poPosition = make<CRtdPositionBuffer>(3u, "POS", &oLog, kAllDebug);
        poRuntime = make<CRtdRuntimeParamBuffer>(2u, "RP", &oLog, kAllDebug);
        poPingInfo = make<CRtdPingInfoBuffer>(2u, "PIF", &oLog, kAllDebug);
        poScope = make<CRtdScopeBuffer>(1u, "SCP", &oLog, kAllDebug);
        poImage = make<CRtdSonarImageBuffer>(3u, "SID", &oLog, kAllDebug);
        poSingle = make<CRtdSingleDepthBuffer>(3u, "SGL", &oLog, kAllDebug);
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Built on the first call and never deleted, so no buffer destructor runs at exit.
SBuffers &buffers()
{
    static SBuffers *s_poBuffers = [] {
        // The attitude buffer reads and writes gui.ini: keep it out of the user's folder.
        const QString strDir = QDir::tempPath() + QStringLiteral("/vdsx-rtd-fuzz-")
                               + QString::number(QCoreApplication::applicationPid());
        // The process id in the path gives fuzzers running side by side a folder each. The
        // variable has to be set before the buffers are built below.
        QDir().mkpath(strDir);
        qputenv("ProgramData", strDir.toUtf8());
        qInstallMessageHandler(quiet);
        return new SBuffers;
    }();
    return *s_poBuffers;
}

// The values read are thrown away; what counts is that each reader gets through whatever the
// stores kept, including nothing at all.
void readBack(SBuffers &s)
{
    float a = 0, b = 0;
    for (CRtdDepthBuffer *p : s.apDepth) {
        p->getRangeComputedAcross(a, b, true);
        unsigned long long t0 = 0, t1 = 0;
        p->getRangeTimeNDF(t0, t1);
        // No newest record is a normal outcome here, for instance when nothing has been kept since
        // the last clear.
        if (CRtdDepthRecord *r = p->getNewest()) {
            unsigned h = 0, j = 0;
            r->getCenterBeam(h, j);
            r->getComputedDepth(h, j);
            r->getNadirBeam(h, j);
        }
    }
    for (CRtdAttitudeBuffer *p : s.apAttitude)
        p->getRangeTime(a, b);
    for (CRtdInstallParamBuffer *p : s.apInstall) {
        for (uint32_t i = 0; i < p->getCount(); ++i) {
            const CRtdInstallParamRecord *r = p->getAt(i);
            unsigned n = 0;
            r->getIntParam("FX1", &n);
            r->getFloatParam("=", &a);
            r->getVersionText();
            // std::logic_error covers both std::invalid_argument and std::out_of_range; any other
            // exception still ends the run. The try sits inside the loop, so one bad record does
            // not keep the later ones from being read.
            try {
                r->getGroupFloatParam(":", ";", &a);
            } catch (const std::logic_error &) {
                // Values that are no number are the caller's to catch.
            }
        }
    }
    for (CRtdSVPBuffer *p : s.apSvp)
        p->getCurrentSVP();
    s.poRuntime->getRecord();
    s.poPingInfo->getRecord();
    char c0 = 0, c1 = 0;
    s.poImage->getRangeAmplitude(c0, c1);
    unsigned u0 = 0, u1 = 0;
    s.poSingle->getRangeDepth(u0, u1);
    int i0 = 0, i1 = 0;
    s.poHeight->getRangeHeight(i0, i1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SBuffers &s = buffers();
    // The length's parity picks the switch, so no input byte is spent on it: 26 bytes run with it
    // off, 27 with it on.
    const bool bCheck = (nSize & 1) != 0;
    for (const std::unique_ptr<CRtdBuffer> &p : s.apAll) {
        // Set anew before each store, because the buffers outlive the input and would otherwise
        // keep the previous setting.
        p->setCheckDgm(bCheck);
        // Every store gets its own pool block, as the state machine hands them out; a
        // buffer that keeps the block frees it later.
        rtdfuzz::storeCopy(*p, pData, nSize);
        p->dump();
    }
    readBack(s);
    // Clearing comes after the readers, so they still see this input's records. Lengths 0, 13 and
    // 26 clear; after a length such as 14 the records stay, and later inputs are stored on top of
    // them.
    if (nSize % 13 == 0)
        for (const std::unique_ptr<CRtdBuffer> &p : s.apAll)
            p->clear();
    return 0;
}
