// The station's reading end of the viewer pipe: the bytes come through an in-memory byte
// source into the message reader, which must end with at most one error and never crash,
// whatever the stream holds.
#include "OrvidClient/MessageReader.h"
#include "TransportFakes.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using namespace Vorn::Orvid::QtClient;

// Counts errors and notes the end of the loop: with a closed stream it ends on a
// TerminatedMessage or on its one error.
class EndWatch : public IMessageReceiver
{
public:
    explicit EndWatch(bool bErrors) : m_bErrors(bErrors) {}
    void messageReceived(const std::shared_ptr<const IMessage> &ptrMessage) override
    {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (m_bErrors)
                ++s_nErrors;
            if (m_bErrors || ptrMessage->typeName() == "Vantrel.Vorn.Orvid.TerminatedMessage")
                s_bEnded = true;
        }
        s_cond.notify_all();
    }
    static bool waitForEnd()
    {
        std::unique_lock<std::mutex> lock(s_mutex);
        return s_cond.wait_for(lock, std::chrono::seconds(5), [] { return s_bEnded; });
    }
    static void reset()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_bEnded = false;
        s_nErrors = 0;
    }
    static int errors()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_nErrors;
    }

private:
    bool m_bErrors;
    static std::mutex s_mutex;
    static std::condition_variable s_cond;
    static bool s_bEnded;
    static int s_nErrors;
};

std::mutex EndWatch::s_mutex;
std::condition_variable EndWatch::s_cond;
bool EndWatch::s_bEnded = false;
int EndWatch::s_nErrors = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pnData, size_t nSize)
{
    EndWatch::reset();
    EndWatch oMessages(false);
    EndWatch oErrors(true);
    // The bytes come once both receivers listen, so that no report goes unheard.
    auto ptrSource = std::make_unique<orvidtest::CMemoryReader>(std::vector<uint8_t>{}, false);
    orvidtest::CMemoryReader *poSource = ptrSource.get();
    {
        auto ptrReader = std::make_shared<MessageReader>(std::move(ptrSource), 1);
        ptrReader->addMessageReceiver(&oMessages);
        ptrReader->addErrorReceiver(&oErrors);
        poSource->feed(std::vector<uint8_t>(pnData, pnData + nSize));
        poSource->close();
        if (!EndWatch::waitForEnd()) {
            std::fprintf(stderr, "reader did not stop on a closed stream\n");
            std::abort();
        }
        ptrReader->removeMessageReceiver(&oMessages);
        ptrReader->removeErrorReceiver(&oErrors);
    }
    if (EndWatch::errors() > 1) {
        std::fprintf(stderr, "more than one error\n");
        std::abort();
    }
    return 0;
}
