// Throughput of the viewer protocol codec, one typical message per group, each with its
// MessageHeader as it travels on the pipe. Every case also times, in the same run, the
// plain copy of the same encoded bytes and reports the ratio:
//   small messages: x_copy = codec time per message / time to copy its bytes into a fresh
//                   buffer (targets: encode within 30, decode within 100);
//   point buffer:   vs_memcpy = codec MB/s / memcpy MB/s of the same bytes (target 0.5 or
//                   more both ways).
#include "OrvidClient/MessageTypes.h"
#include "OrvidTestSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

using namespace Vantrel::Vorn::Orvid;
namespace Quarn = Vantrel::Vorn::Orvid::Extensions::Quarn;
using Vorn::Orvid::Codec::CCompactReader;
using Vorn::Orvid::Codec::CCompactWriter;

namespace {

using Clock = std::chrono::steady_clock;

template <class T>
orvidtest::Bytes withHeader(const T &oBody)
{
    orvidtest::Bytes vec;
    CCompactWriter oWriter(vec);
    Vorn::Orvid::Codec::writeMessage(oBody, oWriter);
    return vec;
}

// Nanoseconds per call of fn, over enough calls to take about 20 ms.
template <class F>
double nanosecondsPerCall(F &&fn)
{
    for (size_t nCalls = 64;; nCalls *= 2) {
        const auto tStart = Clock::now();
        for (size_t i = 0; i < nCalls; ++i)
            fn();
        const double dNs = std::chrono::duration<double, std::nano>(Clock::now() - tStart).count();
        if (dNs > 2e7)
            return dNs / static_cast<double>(nCalls);
    }
}

double freshCopyNanoseconds(const orvidtest::Bytes &vec)
{
    return nanosecondsPerCall([&vec] {
        orvidtest::Bytes vecCopy(vec.begin(), vec.end());
        benchmark::DoNotOptimize(vecCopy.data());
    });
}

// Runs the state loop over fn and reports messages/s, the encoded size and the ratio of
// the loop's time per message to a fresh copy of the encoded bytes.
template <class F>
void runSmall(benchmark::State &state, const orvidtest::Bytes &vecEncoded, F &&fn)
{
    const auto tStart = Clock::now();
    for (auto _ : state)
        fn();
    const double dNs = std::chrono::duration<double, std::nano>(Clock::now() - tStart).count();
    const double dPerMessage = dNs / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["bytes"] = static_cast<double>(vecEncoded.size());
    state.counters["x_copy"] = dPerMessage / freshCopyNanoseconds(vecEncoded);
}

template <class T>
void encodeSmall(benchmark::State &state, const T &oMessage)
{
    runSmall(state, withHeader(oMessage), [&oMessage] {
        orvidtest::Bytes vec;
        CCompactWriter oWriter(vec);
        Vorn::Orvid::Codec::writeMessage(oMessage, oWriter);
        benchmark::DoNotOptimize(vec.data());
    });
}

// Decoding as the transport does: header, lookup, body into a fresh shared message.
void decodeSmall(benchmark::State &state, const orvidtest::Bytes &vec)
{
    Vorn::Orvid::Codec::CIncomingReaders oReaders;
    Vorn::Orvid::Codec::addCoreIncomingReaders(oReaders);
    Vorn::Orvid::Codec::addQuarnIncomingReaders(oReaders);
    runSmall(state, vec, [&] {
        CCompactReader oReader(vec.data(), vec.size());
        const auto oReceived = oReaders.readMessage(oReader);
        benchmark::DoNotOptimize(oReceived.ptrMessage.get());
    });
}

PositionUpdateMessage vesselFix()
{
    PositionUpdateMessage o;
    o.ObjectIds = {40000};
    PositionData oPosition;
    oPosition.X = 512345.25;
    oPosition.Y = 6612345.75;
    o.Positions = {oPosition};
    return o;
}

// The configuration of the scene set-up.
CreateViewerMessage viewerCreation()
{
    CreateViewerMessage o;
    o.WindowHandle = 0x3A00007;
    o.Configuration = {
        {"CreateDefaultScene", "false"},
        {"SetDefaultCamera", "true"},
        {"CreateDefaultGrid", "false"},
        {"NotifyMouseMove", "false"},
        {"NotifyMouseMoveMinIntervalMs", "100"},
        {"graphics.backgroundColor", "0.9333 0.9412 0.9569 0"},
        {"ShowLineMeasurementLabel", "false"},
        {"LineMeasurementColor", "0.9, 0.9, 0.9, 1"},
        {"environment.ProjectionMode ", "Orthographic"},
        {"environment.headlightEnabled", "false"},
        {"environment.directionalLightEnabled", "true"},
        {"environment.directionalLightDirection", "1, -1, -0.5"},
        {"environment.EnableAutomaticClippingPlaneAdjustment", "true"},
        {"graphics.enableShadows", "true"},
        {"scene.rayPick.size.x", "20"},
        {"scene.rayPick.size.y", "20"},
    };
    return o;
}

CreateOverlayLabelMessage modeLabel()
{
    CreateOverlayLabelMessage o;
    o.Id = 117;
    o.Layer = "Overlay";
    o.OverlayData.X = 570.0;
    o.OverlayData.Y = 920.0;
    o.LabelStyle.TextSize = 14.0;
    o.LabelStyle.TextColor.R = 1.0f;
    o.LabelStyle.EnableBackground = true;
    o.LabelData.Text = "Logging On";
    return o;
}

// Bodies as the viewer sends them, behind their headers.
orvidtest::Bytes incoming(const std::string &strType, const char *pszBodyHex)
{
    std::string strHex = "09 " + orvidtest::toHex({static_cast<uint8_t>(strType.size())});
    for (const char c : strType)
        strHex += " " + orvidtest::toHex({static_cast<uint8_t>(c)});
    return orvidtest::hex(strHex + " 00 " + pszBodyHex);
}

void encodePositionUpdate(benchmark::State &state) { encodeSmall(state, vesselFix()); }
void encodeCreateViewer(benchmark::State &state) { encodeSmall(state, viewerCreation()); }
void encodeOverlayLabel(benchmark::State &state) { encodeSmall(state, modeLabel()); }

void decodeMouseMoved(benchmark::State &state)
{
    decodeSmall(state, incoming("Vantrel.Vorn.Orvid.MouseMovedMessage",
                                "01 01 0B 06 01 2A 2B 0A 01 08 00 00 00 88 32 45 1F 41 28 00 00 "
                                "00 F0 5E 39 59 41 48 00 00 00 00 00 00 34 C0 00 00"));
}

void decodeNavigationState(benchmark::State &state)
{
    decodeSmall(state, incoming("Vantrel.Vorn.Orvid.QueryNavigationStateResponseMessage",
                                "01 01 10 02 2A 0A 08 00 00 00 88 32 45 1F 41 28 00 00 00 F0 5E 39 "
                                "59 41 48 00 00 00 00 00 40 8F 40 00 2A 67 00 00 80 3F 00 48 00 00 "
                                "00 00 00 40 8F 40 68 00 00 00 00 00 40 7F 40 00 4A 00 00"));
}

// The large case reuses its output buffer, and the baseline copies into a buffer made once:
// a fresh multi-megabyte buffer per round would measure the kernel's page faults.
double memcpyNanoseconds(const orvidtest::Bytes &vec)
{
    orvidtest::Bytes vecCopy(vec.size());
    return nanosecondsPerCall([&] {
        std::memcpy(vecCopy.data(), vec.data(), vec.size());
        benchmark::DoNotOptimize(vecCopy.data());
    });
}

template <class F>
void runLarge(benchmark::State &state, const orvidtest::Bytes &vecEncoded, F &&fn)
{
    const auto tStart = Clock::now();
    for (auto _ : state)
        fn();
    const double dNs = std::chrono::duration<double, std::nano>(Clock::now() - tStart).count();
    const double dPerMessage = dNs / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vecEncoded.size()));
    state.counters["vs_memcpy"] = memcpyNanoseconds(vecEncoded) / dPerMessage;
}

void encodePointBuffer(benchmark::State &state)
{
    const auto oMessage = orvidtest::makePointAppend(static_cast<size_t>(state.range(0)));
    orvidtest::Bytes vec;
    runLarge(state, withHeader(oMessage), [&] {
        vec.clear();
        CCompactWriter oWriter(vec);
        Vorn::Orvid::Codec::writeMessage(oMessage, oWriter);
        benchmark::DoNotOptimize(vec.data());
    });
}

void decodePointBuffer(benchmark::State &state)
{
    const orvidtest::Bytes vec
        = withHeader(orvidtest::makePointAppend(static_cast<size_t>(state.range(0))));
    Vorn::Orvid::Codec::CIncomingReaders oReaders;
    runLarge(state, vec, [&] {
        CCompactReader oReader(vec.data(), vec.size());
        const auto oHeader = Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        const auto oBody = Vorn::Orvid::Codec::read<Quarn::AddToPointBufferMessage>(oReader);
        benchmark::DoNotOptimize(oHeader.Type.data());
        benchmark::DoNotOptimize(oBody.Positions.data());
    });
}

} // namespace

BENCHMARK(encodePositionUpdate);
BENCHMARK(encodeCreateViewer);
BENCHMARK(encodeOverlayLabel);
BENCHMARK(decodeMouseMoved);
BENCHMARK(decodeNavigationState);
BENCHMARK(encodePointBuffer)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(decodePointBuffer)->Arg(100000)->Unit(benchmark::kMicrosecond);
