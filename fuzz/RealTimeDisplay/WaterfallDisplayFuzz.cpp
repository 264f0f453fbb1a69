// Stores arbitrary bytes as a depth datagram in both framings and draws them in a
// waterfall display, headless: the display's own update decodes the buffer path, the
// worker's decoder pushes the same record into the record path that a forced update draws;
// then the normals, the box and a ray pick run over the surface. The second half feeds the
// graphics layer's grid nodes arbitrary records and index grids. The first byte picks the
// across unit, exaggeration, coordinate set and the records' count.
#include "Graphics/GfxLibrary.h"
#include "Graphics/GfxSoGrid.h"
#include "RealTimeDisplay/RtdDepthBuffer.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdWaterfallDecoder.h"
#include "RealTimeDisplay/RtdWaterfallDisplay.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"
#include "RtdFuzzStore.h"
#include "RtdNullLogger.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

struct SFraming {
    CRtdDepthBuffer oDepth;
    CRtdWaterfallDecoder oDecoder;
    SFraming(gcn::ILogger *poLog, int bNdf)
        : oDepth(3, "DPT", poLog, 0, bNdf), oDecoder("WFD", poLog, 0)
    {
        oDecoder.m_poDepthBuffer = &oDepth;
    }
};

struct SAll {
    rtdfuzz::CRtdNullLogger oLog;
    SFraming aoFramings[2] = {{&oLog, 0}, {&oLog, 1}};
    CRtdWaterfallDecoder oWorker{"WFW", &oLog, 0};
    std::unique_ptr<CRtdWaterfallDisplay> poDisplay;

    SAll()
    {
        initGfxLibrary(true);
        rtdInitClasses();
        poDisplay = std::make_unique<CRtdWaterfallDisplay>(&oLog);
        poDisplay->setWindowRegion(0u, 0u, 400u, 300u);
        poDisplay->setColorScaleVisible(true);
    }
};

SAll &all()
{
    static SAll *s_poAll = new SAll;
    return *s_poAll;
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

// The world is made before the first input, so that a loaded machine cannot make its set-up
// look like a hang of that input.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    all();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SAll &s = all();
    CRtdWaterfallDisplay &d = *s.poDisplay;
    const uint8_t nMode = nSize ? pData[0] : 0;
    for (SFraming &f : s.aoFramings) {
        d.setDecoder(&f.oDecoder);
        d.setAcrossUnits(nMode & 1);
        d.setScaleFactor((nMode >> 1) & 3);
        rtdfuzz::storeCopy(f.oDepth, pData, nSize);
        rtdfuzz::storeCopy(f.oDepth, pData, nSize);
        d.update(false);
        {
            CRtdBufferLock oLock(f.oDepth);
            if (CRtdDepthRecord *r = f.oDepth.getNewest())
                s.oWorker.decode(0x400, 0, r);
        }
        d.update(true);
        pickAndBox(d.getGrid());
    }
    d.setDecoder(nullptr);
    gridNodes(pData, nSize, nMode);
    return 0;
}
