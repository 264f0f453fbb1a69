/*
 * Hands out the factory installed last, or, while none is set, a placeholder whose createDisplay
 * returns null for every kind.
 */
#include "RealTimeDisplay/RtdDisplayFactoryPlaceholder.h"

#include <atomic>

namespace {
std::atomic<IRtdDisplayFactory *> g_poFactory{nullptr};
}

IRtdDisplayFactory &rtdDisplayFactory()
{
    static CRtdDisplayFactoryPlaceholder oPlaceholder;
    IRtdDisplayFactory *p = g_poFactory.load();
    return p ? *p : oPlaceholder;
}

void setRtdDisplayFactory(IRtdDisplayFactory *poFactory) { g_poFactory.store(poFactory); }
