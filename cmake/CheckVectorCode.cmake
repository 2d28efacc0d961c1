# Checks that a binary's code uses SSE2 packed-integer instructions, as the
# scaling loops do when they are vectorised for the target.
# Usage: cmake -DBINARY=<file> -DOBJDUMP=<objdump> -P CheckVectorCode.cmake
execute_process(COMMAND ${OBJDUMP} -d ${BINARY} OUTPUT_VARIABLE code RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${BINARY} failed")
endif()
foreach(instruction pmaddwd punpcklbw packuswb)
  string(REGEX MATCHALL "\t${instruction} " found "${code}")
  list(LENGTH found n)
  if(n EQUAL 0)
    message(FATAL_ERROR "${BINARY}: no ${instruction}: the vector loops were not built for SSE2")
  endif()
  message(STATUS "${BINARY}: ${n} x ${instruction}")
endforeach()
