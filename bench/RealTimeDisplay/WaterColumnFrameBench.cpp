// A water-column display frame beside a render of the same scene, measured in the same run
// on the process's CPU clock (the GL driver's threads included). Before each frame, untimed,
// the legacy worker's decoder turns a two-head ping of 512 beams by 1000 samples into the
// record-path images; a frame then runs update(true) (both image kits take their images,
// the ranges are worked out) and renders 800 x 600 into a framebuffer object. The baseline
// renders the scene without the update. A second case draws the same head-1 image once
// through the image node and once as a CGfxShQuadMesh of the same grid (points and colours
// copied once). "ratio" is frame (or node) over its baseline; "core_10Hz" the share of one
// core ten frames a second take. Needs an X server with GLX (Xvfb will do).
#include "FrameBench.h"

#include "Graphics/GfxShKits.h"
#include "RealTimeDisplay/RtdWaterColData.h"
#include "RealTimeDisplay/RtdWaterColDataSh.h"
#include "RealTimeDisplay/RtdWaterColDecoder.h"
#include "RealTimeDisplay/RtdWaterColDisplay.h"
#include "RealTimeDisplay/RtdWaterColRecordNDF.h"
#include "RtdPingDgmBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace rtdtest;

namespace {
const int kWidth = 800;
const int kHeight = 600;
const unsigned kBeams = 512;
const unsigned kSamples = 1000;

struct SBench : SFrameBenchBase {
    std::unique_ptr<CRtdWaterColDecoder> poDecoder;
    std::unique_ptr<CRtdWaterColDisplay> poDisplay;
    Bytes aHeads[2];

    // The worker's part: the next ping's two heads into the record-path images.
    void decodePing()
    {
        for (uint8_t h = 0; h < 2; ++h) {
            SMwc w = makeMwcPing(kBeams, kSamples, nPing);
            w.nHeadIndex = h;
            w.nHeadMark = 2;
            for (SMwcBeam &b : w.aBeams)
                b.nDetectedRange = uint16_t(600 + (nPing + h) % 50);
            aHeads[h] = buildMwc(w);
        }
        ++nPing;
        CRtdWaterColRecordNDF o1, o2;
        o1.setView(aHeads[0].data(), unsigned(aHeads[0].size()));
        o2.setView(aHeads[1].data(), unsigned(aHeads[1].size()));
        poDecoder->decode(&o1, &o2, nullptr, nullptr);
    }
};

void setUp(SBench &b)
{
    b.poDecoder = std::make_unique<CRtdWaterColDecoder>("WCD0_DECODER", nullptr, 0, 0, 0);
    b.poDisplay = std::make_unique<CRtdWaterColDisplay>(nullptr);
    b.poDisplay->setDecoder(b.poDecoder.get());
    b.poDisplay->setActive();
    b.poDisplay->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
    b.decodePing();
    b.poDisplay->update(true);
}

SBench *bench(benchmark::State &oState)
{
    return frameBench(oState, "WaterColumnFrameBench", kWidth, kHeight, &setUp);
}

void BM_WaterColumnFrame(benchmark::State &oState)
{
    if (SBench *b = bench(oState))
        measureDecodedFrame(oState, *b);
}
BENCHMARK(BM_WaterColumnFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WaterColumnNodeAgainstQuadMesh(benchmark::State &oState)
{
    SBench *poBench = bench(oState);
    if (!poBench)
        return;
    SBench &b = *poBench;
    CRtdWaterColDataSh *poImage = b.poDisplay->getImage(1);
    CRtdWaterColDataSh *poOther = b.poDisplay->getImage(2);
    const CRtdWaterColData &d = *CRtdWaterColDecoder::getHeadData(1);
    const unsigned nRows = d.m_nRowsAdded, nCols = d.m_nMaxCells;
    std::vector<float> afPoints(size_t(nRows) * nCols * 3), afColours(afPoints.size());
    for (unsigned r = 0; r < nRows; ++r)
        for (unsigned k = 0; k < nCols; ++k) {
            const CRtdWaterColData::SGridCell *c = d.getCell(r, k);
            const size_t i = (size_t(r) * nCols + k) * 3;
            afPoints[i] = c ? c->across : 0.0f;
            afPoints[i + 1] = c ? c->depth : 0.0f;
            afColours[i] = c ? float(c->red) / 255.0f : 0.0f;
            afColours[i + 1] = c ? float(c->green) / 255.0f : 0.0f;
            afColours[i + 2] = c ? float(c->blue) / 255.0f : 0.0f;
        }
    auto *poMesh = new CGfxShQuadMesh;
    poMesh->ref();
    poMesh->setLightModel(0);
    poMesh->setPosition(0.0f, 0.0f, CRtdWaterColDisplay::kImageDepth);
    poMesh->setPoints(reinterpret_cast<const float(*)[3]>(afPoints.data()), int(nRows * nCols),
                      int(nCols), int(nRows));
    poMesh->setColors(reinterpret_cast<const float(*)[3]>(afColours.data()), int(nRows * nCols),
                      false);
    b.poDisplay->addShape(0, poMesh);
    poOther->setVisible(false);
    measureNodeAgainst(
        oState, b.oFixture, *b.poDisplay,
        [&](bool bOwn) {
            poImage->setVisible(bOwn);
            poMesh->setVisible(!bOwn);
        },
        "cpu_ms_quadmesh");
    b.poDisplay->removeShape(0, poMesh);
    poMesh->unref();
    poImage->setVisible(true);
    poOther->setVisible(true);
}
BENCHMARK(BM_WaterColumnNodeAgainstQuadMesh)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
