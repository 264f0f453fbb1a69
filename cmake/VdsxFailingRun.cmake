# Runs the program a vdsx_failing_test names (the arguments after "--") and passes when it ended
# with a failure status of its own: ctest's WILL_FAIL would also take a checker's report for
# that, since a report ends the program with a failure status too.
set(_command)
set(_take OFF)
math(EXPR _last "${CMAKE_ARGC} - 1")
foreach(_i RANGE ${_last})
  if(_take)
    string(REPLACE ";" "\\;" _argument "${CMAKE_ARGV${_i}}")
    list(APPEND _command "${_argument}")
  elseif(CMAKE_ARGV${_i} STREQUAL "--")
    set(_take ON)
  endif()
endforeach()
execute_process(COMMAND ${_command} RESULT_VARIABLE _status OUTPUT_VARIABLE _output
                ERROR_VARIABLE _output)
message("${_output}")
if(_output MATCHES "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer")
  message(FATAL_ERROR "The program's failure came with a checker's report")
endif()
# A crash is no failure of the program's own: the status is then the signal's description.
if(NOT _status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The program did not end by itself: ${_status}")
elseif(_status EQUAL 0)
  message(FATAL_ERROR "The program ended with success")
elseif(DEFINED VDSX_SAYS AND NOT _output MATCHES "${VDSX_SAYS}")
  message(FATAL_ERROR "The program failed without saying \"${VDSX_SAYS}\"")
endif()
