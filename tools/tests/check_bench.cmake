# Runs `pipkings-arena bench` and checks the two digests it prints against ANALYSIS and
# SELF_PLAY, the recorded behaviour signature.
execute_process(COMMAND ${ARENA} bench
  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}\n${errors}")
endif()
foreach(pair "analysis;${ANALYSIS}" "self-play;${SELF_PLAY}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  if(NOT out MATCHES "(^|\n)${name} +([0-9a-f]+) ")
    message(FATAL_ERROR "no ${name} digest in the output:\n${out}")
  endif()
  if(NOT CMAKE_MATCH_2 STREQUAL expected)
    message(FATAL_ERROR "the ${name} digest is ${CMAKE_MATCH_2}, recorded ${expected}: what the "
                        "rules or the CPU do has changed\n${out}")
  endif()
endforeach()
