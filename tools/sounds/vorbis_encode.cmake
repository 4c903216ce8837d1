# petalhum_vorbis_encode: the one Ogg Vorbis encoder, of the sound generator
# and of the tests and benchmarks that make sound files (each includes this;
# the first defines it).
if(NOT TARGET petalhum_vorbis_encode)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  add_library(petalhum_vorbis_encode STATIC "${CMAKE_CURRENT_LIST_DIR}/ogg_encode.cpp")
  target_include_directories(petalhum_vorbis_encode PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_compile_options(petalhum_vorbis_encode PRIVATE ${PETALHUM_WARNINGS})
  target_link_libraries(petalhum_vorbis_encode PUBLIC PkgConfig::VORBISENC)
endif()
