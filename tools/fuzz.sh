#!/usr/bin/env bash
# Builds the decoder fuzz targets with clang and libFuzzer (into build-fuzz/,
# or $FUZZ_BUILD_DIR) and runs each for a while, seeded with the real assets.
#
#   tools/fuzz.sh            30 seconds per target
#   tools/fuzz.sh 600        ten minutes per target
#   tools/fuzz.sh 600 sound  only one target (picture or sound)
#
# New inputs go to a scratch corpus; an input that breaks a decoder is
# written as crash-*, timeout-* or oom-* in $FUZZ_OUT (default build-fuzz/out).
# Keep it in tests/fuzz/regressions/<target>/ once fixed: the regular tests
# run every file there.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
only="${2:-}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
out="${FUZZ_OUT:-$build/out}"
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null

export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

run() {
  local target="$1" dict="$2" max_len="$3"
  shift 3
  [ -z "$only" ] || [ "$only" = "$target" ] || return 0
  local corpus="$build/corpus/$target" seeds="$build/seeds/$target"
  mkdir -p "$corpus" "$seeds" "$out/$target"
  cp "$@" "$seeds/"
  echo "fuzzing $target for ${seconds}s"
  # -timeout: one input decoding for longer than this is a hang.
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -dict="tests/fuzz/$dict" -print_final_stats=1 \
    -artifact_prefix="$out/$target/" "$corpus" "$seeds" 2>"$out/$target.log" || {
    tail -n 40 "$out/$target.log"
    echo "fuzz_$target found a fault; the input is in $out/$target/" >&2
    return 1
  }
  grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$out/$target.log" |
    sed "s/^/  $target /"
}

run picture png.dict 65536 assets/*.png
run sound ogg.dict 32768 assets/*.ogg tests/fuzz/seeds/sound/*.ogg
