# Cross-compiling for Windows with Debian's mingw-w64 toolchain, shared by the
# toolchain files of each processor (mingw-i686.cmake, mingw-x86_64.cmake), which
# set PETALHUM_MINGW and the processor first. The posix-threads variant of the
# compilers, so that std::thread works. Libraries built for Windows live in one
# prefix, given as PETALHUM_DEPS_PREFIX (tools/build-windows.sh sets it).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PETALHUM_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PETALHUM_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PETALHUM_MINGW}-windres)
set(CMAKE_AR ${PETALHUM_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${PETALHUM_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")

# Seen again by every try_compile, which does not get the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PETALHUM_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${PETALHUM_MINGW})
if(PETALHUM_DEPS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${PETALHUM_DEPS_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${PETALHUM_DEPS_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
