/*
 * Runs work on a detached thread and waits on a condition variable for its end, with a
 * process-wide counter as the limit on threads.
 */
#include "Platform/BoundedCall.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<int> g_nRunning{0};

struct SDone {
    std::mutex oMutex;
    std::condition_variable oCondition;
    bool bDone = false;
};

} // namespace

int CBoundedCall::running() { return g_nRunning.load(); }

bool CBoundedCall::runShared(std::function<void()> fn, int nWaitMs)
{
    // The slot is taken before the test, so callers racing for the last one cannot both win; a
    // fifth call sees 4 and gives its slot back.
    if (g_nRunning.fetch_add(1) >= kMaxThreads) {
        --g_nRunning;
        return false;
    }
    // Shared with the thread, which still locks and signals it after a timed-out caller has
    // returned.
    auto ptrDone = std::make_shared<SDone>();
    try {
        std::thread([fn = std::move(fn), ptrDone] {
            fn();
            {
                const std::lock_guard<std::mutex> oGuard(ptrDone->oMutex);
                ptrDone->bDone = true;
            }
            ptrDone->oCondition.notify_all();
            --g_nRunning;
        }).detach();
    } catch (const std::system_error &) {
        --g_nRunning;
        return false;
    }
    std::unique_lock<std::mutex> oLock(ptrDone->oMutex);
    return ptrDone->oCondition.wait_for(oLock, std::chrono::milliseconds(nWaitMs),
                                        [&ptrDone] { return ptrDone->bDone; });
}
