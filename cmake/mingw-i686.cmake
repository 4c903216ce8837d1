# Toolchain of the Windows build: 32-bit x86, Debian's mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PETALHUM_MINGW i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
