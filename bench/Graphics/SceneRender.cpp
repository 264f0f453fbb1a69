// Frame time of a display-like scene beside a bare render of an empty scene, same size,
// same run (both clear colour and depth first): an 800 x 600 pixel overlay holding a 1024-beam flag
// line coloured by value with flags shown, four tick line sets and 50 aligned labels. "x_empty" is
// the scene's frame time over the empty render's. Needs an X server with GLX (Xvfb will do).
#include "GfxGLRenderFixture.h"

#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxShKits.h"
#include "Graphics/GfxShLine.h"
#include "Graphics/GfxVwPixelOverlay.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Times a fixed overlay scene against an empty one and reports both, with their ratio, as
// benchmark counters. The application, the GL fixture and the scene are built once by bench() and
// live in statics, so building them is not part of the timed frames. BM_SceneFrame then draws each
// scene once untimed and alternates short timed batches of the two, which exposes both to the same
// changes in machine load.
const int kWidth = 800;
const int kHeight = 600;

struct SBench {
    CGfxGLRenderFixture oFixture;
    std::unique_ptr<CGfxVwPixelOverlay> poOverlay;
    // The line's node is given pointers to these beams, the flag table and the colour map, so they
    // are kept here beside the overlay rather than as locals of bench().
    std::vector<SGfxSbFlagPoint2f> aBeams;
    SGfxSoFlagColor aFlags[2] = {{1, 0xFF0000FFu, 1}, {2, 0x00FF00FFu, 1}};
    CGfxSbHSVColorMap oMap;
    std::vector<float> aTicks;
    bool bReady = false;
    std::string sError;
};

SBench &bench()
{
    // QGuiApplication keeps references to argc and argv, so these must last as long as it does.
    // oBench is constructed after oApp and so destroyed before it.
    static int nArgc = 1;
    static char szName[] = "SceneRender";
    static char *aArgv[] = {szName, nullptr};
    static QGuiApplication oApp(nArgc, aArgv);
    static SBench oBench;
    // Set-up is tried once: later calls return the ready scene or the stored error.
    if (oBench.bReady || !oBench.sError.empty())
        return oBench;
    QString sError;
    if (!oBench.oFixture.start(kWidth, kHeight, sError)) {
        oBench.sError = sError.toStdString();
        return oBench;
    }
    initGfxLibrary(true);
    // Held by pointer so that it can be made here, after initGfxLibrary, and not along with the
    // static SBench.
    oBench.poOverlay = std::make_unique<CGfxVwPixelOverlay>();
    oBench.poOverlay->setClearColor(true);
    auto *poLine = new CGfxShFlagLine2f;
    oBench.aBeams.resize(1024);
    // x runs from 50 to about 746 and y swings between 150 and 450, inside the 800 x 600 frame.
    // Flags cycle through 0, 1 and 2.
    for (int i = 0; i < 1024; ++i)
        oBench.aBeams[i]
            = {50.0f + i * 0.68f, 300.0f + 150.0f * std::sin(i * 0.02f), std::int8_t(i % 3)};
    CGfxSoFlagLine2f *poNode = poLine->getShapeNode();
    poNode->setPoints(oBench.aBeams.data(), 1024);
    poNode->m_pFlagColors = oBench.aFlags;
    // Must match the number of entries in aFlags, as the node gets a bare pointer.
    poNode->m_clNumFlags = 2;
    poNode->m_clShowFlags = TRUE;
    poNode->m_poColorMap = &oBench.oMap;
    poNode->m_nColorByValue = 1;
    oBench.poOverlay->addNode(poLine);
    for (int nAxis = 0; nAxis < 4; ++nAxis) {
        auto *poTicks = new CGfxShLineSet;
        float aPoints[40][3];
        int aCounts[20];
        for (int t = 0; t < 20; ++t) {
            const float fAt = 40.0f + t * 36.0f;
            // Sets 0 and 1 are rows of upright ticks at y 20 and 580; sets 2 and 3 are columns of
            // level ticks at x 20 and 580. fAt runs from 40 to 724, and the factor 0.75 brings
            // that to 30 to 543 for the shorter y side.
            const bool bX = nAxis < 2;
            const float fBase = nAxis % 2 == 0 ? 20.0f : 580.0f;
            aPoints[2 * t][0] = bX ? fAt : fBase;
            aPoints[2 * t][1] = bX ? fBase : fAt * 0.75f;
            aPoints[2 * t][2] = 0.0f;
            aPoints[2 * t + 1][0] = bX ? fAt : fBase + 8.0f;
            aPoints[2 * t + 1][1] = bX ? fBase + 8.0f : fAt * 0.75f;
            aPoints[2 * t + 1][2] = 0.0f;
            // Tick t owns points 2t and 2t + 1, so 20 ticks fill the 40 points exactly.
            aCounts[t] = 2;
        }
        poTicks->setLines(aPoints, aCounts, 20);
        oBench.poOverlay->addNode(poTicks);
    }
    for (int i = 0; i < 50; ++i) {
        auto *poLabel = new CGfxShTextAligned;
        poLabel->setText(std::to_string(i * 25).c_str());
        // Ten columns by five rows: label 37 reads "925" and sits in column 7, row 3, at 545, 370.
        poLabel->setPosition(20.0f + (i % 10) * 75.0f, 40.0f + (i / 10) * 110.0f, 0.0f);
        oBench.poOverlay->addNode(poLabel);
    }
    oBench.bReady = true;
    return oBench;
}

// Returns the mean time of one frame, not the total; nFrames must be above zero.
double secondsOf(const std::function<void()> &fnFrame, int nFrames)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nFrames; ++i)
        fnFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / nFrames;
}

void BM_SceneFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    SoSeparator *poEmpty = new SoSeparator;
    // Inventor nodes start with a count of zero, and applying an action refs and unrefs its root.
    // Without this ref the first apply would delete the node; the unref after the loop frees it.
    poEmpty->ref();
    SoGLRenderAction oBare((SbViewportRegion(kWidth, kHeight)));
    auto fnEmpty = [&] {
        // Must come first, as the next step takes the GL functions from the current context.
        b.oFixture.makeCurrent();
        // A frame clears the window as the viewer's render does.
        QOpenGLFunctions *poGl = QOpenGLContext::currentContext()->functions();
        poGl->glClearColor(0, 0, 0, 0);
        poGl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        oBare.apply(poEmpty);
        b.oFixture.finish();
    };
    auto fnScene = [&] { b.oFixture.renderOnly(*b.poOverlay); };
    // One untimed frame of each keeps first-draw costs out of the sums.
    fnScene();
    fnEmpty();
    double fScene = 0, fEmpty = 0;
    for (auto _ : oState) {
        fScene += secondsOf(fnScene, 5);
        fEmpty += secondsOf(fnEmpty, 5);
    }
    poEmpty->unref();
    // The sums hold one per-frame mean for each iteration: 100 iterations at 0.002 s add up to 0.2
    // and give 2 ms. The benchmark's own time column covers ten frames per iteration, so read the
    // counters instead.
    oState.counters["ms_frame"] = fScene * 1e3 / double(oState.iterations());
    oState.counters["ms_empty"] = fEmpty * 1e3 / double(oState.iterations());
    oState.counters["x_empty"] = fEmpty > 0 ? fScene / fEmpty : 0;
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
