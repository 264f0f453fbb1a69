// Replays a seed corpus through LLVMFuzzerTestOneInput, then a fixed number of
// deterministic mutations of it, so that ctest exercises every fuzz entry point in the
// ordinary build (run it under the sanitizer build for the real value).
//
//   <entry> [--runs=N] [--seed=S] [--max-seconds=T] <file-or-folder>...
//
// --max-seconds bounds the mutations, never the seeds: a slow or busy machine replays a
// shorter prefix of the same sequence instead of running into ctest's limit.
#include "SanitizerSuppressions.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {
using Bytes = std::vector<uint8_t>;

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    size_t below(size_t n) { return n ? static_cast<size_t>(next() % n) : 0; }
};

void addFile(const std::filesystem::path &p, std::vector<Bytes> &corpus)
{
    std::ifstream in(p, std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void loadCorpus(const std::string &arg, std::vector<Bytes> &corpus)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
        std::vector<fs::path> files;
        for (const auto &e : fs::recursive_directory_iterator(arg, ec))
            if (e.is_regular_file())
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const auto &f : files)
            addFile(f, corpus);
    } else if (fs::is_regular_file(arg, ec)) {
        addFile(arg, corpus);
    }
}

// Interesting values for lengths and counts: the edges where parsers go wrong.
const uint32_t kMagic[] = {0,      1,      0x7F,    0x80,       0xFF,        0x100,      0x7FFF,
                           0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};

void mutate(Bytes &b, const std::vector<Bytes> &corpus, Rng &rng)
{
    const int steps = 1 + static_cast<int>(rng.below(4));
    for (int i = 0; i < steps; ++i) {
        switch (rng.below(8)) {
        case 0: // flip a bit
            if (!b.empty())
                b[rng.below(b.size())] ^= static_cast<uint8_t>(1u << rng.below(8));
            break;
        case 1: // random byte
            if (!b.empty())
                b[rng.below(b.size())] = static_cast<uint8_t>(rng.next());
            break;
        case 2: // insert bytes
            b.insert(b.begin() + static_cast<long>(rng.below(b.size() + 1)), 1 + rng.below(8),
                     static_cast<uint8_t>(rng.next()));
            break;
        case 3: // erase a run
            if (!b.empty()) {
                const size_t at = rng.below(b.size());
                const size_t n = std::min(b.size() - at, 1 + rng.below(16));
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
            }
            break;
        case 4: // truncate
            b.resize(rng.below(b.size() + 1));
            break;
        case 5: // write an edge value as a little-endian 16- or 32-bit field
            if (b.size() >= 4) {
                const uint32_t v = kMagic[rng.below(std::size(kMagic))];
                const size_t width = rng.below(2) ? 4 : 2;
                const size_t at = rng.below(b.size() - width + 1);
                std::memcpy(&b[at], &v, width);
            }
            break;
        case 6: // splice with another seed
            if (!corpus.empty()) {
                const Bytes &o = corpus[rng.below(corpus.size())];
                const size_t cut = rng.below(b.size() + 1);
                const size_t from = rng.below(o.size() + 1);
                b.resize(cut);
                b.insert(b.end(), o.begin() + static_cast<long>(from), o.end());
            }
            break;
        default: // duplicate a run
            if (!b.empty()) {
                const size_t at = rng.below(b.size());
                const size_t n = std::min(b.size() - at, 1 + rng.below(32));
                Bytes run(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
                b.insert(b.begin() + static_cast<long>(rng.below(b.size() + 1)), run.begin(),
                         run.end());
            }
            break;
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    long runs = 1000;
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    long maxSeconds = 0;
    std::vector<Bytes> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::strtol(argv[i] + 7, nullptr, 10);
        else if (std::strncmp(argv[i], "--seed=", 7) == 0)
            seed = std::strtoull(argv[i] + 7, nullptr, 10) | 1u;
        else if (std::strncmp(argv[i], "--max-seconds=", 14) == 0)
            maxSeconds = std::strtol(argv[i] + 14, nullptr, 10);
        else
            loadCorpus(argv[i], corpus);
    }
    if (corpus.empty())
        corpus.emplace_back();

    for (const Bytes &b : corpus)
        LLVMFuzzerTestOneInput(b.data(), b.size());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(maxSeconds);
    Rng rng{seed};
    long done = 0;
    for (; done < runs && (maxSeconds <= 0 || Clock::now() < end); ++done) {
        Bytes b = corpus[rng.below(corpus.size())];
        mutate(b, corpus, rng);
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("fuzz driver: %zu seeds, %ld of %ld mutated inputs%s, no crash\n", corpus.size(),
                done, runs, done < runs ? " (time budget spent)" : "");
    return 0;
}
