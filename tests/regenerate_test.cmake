# add_regenerate_test(<name> <generator target> <file extension>): a test that
# the committed assets with that extension are exactly what the generator makes.
function(add_regenerate_test name tool extension)
  set(files "")
  foreach(file IN LISTS PETALHUM_ASSET_FILES)
    if(file MATCHES "\\${extension}$")
      list(APPEND files "${file}")
    endif()
  endforeach()
  string(REPLACE ";" "," files "${files}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND}
      -DTOOL=$<TARGET_FILE:${tool}>
      -DOUT=${CMAKE_CURRENT_BINARY_DIR}/regenerated
      -DASSETS=${PROJECT_SOURCE_DIR}/assets
      -DFILES=${files}
      -P ${PROJECT_SOURCE_DIR}/tests/regenerate.cmake)
endfunction()
