#!/usr/bin/env bash
# Starts Kestrane under Xvfb on a made-up network, fills it with a few items and a full search,
# and writes PNG pictures of the window: docs/screenshot.png (96 dpi) and
# docs/screenshot-2x.png (scaled by 2). Nothing goes out on the real network.
# Environment: BUILD_DIR (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kestrane

# Stored window settings of this run stay out of the user's own.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

shoot() {   # shoot <png> <scale>
  XDG_CONFIG_HOME="$config" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$2" \
        KESTRANE_FAKE_NETWORK="$PWD/tests/app/fixtures/screenshot-network.txt" \
        KESTRANE_SCREENSHOT="$PWD/$1" \
    timeout 60 "$build/app/kestrane"
}
shoot docs/screenshot.png 1
shoot docs/screenshot-2x.png 2
