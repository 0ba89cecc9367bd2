#!/usr/bin/env bash
# Builds and runs every test: a check that the sources are laid out as .clang-format says, a
# normal build, then the program alone (without the test packages) made into a Debian package
# that is checked, installed and removed again, then an AddressSanitizer + UBSan build, then
# the fuzzers. The tests that need network namespaces
# (labels netns, samba, wsdd) and installing the package run only as root.
# Environment: KESTRANE_FUZZ_SECONDS (default 60 per fuzzer; 0 skips fuzzing),
#              KESTRANE_SKIP_ASAN=1 skips the sanitizer pass.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
  tools/deps.sh testnet
  exclude=()
else
  tools/deps.sh test
  echo "note: not root: the tests labelled netns, samba and wsdd are skipped" >&2
  exclude=(-LE 'netns|samba|wsdd')
fi

jobs=$(nproc)
status=0
passed=0
failed=0

# Runs ctest with the given arguments and adds its counts to the totals.
run_ctest() {
  local log rc=0
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log" || rc=1
  local line total nfail
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -z "$line" ]; then
    echo "ctest ran no test" >&2
    failed=$((failed + 1))
    return 1
  fi
  nfail=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + total - nfail))
  failed=$((failed + nfail))
  return $rc
}

echo "== layout of the sources (.clang-format)"
if tools/check-format.sh; then
  passed=$((passed + 1))
else
  echo "-- layout: FAILED (tools/check-format.sh lists the files; clang-format -i FILE lays one out)"
  failed=$((failed + 1))
  status=1
fi

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON >/dev/null
cmake --build build
# The tests that build network namespaces give them fixed names: a second test run on the same
# machine waits here until the first one's are gone (the benchmarks of the test networks take
# the same lock).
if [ "$(id -u)" -eq 0 ]; then
  exec 9>/tmp/kestrane-netns.lock
  flock 9
fi
run_ctest --test-dir build --output-on-failure -j"$jobs" ${exclude[@]+"${exclude[@]}"} || status=1
if [ "$(id -u)" -eq 0 ]; then flock -u 9; fi

# The program must build on a machine without the test packages: tools/package.sh hides them
# from its build, then makes the Debian package, which the check installs and removes again.
echo "== the program alone, as a Debian package"
if deb=$(tools/package.sh | tail -n 1) && tests/package/deb-check.sh "$deb"; then
  passed=$((passed + 1))
else
  echo "-- the program alone or its package: FAILED"
  failed=$((failed + 1))
  status=1
fi

if [ "${KESTRANE_SKIP_ASAN:-0}" != 1 ]; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTRANE_SANITIZE=ON -DKESTRANE_BENCH=OFF >/dev/null
  cmake --build build-asan
  # The real-network tests ran above; here the rest runs again under the sanitizers.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'netns|samba|wsdd' || status=1
fi

seconds=${KESTRANE_FUZZ_SECONDS:-60}
if [ "$seconds" != 0 ]; then
  echo "== fuzzing, ${seconds} s each"
  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_FUZZ=ON \
    -DKESTRANE_BENCH=OFF >/dev/null
  cmake --build build-fuzz --target kestrane_fuzzers
  mkdir -p build-fuzz/artifacts
  for f in build-fuzz/fuzz/*/fuzz_*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus=build-fuzz/corpus/$name
    log=build-fuzz/corpus/$name.log
    mkdir -p "$corpus"
    # The protocol parsers start from captured traffic, the check on peers' text from hostile
    # names and comments.
    case $name in
      fuzz_wsd_*) seeds=tests/platform/wsd/samples ;;
      fuzz_lan_*) seeds=tests/platform/lan/samples ;;
      fuzz_hardware_*) seeds=tests/platform/lan/ieee-data ;;
      fuzz_peer_*) seeds=fuzz/peer/seeds ;;
      *) seeds= ;;
    esac
    if [ -n "$seeds" ] && [ -z "$(ls -A "$corpus")" ]; then cp "$seeds"/* "$corpus"/; fi
    start=$SECONDS
    # -max_len lets inputs grow to a megabyte; each fuzzer also checks megabyte texts at start.
    if "$f" -max_total_time="$seconds" -max_len=1200000 -print_final_stats=1 \
         -artifact_prefix=build-fuzz/artifacts/"$name"- "$corpus" >"$log" 2>&1; then
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      echo "-- $name: $((SECONDS - start)) s, ${runs:-?} runs, no crash"
      passed=$((passed + 1))
    else
      echo "-- $name: FAILED (log: $log)"
      tail -n 40 "$log"
      failed=$((failed + 1))
      status=1
    fi
  done
fi

echo
echo "Summary (both test passes and the fuzzers):"
echo "$passed passed, $failed failed"
exit $status
