#!/usr/bin/env bash
# Ctrl+C during the walk of a full search: kestrane-search runs in the Samba test network's
# client namespace; once the walk has started its first SMB browse request (the browse helper
# runs as its child), it gets SIGINT. It must end with exit status 130 and print the JSON of
# what it had found, marked as cancelled; no helper may be left behind.
#
# Usage: interrupt-walk.sh SAMBA-TESTNET-SCRIPT KESTRANE-SEARCH   (as root, network up)
set -euo pipefail
testnet=${1:?usage: $0 SAMBA-TESTNET-SCRIPT KESTRANE-SEARCH}
bin=$(realpath "${2:?usage: $0 SAMBA-TESTNET-SCRIPT KESTRANE-SEARCH}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "interrupt-walk: $*" >&2; [ -s "$work/err" ] && cat "$work/err" >&2; exit 1; }

# `exec` replaces itself by the program inside the namespace: $! is the program's process.
"$testnet" exec "$bin" --full --format json '*' >"$work/out" 2>"$work/err" &
pid=$!

# Up to 60 s for the first browse request (far above any sane start).
helper=
for _ in $(seq 1 6000); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$bin" ]; then
        helper=$(pgrep -P "$pid" | head -n 1 || true)
        [ -n "$helper" ] && break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
[ -n "$helper" ] || { wait "$pid" || true; fail "the walk never started a browse request"; }

t0=$(date +%s%N)
kill -INT "$pid"
status=0
wait "$pid" || status=$?
t1=$(date +%s%N)
[ "$status" -eq 130 ] || fail "exit status $status after Ctrl+C, not 130"
python3 - "$work/out" <<'PY' || fail "no JSON of a cancelled full search: $(cat "$work/out")"
import json, sys
result = json.load(open(sys.argv[1], encoding="utf-8"))
assert result["mode"] == "full" and result["cancelled"] is True, result
assert isinstance(result["found"], list) and isinstance(result["not_found"], list), result
PY
# The browse helper of the cancelled request ends with the program's run.
for _ in $(seq 1 3000); do
    kill -0 "$helper" 2>/dev/null || break
    sleep 0.01
done
! kill -0 "$helper" 2>/dev/null || fail "the browse helper $helper outlived the program"
rows=$(python3 -c 'import json, sys; print(len(json.load(open(sys.argv[1]))["found"]))' "$work/out")
echo "interrupt-walk: Ctrl+C during the walk: exit status 130 after $(( (t1 - t0) / 1000000 )) ms, $rows rows found"
