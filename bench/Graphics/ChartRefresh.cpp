// One refresh of a real-time plot beside a bare render of an empty scene, same size (800 x 600,
// into a framebuffer object), same run. A refresh advances the series data, re-ranges the four
// axes, updates the graphics (the axes measure every tick label again) and renders. "x_empty"
// is the refresh time over the empty render's; the target for the demo plot (two series of
// 600 points, legends, clock labels) is at most 10. The second benchmark is a plot of 25
// series of 1800 points. Needs an X server with GLX (Xvfb will do).
#include "GfxGLRenderFixture.h"

#include "Graphics/GclAxis.h"
#include "Graphics/GclCoords.h"
#include "Graphics/GclLegend.h"
#include "Graphics/GclLineStyle.h"
#include "Graphics/GclPlot.h"
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxShLine.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
const int kWidth = 800;
const int kHeight = 600;

// A plot like the demo's: nSeries clock-time series on the left axis, a flag line on the
// right one, both legends shown.
class CBenchPlot : public CGclPlot
{
public:
    CBenchPlot(int nSeries, int nPoints) : m_nPoints(nPoints), m_aFlags(std::size_t(nPoints))
    {
        for (int nAxis = 0; nAxis < 4; ++nAxis) {
            createAxis(nAxis, true);
            setAxisVisible(nAxis, true, false);
            setGridVisible(nAxis, true);
        }
        CGclAxisStyle oClock;
        oClock.m_nLabelFormat = 4;
        setAxisStyle(0, oClock, false);
        setAxisStyle(1, oClock, false);
        setLabelText(4, "Heave", false);
        setLabelText(5, "Roll", false);
        for (int i = 0; i < nSeries; ++i) {
            m_vpoCoords.push_back(std::make_unique<CGclCoordsS2F>(unsigned(nPoints)));
            addSeries(0, i, ("Series " + std::to_string(i)).c_str(), kLine2f, nullptr, true);
            CGclLineStyle oStyle;
            oStyle.m_nColor = 0x30C0FF00u + std::uint32_t(i) * 0x09000000u;
            setSeriesStyle(0, i, oStyle);
        }
        addSeries(1, 100, "Roll", kFlagLine2f, nullptr, true);
        static_cast<CGfxShFlagLine2f *>(getShape(1, 100))
            ->getShapeNode()
            ->setPoints(m_aFlags.data(), nPoints);
        setLegendVisible(true, 0);
        setLegendVisible(true, 1);
        fill();
        for (int i = 0; i < nSeries; ++i)
            setSeriesData(0, i, m_vpoCoords[std::size_t(i)]->data(), nPoints);
        updateGraphics();
    }

    void advance()
    {
        m_fTime += 1.0;
        fill();
        const float fStart = float(m_fTime), fEnd = float(m_fTime + m_nPoints - 1);
        float fMin = 0, fMax = 0;
        m_vpoCoords[0]->getYRange(fMin, fMax);
        autoRange(0, fStart, fEnd, false);
        autoRange(1, fStart, fEnd, false);
        autoRange(2, fMin, fMax, false);
        autoRange(3, -4.0f, 4.0f, false);
        updateGraphics();
    }

private:
    void fill()
    {
        for (std::size_t s = 0; s < m_vpoCoords.size(); ++s) {
            CGclCoordsS2F &rCoords = *m_vpoCoords[s];
            for (int i = 0; i < m_nPoints; ++i) {
                const double t = m_fTime + i;
                rCoords[unsigned(i)] = SGfxSbPoint2f{float(t), float(std::sin(t / 40.0 + s))};
            }
        }
        for (int i = 0; i < m_nPoints; ++i) {
            m_aFlags[std::size_t(i)].x = float(m_fTime + i);
            m_aFlags[std::size_t(i)].y = float(4.0 * std::sin((m_fTime + i) / 25.0));
        }
    }

    int m_nPoints;
    std::vector<std::unique_ptr<CGclCoordsS2F>> m_vpoCoords;
    std::vector<SGfxSbFlagPoint2f> m_aFlags;
    double m_fTime = 36000.0;
};

struct SBench {
    CGfxGLRenderFixture oFixture;
    bool bReady = false;
    std::string sError;
};

SBench &bench()
{
    static int nArgc = 1;
    static char szName[] = "ChartRefresh";
    static char *aArgv[] = {szName, nullptr};
    static QGuiApplication oApp(nArgc, aArgv);
    static SBench oBench;
    if (oBench.bReady || !oBench.sError.empty())
        return oBench;
    QString sError;
    if (!oBench.oFixture.start(kWidth, kHeight, sError)) {
        oBench.sError = sError.toStdString();
        return oBench;
    }
    initGfxLibrary(true);
    oBench.bReady = true;
    return oBench;
}

double secondsOf(const std::function<void()> &fnFrame, int nFrames)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < nFrames; ++i)
        fnFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / nFrames;
}

void runRefresh(benchmark::State &oState, int nSeries, int nPoints)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    CBenchPlot oPlot(nSeries, nPoints);
    SoSeparator *poEmpty = new SoSeparator;
    poEmpty->ref();
    SoGLRenderAction oBare((SbViewportRegion(kWidth, kHeight)));
    auto fnEmpty = [&] {
        b.oFixture.makeCurrent();
        QOpenGLFunctions *poGl = QOpenGLContext::currentContext()->functions();
        poGl->glClearColor(0, 0, 0, 0);
        poGl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        oBare.apply(poEmpty);
        b.oFixture.finish();
    };
    // Laid out for the window once, as the widget does until its size changes.
    b.oFixture.renderOnly(oPlot);
    auto fnRefresh = [&] {
        oPlot.advance();
        b.oFixture.makeCurrent();
        oPlot.render();
        b.oFixture.finish();
    };
    fnRefresh();
    fnEmpty();
    double fRefresh = 0, fEmpty = 0;
    for (auto _ : oState) {
        fRefresh += secondsOf(fnRefresh, 5);
        fEmpty += secondsOf(fnEmpty, 5);
    }
    b.oFixture.release(oPlot);
    poEmpty->unref();
    oState.counters["ms_refresh"] = fRefresh * 1e3 / double(oState.iterations());
    oState.counters["ms_empty"] = fEmpty * 1e3 / double(oState.iterations());
    oState.counters["x_empty"] = fEmpty > 0 ? fRefresh / fEmpty : 0;
}

void BM_DemoPlotRefresh(benchmark::State &oState) { runRefresh(oState, 1, 600); }
void BM_Plot25x1800Refresh(benchmark::State &oState) { runRefresh(oState, 25, 1800); }
BENCHMARK(BM_DemoPlotRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Plot25x1800Refresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
