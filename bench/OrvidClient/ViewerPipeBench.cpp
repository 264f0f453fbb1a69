// Sending through the viewer pipe (a FIFO) to a reader that drains it, against a bare
// write() loop of the same bytes in the same run:
//   ratio = messages/s through MessageDispatcher::send (queued, writer thread)
//           / messages/s of the bare loop (target 0.5 or more);
//   sync_ratio: the same for sends before the writer thread runs (written at once);
// for messages of 81 bytes, 24 KB and 1 MB, and the messages/s that the station's
// MessageReader decodes from the same pipe.
// Each rate is the best of the iterations, which alternate the variants, so that a busy
// machine's scheduling weighs on all of them alike. The queued sender keeps at most a few
// MB on their way, as a station does (see kInFlightBytes).
#include "OrvidClient/MessageDispatcher.h"
#include "OrvidClient/MessageTypes.h"
#include "OrvidClient/OrvidSchema.h"
#include "Platform/Fifo.h"
#include "TransportFakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

using namespace Vantrel::Vorn::Orvid;
using namespace Vorn::Orvid::QtClient;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMessages = 2000;

// Large messages are fewer, so that each variant moves at most about 200 MB.
int messagesOf(size_t nBytes)
{
    return static_cast<int>(
        std::max<size_t>(20, std::min<size_t>(kMessages, (200u << 20) / nBytes)));
}

std::string benchFifo(const char *pszName)
{
    const std::string strPath
        = platform::fifoPath(std::string("bench-") + pszName + "-" + std::to_string(::getpid()));
    std::string strError;
    if (!platform::createFifo(strPath, strError))
        std::abort();
    return strPath;
}

// Reads and throws away everything, counting bytes, until stopped.
class Drain
{
public:
    explicit Drain(const std::string &strPath)
    {
        std::string strError;
        m_nFd = platform::openFifo(strPath, platform::EFifoEnd::Read, {}, strError);
        m_thread = std::thread([this] {
            std::vector<uint8_t> vec(1 << 16);
            for (;;) {
                size_t nRead = 0;
                std::string strErr;
                if (platform::readFifo(m_nFd, m_oWake.fd(), vec.data(), vec.size(), nRead, strErr)
                    != platform::EFifoResult::Done)
                    return;
                m_nBytes += nRead;
            }
        });
    }
    ~Drain()
    {
        m_oWake.signal();
        m_thread.join();
        ::close(m_nFd);
    }
    void waitFor(uint64_t nBytes) const
    {
        while (m_nBytes.load() < nBytes)
            std::this_thread::yield();
    }
    uint64_t bytes() const { return m_nBytes; }

private:
    int m_nFd = -1;
    platform::CWakeEvent m_oWake;
    std::atomic<uint64_t> m_nBytes{0};
    std::thread m_thread;
};

template <class T>
std::vector<uint8_t> encoded(const T &oMessage)
{
    std::vector<uint8_t> vec;
    Vorn::Orvid::Codec::CCompactWriter oWriter(vec);
    Vorn::Orvid::Codec::writeMessage(oMessage, oWriter);
    return vec;
}

double seconds(Clock::time_point tStart)
{
    return std::chrono::duration<double>(Clock::now() - tStart).count();
}

// What a station keeps queued for the writer thread at most while it sends: it sends a 1 MB
// point buffer a few times a second, so the writer has long caught up before the next one.
// Queueing the whole run at once instead (200 MB for 1 MB messages) measured how fast the
// kernel hands out and zeroes fresh memory for a backlog no station builds, not the pipe.
// The sender therefore waits while this much is still on its way; that only delays it.
constexpr size_t kInFlightBytes = 4u << 20;

// Answers the seconds the sender spent in send(): what queueing costs a station's GUI thread.
template <class T>
double sendQueued(MessageDispatcher &oDispatcher, const T &oMessage, const Drain &oDrain,
                  size_t nBytes, int nMessages)
{
    const int nWindow = static_cast<int>(std::max<size_t>(1, kInFlightBytes / nBytes));
    const uint64_t nBefore = oDrain.bytes();
    double dInSend = 0;
    for (int i = 0; i < nMessages; ++i) {
        if (i >= nWindow)
            oDrain.waitFor(nBefore + uint64_t(i - nWindow) * nBytes);
        const auto tSend = Clock::now();
        oDispatcher.send(oMessage);
        dInSend += seconds(tSend);
    }
    oDrain.waitFor(nBefore + uint64_t(nMessages) * nBytes);
    return dInSend;
}

// The pipe, its reader and both dispatchers live for the whole run, and one untimed round
// goes first, as a station's connection runs for hours: every variant then sends from
// memory it has used before, the bare loop as well as the dispatcher's queue.
template <class T>
void sendThroughPipe(benchmark::State &state, const T &oMessage, const char *pszName)
{
    const std::string strPath = benchFifo(pszName);
    const std::vector<uint8_t> vecBytes = encoded(oMessage);
    const int nMessages = messagesOf(vecBytes.size());
    double dBare = 0;
    double dSend = 0;
    double dSync = 0;
    double dSendMicros = 1e9;
    Drain oDrain(strPath);
    auto ptrWriter = std::make_shared<PipeWriter>(strPath);
    auto ptrReader = std::make_shared<MessageReader>(
        std::make_unique<orvidtest::CMemoryReader>(std::vector<uint8_t>{}, false), 1);
    MessageDispatcher oQueued(ptrWriter, ptrReader, 1, SShutdownWaits{{}, {}});
    oQueued.startWriterThread();
    MessageDispatcher oSync(ptrWriter, ptrReader, 1, SShutdownWaits{{}, {}});
    sendQueued(oQueued, oMessage, oDrain, vecBytes.size(), nMessages);
    for (auto _ : state) {
        // Bare: the same bytes, one write() per message.
        uint64_t nBefore = oDrain.bytes();
        auto tStart = Clock::now();
        for (int i = 0; i < nMessages; ++i)
            ptrWriter->write(vecBytes.data(), static_cast<int32_t>(vecBytes.size()));
        oDrain.waitFor(nBefore + uint64_t(nMessages) * vecBytes.size());
        dBare = std::max(dBare, nMessages / seconds(tStart));

        tStart = Clock::now();
        const double dInSend = sendQueued(oQueued, oMessage, oDrain, vecBytes.size(), nMessages);
        dSend = std::max(dSend, nMessages / seconds(tStart));
        dSendMicros = std::min(dSendMicros, 1e6 * dInSend / nMessages);

        // Before a writer thread runs, each send writes at once.
        nBefore = oDrain.bytes();
        tStart = Clock::now();
        for (int i = 0; i < nMessages; ++i)
            oSync.send(oMessage);
        oDrain.waitFor(nBefore + uint64_t(nMessages) * vecBytes.size());
        dSync = std::max(dSync, nMessages / seconds(tStart));
    }
    ::unlink(strPath.c_str());
    state.counters["bytes"] = static_cast<double>(vecBytes.size());
    state.counters["send_msgs_per_s"] = dSend;
    state.counters["sync_msgs_per_s"] = dSync;
    state.counters["bare_msgs_per_s"] = dBare;
    state.counters["ratio"] = dSend / dBare;
    state.counters["sync_ratio"] = dSync / dBare;
    state.counters["send_us"] = dSendMicros;
    std::printf("%s: %zu bytes, queued %.0f msgs/s, bare write() %.0f msgs/s, ratio %.2f "
                "(before the writer thread: %.0f msgs/s, ratio %.2f); a queued send() takes "
                "%.1f us\n",
                pszName, vecBytes.size(), dSend, dBare, dSend / dBare, dSync, dSync / dBare,
                dSendMicros);
}

// Counts what arrives, without keeping it.
class Counter : public IMessageReceiver
{
public:
    void messageReceived(const std::shared_ptr<const IMessage> &) override { ++m_nCount; }
    void waitFor(int nCount) const
    {
        while (m_nCount.load() < nCount)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_nCount{0};
};

template <class T>
void decodeFromPipe(benchmark::State &state, const T &oMessage, const char *pszName)
{
    const std::string strPath = benchFifo(pszName);
    const std::vector<uint8_t> vecBytes = encoded(oMessage);
    double dDecoded = 0;
    for (auto _ : state) {
        Counter oReceiver;
        auto ptrReader = std::make_shared<MessageReader>(std::make_unique<PipeReader>(strPath), 1);
        ptrReader->addMessageReceiver(&oReceiver);
        ptrReader->registerFactory<T>();
        PipeWriter oWriter(strPath);
        const auto tStart = Clock::now();
        for (int i = 0; i < kMessages; ++i)
            oWriter.write(vecBytes.data(), static_cast<int32_t>(vecBytes.size()));
        oReceiver.waitFor(kMessages);
        dDecoded = std::max(dDecoded, kMessages / seconds(tStart));
        ptrReader->removeMessageReceiver(&oReceiver);
    }
    ::unlink(strPath.c_str());
    state.counters["decoded_msgs_per_s"] = dDecoded;
}

PositionUpdateMessage positionUpdate()
{
    PositionUpdateMessage o;
    o.ObjectIds = {101};
    o.Positions = {makePosition(612345.25, 6543210.5, -12.75)};
    return o;
}

Quarn::AddToPointBufferMessage pointBuffer(int nPoints = 1000)
{
    Quarn::AddToPointBufferMessage o;
    o.Id = 300;
    for (int i = 0; i < nPoints; ++i) {
        o.Positions.push_back(612000.0 + i);
        o.Positions.push_back(6543000.0 - i);
        o.Positions.push_back(-20.0 - 0.01 * i);
    }
    return o;
}

void BM_SendPositionUpdate(benchmark::State &state)
{
    sendThroughPipe(state, positionUpdate(), "position");
}
void BM_SendPointBuffer1000(benchmark::State &state)
{
    sendThroughPipe(state, pointBuffer(), "points");
}
// About 1 MB.
void BM_SendPointBuffer43690(benchmark::State &state)
{
    sendThroughPipe(state, pointBuffer(43690), "points-1mb");
}
void BM_DecodePositionUpdate(benchmark::State &state)
{
    decodeFromPipe(state, positionUpdate(), "position-decode");
}
void BM_DecodePointBuffer1000(benchmark::State &state)
{
    decodeFromPipe(state, pointBuffer(), "points-decode");
}

} // namespace

BENCHMARK(BM_SendPositionUpdate)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPointBuffer1000)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SendPointBuffer43690)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePositionUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePointBuffer1000)->Iterations(3)->Unit(benchmark::kMillisecond);
