# Toolchain of the Windows build: 32-bit x86, Debian's mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PETALHUM_MINGW i686-w64-mingw32)
# 32-bit floats computed as 32-bit floats (SSE2), not in the x87 unit's wider
# registers: the same results as the 64-bit and native builds that the tests run.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include("${CMAKE_CURRENT_LIST_DIR}/mingw.cmake")
