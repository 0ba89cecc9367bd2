#!/usr/bin/env bash
# The conclusions kestrane-search gives for an item not found, each from a run in the LAN test
# network (lan-testnet.sh) that produces its facts:
#   - a computer that ignores LAN name queries (NBTWO: its namespace drops NetBIOS, LLMNR and
#     multicast DNS queries) while NBONE, LLHOST and avahost answer each protocol in the same
#     run: "the computer does not answer LAN name queries: turned off, or its firewall";
#   - a client whose firewall drops every LAN answer (UDP from ports 137, 5353 and 5355):
#     "no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies";
#   - a DNS server that never answers (lan-testnet.sh dns silent): "the DNS server did not
#     answer", for names the LAN does not know either and for a name with dots, which goes to
#     the system resolver alone.
# Each is checked in the JSON output (each item's "conclusions", exactly) and in the --explain
# table (the text on a line of the item's account). The firewalls are nftables tables of the
# namespaces concerned; the network is built here and removed at the end, also on failure.
#
# Usage: conclusions.sh LAN-TESTNET-SCRIPT KESTRANE-SEARCH   (as root; KLAN_STATE as for the network)
set -euo pipefail
testnet=${1:?usage: $0 LAN-TESTNET-SCRIPT KESTRANE-SEARCH}
bin=$(realpath "${2:?usage: $0 LAN-TESTNET-SCRIPT KESTRANE-SEARCH}")
command -v nft >/dev/null || { echo "conclusions: nft is missing (tools/deps.sh testnet installs it)" >&2; exit 1; }

# The namespaces of lan-testnet.sh (see its header): NBTWO's host and the client.
NB2_NS=klan-nb2
CLIENT_NS=klan-client
DOES_NOT_ANSWER="the computer does not answer LAN name queries: turned off, or its firewall"
NO_LAN_ANSWERS="no LAN answers reached this machine: check its firewall for UDP 5353, 5355 and 137 replies"
DNS_SILENT="the DNS server did not answer"

work=$(mktemp -d)
failures=0
cleanup() {
    "$testnet" stop || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
    echo "conclusions: FAIL: $*" >&2
    failures=$((failures + 1))
}

# search NAME ARGS...: runs kestrane-search with ARGS in the client namespace; its output goes
# to $work/NAME.out (and standard error to $work/NAME.err), its exit status to $work/NAME.status.
search() {
    local name=$1 status=0
    shift
    "$testnet" exec "$bin" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
}

# expect_json NAME STATUS FOUND [ITEM=CONCLUSION[|CONCLUSION]...]...: the run NAME (JSON) ended
# with STATUS, found the names FOUND (comma-separated, in any order), and did not find the ITEMs,
# each with exactly these conclusions, in this order (none after a bare "ITEM=").
expect_json() {
    local name=$1 status=$2 found=$3
    shift 3
    [ "$(cat "$work/$name.status")" = "$status" ] || fail "$name: exit status $(cat "$work/$name.status"), not $status"
    python3 - "$work/$name.out" "$found" "$@" <<'PY' || fail "$name: $(cat "$work/$name.out" "$work/$name.err")"
import json, sys
out, found, *missing = sys.argv[1:]
result = json.load(open(out, encoding="utf-8"))
got_found = sorted(row["name"].lower() for row in result["found"])
want_found = sorted(n.lower() for n in found.split(",") if n)
assert got_found == want_found, f"found {got_found}, not {want_found}"
want = {}
for spec in missing:
    item, _, texts = spec.partition("=")
    want[item] = [t for t in texts.split("|") if t]
got = {i["item"]: (i["account"] or {}).get("conclusions") for i in result["not_found"]}
assert sorted(got) == sorted(want), f"not found {sorted(got)}, not {sorted(want)}"
for item, texts in want.items():
    assert got[item] == texts, f"{item}: conclusions {got[item]}, not {texts}"
PY
}

# expect_explained NAME ITEM CONCLUSION: the --explain table of the run NAME shows CONCLUSION on
# a line of ITEM's account (the indented lines after ITEM's not-found line).
expect_explained() {
    local name=$1 item=$2 conclusion=$3
    awk -v item="$item" -v text="$conclusion" '
        /^not-found / { mine = ($2 == item); next }
        /^[^ ]/ { mine = 0 }
        mine && index($0, text) && $0 ~ /^    / { seen = 1 }
        END { exit !seen }
    ' "$work/$name.out" || fail "$name: no \"$conclusion\" under $item: $(cat "$work/$name.out" "$work/$name.err")"
}

# firewall NS RULE: an nftables table "kestrane_test" in namespace NS whose input chain drops
# what RULE matches; `firewall NS` alone removes it.
firewall() {
    local ns=$1
    ip netns exec "$ns" nft delete table inet kestrane_test 2>/dev/null || true
    [ $# -gt 1 ] || return 0
    ip netns exec "$ns" nft -f - <<EOF
table inet kestrane_test {
    chain input {
        type filter hook input priority 0; policy accept;
        $2 drop
    }
}
EOF
}

"$testnet" stop
"$testnet" start

# A computer that ignores LAN name queries. It answers first, so the name is one this network
# knows; then its firewall drops the queries, while the other hosts still answer theirs.
search nb2-open --format json NBONE LLHOST avahost NBTWO
expect_json nb2-open 0 NBONE,LLHOST,avahost,NBTWO
firewall "$NB2_NS" "udp dport { 137, 5353, 5355 }"
search nb2-json --format json NBONE LLHOST avahost NBTWO
expect_json nb2-json 1 NBONE,LLHOST,avahost "NBTWO=$DOES_NOT_ANSWER"
search nb2-explain --explain NBONE LLHOST avahost NBTWO
expect_explained nb2-explain NBTWO "$DOES_NOT_ANSWER"
firewall "$NB2_NS"

# A client that drops every LAN answer: each protocol's hosts are asked, none is heard.
firewall "$CLIENT_NS" "udp sport { 137, 5353, 5355 }"
search client-json --format json NBONE LLHOST avahost
expect_json client-json 1 "" "NBONE=$NO_LAN_ANSWERS" "LLHOST=$NO_LAN_ANSWERS" "avahost=$NO_LAN_ANSWERS"
search client-explain --explain NBONE
expect_explained client-explain NBONE "$NO_LAN_ANSWERS"
firewall "$CLIENT_NS"

# The DNS server never answers (each query fails after the resolver's timeout of 4 s, well
# within the run's deadlines). Nine names nobody has: each passes the LAN's deadline (1 s)
# without the DNS server's answer, and after eight the run takes the DNS server for silent;
# the LAN hosts answer NBONE, LLHOST and avahost meanwhile, so the LAN's silence for the nine is
# theirs too. Then a name with dots, which only the system resolver is asked.
"$testnet" dns silent timeout:4 attempts:1
ghosts=(ghost1 ghost2 ghost3 ghost4 ghost5 ghost6 ghost7 ghost8 ghost9)
ghost_conclusions=()
for ghost in "${ghosts[@]}"; do ghost_conclusions+=("$ghost=$DNS_SILENT|$DOES_NOT_ANSWER"); done
search dns-json --format json NBONE LLHOST avahost "${ghosts[@]}" files.example.com
expect_json dns-json 1 NBONE,LLHOST,avahost "${ghost_conclusions[@]}" "files.example.com=$DNS_SILENT"
search dns-explain --explain NBONE LLHOST avahost "${ghosts[@]}" files.example.com
expect_explained dns-explain ghost1 "$DNS_SILENT"
expect_explained dns-explain files.example.com "$DNS_SILENT"
"$testnet" dns refusing

if [ $failures -gt 0 ]; then
    echo "conclusions: $failures check(s) failed" >&2
    exit 1
fi
echo "conclusions: each conclusion shown by the run that produces its facts"
