// The cell-image displays' frames beside renders of the same scenes, measured in the same
// run on the process's CPU clock (the GL driver's threads included): the seabed image 800 x
// 600 at cell size 1 (a frame stores a new 800-cell row, runs update(false) and renders) and
// the CCD image of 100 pings by 1024 beams (a frame stores a new ping, runs update() and
// renders), and the stave image of two heads of 128 staves by 4000 samples (before each
// frame, untimed, a new two-head ping goes into the double buffer as the "#MST" client hands
// it over; a frame runs update(true), which decodes both heads, and renders). The baselines
// render the scenes without the update; "ratio" is frame over render.
// Needs an X server with GLX (Xvfb will do).
#include "FrameBench.h"

#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCCDDisplay.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdSonarImageBuffer.h"
#include "RealTimeDisplay/RtdSonarImageDecoder.h"
#include "RealTimeDisplay/RtdSonarImageDisplay.h"
#include "RealTimeDisplay/RtdStaveDecoder.h"
#include "RealTimeDisplay/RtdStaveDisplay.h"
#include "RealTimeDisplay/RtdStaveDoubleBuffer.h"
#include "RtdDgmBuilder.h"
#include "RtdPingDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace rtdtest;

namespace {
const int kWidth = 800;
const int kHeight = 600;
const unsigned kStaves = 128;
const unsigned kStaveSamples = 4000;

struct SBench {
    CGfxGLRenderFixture oFixture;
    std::unique_ptr<CRtdSonarImageBuffer> poSonarBuffer;
    std::unique_ptr<CRtdSonarImageDecoder> poSonarDecoder;
    std::unique_ptr<CRtdSonarImageDisplay> poSonar;
    std::unique_ptr<CRtdDepthBuffer> poDepth;
    std::unique_ptr<CRtdCCDDecoder> poCcdDecoder;
    std::unique_ptr<CRtdCCDDisplay> poCcd;
    std::unique_ptr<CRtdStaveDoubleBuffer> poStaveBuffer;
    std::unique_ptr<CRtdStaveDecoder> poStaveDecoder;
    std::unique_ptr<CRtdStaveDisplay> poStave;
    uint16_t nPing = 1;
    uint16_t nStavePing = 1;
    bool bStaveFresh = false;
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
    // Both heads of the next ping, then the first part of the one after, which hands the
    // finished ping to the readers.
    void storeStavePing()
    {
        for (uint8_t h = 0; h < 2; ++h) {
            SMst a = makeMstPing(kStaves, kStaveSamples, nStavePing);
            a.nHeadIndex = h;
            a.nHeadMark = 2;
            for (SMstSample &o : a.aSamples)
                for (int16_t &v : o.aStaves)
                    v = int16_t(v - 10 * ((nStavePing + h) % 7));
            storeFrameCopy(*poStaveBuffer, buildMst(a));
        }
        SMst oNext = makeMstPing(64, 8, uint16_t(nStavePing + 1));
        oNext.nHeadMark = 2;
        storeFrameCopy(*poStaveBuffer, buildMst(oNext));
        nStavePing = uint16_t(nStavePing + 2);
        bStaveFresh = true;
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
    b.poStaveBuffer = std::make_unique<CRtdStaveDoubleBuffer>(4, "PD0_STV_BUF", nullptr, 0);
    CRtdSonarConfig oTwoHeads;
    oTwoHeads.m_nModel = 7100;
    oTwoHeads.m_nSerial = 41;
    oTwoHeads.m_nHeadCount = 2;
    b.poStaveBuffer->setSonarConfig(oTwoHeads);
    b.poStaveDecoder = std::make_unique<CRtdStaveDecoder>("STV0_DECODER", nullptr, 0);
    b.poStaveDecoder->m_poStaveBuffer = b.poStaveBuffer.get();
    b.poStave = std::make_unique<CRtdStaveDisplay>(nullptr);
    b.poStave->setDecoder(b.poStaveDecoder.get());
    b.poStave->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
    b.poStave->setTvgCurveVisible(true);
    b.poStave->setActive();
    b.storeStavePing();
    if (!b.poStave->update(true) || CRtdStaveDecoder::getData(1)->m_nRowsAdded != kStaveSamples) {
        b.sError = "the two-head stave ping was not decoded";
        return b;
    }
    b.bStaveFresh = false;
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

void BM_StaveFrame(benchmark::State &oState)
{
    SBench &b = bench();
    if (!b.bReady) {
        oState.SkipWithError(b.sError.c_str());
        return;
    }
    measureUpdateAgainstDraw(
        oState, b.oFixture, *b.poStave, [&] { b.storeStavePing(); },
        [&] {
            // The warm-up frame finds no new ping; every timed one does.
            const bool bFresh = b.bStaveFresh;
            b.bStaveFresh = false;
            if (!b.poStave->update(true) && bFresh)
                oState.SkipWithError("a stored stave ping was not decoded");
        });
}
BENCHMARK(BM_StaveFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
