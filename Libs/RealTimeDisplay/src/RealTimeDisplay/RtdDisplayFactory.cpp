#include "RealTimeDisplay/RtdDisplayFactory.h"

#include "RealTimeDisplay/RtdCrossTrackBridge.h"
#include "RealTimeDisplay/RtdLibrary.h"
#include "RealTimeDisplay/RtdWaterfallBridge.h"
#include "RealTimeDisplay/RtdTimeSeriesBridge.h"

#include <atomic>

namespace {
std::atomic<IRtdDisplayFactory *> g_poFactory{nullptr};
constexpr int kCrossTrackKind = 2;
constexpr int kWaterfallKind = 8;
constexpr int kTimeSeriesKind = 6;
} // namespace

void CRtdDisplayFactory::rtdInitClasses() { ::rtdInitClasses(); }

IRtdDisplay *CRtdDisplayFactory::createDisplay(int nKind, gcn::ILogger *poLogger)
{
    if (nKind == kCrossTrackKind)
        return new CRtdCrossTrackBridge(poLogger);
    if (nKind == kWaterfallKind)
        return new CRtdWaterfallBridge(poLogger);
    if (nKind == kTimeSeriesKind)
        return new CRtdTimeSeriesBridge(poLogger);
    return nullptr;
}

IRtdDisplayFactory &rtdDisplayFactory()
{
    static CRtdDisplayFactory oFactory;
    IRtdDisplayFactory *p = g_poFactory.load();
    return p ? *p : oFactory;
}

void setRtdDisplayFactory(IRtdDisplayFactory *poFactory) { g_poFactory.store(poFactory); }
