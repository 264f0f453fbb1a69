// Peak memory of the station's message reader taking one 62 MB message that is a list of empty
// structs (two bytes each on the wire, tens of bytes each decoded), with the reader's memory
// limits as the station sets them and, as the baseline, without any (how the reader decoded
// before it had them). Each variant runs in a child process of its own, whose peak resident
// size the kernel reports; printed are both peaks and their ratio:
//   ratio = peak with the limits / peak without them (the lower the better).
// "ReaderPeakMemory --bounded" or "--unbounded" runs one variant in this process, to be
// watched with /usr/bin/time -v.
#include "OrvidClient/MessageReader.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "TransportFakes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using namespace Vantrel::Vorn::Orvid;
using namespace Vorn::Orvid::QtClient;

namespace {

constexpr size_t kWireBytes = size_t(62) * 1000 * 1000;

std::vector<uint8_t> messageBytes(const QueryInteractionActionsResponseMessage &oMessage)
{
    std::vector<uint8_t> vec;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    Vorn::Orvid::Codec::writeMessage(oMessage, oWriter);
    return vec;
}

void appendVarint(std::vector<uint8_t> &vec, uint64_t n)
{
    for (;; n >>= 7) {
        vec.push_back(static_cast<uint8_t>((n & 0x7F) | (n >= 0x80 ? 0x80 : 0)));
        if (n < 0x80)
            return;
    }
}

// The message with nCount empty mouse actions, built on the wire without the list in memory:
// the encoding of a one-element list with its element repeated and its count replaced.
std::vector<uint8_t> emptyStructsMessage(size_t nWireBytes)
{
    QueryInteractionActionsResponseMessage oOne;
    oOne.MouseActions.resize(1);
    const std::vector<uint8_t> vecOne = messageBytes(oOne);
    std::vector<uint8_t> vecElement;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vecElement);
    Vorn::Orvid::Codec::write(MouseAction{}, oWriter);
    std::vector<uint8_t> vecCounted{1};
    vecCounted.insert(vecCounted.end(), vecElement.begin(), vecElement.end());
    const auto it
        = std::find_end(vecOne.begin(), vecOne.end(), vecCounted.begin(), vecCounted.end());
    if (it == vecOne.end()) {
        std::fprintf(stderr, "the list was not found in its encoding\n");
        std::exit(2);
    }
    const size_t nCount = nWireBytes / vecElement.size();
    std::vector<uint8_t> vec(vecOne.begin(), it);
    vec.reserve(nWireBytes + 64);
    appendVarint(vec, nCount);
    for (size_t i = 0; i < nCount; ++i)
        vec.insert(vec.end(), vecElement.begin(), vecElement.end());
    vec.insert(vec.end(), it + static_cast<std::ptrdiff_t>(vecCounted.size()), vecOne.end());
    return vec;
}

// Decodes the message once; prints what became of it.
int runVariant(bool bBounded)
{
    SReaderLimits oLimits;
    if (!bBounded)
        oLimits = SReaderLimits{SIZE_MAX, SIZE_MAX};
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(emptyStructsMessage(kWireBytes));
    orvidtest::CRecordingReceiver oMessages;
    orvidtest::CRecordingReceiver oErrors;
    auto ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1, oLimits);
    ptrReader->addMessageReceiver(&oMessages);
    ptrReader->addErrorReceiver(&oErrors);
    // The source is closed behind the message: the loop always ends, with a failure.
    if (!oErrors.waitForCount(1, std::chrono::minutes(5)))
        return 3;
    ptrReader->removeMessageReceiver(&oMessages);
    ptrReader->removeErrorReceiver(&oErrors);
    const auto *poError = dynamic_cast<const ErrorMessage *>(oErrors.messages()[0].get());
    std::printf("%s: %zu message(s) delivered; then: %s\n", bBounded ? "bounded" : "unbounded",
                oMessages.messages().size(), poError ? poError->Message.c_str() : "?");
    return 0;
}

// Runs one variant in a child process; its peak resident size in KiB, or -1.
long childPeakKiB(const char *pszSelf, const char *pszVariant)
{
    char *apszArgs[] = {const_cast<char *>(pszSelf), const_cast<char *>(pszVariant), nullptr};
    pid_t nPid = 0;
    if (posix_spawn(&nPid, "/proc/self/exe", nullptr, nullptr, apszArgs, environ) != 0)
        return -1;
    int nStatus = 0;
    rusage oUsage{};
    if (wait4(nPid, &nStatus, 0, &oUsage) != nPid || !WIFEXITED(nStatus)
        || WEXITSTATUS(nStatus) != 0)
        return -1;
    return oUsage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bounded") == 0)
        return runVariant(true);
    if (argc > 1 && std::strcmp(argv[1], "--unbounded") == 0)
        return runVariant(false);
    std::fflush(stdout);
    const long nUnbounded = childPeakKiB(argv[0], "--unbounded");
    const long nBounded = childPeakKiB(argv[0], "--bounded");
    if (nUnbounded <= 0 || nBounded <= 0) {
        std::fprintf(stderr, "a variant failed\n");
        return 1;
    }
    std::printf("peak resident, %zu MB message of empty structs: without limits %ld MiB, "
                "with the station's limits %ld MiB\n",
                kWireBytes / 1000000, nUnbounded / 1024, nBounded / 1024);
    std::printf("ratio = %.3f\n", double(nBounded) / double(nUnbounded));
    return 0;
}
