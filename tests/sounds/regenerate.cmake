# Runs make_sounds into OUT and compares each sound with its copy in ASSETS.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${TOOL}" "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_sounds failed: ${result}")
endif()
foreach(name fx1.ogg track1.ogg)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${ASSETS}/${name}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    file(SIZE "${OUT}/${name}" made)
    file(SIZE "${ASSETS}/${name}" committed)
    message(FATAL_ERROR "${name}: regenerated (${made} bytes) differs from assets/${name} (${committed} bytes); "
                        "run tools/make-assets.sh and commit the result")
  endif()
endforeach()
