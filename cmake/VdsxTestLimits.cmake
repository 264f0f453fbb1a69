# Read by ctest (not by CMake's configure step): the limit of a test grows with the most the
# test harness may stretch its waits in this run.
#
# The tests' own waits end a case that hangs long before ctest's limit, with a message that
# says what never came; they stretch with the machine's load up to VDSX_TEST_SLOWDOWN_CAP
# (tests/common/TestEnvironment.h, 4 unless the environment gives more). The limits below
# are written for that default: with a higher ceiling each grows in proportion, so that a run
# on a machine loaded several times over is slower, not killed by ctest first.
# scripts/test.sh measures the ceiling once at the start of the run and exports it.

# vdsx_test_limit(<test> <seconds>): the test's TIMEOUT, <seconds> for the default ceiling.
function(vdsx_test_limit test seconds)
  # The harness's default ceiling, kMaxLoadSlowdown in tests/common/TestEnvironment.h.
  set(default_cap 4)
  set(cap "$ENV{VDSX_TEST_SLOWDOWN_CAP}")
  if(NOT cap MATCHES "^[0-9]+$" OR cap LESS default_cap)
    set(cap ${default_cap})
  endif()
  math(EXPR limit "(${seconds} * ${cap} + ${default_cap} - 1) / ${default_cap}")
  set_tests_properties("${test}" PROPERTIES TIMEOUT ${limit})
endfunction()
