# Helpers that give every target the same shape: a library per folder with its sources
# under src/<Name>/, one GoogleTest executable per library, fuzz entry points and benchmarks.

# ctest stretches every test's limit with the run's ceiling of the harness's slowdown
# (cmake/VdsxTestLimits.cmake): the limits a folder sets when it is configured are recorded at
# its end, and handed to ctest by the file the top folder writes (CMakeLists.txt).
function(_vdsx_record_test_limits)
  get_directory_property(tests TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT limit)
    if(limit)
      set_property(GLOBAL APPEND PROPERTY VDSX_TEST_LIMITS "${test}" "${limit}")
    endif()
  endforeach()
endfunction()

# Every folder that builds a target or adds a test calls this (through _vdsx_common).
function(_vdsx_record_limits_at_end)
  get_directory_property(recorded VDSX_LIMITS_RECORDED)
  if(NOT recorded)
    set_directory_properties(PROPERTIES VDSX_LIMITS_RECORDED TRUE)
    cmake_language(DEFER CALL _vdsx_record_test_limits)
  endif()
endfunction()

function(_vdsx_common target)
  _vdsx_record_limits_at_end()
  target_compile_options(${target} PRIVATE ${VDSX_WARNINGS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC ON)
  get_target_property(type ${target} TYPE)
  if(VDSX_SANITIZE AND type STREQUAL "EXECUTABLE")
    # Libraries stay loaded until the leak check (tests/common/KeepLibrariesLoaded.cpp); the
    # libraries that call dlclose must find the program's.
    target_link_libraries(${target} PRIVATE vdsx_keeplibraries)
    target_link_options(${target} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  endif()
endfunction()

# Test code and the fuzz entries' replays spend their time in the libraries they call, which
# keep the full optimisation; their own compile time went mostly into the optimiser running
# over GoogleTest's and Qt's inline templates. -O1 keeps the suite's speed and takes about a
# fifth off each such source.
function(_vdsx_light_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endfunction()

# vdsx_library(<Name> [DEPS <targets>...] [PRIVATE_DEPS <targets>...] [PCH <headers>...])
# Sources: every .cpp/.h/.qrc/.ui below src/<Name>/; public include root: src/.
# The glob keeps parallel work on one library from colliding in a source list.
function(vdsx_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;PCH" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR}/src)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${root}/*.cpp ${root}/*.h ${root}/*.qrc ${root}/*.ui)
  file(GLOB_RECURSE cpps CONFIGURE_DEPENDS ${root}/*.cpp)
  if(cpps)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    _vdsx_common(${name})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(VDSX_PCH AND A_PCH)
      target_precompile_headers(${name} PRIVATE ${A_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# vdsx_executable(<Name> SOURCES <files>... [DEPS <targets>...])
function(vdsx_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  _vdsx_common(${name})
endfunction()

# One ctest test per GoogleTest suite, found in the binary just before the run
# (cmake/VdsxSuiteDiscovery.cmake); <name>_TESTS lists them for the include files that follow.
function(_vdsx_case_tests name labels timeout serial)
  set(is_serial FALSE)
  if(serial)
    set(is_serial TRUE)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VDSX_SUITE_EXE [==[$<TARGET_FILE:${name}>]==])
set(VDSX_SUITE_NAME ${name})
set(VDSX_SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VDSX_SUITE_TIMEOUT ${timeout})
set(VDSX_SUITE_SERIAL ${is_serial})
set(VDSX_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/VdsxSuiteDiscovery.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  # The discovery passes its properties on as a flat list, so a list of labels would lose all
  # but the first and scramble the rest: they are set from a script that ctest reads after
  # the discovered tests.
  set(labels_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_script}" "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_script}")
endfunction()

# One ctest test per suite, and one that fails on a suite missing from the list.
function(_vdsx_suite_tests name labels timeout serial)
  set(listed)
  foreach(suite IN LISTS ARGN)
    add_test(NAME ${suite} COMMAND ${name} --gtest_brief=1 "--gtest_filter=${suite}.*")
    set_tests_properties(${suite} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} ${serial})
    string(APPEND listed ":${suite}.*")
  endforeach()
  string(SUBSTRING "${listed}" 1 -1 listed)
  # The listing names each suite left over on a line of its own, "Suite.".
  add_test(NAME ${name}.OtherSuites COMMAND ${name} --gtest_list_tests "--gtest_filter=-${listed}")
  set_tests_properties(${name}.OtherSuites PROPERTIES LABELS "${labels}" TIMEOUT 60
    FAIL_REGULAR_EXPRESSION "[A-Za-z0-9_]+\\.\n  [A-Za-z0-9_]")
endfunction()

# vdsx_failing_test(<Name> <program target> <arguments>...): a test that the program must end with a
# failure of its own (a bad argument, a missing folder), and without a checker's report, which
# would end it with a failure status as well (cmake/VdsxFailingRun.cmake).
function(vdsx_failing_test name program)
  _vdsx_record_limits_at_end()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/VdsxFailingRun.cmake
           -- $<TARGET_FILE:${program}> ${ARGN})
endfunction()

# vdsx_refusing_test(<Name> <program target> <pattern> <arguments>...): a vdsx_failing_test whose
# program must also say why, in words its output matches with the regular expression.
function(vdsx_refusing_test name program pattern)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} "-DVDSX_SAYS=${pattern}"
           -P ${PROJECT_SOURCE_DIR}/cmake/VdsxFailingRun.cmake -- $<TARGET_FILE:${program}> ${ARGN})
endfunction()

# vdsx_tool_sandbox(<test>...): the tools' own tests run with the account's folders (home,
# temporary folder, the XDG folders, the ODBC files) in a folder of the build tree, as the test
# programs' shared main gives each of them: nothing a tool writes reaches the account, whose
# temporary folder on a station machine holds the running station's logs and locks. Call it
# after the tests' other properties are set. In the AddressSanitizer build they also get the
# list of the leaks that are the system libraries' own (Qt's platform objects, Coin's time
# field, the GL libraries'), which the test programs compile in and a tool cannot.
function(vdsx_tool_sandbox)
  set(box ${CMAKE_BINARY_DIR}/Testing/tool-sandbox)
  file(MAKE_DIRECTORY ${box}/home ${box}/tmp ${box}/config ${box}/data ${box}/cache ${box}/runtime)
  file(CHMOD ${box}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  foreach(test ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                 HOME=${box}/home TMPDIR=${box}/tmp XDG_CONFIG_HOME=${box}/config
                 XDG_DATA_HOME=${box}/data XDG_CACHE_HOME=${box}/cache
                 XDG_RUNTIME_DIR=${box}/runtime ODBCINI=${box}/odbc.ini ODBCSYSINI=${box})
    if(VDSX_SANITIZE)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
                   "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/common/lsan.supp")
    endif()
  endforeach()
endfunction()

# vdsx_gtest(<Name> [SOURCES <files>...] [DEPS <targets>...] [LABELS <labels>...] [PCH <headers>...]
#            [COMMA_LOCALE <gtest filter>] [SUITES <suites>...])
# Without SOURCES every tests/*.cpp of the folder is taken. The shared main creates the
# Qt application on the offscreen platform and points every user folder at a temporary one.
# Each suite is a ctest test of its own, its cases in one process. SUITES lists the binary's
# suites by hand instead, for suites whose cases share one costly set-up (a station started
# once in SetUpTestSuite): there "<Name>.OtherSuites" fails when the binary has a suite the
# list forgot.
# COMMA_LOCALE names the suites that read or write numbers, dates or text through the
# locale (the C library's conversions, QLocale's default, editors and validators, sentences
# and files whose numbers a peer reads): they run once more, as "<Name>.CommaLocale" with the
# label "locale", under a comma-decimal locale ("*" for the whole binary). The rest of a
# binary has nothing the locale could change, so a second run would only cost time.
function(vdsx_gtest name)
  cmake_parse_arguments(A "SERIAL" "TIMEOUT;COMMA_LOCALE" "SOURCES;DEPS;LABELS;PCH;SUITES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp
                                          ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.h)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # The checkers slow a test down several times over; its bound grows with them.
  if(VDSX_SANITIZE OR VDSX_TSAN)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 5")
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} vdsx_testmain)
  _vdsx_common(${name})
  _vdsx_light_optimisation(${name})
  if(VDSX_PCH AND A_PCH)
    target_precompile_headers(${name} PRIVATE ${A_PCH})
  endif()
  # SERIAL: no other test runs at the same time (the whole X display, fixed ports).
  set(serial)
  if(A_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  set(labels ${A_LABELS} unit)
  if(A_SUITES)
    _vdsx_suite_tests(${name} "${labels}" ${A_TIMEOUT} "${serial}" ${A_SUITES})
  else()
    _vdsx_case_tests(${name} "${labels}" ${A_TIMEOUT} "${serial}")
  endif()
  if(NOT A_COMMA_LOCALE)
    return()
  endif()
  add_test(NAME ${name}.CommaLocale COMMAND ${name} --gtest_brief=1 "--gtest_filter=${A_COMMA_LOCALE}")
  # The chosen suites in one process, beside a whole suite on a busy machine; a binary of
  # station tests runs a few stations one after another.
  set(locale_timeout 600)
  if(A_TIMEOUT GREATER 300)
    math(EXPR locale_timeout "${A_TIMEOUT} * 2")
  elseif(VDSX_SANITIZE OR VDSX_TSAN)
    math(EXPR locale_timeout "${locale_timeout} * 5")
  endif()
  set_tests_properties(${name}.CommaLocale PROPERTIES
    LABELS "${A_LABELS};unit;locale" TIMEOUT ${locale_timeout}
    ENVIRONMENT "VDSX_TEST_LOCALE=de_DE.UTF-8"
    SKIP_REGULAR_EXPRESSION "unavailable, every test skipped" ${serial})
endfunction()

# vdsx_fuzz(<Name> SOURCE <entry.cpp> [DEPS <targets>...] [CORPUS <dirs>...])
# The entry point defines LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize and
# g_bVdsxFuzzFastUnwind). With VDSX_FUZZ it is a program of its own, linked with libFuzzer for
# open-ended runs. Otherwise it joins the one replay program, vdsx-fuzz-replay, under names
# of its own, and ctest replays its seed corpus and a run of deterministic mutations of it
# as the test fuzz.<Name>: one link for every entry instead of one link each, which was a
# large share of a cold build.
function(vdsx_fuzz name)
  cmake_parse_arguments(A "" "SOURCE" "DEPS;CORPUS" ${ARGN})
  if(VDSX_FUZZ)
    add_executable(${name} ${A_SOURCE})
    target_link_libraries(${name} PRIVATE ${A_DEPS} vdsx_fuzzsandbox)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/common)
    _vdsx_common(${name})
    # libFuzzer has a main of its own: the leak suppressions come in as an object.
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE vdsx_fuzzsuppressions)
    return()
  endif()
  _vdsx_fuzz_replay_target()
  target_sources(vdsx-fuzz-replay PRIVATE ${A_SOURCE})
  target_link_libraries(vdsx-fuzz-replay PRIVATE ${A_DEPS})
  # The entry's extern "C" names, which every entry shares, become its own.
  set_property(SOURCE ${A_SOURCE} APPEND PROPERTY COMPILE_DEFINITIONS
    LLVMFuzzerTestOneInput=vdsxFuzzTestOneInput_${name}
    LLVMFuzzerInitialize=vdsxFuzzInitialize_${name}
    g_bVdsxFuzzFastUnwind=g_bVdsxFuzzFastUnwind_${name})
  set_property(TARGET vdsx-fuzz-replay APPEND PROPERTY VDSX_FUZZ_ENTRIES ${name})
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  set(_runs ${VDSX_FUZZ_RUNS})
  if(VDSX_SANITIZE OR VDSX_TSAN)
    set(_runs ${VDSX_FUZZ_SANITIZER_RUNS})
  endif()
  # vdsx_fuzz_slow_entries() may give the entry fewer runs, after this call.
  set(_own_runs "$<TARGET_PROPERTY:vdsx-fuzz-replay,VDSX_FUZZ_RUNS_${name}>")
  # With stand-ins of the user's folders and ODBC files: a replay that reaches past its
  # sandbox to them fails.
  add_test(NAME fuzz.${name}
           COMMAND bash ${PROJECT_SOURCE_DIR}/fuzz/common/run-confined.sh
                   ${CMAKE_BINARY_DIR}/fuzz-confined/${name} - $<TARGET_FILE:vdsx-fuzz-replay>
                   ${name} "--runs=$<IF:$<BOOL:${_own_runs}>,${_own_runs},${_runs}>"
                   --max-seconds=${VDSX_FUZZ_REPLAY_SECONDS} ${A_CORPUS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "fuzz" TIMEOUT 300)
  # Entries that write their input to a file sync it every time: on a memory file system
  # that costs nothing, on a busy disk it took most of the run.
  if(IS_DIRECTORY /dev/shm)
    set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "VDSX_FUZZ_SANDBOX_ROOT=/dev/shm")
  endif()
endfunction()

# The replay program, made by the first entry: the driver picks an entry by its first argument
# from a table written once all entries are known (_vdsx_fuzz_replay_table).
function(_vdsx_fuzz_replay_target)
  if(TARGET vdsx-fuzz-replay)
    return()
  endif()
  add_executable(vdsx-fuzz-replay ${CMAKE_CURRENT_BINARY_DIR}/FuzzEntries.cpp)
  target_link_libraries(vdsx-fuzz-replay PRIVATE vdsx_fuzzdriver vdsx_fuzzsandbox)
  target_include_directories(vdsx-fuzz-replay PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/common)
  _vdsx_common(vdsx-fuzz-replay)
  _vdsx_light_optimisation(vdsx-fuzz-replay)
endfunction()

# vdsx_fuzz_slow_entries(<Name>...): entries whose every input costs tens of milliseconds
# in the ordinary build get VDSX_FUZZ_SLOW_RUNS mutated inputs under ctest (the sanitizer
# build's smaller number where that is smaller), the first ones of the same sequence.
function(vdsx_fuzz_slow_entries)
  if(VDSX_FUZZ OR NOT TARGET vdsx-fuzz-replay)
    return()
  endif()
  set(runs ${VDSX_FUZZ_SLOW_RUNS})
  if((VDSX_SANITIZE OR VDSX_TSAN) AND VDSX_FUZZ_SANITIZER_RUNS LESS runs)
    set(runs ${VDSX_FUZZ_SANITIZER_RUNS})
  endif()
  get_target_property(entries vdsx-fuzz-replay VDSX_FUZZ_ENTRIES)
  foreach(name IN LISTS ARGN)
    if(name IN_LIST entries)
      set_property(TARGET vdsx-fuzz-replay PROPERTY VDSX_FUZZ_RUNS_${name} ${runs})
    endif()
  endforeach()
endfunction()

# vdsx_fuzz_link(<Name> <targets>...): links an entry needs beyond its library's; nothing when
# the entry is not built (its library is missing).
function(vdsx_fuzz_link name)
  if(VDSX_FUZZ)
    if(TARGET ${name})
      target_link_libraries(${name} PRIVATE ${ARGN})
    endif()
  elseif(TARGET vdsx-fuzz-replay)
    get_target_property(entries vdsx-fuzz-replay VDSX_FUZZ_ENTRIES)
    if(name IN_LIST entries)
      target_link_libraries(vdsx-fuzz-replay PRIVATE ${ARGN})
    endif()
  endif()
endfunction()

# The table of the replay program's entries. Rewritten only when an entry came or went; an
# entry without LLVMFuzzerInitialize or g_bVdsxFuzzFastUnwind leaves a weak name null.
function(_vdsx_fuzz_replay_table)
  if(NOT TARGET vdsx-fuzz-replay)
    return()
  endif()
  get_target_property(entries vdsx-fuzz-replay VDSX_FUZZ_ENTRIES)
  list(SORT entries)
  set(decls "")
  set(rows "")
  foreach(e IN LISTS entries)
    string(APPEND decls
      "int vdsxFuzzTestOneInput_${e}(const uint8_t *, size_t);\n"
      "__attribute__((weak)) int vdsxFuzzInitialize_${e}(int *, char ***);\n"
      "__attribute__((weak)) extern const bool g_bVdsxFuzzFastUnwind_${e};\n")
    string(APPEND rows "    {\"${e}\", vdsxFuzzTestOneInput_${e}, vdsxFuzzInitialize_${e},\n"
                       "     &g_bVdsxFuzzFastUnwind_${e}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/FuzzEntries.cpp CONTENT
"// Written by cmake/VdsxTargets.cmake: the entries of the replay program.
#include \"FuzzEntries.h\"

extern \"C\" {
${decls}}

const SFuzzEntry g_aFuzzEntries[] = {
${rows}};
const size_t g_nFuzzEntries = sizeof(g_aFuzzEntries) / sizeof(g_aFuzzEntries[0]);
" @ONLY)
endfunction()

# vdsx_bench(<Name> SOURCES <files>... [DEPS <targets>...]); run by hand, never by ctest.
function(vdsx_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark_main)
  _vdsx_common(${name})
endfunction()

# vdsx_programs_by_library(fuzz|bench): every <Library>/<Name>.cpp below the calling folder
# becomes one fuzz entry or benchmark, linked against <Library> (and <Library>_testsupport
# when that exists). Fuzz seeds live in corpus/<Name>/ beside the library folders and in
# corpus/<Name>/ of the build folder (seeds copied from the sources at configure time); the
# build folder has that folder and a dictionary dict/<Name>.dict for every entry, so that one
# run line serves them all. The dictionary is dict/<Name>.dict beside the library folders,
# or one without words for an entry whose input is not text.
function(vdsx_programs_by_library kind)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir IN LISTS dirs)
    get_filename_component(lib ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR NOT TARGET ${lib})
      continue()
    endif()
    set(deps ${lib})
    if(TARGET ${lib}_testsupport)
      list(APPEND deps ${lib}_testsupport)
    endif()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(src IN LISTS srcs)
      get_filename_component(name ${src} NAME_WE)
      if(kind STREQUAL "fuzz")
        file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
        set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
        set(dict ${CMAKE_CURRENT_SOURCE_DIR}/dict/${name}.dict)
        if(EXISTS ${dict})
          configure_file(${dict} ${CMAKE_CURRENT_BINARY_DIR}/dict/${name}.dict COPYONLY)
        else()
          file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/dict/${name}.dict "# ${name} reads no text: no words\n")
        endif()
        vdsx_fuzz(${name} SOURCE ${src} DEPS ${deps} CORPUS ${corpus})
      else()
        vdsx_bench(${name} SOURCES ${src} DEPS ${deps})
      endif()
    endforeach()
  endforeach()
  if(kind STREQUAL "fuzz")
    _vdsx_fuzz_replay_table()
  endif()
endfunction()
