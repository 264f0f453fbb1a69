#pragma once

// Leaks that are not ours, shared by the test main and the fuzz driver. Include it in the
// file that holds main(): LeakSanitizer looks the function up by name, and a definition in a
// static library that nothing references would never be linked.
//
// The list is lsan.supp beside this file, which names why each library keeps what it keeps.
// Under LeakSanitizer each of those would fail every executable at exit (and with it ctest's
// test discovery).
#include "LsanSuppressionList.h"

extern "C" const char *__lsan_default_suppressions() { return kLsanSuppressionList; }
