#!/usr/bin/env bash
# Times a quick search over the whole /24 of tests/net/lan/lan-testnet.sh (10.213.11.1 to .254, an
# IP item each, looked up in reverse with the program's own services) against
# `nbtscan 10.213.11.0/24` on the same range, in one run of the test network. Most of the
# addresses are silent, as on a real LAN; NBONE, NBTWO and NBTHREE answer NetBIOS, avahost and
# studio multicast DNS.
# Needs root; run it under the test networks' lock:
#     flock -o /tmp/kestrane-netns.lock bench/lan/quick-vs-nbtscan.sh [BUILD_DIR]
# Prints the median wall time of each (nbtscan as a whole process, ours as the search run inside
# a running program, which is what a user waits for) and their ratio (goal: at most 0.5). Every
# run's output is checked for every NetBIOS host.
# Environment: ROUNDS (runs of each, default 5).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/tests/net/lan/lan-testnet.sh

case "${1:-}" in
--nbtscan)
    # One timed nbtscan run; prints its wall time in milliseconds, after checking its output.
    t0=$(date +%s%N)
    out=$(nbtscan 10.213.11.0/24 2>&1) || true
    t1=$(date +%s%N)
    for name in NBONE NBTWO NBTHREE; do
        grep -q "$name" <<<"$out" || { echo "error: nbtscan did not name $name:" >&2; echo "$out" >&2; exit 1; }
    done
    echo $(( (t1 - t0) / 1000000 ))
    ;;
--measure)
    bench=$2
    rounds=${ROUNDS:-5}
    tool=$(for i in $(seq 1 "$rounds"); do "$net" exec "$here/quick-vs-nbtscan.sh" --nbtscan; done |
           sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
    # With the soft limit of open files that desktop sessions give a program.
    ours=$("$net" exec bash -c 'ulimit -Sn 1024 && exec "$@"' - "$bench" 10.213.11.1 10.213.11.254 "$rounds")
    for row in "NBONE;10.213.11.11" "NBTWO;10.213.11.12" "NBTHREE;10.213.11.13" "avahost;10.213.11.31"; do
        grep -qi -- "$row" <<<"$ours" || { echo "error: our quick search did not give $row:" >&2; echo "$ours" >&2; exit 1; }
    done
    echo "our quick search of 10.213.11.1-10.213.11.254:"
    sed 's/^/    /' <<<"$ours"
    median=$(awk '/^median/ {print $2}' <<<"$ours")
    printf '%-36s %9s\n' "nbtscan 10.213.11.0/24 (ms)" "$tool" "quick search, 254 IP items (ms)" "$median"
    printf '%-36s %9.3f\n' "ratio" "$(awk -v a="$median" -v b="$tool" 'BEGIN {print a / b}')"
    ;;
*)
    build=${1:-build}
    bench=$(cd "$root" && realpath "$build/bench/lan/bench_quick_range")
    [ -x "$bench" ] || { echo "error: build $build first (target bench_quick_range)" >&2; exit 1; }
    command -v nbtscan >/dev/null || { echo "error: nbtscan is missing (tools/deps.sh testnet installs it)" >&2; exit 1; }
    "$net" run-bench "$here/quick-vs-nbtscan.sh" --measure "$bench"
    ;;
esac
