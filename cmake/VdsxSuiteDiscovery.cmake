# Run by ctest before the tests, from the include file vdsx_gtest writes for a test program:
# one ctest test per GoogleTest suite of the program, "<target>.<suite>" (two programs may
# have a suite of one name), which runs the suite's cases in one process. The listing is made again when the program or this script is
# newer than it.
#
# Input variables: VDSX_SUITE_EXE (the program), VDSX_SUITE_NAME (its target), VDSX_SUITE_DIR
# (working folder), VDSX_SUITE_TIMEOUT (seconds per case, for the harness's default ceiling of
# its slowdown; cmake/VdsxTestLimits.cmake stretches it with the run's), VDSX_SUITE_SERIAL (TRUE or FALSE),
# VDSX_SUITE_LIST (the listing file to write and read).
# Output: <target>_TESTS, the tests made; <target>_CASES_<suite>, a suite's number of cases.
#
# A process per case paid the program's start (its libraries, the application object, the
# sandbox) once per case, which was most of the time of the short cases, and most cases are
# short. A suite's cases share a fixture and run one after another in one process when a
# developer runs the program, so they must not depend on a fresh process anyway.

# A suite's bound is its cases' bounds together, up to half an hour: the test's own waits
# end a case that hangs long before that.
set(_vdsx_suite_max_timeout 1800)

include("${CMAKE_CURRENT_LIST_DIR}/VdsxTestLimits.cmake")

if(NOT EXISTS "${VDSX_SUITE_EXE}")
  add_test("${VDSX_SUITE_NAME}_NOT_BUILT" "${VDSX_SUITE_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${VDSX_SUITE_LIST}" OR NOT "${VDSX_SUITE_LIST}" IS_NEWER_THAN "${VDSX_SUITE_EXE}"
   OR NOT "${VDSX_SUITE_LIST}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${VDSX_SUITE_EXE}" --gtest_list_tests
                  WORKING_DIRECTORY "${VDSX_SUITE_DIR}" TIMEOUT 60
                  OUTPUT_VARIABLE _vdsx_listing ERROR_VARIABLE _vdsx_errors
                  RESULT_VARIABLE _vdsx_rc)
  if(NOT _vdsx_rc EQUAL 0)
    message(FATAL_ERROR "${VDSX_SUITE_EXE} --gtest_list_tests failed (${_vdsx_rc}):\n"
                        "${_vdsx_listing}\n${_vdsx_errors}")
  endif()
  # The program may print before the listing; a suite is a line "Name." (typed suites add a
  # comment), a case a line indented by two spaces below it.
  string(REPLACE ";" "," _vdsx_listing "${_vdsx_listing}")
  string(REPLACE "\n" ";" _vdsx_lines "${_vdsx_listing}")
  set(_vdsx_suites)
  set(_vdsx_suite "")
  foreach(_vdsx_line IN LISTS _vdsx_lines)
    if(_vdsx_line MATCHES "^([A-Za-z_][A-Za-z0-9_]*(/[A-Za-z0-9_]+)*)\\.(  #.*)?$")
      set(_vdsx_suite "${CMAKE_MATCH_1}")
      if(_vdsx_suite MATCHES "^DISABLED_")
        set(_vdsx_suite "")
      else()
        list(APPEND _vdsx_suites "${_vdsx_suite}")
        set(_vdsx_cases_${_vdsx_suite} 0)
      endif()
    elseif(_vdsx_suite AND _vdsx_line MATCHES "^  ([A-Za-z_][A-Za-z0-9_/]*)")
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
        math(EXPR _vdsx_cases_${_vdsx_suite} "${_vdsx_cases_${_vdsx_suite}} + 1")
      endif()
    endif()
  endforeach()

  set(_vdsx_out "")
  set(_vdsx_names "")
  foreach(_vdsx_suite IN LISTS _vdsx_suites)
    set(_vdsx_n ${_vdsx_cases_${_vdsx_suite}})
    if(_vdsx_n EQUAL 0)
      continue()
    endif()
    math(EXPR _vdsx_timeout "${VDSX_SUITE_TIMEOUT} * ${_vdsx_n}")
    if(_vdsx_timeout GREATER _vdsx_suite_max_timeout AND VDSX_SUITE_TIMEOUT LESS _vdsx_suite_max_timeout)
      set(_vdsx_timeout ${_vdsx_suite_max_timeout})
    elseif(_vdsx_timeout GREATER _vdsx_suite_max_timeout)
      set(_vdsx_timeout ${VDSX_SUITE_TIMEOUT})
    endif()
    set(_vdsx_serial "")
    if(VDSX_SUITE_SERIAL)
      set(_vdsx_serial " RUN_SERIAL TRUE")
    endif()
    # Skipped only when the process says every case it ran was skipped: a case skipped beside
    # a failed one must not hide the failure.
    set(_vdsx_test "${VDSX_SUITE_NAME}.${_vdsx_suite}")
    string(APPEND _vdsx_out
      "add_test([=[${_vdsx_test}]=] [==[${VDSX_SUITE_EXE}]==] [==[--gtest_filter=${_vdsx_suite}.*]==])\n"
      "set_tests_properties([=[${_vdsx_test}]=] PROPERTIES WORKING_DIRECTORY [==[${VDSX_SUITE_DIR}]==]"
      "${_vdsx_serial}"
      " SKIP_REGULAR_EXPRESSION [==[vdsx-test: every selected test skipped]==])\n"
      "vdsx_test_limit([=[${_vdsx_test}]=] ${_vdsx_timeout})\n"
      "set([=[${VDSX_SUITE_NAME}_CASES_${_vdsx_suite}]=] ${_vdsx_n})\n")
    list(APPEND _vdsx_names "${_vdsx_test}")
  endforeach()
  string(APPEND _vdsx_out "set(${VDSX_SUITE_NAME}_TESTS [==[${_vdsx_names}]==])\n")
  file(WRITE "${VDSX_SUITE_LIST}" "${_vdsx_out}")
endif()
include("${VDSX_SUITE_LIST}")
