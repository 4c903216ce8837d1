#!/usr/bin/env bash
# Cross-builds Petalhum for 32-bit x86 Windows: build-windows/petalhum.exe, one
# self-contained program (its libraries linked in statically).
# Uses Debian's mingw-w64 toolchain and Windows builds of SDL2, zlib, libpng,
# libogg and libvorbis made from Debian's own source packages (tools/windows/deps.sh).
# Installs the packages it needs (as root or with sudo). Safe to run again:
# packages, sources and libraries already in place are reused.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-windows

packages=(
  cmake ninja-build make dpkg-dev
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

tools/windows/deps.sh "$build/deps"

cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DPETALHUM_DEPS_PREFIX="$PWD/$build/deps/prefix" \
  -DCMAKE_BUILD_TYPE=Release -DPETALHUM_TESTS=OFF -DPETALHUM_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --target petalhum
echo "built $build/petalhum.exe"
