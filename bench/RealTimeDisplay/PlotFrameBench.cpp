// A frame of each chart display beside a render of the same scene, measured in the same run
// on the process's CPU clock (the GL driver's threads included), as the cross-track frame
// bench does. Beam intensity: a 1024-beam "#MPD" ping decoded by the record path (as the
// ping-image worker does) and update(true); scope: a 1024-sample "#MSC" stored and
// update(false); profile: a 2000-sample "#SVP" stored and update(false). Each then renders
// 800 x 600 into a framebuffer object; the baseline renders without the update. "ratio" is
// frame over render; "core_10Hz" the share of one core ten frames a second take. Needs an X
// server with GLX (Xvfb will do).
#include "FrameBench.h"

#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdSVPBuffer.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeBuffer.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"
#include "RtdDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace rtdtest;

namespace {
const int kWidth = 800;
const int kHeight = 600;

struct SBench {
    CGfxGLRenderFixture oFixture;
    CRtdDepthBuffer oDepth{10, "PD0_DPT_BUF", nullptr, 0, 1};
    CRtdScopeBuffer oScope{1, "PD0_SCP_BUF", nullptr, 0};
    CRtdSVPBuffer oSvp{10, "PD0_SVP_BUF", nullptr, 0, 1};
    std::unique_ptr<CRtdBeamIntensityDecoder> poBeamDecoder;
    std::unique_ptr<CRtdScopeDecoder> poScopeDecoder;
    std::unique_ptr<CRtdSVPDecoder> poSvpDecoder;
    std::unique_ptr<CRtdBeamIntensityDisplay> poBeam;
    std::unique_ptr<CRtdScopeDisplay> poScope;
    std::unique_ptr<CRtdSVPDisplay> poSvp;
    uint16_t nPing = 1;
    bool bReady = false;
    std::string sError;

    void beamFrame()
    {
        SMpdPing p = makeMpdPing(1024, nPing++);
        for (size_t j = 0; j < p.aBeams.size(); ++j)
            p.aBeams[j].nMethod = uint8_t(j % 3);
        storeFrameCopy(oDepth, buildMpd(p));
        CRtdBufferLock oLock(oDepth);
        CRtdDepthRecord oRecord(*oDepth.getNewest());
        poBeamDecoder->decodeRecord(&oRecord);
        poBeam->update(true);
    }
    void scopeFrame()
    {
        SMsc a;
        a.fNominalRange = 0.01f;
        a.nDetectedRange = uint16_t(300 + nPing++ % 200);
        a.aSamples.resize(1024);
        for (unsigned i = 0; i < 1024; ++i)
            a.aSamples[i] = SScopeSample{int8_t(-100 + int(i % 64)), int8_t(-90), int16_t(i)};
        storeFrameCopy(oScope, buildMsc(a));
        poScope->update(false);
    }
    void svpFrame()
    {
        SSvpNdf a;
        a.nProfileTime = 1700000000u + nPing++;
        a.aSamples.resize(2000);
        for (unsigned i = 0; i < 2000; ++i)
            a.aSamples[i] = SSvpNdfSample{float(i) * 6.0f, 1480.0f + float(i % 50)};
        storeFrameCopy(oSvp, buildSvpNdf(a));
        poSvp->update(false);
    }
};

SBench &bench()
{
    frameBenchApplication("PlotFrameBench");
    static SBench b;
    if (b.bReady || !b.sError.empty())
        return b;
    if (!startFrameBench(b.oFixture, kWidth, kHeight, b.sError))
        return b;
    b.poBeamDecoder = std::make_unique<CRtdBeamIntensityDecoder>("BID0_DECODER", nullptr, 0);
    b.poScopeDecoder = std::make_unique<CRtdScopeDecoder>("SCD0_DECODER", nullptr, 0);
    b.poScopeDecoder->m_poScopeBuffer = &b.oScope;
    b.poSvpDecoder = std::make_unique<CRtdSVPDecoder>("SVD0_DECODER", nullptr, 0);
    b.poSvpDecoder->m_poSVPBuffer = &b.oSvp;
    b.poBeam = std::make_unique<CRtdBeamIntensityDisplay>(nullptr);
    b.poBeam->setDecoder(b.poBeamDecoder.get());
    b.poScope = std::make_unique<CRtdScopeDisplay>(nullptr);
    b.poScope->setDecoder(b.poScopeDecoder.get());
    b.poSvp = std::make_unique<CRtdSVPDisplay>(nullptr);
    b.poSvp->setDecoder(b.poSvpDecoder.get());
    for (CRtdDisplay *po :
         {static_cast<CRtdDisplay *>(b.poBeam.get()), static_cast<CRtdDisplay *>(b.poScope.get()),
          static_cast<CRtdDisplay *>(b.poSvp.get())}) {
        po->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
        po->setActive();
    }
    b.bReady = true;
    return b;
}

void measure(benchmark::State &oState, const std::function<void()> &fnUpdate, CGfxVpViewport &oView)
{
    measureUpdateAgainstDraw(oState, bench().oFixture, oView, nullptr, fnUpdate);
}

void BM_BeamIntensityFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady)
        return oState.SkipWithError(b.sError.c_str());
    measure(
        oState, [&] { b.beamFrame(); }, *b.poBeam);
}

void BM_ScopeFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady)
        return oState.SkipWithError(b.sError.c_str());
    measure(
        oState, [&] { b.scopeFrame(); }, *b.poScope);
}

void BM_SvpFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady)
        return oState.SkipWithError(b.sError.c_str());
    measure(
        oState, [&] { b.svpFrame(); }, *b.poSvp);
}

BENCHMARK(BM_BeamIntensityFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScopeFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SvpFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
