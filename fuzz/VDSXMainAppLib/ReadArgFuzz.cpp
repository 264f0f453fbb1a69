// Input lines: the first is the format, the others the arguments after the program name.
#include "VDSXMainApp/ReadArg.h"

#include <stdio_ext.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {
union UDestination {
    int8_t c;
    int i;
    double d;
    char *s;
};
constexpr int kDestinations = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> lstLines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lstLines.emplace_back();
        else
            lstLines.back().push_back(static_cast<char>(data[i]));
    }
    // Every conversion needs its destination; more than we pass is the caller's fault.
    const std::string &strFormat = lstLines.front();
    if (std::count(strFormat.begin(), strFormat.end(), '%') > kDestinations)
        return 0;

    std::vector<std::string> lstArgs = {"prog"};
    lstArgs.insert(lstArgs.end(), lstLines.begin() + 1, lstLines.end());
    std::vector<char *> lstArgv;
    for (std::string &str : lstArgs)
        lstArgv.push_back(str.data());
    lstArgv.push_back(nullptr);

    // The parser names a wrong argument on stderr: held in the stream's buffer and dropped,
    // so that a run does not write a line per input. Sanitizer reports bypass the stream.
    std::fflush(stderr);
    static char s_achBuffer[1 << 16];
    static const int s_nBuffered = std::setvbuf(stderr, s_achBuffer, _IOFBF, sizeof s_achBuffer);
    (void)s_nBuffered;
    UDestination aDest[kDestinations] = {};
    const int nResult
        = ReadArg(static_cast<int>(lstArgs.size()), lstArgv.data(), strFormat.c_str(), &aDest[0],
                  &aDest[1], &aDest[2], &aDest[3], &aDest[4], &aDest[5], &aDest[6], &aDest[7]);
    __fpurge(stderr);
    if (nResult < 0 || nResult > 2)
        __builtin_trap();
    return 0;
}
