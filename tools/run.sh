#!/usr/bin/env bash
# Builds Kestrane (incrementally) and starts it. Needs only the build packages: the tests and
# benchmarks are built by tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_BENCH=OFF >/dev/null
cmake --build build --target kestrane
exec build/app/kestrane "$@"
