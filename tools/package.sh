#!/usr/bin/env bash
# Builds the Debian package of Kestrane: build-deb/kestrane_<version>_<arch>.deb, with the
# program, its SMB browse helper, the menu entry and the icon, and its dependencies declared.
# Install it with:  sudo apt-get install ./build-deb/kestrane_*.deb
# The build uses none of the test packages (GoogleTest, Google Benchmark are hidden from it).
# Environment: KESTRANE_PACKAGE_DIR (build folder, default build-deb).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh package
dir=${KESTRANE_PACKAGE_DIR:-build-deb}
# Hardened as Debian builds its packages (dpkg-buildflags with every hardening feature): fortified
# functions, stack protector, read-only relocations bound at start.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
hardening="$(dpkg-buildflags --get CPPFLAGS) -fstack-protector-strong"
# With the tests off nothing looks the test packages up, so CMake would call the variables that
# hide them unused: they stay, should a later change look them up outside the tests.
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr --no-warn-unused-cli \
  -DCMAKE_CXX_FLAGS="$hardening" -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$dir" >&2
rm -f "$dir"/kestrane_*.deb
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/kestrane_*.deb
