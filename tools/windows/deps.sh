#!/usr/bin/env bash
# Builds the libraries of the Windows build (zlib, libpng, libogg, libvorbis,
# SDL2) as static libraries into one prefix, from Debian's own source packages
# and with the same toolchain as the game (cmake/mingw-<processor>.cmake).
# Called by tools/build-windows.sh as: deps.sh DEPS_DIR PROCESSOR (i686 or x86_64)
# Layout: DEPS_DIR/src/PACKAGE_VERSION (unpacked sources, shared by both
# processors), DEPS_DIR/PROCESSOR/build and DEPS_DIR/PROCESSOR/prefix.
# Each run asks apt for the newest source version of each library (the security
# archive's too) and builds a library again when that version is not the one
# its stamp in the prefix records; a version whose sources cannot be fetched
# gives way to the newest one that can, and the script says so. A failed step
# stops the script with that step's output, and no stamp is written for it.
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
release="$(. /etc/os-release && echo "$VERSION_CODENAME")"
apt_options=(-qq)
[ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)

# Debian source package of each library, in build order.
source_packages=(zlib libpng1.6 libogg libvorbis libsdl2)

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

# The Debian version (without epoch) that `apt-get source SPEC` would fetch;
# nothing when apt knows no such source.
source_version() {
  { apt-get source --print-uris "${apt_options[@]}" "$1" 2>/dev/null || true; } |
    sed -n "s/^'[^']*' [^_ ]*_\(.*\)\.dsc .*/\1/p" | head -n 1
}

# The newest version of PACKAGE already unpacked in src/, or nothing.
unpacked_version() {
  local dir
  for dir in "$src/$1"_*/; do
    [ -f "$dir/.unpacked" ] && echo "${dir%/}"
  done | sed "s|^$src/$1_||" | sort -V | tail -n 1
}

# The source folder of PACKAGE at the version chosen for this run ("libpng1.6"
# -> src/libpng1.6_1.6.39-2+deb12u6/libpng1.6-1.6.39).
source_dir() {
  local dir
  for dir in "$src/$1_${version[$1]}/$1"-[0-9]*/; do
    [ -d "$dir" ] && { echo "${dir%/}"; return; }
  done
  return 1
}

# Fetches and unpacks (with Debian's patches applied) PACKAGE at VERSION as
# apt-get source SPEC names it, unless it is there already; on failure, apt's
# first error, on stdout.
fetch() {
  local package="$1" version="$2" spec="$3" into="$src/$1_$2"
  [ -f "$into/.unpacked" ] && return
  rm -rf "$into" && mkdir -p "$into"
  if (cd "$into" && apt-get source "${apt_options[@]}" "$spec" >"$into/fetch.log" 2>&1); then
    touch "$into/.unpacked"
    return
  fi
  { grep '^E:' "$into/fetch.log" || cat "$into/fetch.log"; } |
    head -n 1 | sed 's/^E: //; s/ *\[IP:[^]]*\]//; s/  */ /g'
  rm -rf "$into"
  return 1
}

# Settles the version of each library for this run into version[PACKAGE],
# fetching what is missing: the newest the archives offer, or where its
# sources cannot be had, the newest of the release's own and those already
# unpacked; why[PACKAGE] says why when that is not the newest offered.
declare -A version why
choose_versions() {
  debian_deb_src
  local added=() file
  # The apt setup is the whole machine's: one run at a time on it, whatever
  # the checkout.
  exec 8>"${TMPDIR:-/tmp}/petalhum-deb-src.lock"
  flock 8
  for file in "$deps/deb-src.list" "$deps/deb-src.sources"; do
    [ -s "$file" ] || continue
    $sudo cp "$file" "/etc/apt/sources.list.d/petalhum-deb-src.${file##*.}"
    added+=("/etc/apt/sources.list.d/petalhum-deb-src.${file##*.}")
  done
  # The deb-src entries are there for this run only.
  trap '$sudo rm -f "${added[@]}"' EXIT
  local online=1
  if [ ${#added[@]} -eq 0 ]; then
    echo "   no Debian archive among the apt sources: newer sources cannot be looked for"
    online=""
  elif ! $sudo apt-get update -qq >"$deps/update.log" 2>&1; then
    echo "   apt-get update failed ($(tail -n 1 "$deps/update.log")): newer sources cannot be looked for"
    online=""
  fi
  mkdir -p "$src"
  local package newest released failed have dir
  for package in "${source_packages[@]}"; do
    newest="" released="" failed=""
    if [ -n "$online" ]; then
      newest="$(source_version "$package")"
      released="$(source_version "$package/$release")"
    fi
    if [ -n "$newest" ] && ! failed="$(fetch "$package" "$newest" "$package")" &&
       [ -n "$released" ] && [ "$released" != "$newest" ]; then
      fetch "$package" "$released" "$package/$release" >/dev/null || true
    fi
    have="$(unpacked_version "$package")"
    if [ -z "$have" ]; then
      echo "$package: no source version can be fetched (${failed:-apt offers none}), and none is in $src" >&2
      exit 1
    fi
    version[$package]="$have" why[$package]=""
    if [ -z "$online" ]; then
      why[$package]="the archives could not be asked for a newer one"
    elif [ -z "$newest" ]; then
      why[$package]="apt offers no source version of it"
    elif [ "$have" != "$newest" ]; then
      why[$package]="$newest is offered, but its sources cannot be fetched: $failed"
    fi
    for dir in "$src/$package"_*/; do  # older versions are not built again
      [ "${dir%/}" = "$src/${package}_$have" ] || rm -rf "$dir"
    done
  done
  $sudo rm -f "${added[@]}"
  trap - EXIT
  flock -u 8
}

# Configures, builds and installs one CMake project into the prefix.
cmake_install() {
  local name="$1" dir="$2"
  shift 2
  cmake -S "$dir" -B "$builds/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPETALHUM_DEPS_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$builds/$name" -j "$jobs"
  cmake --install "$builds/$name"
}

build_zlib() {
  # Debian's zlib source has no win32/ folder, which zlib's CMake build wants
  # for mingw; its configure script builds the static library in a copy.
  local dir="$builds/zlib"
  rm -rf "$dir"
  cp -r "$(source_dir zlib)" "$dir"
  cd "$dir"
  CHOST="$mingw" CC="$mingw-gcc-posix" AR="$mingw-ar" RANLIB="$mingw-ranlib" \
    CFLAGS="-O2" ./configure --static --prefix="$prefix"
  make -j "$jobs" libz.a
  make install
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
  # timers, and its renderer (Direct3D 9 and 11, and software) where OpenGL 2.1
  # cannot be had; the subsystems it never touches are left out to save build time.
  local off=(JOYSTICK HAPTIC HIDAPI SENSOR POWER LOCALE MISC VULKAN OPENGLES
             XINPUT TEST TESTS)
  off=("${off[@]/#/-DSDL_}")
  cmake_install libsdl2 "$(source_dir libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL2_DISABLE_SDL2MAIN=ON -DSDL2_DISABLE_UNINSTALL=ON "${off[@]/%/=OFF}" \
    -DSDL_RENDER=ON -DSDL_RENDER_D3D=ON -DSDL_DIRECTX=ON
}

# One run at a time: both processors' builds share the sources and the apt setup.
exec 9>"$deps/.lock"
flock 9
echo "== Debian sources of the Windows libraries"
choose_versions
mkdir -p "$builds" "$prefix"
for package in "${source_packages[@]}"; do
  stamp="$prefix/.built-$package"
  if [ "$(cat "$stamp" 2>/dev/null)" != "${version[$package]}" ]; then
    echo "== building $package ${version[$package]} for Windows ($processor)"
    started=$SECONDS
    log="$builds/$package.log"
    rm -f "$stamp"
    # In a subshell of its own, not a condition, so that its first failing
    # command ends it.
    set +e
    (set -e; "build_$package") >"$log" 2>&1
    status=$?
    set -e
    if [ "$status" -ne 0 ]; then
      tail -n 40 "$log" >&2
      echo "building $package ${version[$package]} failed (status $status); all its output: $log" >&2
      exit "$status"
    fi
    echo "${version[$package]}" >"$stamp"
    echo "   $((SECONDS - started)) s"
  fi
  echo "   $package ${version[$package]}${why[$package]:+ (${why[$package]})}"
done
