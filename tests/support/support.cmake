# What the tests and the benchmarks share (busy_picture.h too: a picture hard
# to scale, a header alone); each includes this, the first
# defines it. petalhum_samples: raw 16-bit sound files (SDL's disk audio
# driver) read back. petalhum_program_run: the real program on an X server of
# its own (Xvfb), driven by XTest. petalhum_short_of_memory: a process kept
# short of address space, for death tests.
if(NOT TARGET petalhum_program_run)
  pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET GLOBAL x11 xtst)
  add_library(petalhum_samples STATIC "${CMAKE_CURRENT_LIST_DIR}/samples.cpp")
  target_include_directories(petalhum_samples PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_compile_options(petalhum_samples PRIVATE ${PETALHUM_WARNINGS})

  add_library(petalhum_short_of_memory INTERFACE)
  target_include_directories(petalhum_short_of_memory INTERFACE "${CMAKE_CURRENT_LIST_DIR}")

  add_library(petalhum_program_run STATIC "${CMAKE_CURRENT_LIST_DIR}/program_run.cpp")
  target_include_directories(petalhum_program_run PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
  target_compile_options(petalhum_program_run PRIVATE ${PETALHUM_WARNINGS})
  target_link_libraries(petalhum_program_run PUBLIC petalhum_samples PkgConfig::XTEST)
endif()
