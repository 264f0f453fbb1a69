#pragma once

// libFuzzer flags an entry sets for itself, from its LLVMFuzzerInitialize, so that every way
// of running it has them. They go first: a flag on the command line still wins.
#include <vector>

// An entry whose input never reaches Qt's JSON parser defines it as true to keep
// AddressSanitizer's fast unwinder (see FuzzSandbox.cpp): the slow one, which the parser's
// leak suppression needs, took half of a window entry's time.
extern "C" const bool g_bVdsxFuzzFastUnwind;

namespace fuzzflags {

// For an entry that keeps one heavy world (an application, a window) for the whole run:
// libFuzzer checks for leaks after every input that grew the heap, and such a world grows it
// on most inputs (caches, fonts), so the check, a walk over the whole heap, took most of the
// run. The leak check at exit still covers the run.
inline void deferLeakChecks(int *pnArgc, char ***pppszArgv)
{
    static char s_szFlag[] = "-detect_leaks=0";
    static std::vector<char *> s_lstArgs;
    s_lstArgs.assign(*pppszArgv, *pppszArgv + *pnArgc);
    s_lstArgs.insert(s_lstArgs.begin() + (s_lstArgs.empty() ? 0 : 1), s_szFlag);
    s_lstArgs.push_back(nullptr);
    *pnArgc = int(s_lstArgs.size()) - 1;
    *pppszArgv = s_lstArgs.data();
}

} // namespace fuzzflags
