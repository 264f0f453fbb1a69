// A small process for the platform tests to find, lock with and kill.
//   PlatformProbe sleep [seconds]     sleeps (default 60 s), then exits 0
//   PlatformProbe lock <name>          takes the instance lock, prints "locked" or "busy",
//                                      then sleeps 60 s while holding it
//   PlatformProbe term-ignore          ignores SIGTERM, prints "ready", sleeps 60 s
//   PlatformProbe fifo-folder          prints its FIFO folder and the folder's mode in octal,
//                                      then ends at the end of its input
#include "Platform/Fifo.h"
#include "Platform/InstanceLock.h"

#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void sleepSeconds(int nSeconds)
{
    for (int i = 0; i < nSeconds * 10; ++i)
        ::usleep(100000);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        sleepSeconds(argc >= 3 ? std::atoi(argv[2]) : 60);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "lock") == 0) {
        CInstanceLock lock(QString::fromLocal8Bit(argv[2]));
        std::puts(lock.tryLock() ? "locked" : "busy");
        std::fflush(stdout);
        sleepSeconds(60);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "term-ignore") == 0) {
        std::signal(SIGTERM, SIG_IGN);
        std::puts("ready");
        std::fflush(stdout);
        sleepSeconds(60);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "fifo-folder") == 0) {
        const std::string strFolder = platform::fifoFolder();
        struct stat st {};
        const unsigned nMode = ::stat(strFolder.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
        std::printf("%s %o\n", strFolder.c_str(), nMode);
        std::fflush(stdout);
        while (std::getchar() != EOF) {}
        return 0;
    }
    return 2;
}
