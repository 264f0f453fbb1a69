// Stores arbitrary bytes as a depth datagram in both framings and draws them in a
// waterfall display, headless: the display's own update decodes the buffer path, the
// worker's decoder pushes the same record into the record path that a forced update draws;
// then the normals, the box and a ray pick run over the surface. The second half feeds the
// graphics layer's grid nodes arbitrary records and index grids. The first byte picks the
// across unit, exaggeration, coordinate set and the records' count.
#include "Graphics/GfxSoGrid.h"
#include "RealTimeDisplay/RtdDepthRecord.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"
#include "RtdDepthDisplayFuzz.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using SWorld = rtdfuzz::SRtdDepthDisplayFuzz<CRtdWaterfallDisplay, CRtdWaterfallDecoder>;

SWorld &world()
{
    return SWorld::world("WFD", "WFW",
                         [](CRtdWaterfallDisplay &d) { d.setColorScaleVisible(true); });
}

void pickAndBox(SoNode *poNode)
{
    SoSeparator *poRoot = new SoSeparator;
    poRoot->ref();
    auto *poCamera = new SoOrthographicCamera;
    poRoot->addChild(poCamera);
    poRoot->addChild(poNode);
    SoGetBoundingBoxAction oBox(SbViewportRegion(100, 100));
    oBox.apply(poRoot);
    poCamera->viewAll(poRoot, SbViewportRegion(100, 100));
    SoRayPickAction oPick(SbViewportRegion(100, 100));
    oPick.setPoint(SbVec2s(50, 50));
    oPick.apply(poRoot);
    poRoot->unref();
}

// The 7.x grid nodes over records and an index grid cut from the input.
void gridNodes(const uint8_t *pData, size_t nSize, uint8_t nMode)
{
    const size_t nRecords = std::min<size_t>(nSize / sizeof(SGfxTriMeshRecord), 64);
    std::vector<SGfxTriMeshRecord> aMesh(nRecords);
    std::vector<SGfxGridEngineRecord> aEngine(nRecords);
    if (nRecords) {
        std::memcpy(aMesh.data(), pData, nRecords * sizeof(SGfxTriMeshRecord));
        std::memcpy(aEngine.data(), pData, nRecords * sizeof(SGfxGridEngineRecord));
    }
    const int nColumns = 1 + nMode % 5;
    const int nRows = 1 + (nMode >> 3) % 5;
    std::vector<int> anIndex(size_t(nColumns * nRows));
    for (size_t i = 0; i < anIndex.size(); ++i)
        anIndex[i] = i < nSize ? int(int8_t(pData[nSize - 1 - i])) : -1;
    auto *poMesh = new CGfxSoTriMeshGrid;
    poMesh->ref();
    poMesh->setRecords(aMesh.data(), int(nRecords));
    poMesh->setIndexGrid(anIndex.data(), nColumns, nRows);
    poMesh->setCoordinateSet(nMode % 4);
    pickAndBox(poMesh);
    poMesh->unref();
    auto *poEngine = new CGfxSoGridEngineGrid;
    poEngine->ref();
    poEngine->setRecords(aEngine.data(), int(nRecords));
    poEngine->setIndexGrid(anIndex.data(), nColumns, nRows);
    pickAndBox(poEngine);
    poEngine->unref();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    world();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const uint8_t nMode = nSize ? pData[0] : 0;
    world().drawInBothFramings(
        pData, nSize,
        [nMode](CRtdWaterfallDisplay &d) {
            d.setAcrossUnits(nMode & 1);
            d.setScaleFactor((nMode >> 1) & 3);
        },
        [](CRtdWaterfallDecoder &oWorker, CRtdDepthRecord *r) { oWorker.decode(0x400, 0, r); },
        [](CRtdWaterfallDisplay &d) { pickAndBox(d.getGrid()); });
    gridNodes(pData, nSize, nMode);
    return 0;
}
