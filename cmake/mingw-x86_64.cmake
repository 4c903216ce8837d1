# Toolchain of a 64-bit Windows build of the same tree, Debian's mingw-w64: what
# tools/test-windows.sh plays under Wine on machines that cannot run 32-bit code.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PETALHUM_MINGW x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
