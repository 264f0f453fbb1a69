#include "Platform/FreeHeap.h"

#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

bool platform::returnFreeHeap()
{
#if defined(__GLIBC__)
    return malloc_trim(0) != 0;
#else
    return false;
#endif
}

bool platform::returnFreeHeapAside()
{
    static std::atomic<bool> s_bRunning{false};
    if (s_bRunning.exchange(true))
        return false;
    // The application's end waits for the pool: a walk under way ends first.
    QThreadPool::globalInstance()->start([] {
        returnFreeHeap();
        s_bRunning = false;
    });
    return true;
}
