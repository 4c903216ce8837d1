#!/usr/bin/env bash
# Plays the Windows build under Wine, on a display of its own (Xvfb), as a player
# would: the title picture shows, Space leaves it, the meadow shows (sky above,
# ground below), Escape quits with exit status 0. Builds the program first
# (tools/build-windows.sh) and installs Wine and the X tools it needs.
# Screenshots and Wine's output are kept in build-windows/test/.
#
#   tools/test-windows.sh [--x86_64]
#
# Plays the 32-bit build, build-windows/petalhum.exe. A machine whose kernel
# cannot run 32-bit x86 programs cannot run 32-bit Wine either: there, and with
# --x86_64, it plays the 64-bit build of the same tree instead (64-bit Wine).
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
           libxxf86vm1 libxinerama1 libxfixes3 libxcomposite1; do
    packages+=("$p:$arch")
  done
done
tools/windows/packages.sh "${packages[@]}"

if [ "$processor" = i686 ] && ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo "note: this machine cannot run 32-bit x86 programs (32-bit Wine fails to start);"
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
out=build-windows/test
rm -rf "$out"
mkdir -p "$out"

# A Wine prefix of our own, made once; no Mono or Gecko (never needed, and their
# install prompts would wait for a click).
export WINEPREFIX="$PWD/build-windows/wine-$processor" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid="" game_pid=""
cleanup() {
  [ -z "$game_pid" ] || kill "$game_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid"; } || true
}
trap cleanup EXIT
exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$out/display")"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making the Wine prefix"
  "$wine" wineboot.exe -i >"$out/wineboot.log" 2>&1
fi
wineserver -w

passes=0 failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

shot() { import -window root "$out/$1.png"; }
# Mean and standard deviation of a screenshot's grey levels, 0..1.
grey_stats() { convert "$out/$1.png" -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]\n' info:; }
# Share of a band of rows (from FROM% to TO% of the height) within a few percent
# of a colour; bands are in proportions so that a scaled picture passes too.
colour_share() {
  local name="$1" colour="$2" from="$3" to="$4" h w
  read -r w h < <(identify -format '%w %h\n' "$out/$name.png")
  convert "$out/$name.png" -crop "${w}x$((h * (to - from) / 100))+0+$((h * from / 100))" +repage \
    -fuzz 6% -fill 'rgb(1,2,3)' -opaque "$colour" -fuzz 0 \
    -fill black +opaque 'rgb(1,2,3)' -fill white -opaque 'rgb(1,2,3)' \
    -colorspace Gray -format '%[fx:mean]' info:
}
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

echo "== starting $exe under Wine ($processor) on $DISPLAY"
"$wine" "$exe" >"$out/wine.log" 2>&1 &
game_pid=$!

# The title: wait for the window, then for a picture that is neither plain black
# nor plain white (the first frames may still be empty).
window=""
for _ in $(seq 120); do
  window="$(xdotool search --name '^Petalhum$' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.5
done
title_ok=""
if [ -z "$window" ]; then
  fail "no window named Petalhum appeared (see $out/wine.log)"
else
  pass "window 'Petalhum' is up"
  for _ in $(seq 40); do
    shot title
    read -r mean spread < <(grey_stats title)
    if above "$spread" 0.05 && above "$mean" 0.02 && above 0.98 "$mean"; then
      title_ok=1
      break
    fi
    sleep 0.5
  done
  if [ -n "$title_ok" ]; then
    pass "title picture on screen (grey mean $mean, spread $spread)"
  else
    fail "title: expected a picture, got a plain screen (grey mean $mean, spread $spread)"
  fi
fi

# The meadow: sky colour over most of the upper half, ground colour over most
# of the lower half (bees, cloud and flowers cover a little of each).
if [ -n "$title_ok" ]; then
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" space 2>/dev/null || xdotool key space
  meadow_ok=""
  for _ in $(seq 40); do
    sleep 0.5
    shot meadow
    sky="$(colour_share meadow 'rgb(100,200,255)' 2 45)"
    ground="$(colour_share meadow 'rgb(240,60,150)' 55 98)"
    if above "$sky" 0.6 && above "$ground" 0.6; then
      meadow_ok=1
      break
    fi
  done
  if [ -n "$meadow_ok" ]; then
    pass "meadow on screen (sky share $sky of the upper band, ground share $ground of the lower band)"
  else
    fail "meadow: expected sky (100,200,255) and ground (240,60,150) over more than 0.6 of" \
         "their bands, got sky $sky and ground $ground"
  fi
fi

# Escape quits with status 0.
if kill -0 "$game_pid" 2>/dev/null; then
  [ -z "$window" ] || xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key Escape
  status=""
  for _ in $(seq 60); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      status=0
      wait "$game_pid" || status=$?
      game_pid=""
      break
    fi
    sleep 0.5
  done
  if [ -z "$status" ]; then
    fail "Escape: the program was still running 30 s later"
  elif [ "$status" -eq 0 ]; then
    pass "Escape: exit status 0"
  else
    fail "Escape: expected exit status 0, got $status (see $out/wine.log)"
  fi
else
  status=0
  wait "$game_pid" || status=$?
  game_pid=""
  fail "the program ended by itself with status $status (see $out/wine.log)"
fi

echo "screenshots and logs: $out/ ($processor build)"
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
