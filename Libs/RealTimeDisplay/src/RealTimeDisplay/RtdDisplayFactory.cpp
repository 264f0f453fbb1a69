/*
 * Turns a kind number into a newly built bridge object and holds the process-wide choice of
 * factory. rtdDisplayFactory() gives the factory installed by setRtdDisplayFactory(), or the
 * built-in one while the stored pointer is null. That pointer is atomic, so installing and looking
 * up may happen on different threads, but an installed factory must outlive every use of the
 * reference handed out.
 */
#include "RealTimeDisplay/RtdDisplayFactory.h"

#include "RealTimeDisplay/RtdBeamIntensityDecoder.h"
#include "RealTimeDisplay/RtdBeamIntensityDisplay.h"
#include "RealTimeDisplay/RtdCCDDecoder.h"
#include "RealTimeDisplay/RtdCCDDisplay.h"
#include "RealTimeDisplay/RtdChartBridge.h"
#include "RealTimeDisplay/RtdCrossTrackBridge.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdStaveBridge.h"
#include "RealTimeDisplay/RtdWaterColBridge.h"
#include "RealTimeDisplay/RtdWaterfallBridge.h"
#include "RealTimeDisplay/RtdTimeSeriesBridge.h"
#include "RealTimeDisplay/RtdSVPDecoder.h"
#include "RealTimeDisplay/RtdSVPDisplay.h"
#include "RealTimeDisplay/RtdScopeDecoder.h"
#include "RealTimeDisplay/RtdScopeDisplay.h"

#include <atomic>

namespace {
std::atomic<IRtdDisplayFactory *> g_poFactory{nullptr};
// These values must agree with the kind numbers listed at IRtdDisplay.
constexpr int kBeamIntensityKind = 0;
constexpr int kCCDKind = 1;
constexpr int kStaveKind = 4;
constexpr int kCrossTrackKind = 2;
constexpr int kWaterfallKind = 8;
constexpr int kWaterColumnKind = 7;
constexpr int kTimeSeriesKind = 6;
constexpr int kScopeKind = 3;
constexpr int kSvpKind = 5;
} // namespace

// The leading :: selects the free function; without it the call would find this member and recurse
// without end.
void CRtdDisplayFactory::rtdInitClasses() { ::rtdInitClasses(); }

IRtdDisplay *CRtdDisplayFactory::createDisplay(int nKind, gcn::ILogger *poLogger)
{
    if (nKind == kCrossTrackKind)
        return new CRtdCrossTrackBridge(poLogger);
    if (nKind == kWaterfallKind)
        return new CRtdWaterfallBridge(poLogger);
    if (nKind == kWaterColumnKind)
        return new CRtdWaterColBridge(poLogger);
    if (nKind == kTimeSeriesKind)
        return new CRtdTimeSeriesBridge(poLogger);
    if (nKind == kBeamIntensityKind)
        return new CRtdBeamIntensityBridge(poLogger);
    if (nKind == kCCDKind)
        return new CRtdCCDBridge(poLogger);
    if (nKind == kStaveKind)
        return new CRtdStaveBridge(poLogger);
    if (nKind == kScopeKind)
        return new CRtdScopeBridge(poLogger);
    if (nKind == kSvpKind)
        return new CRtdSVPBridge(poLogger);
    return nullptr;
}

IRtdDisplayFactory &rtdDisplayFactory()
{
    // Built on the first call, even when another factory is installed, so it is ready once null is
    // stored again.
    static CRtdDisplayFactory oFactory;
    IRtdDisplayFactory *p = g_poFactory.load();
    return p ? *p : oFactory;
}

void setRtdDisplayFactory(IRtdDisplayFactory *poFactory) { g_poFactory.store(poFactory); }
