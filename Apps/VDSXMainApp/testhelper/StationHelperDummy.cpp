// A stand-in for any helper program of the station in tests. Arguments of its own come first:
//   --record=<file>   append one line with the remaining arguments (joined by '|') and the pid
//   --exit=<code>     exit at once with that code (default: stay until SIGTERM/SIGINT)
//   --record-cwd      add the working folder to the recorded line, after a tab
// Everything else is what the station passed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t s_bStop = 0;
extern "C" void onStop(int) { s_bStop = 1; }
} // namespace

int main(int argc, char **argv)
{
    std::string strRecord;
    int nExit = -1;
    bool bCwd = false;
    std::string strArgs;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--record=", 9) == 0)
            strRecord = argv[i] + 9;
        else if (std::strncmp(argv[i], "--exit=", 7) == 0)
            nExit = std::atoi(argv[i] + 7);
        else if (std::strcmp(argv[i], "--record-cwd") == 0)
            bCwd = true;
        else
            strArgs += (strArgs.empty() ? "" : "|") + std::string(argv[i]);
    }
    if (!strRecord.empty()) {
        if (std::FILE *pFile = std::fopen(strRecord.c_str(), "a")) {
            char szCwd[4096] = "";
            if (!bCwd)
                std::fprintf(pFile, "%d %s\n", int(::getpid()), strArgs.c_str());
            else if (::getcwd(szCwd, sizeof(szCwd)))
                std::fprintf(pFile, "%d %s\t%s\n", int(::getpid()), strArgs.c_str(), szCwd);
            std::fclose(pFile);
        }
    }
    if (nExit >= 0)
        return nExit;
    std::signal(SIGTERM, onStop);
    std::signal(SIGINT, onStop);
    while (!s_bStop)
        ::pause();
    return 0;
}
