# petalhum_oggenc: Ogg Vorbis encoding into memory, for the audio tests and
# the sound benchmarks (each includes this; the first defines it), on the
# sound generator's own encoder.
include("${CMAKE_SOURCE_DIR}/tools/sounds/vorbis_encode.cmake")
if(NOT TARGET petalhum_oggenc)
  add_library(petalhum_oggenc STATIC "${CMAKE_CURRENT_LIST_DIR}/ogg_encoder.cpp")
  target_include_directories(petalhum_oggenc PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_compile_options(petalhum_oggenc PRIVATE ${PETALHUM_WARNINGS})
  target_link_libraries(petalhum_oggenc PUBLIC petalhum_vorbis_encode)
endif()
