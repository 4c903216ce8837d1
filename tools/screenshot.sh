#!/usr/bin/env bash
# Remakes docs/meadow.png, the README's screenshot, with the play-through test
# (the real program on its own X server, planting under the cloud).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
shots="$(mktemp -d)"
PETALHUM_E2E_ARTEFACTS="$shots" "${BUILD_DIR:-build}/tests/e2e/petalhum_e2e" \
  --gtest_filter='PlayThrough.FullScreen1024x768*'
cp "$shots/1024x768-flowers.png" docs/meadow.png
rm -rf "$shots"
echo "docs/meadow.png remade"
