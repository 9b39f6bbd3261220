# Runs the command runner over a fresh data folder with INPUT on its standard
# input and compares its standard output with EXPECTED, line for line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LUMARO_SERVICE_URL ${RUNNER} --data ${WORK}/data
  INPUT_FILE ${INPUT}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(REMOVE_RECURSE ${WORK})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lumaro-commands exited with ${status}\n${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "lumaro-commands answered\n${output}\ninstead of\n${expected}")
endif()
