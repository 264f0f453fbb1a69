#pragma once

// What the kernel says a thread of this process is doing, for tests that must know that a
// thread has come to wait for a lock or a join rather than guess it from elapsed time.
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace vdsxtest {

// The calling thread's kernel id.
inline pid_t threadId() { return pid_t(::syscall(SYS_gettid)); }

// The thread is blocked in a futex wait, where a thread waiting for a mutex, a condition or a
// join sleeps; a running thread's syscall file says "running" instead of a number.
inline bool blockedInFutex(pid_t nTid)
{
    std::ifstream oFile("/proc/self/task/" + std::to_string(nTid) + "/syscall");
    long nCall = -1;
    return (oFile >> nCall) && nCall == SYS_futex;
}

// How many threads the process has now, as the kernel lists them.
inline int threadCount()
{
    int nCount = 0;
    for ([[maybe_unused]] const auto &oTask :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++nCount;
    return nCount;
}

} // namespace vdsxtest
