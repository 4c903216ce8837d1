#!/usr/bin/env bash
# Ten simulated hours of play (2,160,000 frames) at full speed, with the
# world's invariants checked after every frame. Pass another frame count to
# run longer or shorter: tools/soak.sh 216000 is one hour.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target petalhum_soak >/dev/null
"$build/tools/soak/petalhum_soak" "${1:-2160000}"
