#pragma once

// What the display frame benchmarks share: the process's CPU clock (the GL driver's threads
// included), the application object that the off-screen GL fixture needs, the fixture's
// start with the libraries, the heap copy a buffer takes, and the alternating measurement of
// a frame against its baseline.
#include "GfxGLRenderFixture.h"

#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdDatagramPool.h"
#include "RealTimeDisplay/RtdLibrary.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <string>
#include <vector>

inline double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Made once and never destroyed. Its destructor runs Qt's post routines, and the database
// one among them reads Qt's list of connections: a static made after the application (on a
// display's first settings-token read), so destroyed before it at exit.
inline void frameBenchApplication(const char *szName)
{
    static int nArgc = 1;
    static char *aArgv[] = {const_cast<char *>(szName), nullptr};
    static auto *s_poApp = new QGuiApplication(nArgc, aArgv);
    (void)s_poApp;
}

// The off-screen framebuffer of the given size, then the graphics and display libraries;
// false with the reason when there is no GL context to be had.
inline bool startFrameBench(CGfxGLRenderFixture &oFixture, int nWidth, int nHeight,
                            std::string &sError)
{
    QString strError;
    if (!oFixture.start(nWidth, nHeight, strError)) {
        sError = strError.toStdString();
        return false;
    }
    initGfxLibrary(true);
    rtdInitClasses();
    return true;
}

// What a display frame benchmark keeps from its first case on: the off-screen fixture, the
// number of the next ping it makes, and whether the set-up came through (or why not).
struct SFrameBenchBase {
    CGfxGLRenderFixture oFixture;
    uint16_t nPing = 1;
    bool bReady = false;
    std::string sError;
};

// The benchmark's state S (an SFrameBenchBase), made on the first call: the application named
// szName, the off-screen framebuffer of the given size and the libraries, then fnSetUp. Null,
// the case skipped with the reason, when there is no GL context to be had.
template <typename S>
S *frameBench(benchmark::State &oState, const char *szName, int nWidth, int nHeight,
              void (*fnSetUp)(S &))
{
    frameBenchApplication(szName);
    static S b;
    if (!b.bReady && b.sError.empty() && startFrameBench(b.oFixture, nWidth, nHeight, b.sError)) {
        fnSetUp(b);
        b.bReady = true;
    }
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return nullptr;
    }
    return &b;
}

// A heap copy as the ping-display chain hands it to a buffer; the buffer owns it once
// store() accepts it.
template <typename B>
void storeFrameCopy(B &oBuffer, const std::vector<uint8_t> &d)
{
    void *pCopy = CRtdDatagramPool::copy(d.data(), d.size());
    if (oBuffer.store(pCopy, long(d.size())))
        CRtdDatagramPool::release(pCopy);
}

// Times two steps alternately, five of each per iteration, leaving out what fnUntimed (may
// be empty) spends before each step. Reports both in ms (under szStep and szBase), their
// ratio and the share of one core ten steps a second take; returns the step's ms.
inline double
measureFrameAgainstBase(benchmark::State &oState, const std::function<void()> &fnUntimed,
                        const std::function<void()> &fnStep, const std::function<void()> &fnBase,
                        const char *szStep = "cpu_ms_frame", const char *szBase = "cpu_ms_render")
{
    fnStep();
    fnBase();
    double fStep = 0, fBase = 0;
    long n = 0;
    for (auto _ : oState) {
        double fUntimed = 0;
        double t0 = cpuSeconds();
        for (int i = 0; i < 5; ++i) {
            if (fnUntimed) {
                const double u0 = cpuSeconds();
                fnUntimed();
                fUntimed += cpuSeconds() - u0;
            }
            fnStep();
        }
        fStep += cpuSeconds() - t0 - fUntimed;
        t0 = cpuSeconds();
        for (int i = 0; i < 5; ++i)
            fnBase();
        fBase += cpuSeconds() - t0;
        n += 5;
    }
    const double fStepMs = n > 0 ? fStep * 1e3 / double(n) : 0;
    const double fBaseMs = n > 0 ? fBase * 1e3 / double(n) : 0;
    oState.counters[szStep] = fStepMs;
    oState.counters[szBase] = fBaseMs;
    oState.counters["ratio"] = fBaseMs > 0 ? fStepMs / fBaseMs : 0;
    oState.counters["core_10Hz"] = fStepMs * 10.0 / 1e3;
    return fStepMs;
}

// A display's frame, fnUpdate then its drawing, timed against its drawing alone (the names
// and what fnUntimed leaves out as in measureFrameAgainstBase).
inline double measureUpdateAgainstDraw(benchmark::State &oState, CGfxGLRenderFixture &oFixture,
                                       CGfxVpViewport &oView,
                                       const std::function<void()> &fnUntimed,
                                       const std::function<void()> &fnUpdate)
{
    return measureFrameAgainstBase(
        oState, fnUntimed,
        [&] {
            fnUpdate();
            oFixture.renderOnly(oView);
        },
        [&] { oFixture.renderOnly(oView); });
}

// A display's frame whose worker decodes the next ping before it, untimed (b.decodePing()):
// update(true), then the drawing, against the drawing alone.
template <typename S>
double measureDecodedFrame(benchmark::State &oState, S &b)
{
    return measureUpdateAgainstDraw(
        oState, b.oFixture, *b.poDisplay, [&] { b.decodePing(); },
        [&] { b.poDisplay->update(true); });
}

// The scene drawn through the display's own node against the same picture drawn through
// another node: fnShowOwn(true) shows the own node alone, fnShowOwn(false) the other alone.
// Reports both in ms (cpu_ms_node and szOther) and their ratio.
inline double measureNodeAgainst(benchmark::State &oState, CGfxGLRenderFixture &oFixture,
                                 CGfxVpViewport &oView, const std::function<void(bool)> &fnShowOwn,
                                 const char *szOther)
{
    return measureFrameAgainstBase(
        oState, nullptr,
        [&] {
            fnShowOwn(true);
            oFixture.renderOnly(oView);
        },
        [&] {
            fnShowOwn(false);
            oFixture.renderOnly(oView);
        },
        "cpu_ms_node", szOther);
}
