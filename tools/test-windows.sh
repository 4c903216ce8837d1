#!/usr/bin/env bash
# Plays the Windows build under Wine, on displays of its own (Xvfb), with the
# checks of the Linux play-through (tests/e2e, run here on the Windows program):
# the title with the music heard, the meadow with bees on a 1920 x 1080 desktop
# (the picture letterboxed, the bars black), the cloud, planting (rain, flowers,
# the planting sound heard over the music), the view panned, Escape with exit
# status 0. Wine's sound goes to a file through an ALSA file device (an
# .asoundrc in a home folder of the test's own), as SDL's disk driver serves
# the Linux run. Before that it shows the sound's order: the wave output where
# it plays, DirectSound tried where it does not, then one line and silence;
# and that Wine reads the program's DPI awareness from its manifest. Then the
# play-through's letterbox case on a desktop scaled to 150 % (LogPixels 144).
# Last, the play-through with OpenGL 2.1 refused: the game drawn through SDL's
# Direct3D 9 renderer, its title compared with the OpenGL path's.
#
#   tools/test-windows.sh [--x86_64]
#
# Plays the 32-bit build, build-windows/petalhum.exe, where the kernel runs
# 32-bit x86 programs. Where it does not (32-bit Wine fails to start: "Exec
# format error"), and with --x86_64, it plays the 64-bit build of the same tree,
# build-windows/x86_64/petalhum.exe, under 64-bit Wine.
#
# Leaves on the machine: the i386 architecture added to dpkg for good, and about
# 1.6 GB of packages (wine, wine32, wine64 and their i386 libraries, xdotool,
# ImageMagick) besides the toolchain tools/build-windows.sh installs; in the
# checkout, under build-windows/ (ignored by git): the Wine prefix of each
# processor played (wine-i686, wine-x86_64, about 0.7 GB each) and their home
# folder wine-home; and the native play-through in build/. Screenshots, sound
# and Wine's output of the last run are kept in build-windows/test/.
set -euo pipefail
cd "$(dirname "$0")/.."
processor=i686
[ "${1:-}" = "--x86_64" ] && processor=x86_64

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture i386; else sudo dpkg --add-architecture i386; fi
fi
packages=(wine wine64 wine32:i386 xvfb xauth x11-utils xdotool imagemagick)
for arch in amd64 i386; do
  for p in libgl1 libglx-mesa0 libgl1-mesa-dri libxrandr2 libxcursor1 libxi6 libxrender1 \
           libxxf86vm1 libxinerama1 libxfixes3 libxcomposite1 libasound2; do
    packages+=("$p:$arch")
  done
done
tools/windows/packages.sh "${packages[@]}"

if [ "$processor" = i686 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "note: this machine's kernel does not run 32-bit x86 programs (32-bit Wine fails to start);"
  echo "      playing the 64-bit build of the same tree instead"
  processor=x86_64
fi
if [ "$processor" = i686 ]; then
  tools/build-windows.sh
  exe="$PWD/build-windows/petalhum.exe"
  export WINEARCH=win32
  wine=/usr/lib/wine/wine
else
  tools/build-windows.sh --x86_64
  exe="$PWD/build-windows/x86_64/petalhum.exe"
  export WINEARCH=win64 WINELOADER=/usr/lib/wine/wine64
  wine=/usr/lib/wine/wine64
fi
# The play-through, built natively: it drives whatever program it is given.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target petalhum_e2e
out="$PWD/build-windows/test"
rm -rf "$out"
mkdir -p "$out"

# A Wine prefix of our own, made once; no Mono or Gecko (never needed, and their
# install prompts would wait for a click). Its home folder holds the sound
# device (.asoundrc), so the machine's own ALSA setup is never touched.
export WINEPREFIX="$PWD/build-windows/wine-$processor" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME="$PWD/build-windows/wine-home"
mkdir -p "$HOME"

xvfb_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid"; } || true
}
trap cleanup EXIT
# Starts an Xvfb of its own (1024 x 768) and points DISPLAY at it.
start_xvfb() {
  exec 3>"$out/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  exec 3>&-
  for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$out/display")"
}
start_xvfb
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the Wine prefix $WINEPREFIX"
  "$wine" wineboot.exe -i >"$out/wineboot.log" 2>&1
fi
wineserver -w

passes=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

# The sound device Wine finds: ALSA's default PCM, as DEVICE names it.
#   stereo:  takes what it is given, the game's 16-bit stereo at 44.1 kHz as it
#            is, and writes it to the file named in SDL_DISKAUDIOFILE (the one
#            the play-through reads back; /dev/null when none is named).
#   six:     takes six channels only, which the wave output refuses (and, under
#            Wine, DirectSound too).
sound_device() {
  local slave='"null"'
  if [ "$1" = six ]; then
    slave='{ type multi slaves.a { pcm "null" channels 6 } bindings {'
    for channel in 0 1 2 3 4 5; do slave+=" $channel { slave a channel $channel }"; done
    slave+=' } }'
  fi
  cat >"$HOME/.asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm $slave
  file { @func getenv vars [ SDL_DISKAUDIOFILE ] default "/dev/null" }
  format "raw"
}
EOF
}

# The Windows program as the play-through starts a program: a file it can run.
cat >"$out/petalhum-under-wine" <<EOF
#!/bin/sh
exec "$wine" "$exe" "\$@"
EOF
chmod +x "$out/petalhum-under-wine"

# Runs the play-through's cases matching FILTER on the Windows program, with
# Wine's debug channels WINEDEBUG (default: none); its screenshots, sound and
# log go to build-windows/test/NAME*, Wine's debug output to the program's
# standard error there (NAME/TAG.stderr).
play_through() {
  local name="$1" filter="$2" debug="${3:--all}"
  # Wine's ALSA output pads with silence in whole periods of 10 ms (441
  # frames) whenever the program is a moment late, and its OpenGL teardown
  # takes about 2 s of the program's end.
  if WINEDEBUG="$debug" PETALHUM_E2E_PROGRAM="$out/petalhum-under-wine" PETALHUM_E2E_ARTEFACTS="$out/$name" \
     PETALHUM_E2E_SOUND_PERIOD=441 PETALHUM_E2E_EXIT_SECONDS=10 \
     build/tests/e2e/petalhum_e2e --gtest_filter="$filter" >"$out/$name.log" 2>&1; then
    pass "$name: $(grep -c '^\[       OK \]' "$out/$name.log") play-through cases passed ($out/$name.log)"
  else
    fail "$name: $(grep '^\[  FAILED  \]' "$out/$name.log" | head -n 1 | cut -c 14-)" \
         "($out/$name.log)"
  fi
}

# Starts the program on DEVICE with Wine logging the DLLs it loads and the
# manifests it reads, lets it
# play its title for 3 s, quits it with Escape; its output goes to NAME.log,
# the sound to NAME.raw. Sets said (the program's own lines), dsound (whether
# DirectSound was loaded) and bytes (of sound written).
run_on_device() {
  local name="$1" device="$2" pid window=""
  sound_device "$device"
  SDL_DISKAUDIOFILE="$out/$name.raw" WINEDEBUG=-all,+loaddll,+actctx "$wine" "$exe" >"$out/$name.log" 2>&1 &
  pid=$!
  for _ in $(seq 120); do
    window="$(xdotool search --name '^Petalhum$' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  sleep 3
  [ -z "$window" ] || xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Escape
  for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  wineserver -w
  said="$(grep '^petalhum:' "$out/$name.log" | tr -d '\r' || true)"  # Windows ends lines \r\n
  dsound=no
  grep -qi 'loaded.*dsound\.dll' "$out/$name.log" && dsound=yes
  bytes="$(stat -c %s "$out/$name.raw" 2>/dev/null || echo 0)"
}

# 1. The sound's order: the wave output first, on its own where it plays;
# DirectSound where it does not, then silence and one line giving both reasons.
run_on_device sound-wave stereo
if [ -z "$said" ] && [ "$dsound" = no ] && [ "$bytes" -gt 0 ]; then
  pass "stereo device: the wave output plays ($bytes bytes of sound; DirectSound never loaded)"
else
  fail "stereo device: expected the wave output to play, got: said '${said:-nothing}'," \
       "DirectSound loaded: $dsound, $bytes bytes of sound"
fi
run_on_device sound-silent six
if [ "$dsound" = yes ] && [ "$(printf '%s\n' "$said" | grep -c .)" -eq 1 ] &&
   [[ "$said" == "petalhum: no audio device (winmm: "*"; directsound: "*"); playing silent" ]]; then
  pass "six-channel device: DirectSound tried after the wave output, then silent: $said"
else
  fail "six-channel device: expected DirectSound loaded and one line 'petalhum: no audio device" \
       "(winmm: ...; directsound: ...); playing silent', got: DirectSound loaded: $dsound," \
       "said '${said:-nothing}'"
fi

# The program declares itself DPI-aware, and Wine reads it so.
if grep -q 'got L"dpiAwareness" L"PerMonitorV2' "$out/sound-wave.log"; then
  pass "the program's manifest declares it per-monitor DPI-aware (v2), as Wine reads it"
else
  fail "Wine read no per-monitor DPI awareness from the program's manifest ($out/sound-wave.log)"
fi

# 2. The play-through, heard on the stereo device: 1920 x 1080, letterboxed.
sound_device stereo
play_through play 'PlayThrough.Letterboxed1920x1080LeavingTheTitleWithTheButton:PlayThrough.LetterboxBarsAreBlackBesideTheTitle'

# 3. A desktop scaled to 150 %: the program still gets the whole 1920 x 1080
# and letterboxes its picture in it as before. (Wine 8 hands the real size to
# a program that does not declare itself DPI-aware too, so this guards the
# scaled desktop; the manifest check above is what tells the two apart.)
set_dpi() {
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}
set_dpi 144
play_through dpi-150 'PlayThrough.LetterboxBarsAreBlackBesideTheTitle'
set_dpi 96

# 4. Without OpenGL 2.1 the game plays through Direct3D: the play-through's
# case that refuses OpenGL with Mesa's own MESA_GL_VERSION_OVERRIDE=1.4 (Mesa
# reads it inside Wine's process as well), its title compared with the OpenGL
# path's, run here on the Windows program. Wine's Direct3D 9 still draws,
# through the same host OpenGL at 1.4 with its extensions, as a Windows
# driver's Direct3D does beside an old OpenGL. (Wine's Vulkan renderer for
# Direct3D on Mesa's lavapipe, which would leave OpenGL out of it, aborts in
# winevulkan on its first graphics pipeline with Wine 8 and Mesa 22, so it is
# not used.) Wine's debug channels show which path drew each run: the
# OpenGL version Wine offered the program (wgl), the DLLs loaded, and the
# Direct3D 9 device's calls (d3d9).
sound_device stereo
play_through d3d 'PlayThrough.WithoutOpenGl21TheGamePlaysOnSdlsRenderer' '-all,+loaddll,+wgl,+d3d9'
# Counts the lines of a run's Wine output matching PATTERN (0 without one).
lines_in() {
  local n
  n="$(grep -ci "$2" "$out/d3d/$1.stderr" 2>/dev/null)" || true
  echo "${n:-0}"
}
# The OpenGL version Wine offered a run's program.
gl_offered() {
  grep -m 1 -o 'GL version *: [^ ]*' "$out/d3d/$1.stderr" 2>/dev/null | sed 's/.*: //' || true
}
gl_version="$(gl_offered no-opengl)"
presents="$(lines_in no-opengl 'd3d9:d3d9_device_Present ')"
d3d9="$(lines_in no-opengl 'Loaded .*d3d9\.dll')"
others="$(lines_in no-opengl 'Loaded .*\(d3d11\|d3d12\|dxgi\)\.dll')"
if [ "$gl_version" = 1.4 ] && [ "$d3d9" -gt 0 ] && [ "$others" -eq 0 ] && [ "$presents" -gt 100 ]; then
  pass "without OpenGL 2.1 (Wine offered OpenGL $gl_version) SDL's \"direct3d\" renderer drew:" \
       "Direct3D 9 loaded, Direct3D 11/12 never, $presents frames presented through it"
else
  fail "expected OpenGL 1.4 offered and SDL's \"direct3d\" renderer drawing, got: OpenGL" \
       "'${gl_version:-none}', d3d9.dll loaded $d3d9 times, d3d11/d3d12/dxgi $others," \
       "$presents Direct3D 9 frames presented ($out/d3d/no-opengl.stderr)"
fi
# And the title compared with it came from the OpenGL path.
gl_version="$(gl_offered opengl-title)"
d3d9="$(lines_in opengl-title 'Loaded .*d3d9\.dll')"
if [ -n "$gl_version" ] && [ "$gl_version" != 1.4 ] && [ "$d3d9" -eq 0 ]; then
  pass "the title compared with came from OpenGL (Wine offered OpenGL $gl_version; Direct3D 9 never loaded)"
else
  fail "the OpenGL title run: OpenGL '${gl_version:-none}', d3d9.dll loaded $d3d9 times" \
       "($out/d3d/opengl-title.stderr)"
fi

echo "screenshots, sound and logs: $out/ ($processor build)"
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
