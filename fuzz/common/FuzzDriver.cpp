// Replays a seed corpus through one entry's LLVMFuzzerTestOneInput, then a fixed number of
// deterministic mutations of it, so that ctest exercises every fuzz entry point in the
// ordinary build (run it under the sanitizer build for the real value). Every entry is in
// this one program; the first argument picks the one this process runs, and only that
// entry's LLVMFuzzerInitialize is called, with the rest of the command line as libFuzzer
// would hand it over.
//
//   vdsx-fuzz-replay <entry> [--runs=N] [--seed=S] [--max-seconds=T] <file-or-folder>...
//
// --max-seconds bounds the mutations, never the seeds: a slow or busy machine replays a
// shorter prefix of the same sequence instead of running into ctest's limit. Arguments of a
// single dash are libFuzzer's (an entry's LLVMFuzzerInitialize may add some) and are passed by.
#include "FuzzEntries.h"
#include "SanitizerSuppressions.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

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
using TestOneInput = int (*)(const uint8_t *, size_t);

// The options as libFuzzer would see them after the entry's LLVMFuzzerInitialize; the
// corpus goes into lstCorpus.
struct SOptions {
    long nRuns = 1000;
    uint64_t nSeed = 0x9E3779B97F4A7C15ull;
    long nMaxSeconds = 0;
};

SOptions parse(int argc, char **argv, std::vector<Bytes> &corpus)
{
    SOptions o;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            o.nRuns = std::strtol(argv[i] + 7, nullptr, 10);
        else if (std::strncmp(argv[i], "--seed=", 7) == 0)
            o.nSeed = std::strtoull(argv[i] + 7, nullptr, 10) | 1u;
        else if (std::strncmp(argv[i], "--max-seconds=", 14) == 0)
            o.nMaxSeconds = std::strtol(argv[i] + 14, nullptr, 10);
        else if (argv[i][0] != '-' || argv[i][1] == '-')
            loadCorpus(argv[i], corpus);
    }
    return o;
}

int replay(TestOneInput fnTest, int argc, char **argv)
{
    std::vector<Bytes> corpus;
    const SOptions o = parse(argc, argv, corpus);
    if (corpus.empty())
        corpus.emplace_back();

    for (const Bytes &b : corpus)
        fnTest(b.data(), b.size());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(o.nMaxSeconds);
    Rng rng{o.nSeed};
    // Small seeds give the same mutation again (a truncation, a flipped bit put back), a few
    // in a hundred: an input already given, or a seed, is counted but not given again.
    std::unordered_set<std::string> setGiven;
    for (const Bytes &b : corpus)
        setGiven.emplace(b.begin(), b.end());
    long done = 0;
    long given = 0;
    for (; done < o.nRuns && (o.nMaxSeconds <= 0 || Clock::now() < end); ++done) {
        Bytes b = corpus[rng.below(corpus.size())];
        mutate(b, corpus, rng);
        if (!setGiven.emplace(b.begin(), b.end()).second)
            continue;
        fnTest(b.data(), b.size());
        ++given;
    }
    std::printf("fuzz driver: %zu seeds, %ld of %ld mutated inputs (%ld distinct)%s, no crash\n",
                corpus.size(), done, o.nRuns, given, done < o.nRuns ? " (time budget spent)" : "");
    return 0;
}

const SFuzzEntry *entryNamed(const char *szName)
{
    for (size_t i = 0; i < g_nFuzzEntries; ++i)
        if (std::strcmp(g_aFuzzEntries[i].szName, szName) == 0)
            return &g_aFuzzEntries[i];
    return nullptr;
}

int usage(const char *szProgram, const char *szEntry)
{
    if (szEntry)
        std::fprintf(stderr, "%s: no entry %s\n", szProgram, szEntry);
    std::fprintf(stderr,
                 "usage: %s <entry> [--runs=N] [--seed=S] [--max-seconds=T] <file-or-folder>...\n"
                 "entries:",
                 szProgram);
    for (size_t i = 0; i < g_nFuzzEntries; ++i)
        std::fprintf(stderr, " %s", g_aFuzzEntries[i].szName);
    std::fprintf(stderr, "\n");
    return 2;
}
} // namespace

int main(int argc, char **argv)
{
    const SFuzzEntry *pEntry = argc > 1 ? entryNamed(argv[1]) : nullptr;
    if (!pEntry)
        return usage(argv[0], argc > 1 ? argv[1] : nullptr);
    // The command line without the entry's name, as libFuzzer hands it to the entry.
    std::vector<char *> lstArgs{argv[0]};
    lstArgs.insert(lstArgs.end(), argv + 2, argv + argc);
    lstArgs.push_back(nullptr);
    int nArgc = argc - 1;
    char **ppszArgv = lstArgs.data();
    if (pEntry->fnInitialize)
        pEntry->fnInitialize(&nArgc, &ppszArgv);
    return replay(pEntry->fnTestOneInput, nArgc, ppszArgv);
}
