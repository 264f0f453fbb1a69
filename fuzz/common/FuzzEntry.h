#pragma once

// The extern "C" functions libFuzzer calls, which every entry defines the same way around a
// world of its own and a body of its own. The replay build renames them per entry
// (cmake/VdsxTargets.cmake); the names below are renamed with them.
#include "FuzzFlags.h"

#include <cstddef>
#include <cstdint>

// makeWorld() is called before the first input, so that a loaded machine cannot make its
// set-up look like a hang of that input; fuzzOne(pData, nSize) takes every input.
#define VDSX_FUZZ_ENTRY(makeWorld, fuzzOne)                                                        \
    extern "C" int LLVMFuzzerInitialize(int *, char ***)                                           \
    {                                                                                              \
        makeWorld();                                                                               \
        return 0;                                                                                  \
    }                                                                                              \
    VDSX_FUZZ_TEST_ONE_INPUT(fuzzOne)

// As VDSX_FUZZ_ENTRY, for an entry whose world grows the heap on most inputs: its leaks are
// checked at exit only (fuzzflags::deferLeakChecks).
#define VDSX_FUZZ_LASTING_WORLD_ENTRY(makeWorld, fuzzOne)                                          \
    extern "C" int LLVMFuzzerInitialize(int *pnArgc, char ***pppszArgv)                            \
    {                                                                                              \
        fuzzflags::deferLeakChecks(pnArgc, pppszArgv);                                             \
        makeWorld();                                                                               \
        return 0;                                                                                  \
    }                                                                                              \
    VDSX_FUZZ_TEST_ONE_INPUT(fuzzOne)

// For an entry none of whose inputs reaches Qt's JSON parser (see g_bVdsxFuzzFastUnwind).
#define VDSX_FUZZ_FAST_UNWIND() extern "C" const bool g_bVdsxFuzzFastUnwind = true

#define VDSX_FUZZ_TEST_ONE_INPUT(fuzzOne)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)                      \
    {                                                                                              \
        return fuzzOne(pData, nSize);                                                              \
    }
