// A time-series display frame beside a render of the same scene, measured in the same run
// on the process's CPU clock. Both layers hold full series (1800 points: four beam depths on
// Y1, pitch and roll on Y2). A frame stores one "#MPD" and one "#SKM" 200 ms after the last,
// runs update(false) (change questions, decode of the shown types, curves, time and y axes,
// margins, legends) and renders 800 x 600 into a framebuffer object; the baseline renders
// the scene without the update. "ratio" is frame over render (target at most 1.5);
// "core_10Hz" is the share of one core ten frames a second take. Needs an X server with GLX
// (Xvfb will do).
#include "FrameBench.h"

#include "RealTimeDisplay/RtdAttitudeBuffer.h"
#include "RealTimeDisplay/RtdCoordsS2F.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdTimeSeriesDecoder.h"
#include "RealTimeDisplay/RtdTimeSeriesDisplay.h"
#include "RtdDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

using namespace rtdtest;

namespace {
const int kWidth = 800;
const int kHeight = 600;
const unsigned kBeams = 256;
const uint32_t kStepMs = 200;

struct SBench {
    CGfxGLRenderFixture oFixture;
    std::unique_ptr<CRtdDepthBuffer> poDepth;
    std::unique_ptr<CRtdAttitudeBuffer> poAttitude;
    std::unique_ptr<CRtdTimeSeriesDecoder> poDecoder;
    std::unique_ptr<CRtdTimeSeriesDisplay> poDisplay;
    uint16_t nPing = 1;
    uint64_t nMs = 0;
    bool bReady = false;
    std::string sError;

    void store()
    {
        nMs += kStepMs;
        const auto nSeconds = uint32_t(nMs / 1000);
        const auto nNanos = uint32_t(nMs % 1000) * 1000000u;
        SMpdPing p = makeMpdPing(kBeams, nPing++);
        p.h.nSeconds += nSeconds;
        p.h.nNanoSeconds = nNanos;
        const float fDrift = 2.0f * std::sin(float(nMs) * 1e-4f);
        for (SMpdBeam &b : p.aBeams)
            b.fDepth += fDrift;
        storeFrameCopy(*poDepth, buildMpd(p));
        SSkm s;
        s.h.nSeconds += nSeconds;
        s.h.nNanoSeconds = nNanos;
        SSkmSample o;
        o.nSeconds += nSeconds;
        o.nNanoSeconds = nNanos;
        o.fPitch = 3.0f * std::sin(float(nMs) * 1e-3f);
        o.fRoll = 5.0f * std::cos(float(nMs) * 1e-3f);
        s.aSamples.push_back(o);
        storeFrameCopy(*poAttitude, buildSkm(s));
    }
};

SBench &bench()
{
    frameBenchApplication("TimeSeriesFrameBench");
    static SBench b;
    if (b.bReady || !b.sError.empty())
        return b;
    if (!startFrameBench(b.oFixture, kWidth, kHeight, b.sError))
        return b;
    b.poDepth = std::make_unique<CRtdDepthBuffer>(50, "PD0_DPT_BUF", nullptr, 0, 1);
    b.poAttitude = std::make_unique<CRtdAttitudeBuffer>(60, "PD0_ATT_BUF", nullptr, 0, 1);
    b.poDecoder = std::make_unique<CRtdTimeSeriesDecoder>("TSD0_DECODER", nullptr, 0);
    b.poDecoder->m_poDepthBuffer = b.poDepth.get();
    b.poDecoder->m_poAttitudeBuffer = b.poAttitude.get();
    b.poDisplay = std::make_unique<CRtdTimeSeriesDisplay>(nullptr);
    b.poDisplay->setDecoder(b.poDecoder.get());
    b.poDisplay->setYAxisDataType(0, 0);
    b.poDisplay->setActive();
    // Full series: the decoder keeps the newest 1800 points of each.
    for (unsigned i = 0; i < CRtdTimeSeriesDecoder::kPoints + 10; ++i) {
        b.store();
        b.poDisplay->update(false);
    }
    if (CRtdTimeSeriesDecoder::getSeries(9)->getCount() < CRtdTimeSeriesDecoder::kPoints
        || CRtdTimeSeriesDecoder::getSeries(20)->getCount() < CRtdTimeSeriesDecoder::kPoints) {
        b.sError = "the series did not fill";
        return b;
    }
    b.bReady = true;
    return b;
}

void BM_TimeSeriesFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    measureUpdateAgainstDraw(oState, b.oFixture, *b.poDisplay, nullptr, [&] {
        b.store();
        if (!b.poDisplay->update(false))
            oState.SkipWithError("a stored record was not decoded");
    });
    oState.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_TimeSeriesFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
