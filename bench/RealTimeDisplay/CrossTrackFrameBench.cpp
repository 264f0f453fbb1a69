// A cross-track display frame beside a render of the same scene, measured in the same run
// on the process's CPU clock (the GL driver's threads included). A frame stores a new
// 1024-beam "#MPD" ping, runs update(false) (isDirty, decode, fill the shapes, scale the
// axes, lay out the text) and renders 800 x 600 into a framebuffer object; the baseline
// renders the scene without the update. "ratio" is frame over render; "core_10Hz" and
// "core_60Hz" are the share of one core a frame rate of 10 or 60 per second takes. Needs
// an X server with GLX (Xvfb will do).
#include "DepthFrameBench.h"

#include "RealTimeDisplay/RtdCrossTrackDecoder.h"
#include "RealTimeDisplay/RtdCrossTrackDisplay.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

namespace {
const int kWidth = 800;
const int kHeight = 600;
const unsigned kBeams = 1024;

struct SBench : SDepthFrameBench<CRtdCrossTrackDecoder, CRtdCrossTrackDisplay> {
    void storePing() { storeNextPing(kBeams, nullptr); }
};

void setUp(SBench &b)
{
    b.makeDisplay("CTD0_DECODER");
    // The display's own update decodes the buffer's newest ping.
    b.poDecoder->m_poDepthBuffer = b.poDepth.get();
    b.poDisplay->setNumHeads(1);
    b.poDisplay->setDepthTextVisible(true);
    b.poDisplay->setActive();
    b.storePing();
    b.storePing();
    b.poDisplay->update(false);
}

void BM_CrossTrackFrame(benchmark::State &oState)
{
    SBench *poBench = frameBench(oState, "CrossTrackFrameBench", kWidth, kHeight, &setUp);
    if (!poBench)
        return;
    SBench &b = *poBench;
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
