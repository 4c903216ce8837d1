#!/bin/sh
# Runs a command on an X server of its own: own_screen.sh [WIDTHxHEIGHT] command...
# (1024x768 when no size is given). The server picks a free display number
# itself (-displayfd), so runs side by side never race for one, and no other
# test's windows or focus can reach this one. -noreset: the server stays as it
# is when its last client leaves, so the next test does not find it resetting.
set -eu
size=1024x768
case "$1" in
  *[0-9]x[0-9]*) size=$1; shift ;;
esac
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number" 2>/dev/null &
server=$!
trap 'kill $server 2>/dev/null; rm -f "$number"' EXIT
tries=0
until [ -s "$number" ]; do
  tries=$((tries + 1))
  [ $tries -le 200 ] || { echo "own_screen.sh: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
DISPLAY=":$(cat "$number")" "$@"
