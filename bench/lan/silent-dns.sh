#!/usr/bin/env bash
# Times quick searches with the program's own services (bench_quick_range: every address an IP
# item, looked up in reverse through the system resolver and the LAN) while the client's DNS
# server refuses at once and while it never answers, in one run of tests/net/lan/lan-testnet.sh:
#   refusing       the main LAN's /24, 10.213.11.1-254 (NBONE, NBTWO, NBTHREE, avahost and studio
#                  answer the LAN; the rest is silent); DNS refuses at once    goal: about 1 s
#   silent         the same /24; DNS never answers (the resolver's own options, 5 s and 2
#                  attempts)                                                    goal: at most 1.5 s
#   silent-1001    1,001 addresses of the quiet LAN, 10.213.12.3-10.213.15.235 (nobody answers);
#                  DNS never answers, timeout:10 attempts:3                     goal: at most 3 s
# and for each the most threads the process held (goal: at most the worker pool's cap plus the
# threads it held before the first search). Every run of a /24 must name the five hosts.
# Needs root; run it under the test networks' lock:
#     flock -o /tmp/kestrane-netns.lock bench/lan/silent-dns.sh [BUILD_DIR]
# Environment: ROUNDS (searches of each case, one after the other in one process, default 3).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
net=$root/tests/net/lan/lan-testnet.sh

# measure CASE EXEC FIRST LAST: one process of ROUNDS searches; prints its summary line.
measure() {
    local name=$1 exec=$2 first=$3 last=$4 out row
    # With the soft limit of open files that desktop sessions give a program.
    out=$("$net" "$exec" bash -c 'ulimit -Sn 1024 && exec "$@"' - "$bench" "$first" "$last" "${ROUNDS:-3}")
    if [ "$first" = 10.213.11.1 ]; then
        for row in "NBONE;10.213.11.11" "NBTWO;10.213.11.12" "NBTHREE;10.213.11.13" "avahost;10.213.11.31" \
            "studio;10.213.11.32"; do
            grep -qi -- "$row" <<<"$out" || { echo "error: $name did not give $row:" >&2; echo "$out" >&2; exit 1; }
        done
    fi
    awk -v name="$name" '
        /^run / { runs = runs (runs == "" ? "" : " ") $2 }
        /^median / { median = $2 }
        /^threads / { peak = $2; before = $4; cap = $6; pool = $8 }
        END { printf "%-12s %-22s %8s %8s %8s %10s %10s\n", name, runs, median, peak, before, cap, pool }' <<<"$out"
}

case "${1:-}" in
--measure)
    bench=$2
    printf '%-12s %-22s %8s %8s %8s %10s %10s\n' case "runs (ms)" median threads fixed pool-cap pool-peak
    measure refusing exec 10.213.11.1 10.213.11.254
    "$net" dns silent
    measure silent exec 10.213.11.1 10.213.11.254
    "$net" dns silent timeout:10 attempts:3
    measure silent-1001 exec-quiet 10.213.12.3 10.213.15.235
    "$net" dns refusing
    ;;
*)
    build=${1:-build}
    bench=$(cd "$root" && realpath "$build/bench/lan/bench_quick_range")
    [ -x "$bench" ] || { echo "error: build $build first (target bench_quick_range)" >&2; exit 1; }
    "$net" run-bench "$here/silent-dns.sh" --measure "$bench"
    ;;
esac
