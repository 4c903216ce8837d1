# Libraries of the Windows build: static builds of SDL2, libpng, zlib, libogg and
# libvorbis in the prefix that tools/build-windows.sh fills (PETALHUM_DEPS_PREFIX).
# They stand under the target names the native build gets from pkg-config, so the
# rest of the build is the same on both systems. Linked statically, with the
# compiler's own runtime, the program is one self-contained petalhum.exe.
if(NOT PETALHUM_DEPS_PREFIX)
  message(FATAL_ERROR "PETALHUM_DEPS_PREFIX names the prefix of the Windows libraries "
                      "(tools/build-windows.sh sets it)")
endif()

find_package(SDL2 CONFIG REQUIRED)
find_path(PETALHUM_PNG_INCLUDE png.h REQUIRED)
find_library(PETALHUM_PNG_LIB NAMES png16 REQUIRED)
find_library(PETALHUM_Z_LIB NAMES z REQUIRED)
find_library(PETALHUM_VORBISFILE_LIB NAMES vorbisfile REQUIRED)
find_library(PETALHUM_VORBIS_LIB NAMES vorbis REQUIRED)
find_library(PETALHUM_OGG_LIB NAMES ogg REQUIRED)

add_library(PkgConfig::PNG INTERFACE IMPORTED)
target_include_directories(PkgConfig::PNG INTERFACE "${PETALHUM_PNG_INCLUDE}")
target_link_libraries(PkgConfig::PNG INTERFACE "${PETALHUM_PNG_LIB}" "${PETALHUM_Z_LIB}")

add_library(PkgConfig::VORBISFILE INTERFACE IMPORTED)
target_include_directories(PkgConfig::VORBISFILE INTERFACE "${PETALHUM_PNG_INCLUDE}")
target_link_libraries(PkgConfig::VORBISFILE INTERFACE
  "${PETALHUM_VORBISFILE_LIB}" "${PETALHUM_VORBIS_LIB}" "${PETALHUM_OGG_LIB}")

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)

# A windowed-subsystem program (no console window beside the game), with the
# C++ runtime and winpthreads linked in rather than shipped as DLLs; stripped.
set(CMAKE_WIN32_EXECUTABLE ON)
add_link_options(-static -static-libgcc -static-libstdc++ -s)
