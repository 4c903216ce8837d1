# petalhum_oggenc: Ogg Vorbis encoding into memory, for the audio tests and
# the decode benchmark (each includes this; the first defines it).
if(NOT TARGET petalhum_oggenc)
  pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  add_library(petalhum_oggenc STATIC "${CMAKE_CURRENT_LIST_DIR}/ogg_encoder.cpp")
  target_include_directories(petalhum_oggenc PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_compile_options(petalhum_oggenc PRIVATE ${PETALHUM_WARNINGS})
  target_link_libraries(petalhum_oggenc PUBLIC PkgConfig::VORBISENC)
endif()
