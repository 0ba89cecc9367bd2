#!/usr/bin/env bash
# Times kestrane-search as a whole process, start to exit, over the whole /24 of
# tests/net/lan/lan-testnet.sh (the range 10.213.11.1-10.213.11.254, each address looked up in
# reverse) against `nbtscan 10.213.11.0/24`, in one run of the test network; and the start to
# exit of `kestrane-search --help`. Most addresses are silent, as on a real LAN; NBONE, NBTWO and
# NBTHREE answer NetBIOS, avahost and studio multicast DNS: every run of either must name every
# NetBIOS host, and ours also the multicast DNS hosts.
# Needs root; run it under the test networks' lock:
#     flock -o /tmp/kestrane-netns.lock bench/lan/command-vs-nbtscan.sh [BUILD_DIR]
# Prints the median wall time of each and the ratio ours / nbtscan (goal: at most 0.3), and the
# median start to exit of --help (goal: at most 50 ms).
# nbtscan runs as bench/lan/quick-vs-nbtscan.sh runs it.
# Environment: ROUNDS (runs of each over the /24, default 5; --help runs 20 times as many).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/tests/net/lan/lan-testnet.sh

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

case "${1:-}" in
--ours)
    # One timed run of the command, with the soft limit of open files that a terminal gives;
    # prints its wall time in milliseconds, after checking its output.
    bin=$2
    ulimit -Sn 1024
    t0=$(date +%s%N)
    status=0
    out=$("$bin" --format tsv 10.213.11.1-10.213.11.254 2>&1) || status=$?
    t1=$(date +%s%N)
    [ "$status" -eq 1 ] || { echo "error: exit status $status, not 1 (silent addresses):" >&2; echo "$out" >&2; exit 1; }
    for row in "NBONE	10.213.11.11" "NBTWO	10.213.11.12" "NBTHREE	10.213.11.13" "AVAHOST	10.213.11.31" \
               "STUDIO	10.213.11.32"; do
        grep -q "^found	$row\$" <<<"$out" || { echo "error: kestrane-search did not give $row:" >&2; echo "$out" >&2; exit 1; }
    done
    echo $(( (t1 - t0) / 1000000 ))
    ;;
--measure)
    bin=$2
    rounds=${ROUNDS:-5}
    tool=$(for i in $(seq 1 "$rounds"); do "$net" exec "$here/quick-vs-nbtscan.sh" --nbtscan; done | median)
    ours=$(for i in $(seq 1 "$rounds"); do "$net" exec "$here/command-vs-nbtscan.sh" --ours "$bin"; done | median)
    help=$(for i in $(seq 1 $((rounds * 20))); do
               t0=$(date +%s%N); "$bin" --help >/dev/null; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000 ))
           done | median)
    printf '%-52s %9s\n' "nbtscan 10.213.11.0/24 (ms)" "$tool" \
        "kestrane-search 10.213.11.1-10.213.11.254 (ms)" "$ours"
    printf '%-52s %9.3f\n' "ratio" "$(awk -v a="$ours" -v b="$tool" 'BEGIN {print a / b}')"
    printf '%-52s %9.1f\n' "kestrane-search --help, start to exit (ms)" "$(awk -v u="$help" 'BEGIN {print u / 1000}')"
    ;;
*)
    build=${1:-build}
    bin=$(cd "$root" && realpath "$build/cli/kestrane-search")
    [ -x "$bin" ] || { echo "error: build $build first (target kestrane-search)" >&2; exit 1; }
    command -v nbtscan >/dev/null || { echo "error: nbtscan is missing (tools/deps.sh testnet installs it)" >&2; exit 1; }
    "$net" run-bench "$here/command-vs-nbtscan.sh" --measure "$bin"
    ;;
esac
