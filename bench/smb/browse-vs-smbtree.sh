#!/usr/bin/env bash
# Compares one full browse of the Samba test network by the program's SMB provider with
# smbtree on the same network in the same run, and prints the ratio. Needs root.
# Starts the test network (without the gone SILENTGRP master, whose failing lookups would
# dominate both) unless one is running, and removes it again in that case.
# Usage: bench/smb/browse-vs-smbtree.sh [BUILD_DIR]   (default: build-bench)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-bench}
net=tests/net/samba-testnet.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target bench_smb_browse kestrane-smb-browse -j2 >/dev/null

started=0
cleanup() { [ $started = 1 ] && "$net" stop; }
trap cleanup EXIT
if ! ip netns list | grep -q '^ksmb-client'; then
    started=1
    KSMB_STALE_GROUP=0 "$net" up
fi

out=$(mktemp)
"$build"/bench/smb/bench_smb_browse --benchmark_out="$out" --benchmark_out_format=csv
# real_time (ms) per benchmark from the CSV, then the ratios.
awk -F, '/^"BM_/ { gsub(/"/, "", $1); sub(/\/iterations:.*/, "", $1); t[$1] = $3 }
    END {
        p = t["BM_ProviderFullBrowse"]; w = t["BM_WalkFullBrowse/8"]; w1 = t["BM_WalkFullBrowse/1"]
        s = t["BM_Smbtree/with_shares"]; o = t["BM_Smbtree/servers_only"]
        if (p == "" || w == "" || w1 == "" || s == "" || o == "") {
            print "error: a benchmark did not run" > "/dev/stderr"; exit 1
        }
        printf "walk, workgroups side by side %.0f ms; walk, one at a time %.0f ms; provider requests in a row %.0f ms\n", w, w1, p
        printf "smbtree -U guest%% %.0f ms; smbtree -S %.0f ms\n", s, o
        printf "ratio walk/smbtree -S: %.2f (one at a time: %.2f; provider requests in a row: %.2f)\n", w / o, w1 / o, p / o
    }' "$out"
rm -f "$out"
