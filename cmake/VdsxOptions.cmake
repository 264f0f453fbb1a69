# Build options shared by every target.
option(VDSX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VDSX_TSAN "Build with ThreadSanitizer" OFF)
option(VDSX_FUZZ "Link the fuzz entry points against libFuzzer, with ASan and UBSan (needs clang)" OFF)
option(VDSX_PCH "Precompile the Qt and Coin3D headers of the heavy targets" ON)
option(VDSX_WERROR "Treat compiler warnings as errors" OFF)
option(VDSX_BUILD_BENCH "Build the benchmark programs" ON)
# Most of a source's compile time went into the Qt, Coin3D and GoogleTest headers it shares
# with its neighbours: compiled in batches, a target reads them once per batch. Every source
# of a target therefore keeps its file-local names (anonymous namespaces, statics) distinct
# from those of the target's other sources; -DVDSX_UNITY=OFF compiles one file at a time.
option(VDSX_UNITY "Compile each target's sources in batches of VDSX_UNITY_BATCH" ON)
set(VDSX_UNITY_BATCH 8 CACHE STRING "Sources per batch of a unity build")
set(CMAKE_UNITY_BUILD ${VDSX_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VDSX_UNITY_BATCH})
set(VDSX_FUZZ_RUNS 3000 CACHE STRING "Mutated inputs each fuzz entry point gets under ctest")
# The entries that build a dock, a dialog or a window for every input (listed in
# fuzz/CMakeLists.txt) spend 20 to 50 ms on each in the library's own work (a relayout of
# every axis per setting applied, a settings page, a dialog's widgets): 3000 inputs were a
# quarter of the suite's time. Under ctest they replay this many, the first ones of the same
# sequence; the libFuzzer step of .ci/run (scripts/fuzz.sh) runs them open-ended with
# coverage guidance, which finds more per input than the blind mutations here.
set(VDSX_FUZZ_SLOW_RUNS 500 CACHE STRING
    "Mutated inputs under ctest for the entries that build a dock, dialog or window per input")
# A sanitizer build runs the slowest entries ten to twenty times slower: there ctest replays
# every seed but only this many of the mutated inputs, a fixed sample of the same sequence.
set(VDSX_FUZZ_SANITIZER_RUNS 300 CACHE STRING
    "Mutated inputs each fuzz entry point gets under ctest in a sanitizer build")
# The slowest entries need about half of ctest's 300 s for their mutations on a quiet machine;
# past this many seconds the replay stops early rather than fail on a slower or busier one.
set(VDSX_FUZZ_REPLAY_SECONDS 180 CACHE STRING
    "Seconds of mutated inputs each fuzz entry point gets at most under ctest")

# Full debug information made every test program a few hundred megabytes and the build trees
# together near 20 GB, more than a fresh machine may have free. Line tables, compressed, keep
# backtraces, sanitizer and fuzzer reports at file and line for a seventh of that; configure
# with -DVDSX_FULL_DEBUG_INFO=ON (or a Debug build) to step through locals in a debugger.
option(VDSX_FULL_DEBUG_INFO "Full debug information in RelWithDebInfo builds" OFF)
if(NOT VDSX_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
endif()
add_compile_options(-gz)
add_link_options(-gz)

# About a fifth of a clean build went into the system linker, linking every test program,
# fuzz entry and benchmark against the static libraries: lld does the same in a fraction
# of the time, for GCC and clang alike.
find_program(VDSX_LLD ld.lld)
if(VDSX_LLD)
  add_link_options(-fuse-ld=lld)
endif()

find_program(VDSX_CCACHE ccache)
if(VDSX_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${VDSX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VDSX_CCACHE})
endif()

if(VDSX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VDSX_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # A fuzzer without AddressSanitizer misses most of what it is run for.
  set(VDSX_SANITIZE ON)
endif()
if(VDSX_SANITIZE AND VDSX_TSAN)
  message(FATAL_ERROR "VDSX_SANITIZE (or VDSX_FUZZ) and VDSX_TSAN cannot be combined")
endif()
if(VDSX_SANITIZE)
  add_compile_definitions(VDSX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VDSX_TSAN)
  # Platform/ThreadHandOver.h marks hand-overs through Qt's queue for the checker.
  add_compile_definitions(VDSX_TSAN)
  # Boost.Asio brackets each handler it runs with stand-alone fences, which the checker cannot
  # follow (GCC warns of each, an error with VDSX_WERROR) and which order nothing the
  # scheduler's lock does not already: the build checks Asio without them, so that the same
  # warning still stops a fence of our own. Every file gets it, so Asio's inline code is one.
  add_compile_definitions(BOOST_ASIO_DISABLE_FENCED_BLOCK)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(VDSX_FUZZ)
  # Every object carries the coverage hooks, so every program links them too; only the
  # fuzz entries link libFuzzer itself.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

set(VDSX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# GCC keeps this warning for types of headers that use a type of the file's anonymous
# namespace; in a batch every source is such a header, so each test fixture would trip it.
if(VDSX_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VDSX_WARNINGS -Wno-subobject-linkage)
endif()
# With either checker's instrumentation GCC loses track of a QByteArray's detach and takes
# writes through its data() (after a resize or a replace, say) for writes into Qt's shared
# empty array. The plain build keeps the warning on the same code.
if((VDSX_TSAN OR VDSX_SANITIZE) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VDSX_WARNINGS -Wno-stringop-overflow)
endif()
if(VDSX_WERROR)
  list(APPEND VDSX_WARNINGS -Werror)
endif()

# Qt's emit macro collides with oneTBB's emit() member; every file writes Q_EMIT.
add_compile_definitions(QT_NO_EMIT QT_NO_KEYWORDS_FOR_EMIT QT_DEPRECATED_WARNINGS)
