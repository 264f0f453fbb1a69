// Throughput of the viewer protocol codec: a large point append (MB/s, beside a plain
// memcpy of the same number of bytes) and small messages (messages per second).
#include "OrvidTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>

using namespace Vantrel::Vorn::Orvid;
using Vorn::Orvid::Codec::CCompactReader;
using Vorn::Orvid::Codec::CCompactWriter;

namespace {

template <class T>
void writeWithHeader(const T &oBody, orvidtest::Bytes &vec)
{
    CCompactWriter oWriter(vec);
    MessageHeader oHeader;
    oHeader.Type = T::s_oMetadata.strQualifiedName;
    Vorn::Orvid::Codec::write(oHeader, oWriter);
    Vorn::Orvid::Codec::write(oBody, oWriter);
}

template <class T>
orvidtest::Bytes withHeader(const T &oBody)
{
    orvidtest::Bytes vec;
    writeWithHeader(oBody, vec);
    return vec;
}

// The large cases reuse their output buffers: a fresh multi-megabyte buffer per round
// would measure the kernel's page faults, not the codec.
void pointBufferEncode(benchmark::State &state)
{
    const auto oMessage = orvidtest::makePointAppend(static_cast<size_t>(state.range(0)));
    orvidtest::Bytes vec;
    for (auto _ : state) {
        vec.clear();
        writeWithHeader(oMessage, vec);
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vec.size()));
}

void pointBufferDecode(benchmark::State &state)
{
    const orvidtest::Bytes vec
        = withHeader(orvidtest::makePointAppend(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        CCompactReader oReader(vec.data(), vec.size());
        const auto oHeader = Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        const auto oBody
            = Vorn::Orvid::Codec::read<Extensions::Quarn::AddToPointBufferMessage>(oReader);
        benchmark::DoNotOptimize(oHeader.Type.data());
        benchmark::DoNotOptimize(oBody.Positions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vec.size()));
}

// The same number of bytes copied once: the floor for both directions.
void pointBufferMemcpy(benchmark::State &state)
{
    const orvidtest::Bytes vec
        = withHeader(orvidtest::makePointAppend(static_cast<size_t>(state.range(0))));
    orvidtest::Bytes vecCopy(vec.size());
    for (auto _ : state) {
        std::memcpy(vecCopy.data(), vec.data(), vec.size());
        benchmark::DoNotOptimize(vecCopy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * vec.size()));
}

CreateOverlayMessage overlay()
{
    CreateOverlayMessage o;
    o.Id = 1001;
    o.Name = "Logging";
    o.Layer = "Overlay";
    o.MaterialData.Material.DiffuseColor.R = 1.0f;
    o.OverlayData.X = 20.0;
    o.OverlayData.Y = 40.0;
    return o;
}

void smallEncodeOverlay(benchmark::State &state)
{
    const CreateOverlayMessage oMessage = overlay();
    for (auto _ : state) {
        orvidtest::Bytes vec = withHeader(oMessage);
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void smallEncodeTerminate(benchmark::State &state)
{
    const TerminateMessage oMessage;
    for (auto _ : state) {
        orvidtest::Bytes vec = withHeader(oMessage);
        benchmark::DoNotOptimize(vec.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void smallDecodeOverlay(benchmark::State &state)
{
    const orvidtest::Bytes vec = withHeader(overlay());
    for (auto _ : state) {
        CCompactReader oReader(vec.data(), vec.size());
        const auto oHeader = Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        const auto oBody = Vorn::Orvid::Codec::read<CreateOverlayMessage>(oReader);
        benchmark::DoNotOptimize(oHeader.Type.data());
        benchmark::DoNotOptimize(oBody.Id);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void smallDecodeCamera(benchmark::State &state)
{
    CameraData oCamera;
    oCamera.Target = 42;
    oCamera.CameraPosition = PositionData{};
    oCamera.CameraPosition->Z = 100.0;
    oCamera.Orientation = RotationData{};
    oCamera.FocalDistance = 120.0;
    const orvidtest::Bytes vec = withHeader(oCamera);
    for (auto _ : state) {
        CCompactReader oReader(vec.data(), vec.size());
        const auto oHeader = Vorn::Orvid::Codec::read<MessageHeader>(oReader);
        const auto oBody = Vorn::Orvid::Codec::read<CameraData>(oReader);
        benchmark::DoNotOptimize(oHeader.Type.data());
        benchmark::DoNotOptimize(oBody.Target);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

} // namespace

BENCHMARK(pointBufferEncode)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(pointBufferDecode)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(pointBufferMemcpy)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(smallEncodeOverlay);
BENCHMARK(smallEncodeTerminate);
BENCHMARK(smallDecodeOverlay);
BENCHMARK(smallDecodeCamera);
