// A cross-track display frame beside a render of the same scene, measured in the same run
// on the process's CPU clock (the GL driver's threads included). A frame stores a new
// 1024-beam "#MPD" ping, runs update(false) (isDirty, decode, fill the shapes, scale the
// axes, lay out the text) and renders 800 x 600 into a framebuffer object; the baseline
// renders the scene without the update. "ratio" is frame over render; "core_10Hz" and
// "core_60Hz" are the share of one core a frame rate of 10 or 60 per second takes. Needs
// an X server with GLX (Xvfb will do).
#include "FrameBench.h"

#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RtdDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

using namespace rtdtest;

namespace {
const int kWidth = 800;
const int kHeight = 600;
const unsigned kBeams = 1024;

struct SBench {
    CGfxGLRenderFixture oFixture;
    std::unique_ptr<CRtdDepthBuffer> poDepth;
    std::unique_ptr<CRtdCrossTrackDecoder> poDecoder;
    std::unique_ptr<CRtdCrossTrackDisplay> poDisplay;
    uint16_t nPing = 1;
    bool bReady = false;
    std::string sError;

    void storePing()
    {
        SMpdPing p = makeMpdPing(kBeams, nPing);
        p.h.nSeconds += nPing;
        ++nPing;
        storeFrameCopy(*poDepth, buildMpd(p));
    }
};

SBench &bench()
{
    frameBenchApplication("CrossTrackFrameBench");
    static SBench b;
    if (b.bReady || !b.sError.empty())
        return b;
    if (!startFrameBench(b.oFixture, kWidth, kHeight, b.sError))
        return b;
    b.poDepth = std::make_unique<CRtdDepthBuffer>(10, "PD0_DPT_BUF", nullptr, 0, 1);
    b.poDecoder = std::make_unique<CRtdCrossTrackDecoder>("CTD0_DECODER", nullptr, 0);
    b.poDecoder->m_poDepthBuffer = b.poDepth.get();
    b.poDisplay = std::make_unique<CRtdCrossTrackDisplay>(nullptr);
    b.poDisplay->setDecoder(b.poDecoder.get());
    b.poDisplay->setNumHeads(1);
    b.poDisplay->setDepthTextVisible(true);
    b.poDisplay->setActive();
    b.storePing();
    b.storePing();
    b.poDisplay->update(false);
    b.bReady = true;
    return b;
}

void BM_CrossTrackFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    const double fFrameMs
        = measureUpdateAgainstDraw(oState, b.oFixture, *b.poDisplay, nullptr, [&] {
              b.storePing();
              if (!b.poDisplay->update(false))
                  oState.SkipWithError("a stored ping was not decoded");
          });
    oState.counters["core_60Hz"] = fFrameMs * 60.0 / 1e3;
    oState.counters["cores"] = double(std::thread::hardware_concurrency());
}
BENCHMARK(BM_CrossTrackFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
