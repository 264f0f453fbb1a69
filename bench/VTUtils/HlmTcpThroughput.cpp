// Frames per second and MB/s through the length-prefixed transport on loopback (server ->
// reconnecting client, exclusive framing), against a bare pair of loopback TCP sockets that
// move the same frames with blocking send/recv in the same run. At the end it prints, per
// frame size, both frame rates and their ratio (transport over bare; target 0.5 or more for
// 1 KiB frames).
#include "VTUtils/HlmIoThread.h"
#include "VTUtils/HlmTcpClient.h"
#include "VTUtils/HlmTcpServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace qv::hlmsocktcp;

namespace {

// A frame is a 4-byte length, lowest byte first, then the payload. The length leaves out its own
// four bytes: 1024 is 0x400 and gives 00 04 00 00, in a frame of 1028 bytes.
std::string makeFrame(std::size_t nPayload)
{
    std::string oFrame(4 + nPayload, 'x');
    const auto nLength = static_cast<std::uint32_t>(nPayload);
    for (int i = 0; i < 4; ++i)
        oFrame[i] = static_cast<char>((nLength >> (8 * i)) & 0xFF);
    return oFrame;
}

double secondsSince(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

// There is no time limit: it returns only when the count reaches the target. It yields instead of
// sleeping, so that the wake-up adds little to the measured time.
void waitUntil(const std::atomic<std::int64_t> &nCount, std::int64_t nTarget)
{
    while (nCount.load(std::memory_order_acquire) < nTarget)
        std::this_thread::yield();
}

// Frames per second of each variant by payload size, from its longest run, for the closing
// ratios.
struct SRate {
    // Length of the run the rate came from, kept to compare it with later runs.
    double dFrames = 0;
    double dPerSecond = 0;
};
std::map<std::size_t, SRate> g_mapTransport;
std::map<std::size_t, SRate> g_mapBare;

// The library may call a benchmark several times with growing iteration counts to find a fitting
// length. The longest run wins, and a later one of equal length replaces it. 1000 frames in 0.5 s
// are stored as 2000 per second.
void setRates(benchmark::State &state, std::size_t nPayload, double dSeconds,
              std::map<std::size_t, SRate> &mapRates)
{
    const double nFrames = static_cast<double>(state.iterations());
    SRate &oRate = mapRates[nPayload];
    if (dSeconds > 0 && nFrames >= oRate.dFrames)
        oRate = SRate{nFrames, nFrames / dSeconds};
    // kIsRate makes the library divide by the run's time. MB/s counts the four length bytes too,
    // in units of a million bytes.
    state.counters["frames/s"] = benchmark::Counter(nFrames, benchmark::Counter::kIsRate);
    state.counters["MB/s"]
        = benchmark::Counter(nFrames * double(nPayload + 4) / 1e6, benchmark::Counter::kIsRate);
}

void BM_HlmTransport(benchmark::State &state)
{
    const auto nPayload = static_cast<std::size_t>(state.range(0));
    const std::string oFrame = makeFrame(nPayload);
    // Frames in flight are bounded so the per-peer queue never reaches its cap.
    const std::int64_t nWindow
        = std::max<std::int64_t>(1, (16 << 20) / std::int64_t(oFrame.size()));
    // Declared first and so destroyed last, because the server and the client both use its
    // context. The counters come before those two as well, since their callbacks hold references
    // to them.
    io_thread oIo;
    oIo.start();
    std::atomic<std::int64_t> nReceived{0};
    std::atomic<std::int64_t> nPeers{0};
    server oServer(oIo.context());
    oServer.setClientListCallback(
        [&](const std::vector<std::string> &oList) { nPeers = std::int64_t(oList.size()); });
    oServer.start("127.0.0.1:0");
    // The port reads 0 until the server is listening, and the client needs the real one.
    while (oServer.localPort() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client oClient(oIo.context());
    oClient.setDataCallback(
        [&](std::string) { nReceived.fetch_add(1, std::memory_order_release); });
    oClient.connect("127.0.0.1:" + std::to_string(oServer.localPort()));
    // The clock starts only once the server reports its client, so connecting is not timed.
    waitUntil(nPeers, 1);

    std::int64_t nSent = 0;
    const auto tStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // For 1 KiB frames the window is 16777216 / 1028 = 16320. For 10 MiB frames it is 1, so
        // each frame must arrive before the next is written.
        if (nSent - nReceived.load(std::memory_order_acquire) >= nWindow)
            waitUntil(nReceived, nSent - nWindow + 1);
        oServer.write(oFrame);
        ++nSent;
    }
    // The clock stops when the last frame is delivered, not when it is queued.
    waitUntil(nReceived, nSent);
    setRates(state, nPayload, secondsSince(tStart), g_mapTransport);
}

// Returns the writing end and puts the reading end in nReader; the caller closes both. The port is
// left 0 for the system to choose, and getsockname then fills in the one to connect to.
int loopbackPair(int &nReader)
{
    const int nListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in oAddr{};
    oAddr.sin_family = AF_INET;
    oAddr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t nLen = sizeof(oAddr);
    ::bind(nListener, reinterpret_cast<sockaddr *>(&oAddr), sizeof(oAddr));
    ::listen(nListener, 1);
    ::getsockname(nListener, reinterpret_cast<sockaddr *>(&oAddr), &nLen);
    const int nWriter = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(nWriter, reinterpret_cast<sockaddr *>(&oAddr), sizeof(oAddr));
    // One thread can do both ends, since the kernel completes the connection from the listen queue
    // before accept is called.
    nReader = ::accept(nListener, nullptr, nullptr);
    ::close(nListener);
    return nWriter;
}

// TCP keeps no message boundaries, so recv may return part of a frame and the rest is asked for
// again. False means the stream ended or failed; a partly read frame is then not counted.
bool recvAll(int nSocket, char *pData, std::size_t nSize)
{
    while (nSize > 0) {
        const ssize_t n = ::recv(nSocket, pData, nSize, 0);
        if (n <= 0)
            return false;
        pData += n;
        nSize -= std::size_t(n);
    }
    return true;
}

void BM_BareSocketPair(benchmark::State &state)
{
    const auto nPayload = static_cast<std::size_t>(state.range(0));
    const std::string oFrame = makeFrame(nPayload);
    int nReader = -1;
    const int nWriter = loopbackPair(nReader);
    std::atomic<std::int64_t> nReceived{0};
    // Reading needs its own thread: the blocking send stalls once the socket buffers are full.
    // That stall also bounds what is in flight, so no window is kept here.
    std::thread oReader([&] {
        std::vector<char> oBuffer(nPayload + 4);
        while (recvAll(nReader, oBuffer.data(), oBuffer.size()))
            nReceived.fetch_add(1, std::memory_order_release);
    });

    std::int64_t nSent = 0;
    const auto tStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const char *pData = oFrame.data();
        std::size_t nLeft = oFrame.size();
        while (nLeft > 0) {
            // send may take only part of a large frame, hence the loop. MSG_NOSIGNAL turns a
            // closed connection into an error return instead of a SIGPIPE that would end the
            // process.
            const ssize_t n = ::send(nWriter, pData, nLeft, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            pData += n;
            nLeft -= std::size_t(n);
        }
        ++nSent;
    }
    waitUntil(nReceived, nSent);
    const double dSeconds = secondsSince(tStart);
    ::shutdown(nWriter, SHUT_WR);
    // Shutting down the writing side makes the reader's recv return 0 and ends its loop; without
    // it the join would block. The sockets are closed only after the reader has stopped using
    // them.
    oReader.join();
    ::close(nWriter);
    ::close(nReader);
    setRates(state, nPayload, dSeconds, g_mapBare);
}

} // namespace

// Both benchmarks need the same sizes, because main pairs their results by payload size.
BENCHMARK(BM_HlmTransport)->Arg(1024)->Arg(65536)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime();
BENCHMARK(BM_BareSocketPair)->Arg(1024)->Arg(65536)->Arg(1 << 20)->Arg(10 << 20)->UseRealTime();

// The program has its own main because the ratios can be printed only after both benchmarks have
// run.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto &oEntry : g_mapTransport) {
        // A filter on the command line can leave out one of the two, and such a size gets no
        // ratio. The check for a zero rate avoids dividing by it.
        const auto it = g_mapBare.find(oEntry.first);
        if (it == g_mapBare.end() || it->second.dPerSecond <= 0)
            continue;
        const double dTransport = oEntry.second.dPerSecond;
        const double dBare = it->second.dPerSecond;
        std::printf("%zu-byte frames: transport %.0f frames/s, bare socket %.0f frames/s, "
                    "ratio %.2f\n",
                    oEntry.first, dTransport, dBare, dTransport / dBare);
    }
    return 0;
}
