#pragma once

// The entries of the replay program (vdsx-fuzz-replay), which holds every fuzz entry of the
// ordinary build. Each entry is compiled with its extern "C" names renamed to names of its own
// (cmake/VdsxTargets.cmake), and the build writes the table of them.
#include <cstddef>
#include <cstdint>

struct SFuzzEntry {
    const char *szName;
    int (*fnTestOneInput)(const uint8_t *pData, size_t nSize);
    // Null when the entry has no LLVMFuzzerInitialize.
    int (*fnInitialize)(int *pnArgc, char ***pppszArgv);
    // Null when the entry does not define g_bVdsxFuzzFastUnwind.
    const bool *pbFastUnwind;
};

extern const SFuzzEntry g_aFuzzEntries[];
extern const size_t g_nFuzzEntries;

// The entry the first argument of this process's command line names, or null. Safe to call
// before the sanitizers have started, which is when they ask for their options.
extern "C" const SFuzzEntry *vdsxFuzzReplayEntry();
