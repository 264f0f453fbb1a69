// A waterfall display frame beside a render of the same scene, measured in the same run on
// the process's CPU clock (the GL driver's threads included). Before each frame, untimed,
// the worker's decoder pushes a new 1024-beam "#MPD" ping into the 50-row record-path data;
// a frame then runs update(true) (the grid takes the data, both scales are set and the
// normals computed) and renders 800 x 600 into a framebuffer object. The baseline renders
// the scene without the update. A second case draws the same surface (vertices, normals,
// colours) once through the grid node and once through Coin's SoIndexedTriangleStripSet.
// "ratio" is frame (or node) over its baseline; "core_10Hz" the share of one core ten
// frames a second take. Needs an X server with GLX (Xvfb will do).
#include "DepthFrameBench.h"

#include "Graphics/GclView3D.h"
#include "Graphics/GfxGridStrips.h"
#include "Graphics/GfxSbHSVColorMap.h"
#include "Graphics/GfxVwFullViewer.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdWaterfallData.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedTriangleStripSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMaterialBinding.h>
#include <Inventor/nodes/SoNormal.h>
#include <Inventor/nodes/SoNormalBinding.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoSwitch.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {
const int kWidth = 800;
const int kHeight = 600;
const unsigned kBeams = 1024;
const uint32_t kWorkerBit = 0x400;

struct SBench : SDepthFrameBench<CRtdWaterfallDecoder, CRtdWaterfallDisplay> {
    // The worker's part: a new ping into the record-path data.
    void decodePing()
    {
        storeNextPing(kBeams, [this](rtdtest::SMpdPing &p) {
            for (size_t j = 0; j < p.aBeams.size(); ++j)
                p.aBeams[j].fDepth += float((j + nPing) % 17) * 0.3f;
        });
        CRtdDepthRecord *r = poDepth->getAt(poDepth->getCount() - 1);
        if (!r)
            return;
        r->m_nConsumerBits = 0;
        poDecoder->decode(kWorkerBit, 0, r);
    }
};

void setUp(SBench &b)
{
    b.makeDisplay("WFD0_DECODER");
    b.poDisplay->setActive();
    b.poDisplay->setWindowRegion(0u, 0u, unsigned(kWidth), unsigned(kHeight));
    for (unsigned i = 0; i < CRtdWaterfallDecoder::kRows; ++i)
        b.decodePing();
    b.poDisplay->update(true);
}

SBench *bench(benchmark::State &oState)
{
    return frameBench(oState, "WaterfallFrameBench", kWidth, kHeight, &setUp);
}

void BM_WaterfallFrame(benchmark::State &oState)
{
    if (SBench *b = bench(oState))
        measureDecodedFrame(oState, *b);
}
BENCHMARK(BM_WaterfallFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same vertices, normals and colours as one Coin indexed strip set: one strip per row
// pair, broken where the grid node breaks them.
SoSeparator *coinSurface(const CRtdWaterfallGridSo &oNode)
{
    const int nCols = oNode.getColumns();
    const int nRows = oNode.getRows();
    const auto *pPoints = oNode.getPoints();
    const int32_t *pIndex = oNode.getIndex();
    auto *poRoot = new SoSeparator;
    auto *poCoords = new SoCoordinate3;
    auto *poNormals = new SoNormal;
    auto *poMaterial = new SoMaterial;
    const int nPositions = nCols * nRows;
    const auto nSize = static_cast<size_t>(nPositions);
    std::vector<SbVec3f> aoPoints(nSize);
    std::vector<SbVec3f> aoNormals(nSize);
    std::vector<SbColor> aoColours(nSize);
    for (int g = 0; g < nPositions; ++g) {
        const int i = pIndex[g] >= 0 && pIndex[g] < nPositions ? pIndex[g] : g;
        aoPoints[size_t(g)] = oNode.point(pPoints[i]);
        const float *n = oNode.vertexNormal(g);
        aoNormals[size_t(g)] = n ? SbVec3f(n[0], n[1], n[2]) : SbVec3f(0, 0, 1);
        float r = 0.5f, gr = 0.5f, bl = 0.5f;
        if (oNode.getColorMap())
            oNode.getColorMap()->lookupColor(oNode.pointValue(0, pPoints[i]), r, gr, bl, 0);
        aoColours[size_t(g)].setValue(r, gr, bl);
    }
    poCoords->point.setValues(0, nPositions, aoPoints.data());
    poNormals->vector.setValues(0, nPositions, aoNormals.data());
    poMaterial->diffuseColor.setValues(0, nPositions, aoColours.data());
    std::vector<int32_t> anStrips;
    SGfxGridLayout o{pIndex, nCols, nRows, nPositions};
    size_t nStripStart = 0;
    gfxWalkGridStrips(
        o, [&] { nStripStart = anStrips.size(); }, [&](int g, int, bool) { anStrips.push_back(g); },
        [&] {
            // Coin wants three vertices or more per strip, each strip ended by -1.
            if (anStrips.size() - nStripStart < 3)
                anStrips.resize(nStripStart);
            else
                anStrips.push_back(-1);
        });
    auto *poSet = new SoIndexedTriangleStripSet;
    poSet->coordIndex.setValues(0, int(anStrips.size()), anStrips.data());
    auto *poNormalBinding = new SoNormalBinding;
    poNormalBinding->value = SoNormalBinding::PER_VERTEX_INDEXED;
    auto *poMaterialBinding = new SoMaterialBinding;
    poMaterialBinding->value = SoMaterialBinding::PER_VERTEX_INDEXED;
    poRoot->addChild(poCoords);
    poRoot->addChild(poNormals);
    poRoot->addChild(poNormalBinding);
    poRoot->addChild(poMaterial);
    poRoot->addChild(poMaterialBinding);
    poRoot->addChild(poSet);
    return poRoot;
}

void BM_WaterfallNodeAgainstCoinStrips(benchmark::State &oState)
{
    SBench *poBench = bench(oState);
    if (!poBench)
        return;
    SBench &b = *poBench;
    CRtdWaterfallGridSh *poGrid = b.poDisplay->getGrid();
    CGfxVwFullViewer *poViewer = b.poDisplay->getDataViewport();
    // The Coin surface sits where the grid does; one of the two is drawn at a time.
    auto *poSwitch = new SoSwitch;
    poSwitch->ref();
    float x = 0, y = 0, z = 0;
    poGrid->getPosition(x, y, z);
    auto *poCoin = new SoSeparator;
    poCoin->addChild(coinSurface(*poGrid->getShapeNode()));
    poSwitch->addChild(poCoin);
    poViewer->addNode(poSwitch);
    poSwitch->whichChild = SO_SWITCH_NONE;
    measureNodeAgainst(
        oState, b.oFixture, *b.poDisplay,
        [&](bool bOwn) {
            poGrid->setVisible(bOwn);
            poSwitch->whichChild = bOwn ? SO_SWITCH_NONE : 0;
        },
        "cpu_ms_coin");
    poGrid->setVisible(true);
    poViewer->removeNode(poSwitch);
    poSwitch->unref();
}
BENCHMARK(BM_WaterfallNodeAgainstCoinStrips)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace
