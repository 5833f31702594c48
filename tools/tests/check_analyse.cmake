# Runs `pipkings-arena analyse` on INPUT and compares its output with EXPECTED; the input holds
# a malformed line, so the exit status must be 1.
execute_process(
  COMMAND ${ARENA} analyse
  INPUT_FILE ${INPUT}
  OUTPUT_VARIABLE actual
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "exit status ${status}, expected 1\n${errors}")
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output differs from ${EXPECTED}\n--- got ---\n${actual}\n--- stderr ---\n${errors}")
endif()
