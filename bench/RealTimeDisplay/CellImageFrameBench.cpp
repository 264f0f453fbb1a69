// The cell-image displays' frames beside renders of the same scenes, measured in the same
// run on the process's CPU clock (the GL driver's threads included): the seabed image 800 x
// 600 at cell size 1 (a frame stores a new 800-cell row, runs update(false) and renders) and
// the CCD image of 100 pings by 1024 beams (a frame stores a new ping, runs update() and
// renders). The baselines render the scenes without the update; "ratio" is frame over render.
// Needs an X server with GLX (Xvfb will do).
#include "FrameBench.h"

#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCCDDisplay.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RtdDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace rtdtest;

namespace {
const int kWidth = 800;
const int kHeight = 600;

struct SBench {
    CGfxGLRenderFixture oFixture;
    std::unique_ptr<CRtdSonarImageBuffer> poSonarBuffer;
    std::unique_ptr<CRtdSonarImageDecoder> poSonarDecoder;
    std::unique_ptr<CRtdSonarImageDisplay> poSonar;
    std::unique_ptr<CRtdDepthBuffer> poDepth;
    std::unique_ptr<CRtdCCDDecoder> poCcdDecoder;
    std::unique_ptr<CRtdCCDDisplay> poCcd;
    uint16_t nPing = 1;
    bool bReady = false;
    std::string sError;

    void storeRow()
    {
        SSonarImageLine a;
        a.h.nCounter = nPing++;
        a.aCells.resize(kWidth);
        for (int i = 0; i < kWidth; ++i)
            a.aCells[size_t(i)] = int8_t(-70 + (i * 7 + nPing * 3) % 60);
        storeFrameCopy(*poSonarBuffer, buildSonarImage(a));
    }
    void storePing()
    {
        SMpdPing p = makeMpdPing(1024, nPing);
        p.h.nSeconds += nPing;
        ++nPing;
        storeFrameCopy(*poDepth, buildMpd(p));
    }
};

SBench &bench()
{
    frameBenchApplication("CellImageFrameBench");
    static SBench b;
    if (b.bReady || !b.sError.empty())
        return b;
    if (!startFrameBench(b.oFixture, kWidth, kHeight, b.sError))
        return b;
    b.poSonarBuffer = std::make_unique<CRtdSonarImageBuffer>(300, "SID0_BUF", nullptr, 0);
    b.poSonarDecoder = std::make_unique<CRtdSonarImageDecoder>("SID0_DEC", nullptr, 0);
    b.poSonarDecoder->m_poSonarBuffer = b.poSonarBuffer.get();
    b.poSonar = std::make_unique<CRtdSonarImageDisplay>(nullptr);
    b.poSonar->setDecoder(b.poSonarDecoder.get());
    b.poSonar->setColorCode(1);
    b.poSonar->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
    b.poSonar->setActive();
    for (int n = 0; n < kHeight; ++n)
        b.storeRow();
    b.poSonar->update(false);
    b.poDepth = std::make_unique<CRtdDepthBuffer>(10, "PD0_DPT_BUF", nullptr, 0, 1);
    b.poCcdDecoder = std::make_unique<CRtdCCDDecoder>("CCD0_DECODER", nullptr, 0);
    b.poCcdDecoder->m_poDepthBuffer = b.poDepth.get();
    b.poCcd = std::make_unique<CRtdCCDDisplay>(nullptr);
    b.poCcd->setDecoder(b.poCcdDecoder.get());
    b.poCcd->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
    b.poCcd->setActive();
    for (int n = 0; n < 100; ++n)
        b.storePing();
    b.poCcd->update();
    b.bReady = true;
    return b;
}

void BM_SeabedFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    measureUpdateAgainstDraw(oState, b.oFixture, *b.poSonar, nullptr, [&] {
        b.storeRow();
        if (!b.poSonar->update(false))
            oState.SkipWithError("a stored row was not decoded");
    });
}
BENCHMARK(BM_SeabedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CcdFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    measureUpdateAgainstDraw(oState, b.oFixture, *b.poCcd, nullptr, [&] {
        b.storePing();
        if (!b.poCcd->update())
            oState.SkipWithError("a stored ping was not decoded");
    });
}
BENCHMARK(BM_CcdFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
