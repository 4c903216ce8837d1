#!/usr/bin/env bash
# Builds Petalhum and runs every test, twice: in build/ (or $BUILD_DIR) as the
# game ships, and in build-sanitize/ (or $SANITIZE_BUILD_DIR) under
# AddressSanitizer and UndefinedBehaviorSanitizer. Then fuzzes the picture and
# sound loaders for $FUZZ_SECONDS each (default 30). Tests that need a display
# get their own Xvfb server, started and stopped here.
#
# Under the sanitizers, tests labelled no-sanitize are left out. Tests that
# open the real display (labels display and e2e) run without the leak check:
# the GL driver is unloaded at exit with live allocations, which LeakSanitizer
# then reports without a name to suppress them by. Every other test runs with
# it, less the system libraries' own leaks listed in tools/lsan.supp.
#
# Every stage runs even when one before it failed; the exit status says
# whether any did.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
sanitize="${SANITIZE_BUILD_DIR:-build-sanitize}"

# ctest in a build folder, with any further ctest arguments.
run_tests() {
  local folder="$1"
  shift
  (cd "$folder" &&
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" ctest --output-on-failure -j "$(nproc)" "$@")
}

failed=()
stage() { echo "== $1 (${SECONDS} s so far)"; }

stage "build"
tools/build.sh
stage "tests"
run_tests "$build" || failed+=("tests")

stage "sanitizer build"

BUILD_DIR="$sanitize" tools/build.sh -DPETALHUM_SANITIZE=ON -DPETALHUM_BENCH=OFF
export UBSAN_OPTIONS="print_stacktrace=1"
stage "tests under the sanitizers"
LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp" run_tests "$sanitize" -LE 'display|e2e|no-sanitize' ||
  failed+=("tests under the sanitizers")
ASAN_OPTIONS="detect_leaks=0" run_tests "$sanitize" -L 'display|e2e' -LE no-sanitize ||
  failed+=("display tests under the sanitizers")

stage "fuzzing"
tools/fuzz.sh "${FUZZ_SECONDS:-30}" || failed+=("fuzzing")
stage "done"

if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
