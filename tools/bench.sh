#!/usr/bin/env bash
# Builds Petalhum into build/ (or $BUILD_DIR) and runs every benchmark, then
# prints one table: figure, target, measured. About three minutes.
#
#   world step   bench/world    1,000 to 1,000,000 objects, one core
#   drawing      bench/draw     the platform's sprite batch against SDL_Renderer (own Xvfb)
#   sound        bench/audio    decoding the 88 s music, mixing twelve voices
#   start-up     bench/program  the real program to its first title frame (own Xvfb)
#   pacing       bench/program  the real program's first title frames, 600 frames in the
#                               meadow and the frames after stalls (own Xvfb)
#   meadow       bench/meadow   the grown meadow and the long meadow after 1 and 3 hours on
#                               the real renderer, at 1024x768 and 1920x1080, all cores
#                               and two (own Xvfbs; about seven minutes)
#   show         bench/show     the picture put on the window at six window sizes, the
#                               renderer's way and the general shader's, and after drawing
#                               one layer over all of it; all cores and two (own Xvfbs)
#   memory       bytes per world object, peaks at the title, in the meadow and
#                after one simulated hour (tools/soak)
#
# Each benchmark's own output is kept in $BUILD_DIR/bench-results/;
# tools/bench.sh --table prints the table again from those.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
results="$build/bench-results"

step() { echo "== $1 (${SECONDS} s so far)" >&2; }

if [ "${1:-}" != "--table" ]; then
step "build"
tools/build.sh >/dev/null
mkdir -p "$results"

step "world step"
"$build/bench/world/petalhum_bench_world" --benchmark_filter='BM_WorldStep/' \
  --benchmark_min_time=0.3 --benchmark_format=csv >"$results/world.csv" 2>/dev/null
step "drawing"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/draw/petalhum_bench_draw" \
  1000 10000 100000 1000000 >"$results/draw.txt" 2>&1
step "sound"
"$build/bench/audio/petalhum_bench_audio" --benchmark_filter='DecodeGameTrack' \
  --benchmark_min_time=0.3 --benchmark_format=csv >"$results/decode.csv" 2>/dev/null
"$build/bench/audio/petalhum_bench_audio" --benchmark_filter='Mix' \
  --benchmark_min_time=0.3 --benchmark_format=csv >"$results/mix.csv" 2>/dev/null
step "start-up"
"$build/bench/program/petalhum_bench_startup" 10 >"$results/startup.txt"
step "pacing"
"$build/bench/program/petalhum_bench_pacing" 600 >"$results/pacing.txt"
step "meadow"
"$build/bench/meadow/petalhum_bench_meadow" >"$results/meadow.txt"
step "meadow, SDL's renderer"
"$build/bench/meadow/petalhum_bench_meadow" sdl-renderer grown 1024x768 2 all \
  >"$results/meadow-sdl.txt"
step "show"
"$build/bench/show/petalhum_bench_show" >"$results/show.txt"
step "one simulated hour"
"$build/tools/soak/petalhum_soak" 216000 >"$results/soak.txt" 2>/dev/null
step "done"
fi

# A figure from a benchmark's "name value" lines.
figure() { awk -v k="$2" '$1 == k { print $2 }' "$results/$1"; }
# A column of Google Benchmark's CSV for the row whose name starts with $2.
csv() {
  awk -F, -v row="$2" -v col="$3" '
    NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); at[$i] = i } next }
    { name = $1; gsub(/"/, "", name) }
    index(name, row) == 1 { print $(at[col]); exit }' "$results/$1"
}
# Column $3 of the drawing table's row for $2 sprites.
draw() { awk -F'|' -v n="$1" -v c="$2" '$1 + 0 == n { split($0, f, /[ |x]+/); print f[c + 2] }' "$results/draw.txt"; }
# "yes" when awk finds the condition true.
met() { awk "BEGIN { print ($1) ? \"yes\" : \"NO\" }"; }
row() { printf '| %-52s | %-24s | %-30s | %-4s |\n' "$1" "$2" "$3" "$4"; }

world_us() { csv world.csv "BM_WorldStep/$1/" real_time; }
world_ns() { csv world.csv "BM_WorldStep/$1/" ns_per_object; }
bytes_object=$(csv world.csv "BM_WorldStep/1000000/" bytes_per_object)
sizes=$(grep -o 'sizeof(TDO) [0-9]* bytes, list slot [0-9]* bytes' "$results/world.csv" || true)

echo
echo "Petalhum benchmarks on $(nproc) cores, $(date -u '+%Y-%m-%d'); $(uptime | sed 's/.*load/load/')"
echo
row "figure" "target" "measured" "met"
row "---" "---" "---" "---"
for n in 1000 10000 100000 1000000; do
  us=$(world_us $n)
  case $n in
    100000) target="under 3 ms"; ok=$(met "$us < 3000") ;;
    1000000) target="under 30 ms"; ok=$(met "$us < 30000") ;;
    *) target="-"; ok="" ;;
  esac
  row "World step, $n objects, one core" "$target" \
    "$(awk -v u="$us" -v n="$(world_ns $n)" 'BEGIN { printf "%.3f ms (%.1f ns/object)", u / 1000, n }')" "$ok"
done
for n in 1000 10000 100000 1000000; do
  ours=$(draw $n 1) theirs=$(draw $n 5)
  row "Drawing $n sprites: CPU to queue, ns/sprite" "below SDL_Renderer" \
    "$ours (SDL_Renderer $theirs)" "$(met "$ours < $theirs")"
done
for n in 1000 10000 100000 1000000; do
  ours=$(draw $n 2) theirs=$(draw $n 6)
  row "Drawing $n sprites: whole frame, ms" "below SDL_Renderer" \
    "$(awk -v a="$ours" -v b="$theirs" -v n=$n 'BEGIN { printf "%.2f (SDL_Renderer %.2f)", a * n / 1e6, b * n / 1e6 }')" \
    "$(met "$ours < $theirs")"
done
row "Drawing 10000 sprites: draw calls per frame" "1" \
  "$(draw 10000 4) (SDL_Renderer: $(draw 10000 8) texture changes)" "$(met "$(draw 10000 4) == 1")"
row "Decoding the 88 s music, all cores" "-" \
  "$(awk -v a="$(csv decode.csv 'BM_DecodeGameTrack/threads:0' real_time)" \
         -v b="$(csv decode.csv 'BM_DecodeGameTrack/threads:1' real_time)" \
         'BEGIN { printf "%.1f ms (one core %.1f ms)", a, b }')" ""
row "Mixing 12 voices, share of the 23.2 ms buffer" "-" \
  "$(awk -v p="$(csv mix.csv BM_Mix load_percent)" 'BEGIN { printf "%.2f %%", p }')" ""
startup=$(figure startup.txt startup_ms)
row "Start-up to the first title frame (median of 10)" "under 150 ms" \
  "$startup ms (min $(figure startup.txt startup_min_ms))" "$(met "$startup < 150")"
row "  floor: bare SDL + OpenGL window, one frame" "-" "$(figure startup.txt floor_ms) ms" ""
row "  music sounding at the first title frame" "every run" \
  "$(figure startup.txt music_runs) runs (onset $(figure startup.txt music_onset_ms) ms)" \
  "$(met "\"$(figure startup.txt music_runs)\" == \"10/10\"")"
median=$(figure pacing.txt pacing_median_ms) p99=$(figure pacing.txt pacing_p99_ms)
total=$(figure pacing.txt pacing_total_s)
row "Pacing under Xvfb: median frame interval" "16.67 ms" "$median ms" \
  "$(met "$median > 16.57 && $median < 16.77")"
row "Pacing under Xvfb: 99th percentile interval" "under 18 ms" \
  "$p99 ms (max $(figure pacing.txt pacing_max_ms))" "$(met "$p99 < 18")"
row "Pacing under Xvfb: 600 frames take" "10.0 s +- 0.02 s" "$total s" \
  "$(met "$total > 9.98 && $total < 10.02")"
stall=$(figure pacing.txt pacing_after_stall_min_ms) title=$(figure pacing.txt pacing_title_min_ms)
row "Pacing under Xvfb: shortest interval after stalls" "over 15 ms" "$stall ms" \
  "$(met "$stall > 15")"
row "Pacing under Xvfb: shortest first title interval" "over 15 ms" "$title ms" \
  "$(met "$title > 15")"
# The meadow benchmark's row for scene $1 at $2 (WxH) on $3 cores (all or a count),
# against the target $4 (fps, or fps/p99 ms/times the floor's CPU); from
# $meadow_file, its rows named after $meadow_renderer.
meadow_file=meadow.txt meadow_renderer=""
meadow() {
  local key="meadow_$1_$2_$3" floor fps p99 cpu name target ok
  floor=$(figure "$meadow_file" "meadow_floor_$2_$3_cpu_ms")
  fps=$(figure "$meadow_file" "${key}_fps") p99=$(figure "$meadow_file" "${key}_p99_ms")
  cpu=$(figure "$meadow_file" "${key}_cpu_ms")
  case $1 in
    grown) name="Grown meadow$meadow_renderer" ;;
    *) name="Meadow after $1" ;;
  esac
  [ "$3" = all ] && name="$name, $2, all cores" || name="$name, $2, $3 cores"
  case $4 in
    */*/*) IFS=/ read -r f p c <<<"$4"
           target="$f fps, p99 < $p ms, CPU <= ${c}x floor"
           ok=$(met "$fps >= $f && $p99 < $p && $cpu <= $c * $floor") ;;
    -) target="-" ok="" ;;
    *) target="at least $4 fps"; ok=$(met "$fps >= $4") ;;
  esac
  row "$name" "$target" "$fps fps, p99 $p99 ms, CPU $cpu ms/frame (floor $floor)" "$ok"
}
for size in 1024x768 1920x1080; do
  for cores in 2 all; do
    target=-
    [ $size = 1024x768 ] && [ $cores = 2 ] && target=59/20/3
    [ $size = 1920x1080 ] && [ $cores = 2 ] && target=59
    meadow grown $size $cores $target
  done
done
for hours in 1h 3h; do
  for size in 1024x768 1920x1080; do
    for cores in 2 all; do
      target=-
      [ $size = 1024x768 ] && [ $cores = 2 ] && target=59
      meadow $hours $size $cores $target
    done
  done
done
meadow_file=meadow-sdl.txt meadow_renderer=", SDL's renderer"
meadow grown 1024x768 2 -
meadow grown 1024x768 all -
for size in 1920x1080 3840x2160; do
  for cores in 2 all; do
    key="${size}_$cores"
    row "Show pass, $size, $cores cores: CPU ms/frame over bare" "below the general shader" \
      "$(awk -v s="$(figure show.txt "show_show_${key}_cpu_ms")" \
             -v p="$(figure show.txt "show_plain_show_${key}_cpu_ms")" \
             -v b="$(figure show.txt "show_bare_window_${key}_cpu_ms")" \
             'BEGIN { printf "%.2f (general shader %.2f)", s - b, p - b }')" \
      "$(met "$(figure show.txt "show_show_${key}_cpu_ms") < $(figure show.txt "show_plain_show_${key}_cpu_ms")")"
  done
done
row "Memory per world object (1,000,000 objects)" "under 160 bytes" \
  "$(printf '%.1f' "$bytes_object") bytes" "$(met "$bytes_object < 160")"
row "  $sizes" "" "" ""
row "Peak memory at the title (real program)" "-" "$(figure startup.txt title_peak_mb) MB" ""
row "Peak memory after 11 s in the meadow" "-" "$(figure pacing.txt meadow_peak_mb) MB" ""
row "Peak memory, one simulated hour (petalhum_soak)" "-" \
  "$(awk '/peak memory/ { print $3, $4 }' "$results/soak.txt"), $(awk '/objects at the end/ { print $5 }' "$results/soak.txt") objects at the end" ""
