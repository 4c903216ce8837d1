# Toolchain of a 64-bit Windows build of the same tree, Debian's mingw-w64: what
# tools/test-windows.sh plays under 64-bit Wine on machines whose kernel does not
# run 32-bit x86 programs (where it does, the test plays the 32-bit build itself).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PETALHUM_MINGW x86_64-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
