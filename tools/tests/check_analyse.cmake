# Runs `pipkings-arena analyse` and checks its exit status against STATUS and its output
# against EXPECTED (a file) or SHA256 (the digest of a long run). The input is the file INPUT,
# or COUNT lines of `pipkings-arena positions` from SEED.
if(DEFINED INPUT)
  set(feed COMMAND ${CMAKE_COMMAND} -E cat ${INPUT})
else()
  set(feed COMMAND ${ARENA} positions --count ${COUNT} --seed ${SEED})
endif()
set(actual_file ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.jsonl)
execute_process(
  ${feed}
  COMMAND ${ARENA} analyse
  OUTPUT_FILE ${actual_file}
  ERROR_VARIABLE errors
  RESULTS_VARIABLE statuses)
list(GET statuses -1 status)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "exit status ${status}, expected ${STATUS} (all: ${statuses})\n${errors}")
endif()
if(DEFINED EXPECTED)
  file(READ ${EXPECTED} expected)
  file(READ ${actual_file} actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "output differs from ${EXPECTED}\n--- got ---\n${actual}\n--- stderr ---\n${errors}")
  endif()
else()
  file(SHA256 ${actual_file} digest)
  if(NOT digest STREQUAL SHA256)
    message(FATAL_ERROR "output (${actual_file}) has the digest ${digest}, expected ${SHA256}\n${errors}")
  endif()
endif()
file(REMOVE ${actual_file})
