// The station's reading end of the viewer pipe: the bytes come through an in-memory byte
// source into the message reader, which must end with at most one error and never crash,
// whatever the stream holds.
#include "OrvidClient/MessageReader.h"
#include "TransportFakes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pnData, size_t nSize)
{
    using namespace Vorn::Orvid::QtClient;
    orvidtest::CRecordingReceiver oMessages;
    orvidtest::CRecordingReceiver oErrors;
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(
        std::vector<uint8_t>(pnData, pnData + nSize), true);
    {
        auto ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1);
        ptrReader->addMessageReceiver(&oMessages);
        ptrReader->addErrorReceiver(&oErrors);
        // The stream is closed, so the loop ends by itself: on a TerminatedMessage or an error.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!ptrReader->hasStopped() && std::chrono::steady_clock::now() < deadline)
            oErrors.waitForCount(1, std::chrono::milliseconds(1));
        if (!ptrReader->hasStopped()) {
            std::fprintf(stderr, "reader did not stop on a closed stream\n");
            std::abort();
        }
        ptrReader->removeMessageReceiver(&oMessages);
        ptrReader->removeErrorReceiver(&oErrors);
    }
    if (oErrors.messages().size() > 1) {
        std::fprintf(stderr, "more than one error\n");
        std::abort();
    }
    return 0;
}
