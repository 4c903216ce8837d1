#!/usr/bin/env bash
# Regenerates the fourteen embedded files in assets/ from their sources.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
tools/build.sh
"$build/tools/pictures/make_pictures" assets
"$build/tools/sounds/make_sounds" assets
