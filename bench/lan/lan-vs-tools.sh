#!/usr/bin/env bash
# Times our forward lookups of the LAN test network's names against the tools each protocol
# comes with: nmblookup (NetBIOS), llmnr-query -T A (LLMNR) and avahi-resolve -4 -n (multicast
# DNS), in one run of tests/net/lan/lan-testnet.sh. Needs root; run it under the test networks' lock:
#     flock /tmp/kestrane-netns.lock bench/lan/lan-vs-tools.sh [BUILD_DIR]
# For each protocol it prints the median wall time of ROUNDS runs of the tool (a whole
# process), the median time of our lookup inside a running program (what a search waits for),
# their ratio (goal: at most 0.5), and for comparison our probe program run as a whole process
# like the tool (tests/net/lan/lan_probe.cpp; it pays for loading Qt) with that ratio. Every answer
# is checked.
# Environment: ROUNDS (default 20).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/tests/net/lan/lan-testnet.sh

case "${1:-}" in
--measure)
    probe=$2
    rounds=${ROUNDS:-20}
    now() { date +%s%N; }
    # median_ms CMD...: runs CMD `rounds` times; every run must print the expected text ($expect).
    median_ms() {
        local i t0 t1 out times=()
        for i in $(seq 1 "$rounds"); do
            t0=$(now)
            out=$("$@" 2>&1) || true
            t1=$(now)
            if ! grep -q -- "$expect" <<<"$out"; then
                echo "error: '$*' gave: $out" >&2
                exit 1
            fi
            times+=($(( (t1 - t0) / 1000 )))
        done
        printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.2f", a[int((NR+1)/2)]/1000}'
    }
    printf '%-9s %-8s %9s %13s %7s %13s %8s\n' protocol name "tool ms" "in-program ms" ratio "process ms" ratio
    row() {
        local proto=$1 name=$2 origin=$3; shift 3
        local tool ours inproc
        expect=$addr tool=$(median_ms "$@")
        expect="$addr $origin" ours=$(median_ms "$probe" fwd "$name")
        inproc=$("$probe" --repeat "$rounds" fwd "$name" | awk '{print $3}')
        printf '%-9s %-8s %9s %13s %7.3f %13s %8.2f\n' "$proto" "$name" "$tool" "$inproc" \
            "$(awk -v a="$inproc" -v b="$tool" 'BEGIN {print a / b}')" "$ours" \
            "$(awk -v a="$ours" -v b="$tool" 'BEGIN {print a / b}')"
    }
    addr=10.213.11.11; row NetBIOS NBONE netbios nmblookup NBONE
    addr=10.213.11.21; row LLMNR LLHOST llmnr llmnr-query -T A LLHOST
    addr=10.213.11.31; row mDNS avahost mdns avahi-resolve -4 -n avahost.local
    ;;
--inside)
    "$net" exec-avahi "$here/lan-vs-tools.sh" --measure "$2"
    ;;
*)
    build=${1:-build}
    probe=$(cd "$root" && realpath "$build/tests/net/lan/kestrane_lan_probe")
    [ -x "$probe" ] || { echo "error: build $build first (target kestrane_lan_probe)" >&2; exit 1; }
    "$net" run-bench "$here/lan-vs-tools.sh" --inside "$probe"
    ;;
esac
