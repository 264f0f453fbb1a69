/*
 * Sets up the graphics libraries and registers the display layer's scene classes once per process,
 * and derives the displays' scale from the default font.
 */
#include "RealTimeDisplay/RtdLibrary.h"

#include "Graphics/GclLibrary.h"
#include "Graphics/GfxLibrary.h"
#include "RealTimeDisplay/RtdCrossTrackSh.h"
#include "RealTimeDisplay/RtdCrossTrackSo.h"
#include "RealTimeDisplay/RtdShQuadMeshGrid.h"
#include "RealTimeDisplay/RtdSoQuadMeshGrid.h"
#include "RealTimeDisplay/RtdStaveDataSh.h"
#include "RealTimeDisplay/RtdStaveDataSo.h"
#include "RealTimeDisplay/RtdWaterColDataSh.h"
#include "RealTimeDisplay/RtdWaterColDataSo.h"
#include "RealTimeDisplay/RtdWaterfallGridSh.h"
#include "RealTimeDisplay/RtdWaterfallGridSo.h"

void rtdInitClasses()
{
    // A plain flag without a lock, so calls must come from one thread.
    static bool s_bDone = false;
    if (s_bDone)
        return;
    initGfxLibrary(false);
    initGclLibrary();
    // Nodes first: each kit's catalogue names its node's type.
    CRtdSoQuadMeshGrid::initClass();
    CRtdStaveDataSo::initClass();
    CRtdWaterColDataSo::initClass();
    CRtdWaterfallGridSo::initClass();
    CRtdCrossTrackSo::initClass();
    CRtdShQuadMeshGrid::initClass();
    CRtdStaveDataSh::initClass();
    CRtdWaterColDataSh::initClass();
    CRtdWaterfallGridSh::initClass();
    CRtdCrossTrackSh::initClass();
    // Set last, so that a run cut short by an exception is not taken for a finished one.
    s_bDone = true;
}

// The cast comes before the division to keep the fraction: size 18 gives 1.5.
float rtdFontScale() { return getDefaultFont() ? float(getDefaultFontSize()) / 12.0f : 1.0f; }

int rtdFontSize() { return getDefaultFontSize(); }
