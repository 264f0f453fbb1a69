#pragma once

#include <functional>
#include <memory>
#include <optional>

// Work that may wait on a file system that does not answer (an image on a share whose server
// is gone: even a stat of it waits for the server) runs on a thread of its own, while the
// caller waits for it at most a bound. The kernel lets no such wait be cut short, so work
// that overruns is left to end on its own; as each such thread is held by the share, no
// more than a few run at once, and work beyond them is refused at once.
class CBoundedCall
{
public:
    // Threads at once, the callers waiting on theirs and those left to overrun.
    static constexpr int kMaxThreads = 4;

    // fn's result, or nothing when it did not end within nWaitMs or no thread was free. fn
    // may outlive the call: it holds nothing of the caller's by reference.
    template <typename T>
    static std::optional<T> run(std::function<T()> fn, int nWaitMs)
    {
        auto ptrResult = std::make_shared<std::optional<T>>();
        if (!runShared([fn = std::move(fn), ptrResult] { *ptrResult = fn(); }, nWaitMs))
            return std::nullopt;
        return *ptrResult;
    }

    // Threads started and not yet ended.
    static int running();

private:
    static bool runShared(std::function<void()> fn, int nWaitMs);
};
