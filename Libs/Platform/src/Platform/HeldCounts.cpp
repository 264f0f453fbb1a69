#include "Platform/HeldCounts.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// One limiter on the list: its teller, and whether it is still there. The list's lock is
// never held while a teller runs, so a teller's line may make a limiter of its own on the
// way, or wait for one another thread makes; a limiter that goes waits for its own teller
// only.
struct CHeldCounts::SEntry {
    std::mutex oMutex;
    FnTell fnTell;
    bool bGone = false;
};

namespace {
struct SRegistry {
    std::mutex oMutex;
    std::vector<std::shared_ptr<CHeldCounts::SEntry>> vecEntries;
};

// Never destroyed: limiters that are statics of other libraries leave the list at exit, in an
// order nobody controls.
SRegistry &registry()
{
    static SRegistry *s_poRegistry = new SRegistry;
    return *s_poRegistry;
}
} // namespace

CHeldCounts::CHeldCounts(FnTell fnTell) : m_ptrEntry(std::make_shared<SEntry>())
{
    m_ptrEntry->fnTell = std::move(fnTell);
    SRegistry &rRegistry = registry();
    const std::lock_guard<std::mutex> oLock(rRegistry.oMutex);
    rRegistry.vecEntries.push_back(m_ptrEntry);
}

CHeldCounts::~CHeldCounts()
{
    {
        SRegistry &rRegistry = registry();
        const std::lock_guard<std::mutex> oLock(rRegistry.oMutex);
        auto &vecEntries = rRegistry.vecEntries;
        vecEntries.erase(std::remove(vecEntries.begin(), vecEntries.end(), m_ptrEntry),
                         vecEntries.end());
    }
    // A teller running now ends before the limiter goes; none starts after.
    const std::lock_guard<std::mutex> oLock(m_ptrEntry->oMutex);
    m_ptrEntry->bGone = true;
}

qint64 CHeldCounts::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CHeldCounts::tellQuiet(qint64 nNowMs) { tell(nNowMs, false); }

void CHeldCounts::tellClosing(qint64 nNowMs) { tell(nNowMs, true); }

void CHeldCounts::tell(qint64 nNowMs, bool bClosing)
{
    std::vector<std::shared_ptr<SEntry>> vecEntries;
    {
        SRegistry &rRegistry = registry();
        const std::lock_guard<std::mutex> oLock(rRegistry.oMutex);
        vecEntries = rRegistry.vecEntries;
    }
    for (const std::shared_ptr<SEntry> &ptrEntry : vecEntries) {
        const std::lock_guard<std::mutex> oLock(ptrEntry->oMutex);
        if (!ptrEntry->bGone)
            ptrEntry->fnTell(nNowMs, bClosing);
    }
}
