#!/usr/bin/env bash
# Cross-builds Petalhum for 32-bit x86 Windows: build-windows/petalhum.exe, one
# self-contained program (its libraries linked in statically).
# Uses Debian's mingw-w64 toolchain and Windows builds of SDL2, zlib, libpng,
# libogg and libvorbis made from Debian's own source packages (tools/windows/deps.sh).
# Installs the packages it needs (as root or with sudo). Safe to run again:
# packages and libraries already in place are reused, and a library is built
# again only when apt offers a newer source version of it than the one built.
#
#   tools/build-windows.sh [--x86_64] [CMAKE_ARGS...]
#
# --x86_64 builds the same tree for 64-bit Windows instead, into
# build-windows/x86_64/petalhum.exe: what tools/test-windows.sh plays on machines
# whose kernel does not run 32-bit x86 programs.
set -euo pipefail
cd "$(dirname "$0")/.."
processor=i686
build=build-windows
if [ "${1:-}" = "--x86_64" ]; then
  processor=x86_64
  build=build-windows/x86_64
  shift
fi
package_arch="${processor//_/-}"  # Debian writes x86-64

tools/windows/packages.sh cmake ninja-build make dpkg-dev \
  "gcc-mingw-w64-$package_arch-posix" "g++-mingw-w64-$package_arch-posix" \
  "binutils-mingw-w64-$package_arch"

tools/windows/deps.sh build-windows/deps "$processor"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-$processor.cmake" \
  -DPETALHUM_DEPS_PREFIX="$PWD/build-windows/deps/$processor/prefix" \
  -DCMAKE_BUILD_TYPE=Release -DPETALHUM_TESTS=OFF -DPETALHUM_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --target petalhum
echo "built $build/petalhum.exe"
