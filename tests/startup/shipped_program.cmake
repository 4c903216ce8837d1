# The program as shipped reads no variable of its own and so can write no
# frame trace: the variable's name is nowhere in it. The benchmarks' build
# (TRACED) must hold it, or the search proves nothing.
file(STRINGS "${SHIPPED}" found REGEX "PETALHUM_TRACE_FRAMES")
if(found)
  message(FATAL_ERROR "${SHIPPED} holds ${found}")
endif()
file(STRINGS "${TRACED}" found REGEX "PETALHUM_TRACE_FRAMES")
if(NOT found)
  message(FATAL_ERROR "${TRACED} does not hold PETALHUM_TRACE_FRAMES: the search is broken")
endif()
