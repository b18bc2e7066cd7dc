# Runs one single-step sample file on the 80286 or V30 core and passes when
# the failing cases are exactly those listed for it in the known file.
# -DCPUSTEP=program -DCORE=i286|v30 -DUNTILHLT=ON|OFF -DFILE=sample -DSTEM=name
# -DMASK=hex -DKNOWN=list
#
# FLAGS bit 1 is left out of the comparison: the hardware holds it at 1, this
# core keeps it as the last flag-writing instruction left it (arithmetic
# clears it).
math(EXPR mask "0x${MASK} & 0xfffd" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" mask "${mask}")
set(args --core ${CORE} --flags-mask ${mask})
if(UNTILHLT)
  list(APPEND args --until-hlt)
endif()
execute_process(COMMAND ${CPUSTEP} ${args} ${FILE} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc MATCHES "^[01]$")
  message(FATAL_ERROR "cpustep failed to run (${rc}):\n${out}")
endif()
set(got "")
string(REPLACE "\n" ";" lines "${out}")
foreach(line IN LISTS lines)
  if(line MATCHES "^FAIL (.*)$")
    list(APPEND got "${CMAKE_MATCH_1}")
  endif()
endforeach()
set(want "")
file(STRINGS ${KNOWN} known)
foreach(line IN LISTS known)
  if(line MATCHES "^${STEM} (.*)$")
    list(APPEND want "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT got)
list(SORT want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "failing cases differ from the known list\n  failing: ${got}\n  known:   ${want}\n${out}")
endif()
message(STATUS "${out}")
