#include "Graphics/GclLibrary.h"

#include "Graphics/DepthPoint.h"
#include "Graphics/GclDataSeries.h"

#include <mutex>

void initGclLibrary()
{
    static std::once_flag s_oOnce;
    // Nodes before kits: each kit's catalogue names its node.
    std::call_once(s_oOnce, [] {
        CGclDataSeriesSo::initClass();
        CDepthPointSo::initClass();
        CGclDataSeriesSh::initClass();
        CDepthPointSh::initClass();
    });
}
