#!/usr/bin/env bash
# Times the discovery rounds of the multicast DNS and NetBIOS providers against the tools that
# list the same machines, in one run of tests/net/lan/lan-testnet.sh (avahost and studio announcing
# services; NBONE, NBTWO and NBTHREE answering node status on 10.213.11.0/24):
#   mDNS     our round (the enumeration of service types, each type's instances, their hosts)
#            against `avahi-browse -art` through the client's own avahi-daemon, restarted before
#            every run so that its cache is empty (the restart is not timed)
#   NetBIOS  our round over the /24 against `nbtscan -v 10.213.11.0/24`
# Needs root; run it under the test networks' lock:
#     flock -o /tmp/kestrane-netns.lock bench/lan/providers-vs-tools.sh [BUILD_DIR]
# Prints for each the median wall time of the tool (a whole process), the median of our round
# inside a running program (what a search waits for) and their ratio (goal: at most 0.5), and
# for comparison our round run as a whole process like the tool (it pays for loading Qt) with
# that ratio. Every run's output is checked for every host.
# Environment: ROUNDS (tool runs, default 5), OUR_ROUNDS (default 20).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/tests/net/lan/lan-testnet.sh

now() { date +%s%N; }

case "${1:-}" in
--time)
    # --time EXPECT... -- CMD...: runs CMD once (inside the client namespace), checks that its
    # output holds every EXPECT, prints the wall time in microseconds.
    shift
    expect=()
    while [ "$1" != -- ]; do expect+=("$1"); shift; done
    shift
    t0=$(now)
    out=$("$@" 2>&1) || true
    t1=$(now)
    for e in "${expect[@]}"; do
        if ! grep -q -- "$e" <<<"$out"; then
            echo "error: '$*' did not give '$e':" >&2
            echo "$out" >&2
            exit 1
        fi
    done
    echo $(( (t1 - t0) / 1000 ))
    ;;
--measure)
    discover=$2
    rounds=${ROUNDS:-5}
    ours=${OUR_ROUNDS:-20}
    median() { sort -n | awk '{a[NR]=$1} END {printf "%.1f", a[int((NR+1)/2)]/1000}'; }
    mdns_expect=("Office NAS" "Studio Files" "Reception printer" "avahost.local" "studio.local")
    our_mdns=("avahost	10.213.11.31	Office NAS (NAS-4200)" "studio	10.213.11.32	")
    nb_expect=("NBONE" "NBTWO" "NBTHREE")
    our_nb=("NBONE	10.213.11.11	LANGRP" "NBTWO	10.213.11.12	LANGRP" "NBTHREE	10.213.11.13	SALES")

    tool_mdns=$(for i in $(seq 1 "$rounds"); do
        "$net" restart-avahi >/dev/null
        "$net" exec-avahi "$here/providers-vs-tools.sh" --time "${mdns_expect[@]}" -- avahi-browse -art
    done | median)
    tool_nb=$(for i in $(seq 1 "$rounds"); do
        "$net" exec "$here/providers-vs-tools.sh" --time "${nb_expect[@]}" -- nbtscan -v 10.213.11.0/24
    done | median)
    proc_mdns=$(for i in $(seq 1 "$rounds"); do
        "$net" exec "$here/providers-vs-tools.sh" --time "${our_mdns[@]}" -- "$discover" mdns
    done | median)
    proc_nb=$(for i in $(seq 1 "$rounds"); do
        "$net" exec "$here/providers-vs-tools.sh" --time "${our_nb[@]}" -- "$discover" netbios
    done | median)
    out_mdns=$("$net" exec "$discover" --repeat "$ours" mdns)
    out_nb=$("$net" exec "$discover" --repeat "$ours" netbios)
    for e in "${our_mdns[@]}"; do grep -q -- "$e" <<<"$out_mdns" || { echo "error: our mDNS round: $out_mdns" >&2; exit 1; }; done
    for e in "${our_nb[@]}"; do grep -q -- "$e" <<<"$out_nb" || { echo "error: our NetBIOS round: $out_nb" >&2; exit 1; }; done
    in_mdns=$(awk '/^round/ {print $2}' <<<"$out_mdns")
    in_nb=$(awk '/^round/ {print $2}' <<<"$out_nb")

    echo "our multicast DNS round:"
    sed 's/^/    /' <<<"$out_mdns"
    echo "our NetBIOS round:"
    sed 's/^/    /' <<<"$out_nb"
    printf '%-8s %-30s %9s %13s %7s %11s %7s\n' provider tool "tool ms" "in-program ms" ratio "process ms" ratio
    row() {
        printf '%-8s %-30s %9s %13s %7.3f %11s %7.3f\n' "$1" "$2" "$3" "$4" \
            "$(awk -v a="$4" -v b="$3" 'BEGIN {print a / b}')" "$5" "$(awk -v a="$5" -v b="$3" 'BEGIN {print a / b}')"
    }
    row mDNS "avahi-browse -art (cold)" "$tool_mdns" "$in_mdns" "$proc_mdns"
    row NetBIOS "nbtscan -v 10.213.11.0/24" "$tool_nb" "$in_nb" "$proc_nb"
    ;;
*)
    build=${1:-build}
    discover=$(cd "$root" && realpath "$build/tests/net/lan/kestrane_lan_discover")
    [ -x "$discover" ] || { echo "error: build $build first (target kestrane_lan_discover)" >&2; exit 1; }
    command -v nbtscan >/dev/null && command -v avahi-browse >/dev/null || {
        echo "error: nbtscan and avahi-browse are missing (tools/deps.sh testnet installs them)" >&2
        exit 1
    }
    "$net" run-bench "$here/providers-vs-tools.sh" --measure "$discover"
    ;;
esac
