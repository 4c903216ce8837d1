#!/usr/bin/env bash
# Builds Petalhum and runs every test. Tests that need a display get their own
# Xvfb server, started and stopped here.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
cd "${BUILD_DIR:-build}"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --output-on-failure -j "$(nproc)"
