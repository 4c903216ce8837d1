#!/usr/bin/env bash
# Builds the libraries of the Windows build (zlib, libpng, libogg, libvorbis,
# SDL2) as static libraries into one prefix, from Debian's own source packages
# and with the same toolchain as the game (cmake/mingw-<processor>.cmake).
# Called by tools/build-windows.sh as: deps.sh DEPS_DIR PROCESSOR (i686 or x86_64)
# Layout: DEPS_DIR/src (unpacked sources, shared by both processors),
# DEPS_DIR/PROCESSOR/build and DEPS_DIR/PROCESSOR/prefix.
# Whatever is already there is reused: a library is built once, when its stamp
# in the prefix is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
deps="$(mkdir -p "$1" && cd "$1" && pwd)"
processor="$2"
src="$deps/src"
prefix="$deps/$processor/prefix"
builds="$deps/$processor/build"
toolchain="$root/cmake/mingw-$processor.cmake"
mingw="$processor-w64-mingw32"
jobs="${JOBS:-$(nproc)}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# Debian source package of each library, in build order.
source_packages=(zlib libpng1.6 libogg libvorbis libsdl2)

# The unpacked source folder of a source package ("libpng1.6" -> src/libpng1.6-1.6.39).
source_dir() {
  local dir
  for dir in "$src/$1"-[0-9]*/; do
    [ -d "$dir" ] && { echo "${dir%/}"; return; }
  done
  return 1
}

# deb-src stanzas mirroring the Debian archives among the active deb entries
# (one-line and deb822 files), so that apt can fetch the sources of exactly
# the versions it installs.
debian_deb_src() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk '$1 == "deb" && $0 ~ /[a-z]\/debian(-security)?\/? / {
           sub(/^deb /, ""); print "deb-src " $0 }' "$file"
  done > "$deps/deb-src.list"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         {
           types = ""; uris = ""; keep = ""
           for (i = 1; i <= NF; i++) {
             if ($i ~ /^Types:/) types = $i
             else if ($i ~ /^URIs:/) uris = $i
             else if ($i ~ /^(Suites|Components|Signed-By|Enabled):/) keep = keep $i "\n"
           }
           if (types ~ /[ \t]deb([ \t]|$)/ && uris ~ /\/debian(-security)?\/?([ \t]|$)/)
             printf "Types: deb-src\n%s\n%s\n", uris, keep
         }' "$file"
  done > "$deps/deb-src.sources"
}

# Fetches and unpacks (with Debian's patches applied) the sources not yet in src/.
fetch_sources() {
  local missing=() package
  for package in "${source_packages[@]}"; do
    source_dir "$package" >/dev/null || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "== fetching Debian sources: ${missing[*]}"
  debian_deb_src
  added=()
  if [ -s "$deps/deb-src.list" ]; then
    $sudo cp "$deps/deb-src.list" /etc/apt/sources.list.d/petalhum-deb-src.list
    added+=(/etc/apt/sources.list.d/petalhum-deb-src.list)
  fi
  if [ -s "$deps/deb-src.sources" ]; then
    $sudo cp "$deps/deb-src.sources" /etc/apt/sources.list.d/petalhum-deb-src.sources
    added+=(/etc/apt/sources.list.d/petalhum-deb-src.sources)
  fi
  if [ ${#added[@]} -eq 0 ]; then
    echo "no Debian archive among the apt sources" >&2
    exit 1
  fi
  # The deb-src entries are there for this run only.
  trap '$sudo rm -f "${added[@]}"' EXIT
  $sudo apt-get update -qq
  mkdir -p "$src"
  # The archive's own release stands in for a version whose sources cannot be
  # had (some mirrors carry the security archive's packages but not its sources).
  local release apt_options=(-qq)
  release="$(. /etc/os-release && echo "$VERSION_CODENAME")"
  [ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)
  local log="$deps/fetch.log"
  : >"$log"
  for package in "${missing[@]}"; do
    (cd "$src" && apt-get source "${apt_options[@]}" "$package" >>"$log" 2>&1) && continue
    echo "   $package: taking the version released in $release"
    if ! (cd "$src" && apt-get source "${apt_options[@]}" "$package/$release" >>"$log" 2>&1); then
      tail -n 20 "$log" >&2
      exit 1
    fi
  done
  $sudo rm -f "${added[@]}"
  trap - EXIT
}

# Configures, builds and installs one CMake project into the prefix.
cmake_install() {
  local name="$1" dir="$2"
  shift 2
  cmake -S "$dir" -B "$builds/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPETALHUM_DEPS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$builds/$name.log"
  cmake --build "$builds/$name" -j "$jobs" >>"$builds/$name.log"
  cmake --install "$builds/$name" >>"$builds/$name.log"
}

build_zlib() {
  # Debian's zlib source has no win32/ folder, which zlib's CMake build wants
  # for mingw; its configure script builds the static library in a copy.
  local dir="$builds/zlib"
  rm -rf "$dir"
  cp -r "$(source_dir zlib)" "$dir"
  (cd "$dir" && CHOST="$mingw" CC="$mingw-gcc-posix" AR="$mingw-ar" RANLIB="$mingw-ranlib" \
     CFLAGS="-O2" ./configure --static --prefix="$prefix" &&
   make -j "$jobs" libz.a && make install) >"$builds/zlib.log" 2>&1
}

build_libpng1.6() {
  cmake_install libpng "$(source_dir libpng1.6)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
}

build_libogg() {
  cmake_install libogg "$(source_dir libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

build_libvorbis() {
  cmake_install libvorbis "$(source_dir libvorbis)"
}

build_libsdl2() {
  # The game needs SDL's window, OpenGL context, events, audio, threads and
  # timers; the subsystems it never touches are left out to save build time.
  local off=(JOYSTICK HAPTIC HIDAPI SENSOR POWER LOCALE MISC RENDER VULKAN OPENGLES
             RENDER_D3D XINPUT TEST TESTS)
  off=("${off[@]/#/-DSDL_}")
  cmake_install libsdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON "${off[@]/%/=OFF}"
}

# One fetch at a time: both processors' builds share the sources and the apt setup.
exec 9>"$deps/.fetch.lock"
flock 9
fetch_sources
flock -u 9
mkdir -p "$builds" "$prefix"
for package in "${source_packages[@]}"; do
  stamp="$prefix/.built-$package"
  [ -f "$stamp" ] && continue
  echo "== building $package for Windows ($processor)"
  started=$SECONDS
  if ! "build_$package"; then
    echo "building $package failed; see $builds/" >&2
    exit 1
  fi
  touch "$stamp"
  echo "   $((SECONDS - started)) s"
done
