#!/usr/bin/env bash
# A small network of WS-Discovery hosts (real wsdd instances) inside network namespaces, for
# tests, benchmarks and trying the program. Needs root. Uses tests/net/netns-lib.sh.
#
# Usage: tests/net/wsd/wsd-testnet.sh COMMAND
#   start [--fake]     builds both LANs and starts the wsdd hosts (and with --fake the hostile
#                      responder); returns once every host answers
#   stop               stops every process this network started and removes its namespaces and
#                      files; also cleans up after a crashed run. Safe to repeat.
#   status             lists the namespaces and the processes in them
#   exec CMD...        runs CMD inside the client namespace of the main LAN
#   exec-quiet CMD...  runs CMD inside the client namespace of the LAN with no responder
#   run-tests BIN      start --fake; run BIN inside the main LAN (KWSD_LAN=main), then inside the
#                      quiet LAN (KWSD_LAN=quiet); stop, also when something fails. For ctest.
#   run-bench BIN ARGS start (no fake); run BIN ARGS inside the main LAN; stop. For benchmarks.
#   join-samba         adds WIN01..WIN03 to the running Samba test network (tests/net/samba-
#                      testnet.sh; namespaces ksmb-wsd01..03, 10.213.7.31-33), so that one LAN
#                      holds both kinds of hosts
#   leave-samba        stops and removes what join-samba added (and nothing of the Samba network)
#   run-with-samba BIN ARGS  join-samba; run BIN ARGS inside ksmb-client (KWSD_LAN=smb);
#                      leave-samba, also when something fails
#
# Main LAN (subnet 10.213.9.0/24; it exists only inside the namespaces):
#   kwsd-hub      the bridge br0 (multicast snooping off) that joins the main LAN
#   kwsd-win01    WIN01  10.213.9.11  workgroup OFFICE
#   kwsd-win02    WIN02  10.213.9.12  domain CORP.EXAMPLE
#   kwsd-win03    WIN03  10.213.9.13  workgroup OFFICE
#   kwsd-fake     10.213.9.20 and .21, the hostile responder tests/net/wsd/fake_responder.py (--fake)
#   kwsd-client   10.213.9.2, where tests run; /etc/hosts names WIN01..WIN03, and the resolver
#                 never leaves the namespace
# Quiet LAN (subnet 10.213.10.0/24): kwsd-qhub with its own bridge, kwsd-qclient 10.213.10.2
# and nobody else.
#
# Every namespace has a multicast route on its eth0; nothing is added to the main namespace.
# Environment: KWSD_STATE (state directory, default /run/kwsd-testnet).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
NET_PREFIX=kwsd-
NET_SUBNET=10.213.9
NET_STATE=${KWSD_STATE:-/run/kwsd-testnet}
# shellcheck source=../netns-lib.sh
. "$here/../netns-lib.sh"

CLIENT=client
# host: short name, octet, wsdd arguments (each host announces its own UUID)
HOSTS=(
    "win01 11 -n WIN01 -w OFFICE -U 5e1b0a11-0000-4000-8000-0000000a0011"
    "win02 12 -n WIN02 -d CORP.EXAMPLE -U 5e1b0a11-0000-4000-8000-0000000a0012"
    "win03 13 -n WIN03 -w OFFICE -U 5e1b0a11-0000-4000-8000-0000000a0013"
)

# Runs the library with the quiet LAN's names (its own hub and subnet).
quiet() {
    local NET_PREFIX=kwsd-q NET_SUBNET=10.213.10
    "$@"
}

wsdd_bin() {
    command -v wsdd || echo /usr/sbin/wsdd
}

cmd_start() {
    net_need_root
    local fake=0
    [ "${1:-}" = --fake ] && fake=1
    if ! [ -x "$(wsdd_bin)" ]; then
        echo "error: wsdd is missing (tools/deps.sh testnet installs it)" >&2
        exit 1
    fi
    set -E
    trap 'echo "error: start failed; removing the network" >&2; net_teardown' ERR
    mkdir -p "$NET_STATE"
    net_hub_up
    ip -n "$(net_ns hub)" link set br0 type bridge mcast_snooping 0

    local line short octet args ns
    local hosts_file; hosts_file=$(net_etc_file "$CLIENT" hosts)
    {
        echo "127.0.0.1 localhost"
        echo "$NET_SUBNET.2 kclient"
    } >"$hosts_file"
    for line in "${HOSTS[@]}"; do
        read -r short octet args <<<"$line"
        net_add_host "$short" "$octet"
        net_mcast_route "$(net_ns "$short")"
        echo "$NET_SUBNET.$octet ${short^^} $short" >>"$hosts_file"
    done
    net_add_host "$CLIENT" 2
    net_mcast_route "$(net_ns "$CLIENT")"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$(net_etc_file "$CLIENT" resolv.conf)"

    quiet net_hub_up
    quiet net_add_host "$CLIENT" 2
    net_mcast_route kwsd-q"$CLIENT"
    cp "$hosts_file" "$(quiet net_etc_file "$CLIENT" hosts)"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$(quiet net_etc_file "$CLIENT" resolv.conf)"

    for line in "${HOSTS[@]}"; do
        read -r short octet args <<<"$line"
        # shellcheck disable=SC2086
        net_daemon "$short" wsdd - "$(wsdd_bin)" -i eth0 -4 -s -v $args
    done
    if [ $fake = 1 ]; then
        net_add_host fake 20
        ns=$(net_ns fake)
        ip -n "$ns" addr add "$NET_SUBNET.21/24" dev eth0
        net_mcast_route "$ns"
        : >"$NET_STATE/fake-requests.log"
        net_daemon fake responder - python3 "$here/fake_responder.py" \
            --address "$NET_SUBNET.20" --foreign "$NET_SUBNET.21" --log "$NET_STATE/fake-requests.log"
        net_wait_port "$ns" u 3702
        net_wait_port "$ns" t 5357
    fi
    for line in "${HOSTS[@]}"; do
        read -r short octet args <<<"$line"
        net_wait_port "$(net_ns "$short")" u 3702
        net_wait_port "$(net_ns "$short")" t 5357
    done
    trap - ERR
}

cmd_stop() {
    net_need_root
    net_teardown
}

cmd_status() {
    local ns p
    for ns in $(net_namespaces); do
        echo "$ns: $(ip -n "$ns" -4 -br addr show dev eth0 2>/dev/null | awk '{print $3, $4}')"
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            echo "    $p $(tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null)"
        done
    done
}

in_client() {
    local ns=$1; shift
    ip netns exec "$ns" env KWSD_STATE="$NET_STATE" "$@"
}

cmd_run_tests() {
    net_need_root
    local bin=$1; shift
    local status=0
    trap 'net_teardown' EXIT
    trap 'exit 130' INT TERM
    net_teardown
    cmd_start --fake
    in_client "$(net_ns "$CLIENT")" env KWSD_LAN=main "$bin" "$@" || status=1
    in_client kwsd-q"$CLIENT" env KWSD_LAN=quiet "$bin" "$@" || status=1
    return $status
}

cmd_run_bench() {
    net_need_root
    local bin=$1; shift
    trap 'net_teardown' EXIT
    trap 'exit 130' INT TERM
    net_teardown
    cmd_start
    in_client "$(net_ns "$CLIENT")" env KWSD_LAN=main "$bin" "$@"
}

# The Samba network's names; our hosts get a state directory of their own.
SMB_HOSTS=(
    "wsd01 31 -n WIN01 -w OFFICE -U 5e1b0a11-0000-4000-8000-0000000b0011"
    "wsd02 32 -n WIN02 -d CORP.EXAMPLE -U 5e1b0a11-0000-4000-8000-0000000b0012"
    "wsd03 33 -n WIN03 -w OFFICE -U 5e1b0a11-0000-4000-8000-0000000b0013"
)

samba() {
    local NET_PREFIX=ksmb- NET_SUBNET=10.213.7 NET_STATE=$NET_STATE/samba
    "$@"
}

join_samba_hosts() {
    net_need_root
    if ! ip netns list | awk '{print $1}' | grep -qx ksmb-client; then
        echo "error: the Samba test network is not running (tests/net/samba-testnet.sh start)" >&2
        return 1
    fi
    set -E
    trap 'echo "error: join-samba failed; removing what it added" >&2; leave_samba_hosts' ERR
    mkdir -p "$NET_STATE/samba/pids"
    ip -n ksmb-hub link set br0 type bridge mcast_snooping 0
    net_mcast_route ksmb-client
    local line short octet args
    for line in "${SMB_HOSTS[@]}"; do
        read -r short octet args <<<"$line"
        samba net_add_host "$short" "$octet"
        net_mcast_route "ksmb-$short"
        # shellcheck disable=SC2086
        samba net_daemon "$short" wsdd - "$(wsdd_bin)" -i eth0 -4 -s -v $args
    done
    for line in "${SMB_HOSTS[@]}"; do
        read -r short octet args <<<"$line"
        net_wait_port "ksmb-$short" u 3702
        net_wait_port "ksmb-$short" t 5357
    done
    trap - ERR
}

leave_samba_hosts() {
    local f line short octet args pids=()
    for f in "$NET_STATE"/samba/pids/*.pid; do
        [ -e "$f" ] && pids+=("$(cat "$f")")
    done
    _net_stop_pids "${pids[@]+"${pids[@]}"}"
    for line in "${SMB_HOSTS[@]}"; do
        read -r short octet args <<<"$line"
        if ip netns list | awk '{print $1}' | grep -qx "ksmb-$short"; then
            pids=()
            for p in $(ip netns pids "ksmb-$short" 2>/dev/null); do pids+=("$p"); done
            _net_stop_pids "${pids[@]+"${pids[@]}"}"
            ip netns delete "ksmb-$short" 2>/dev/null || true
        fi
    done
    rm -rf -- "$NET_STATE/samba"
    rmdir -- "$NET_STATE" 2>/dev/null || true
}

cmd_run_with_samba() {
    net_need_root
    local bin=$1; shift
    trap 'leave_samba_hosts' EXIT
    trap 'exit 130' INT TERM
    join_samba_hosts
    in_client ksmb-client env KWSD_LAN=smb "$bin" "$@"
}

case "${1:-}" in
    join-samba) join_samba_hosts ;;
    leave-samba) net_need_root; leave_samba_hosts ;;
    run-with-samba) shift; cmd_run_with_samba "$@" ;;
    start) shift; cmd_start "$@" ;;
    stop) cmd_stop ;;
    status) net_need_root; cmd_status ;;
    exec) shift; net_need_root; in_client "$(net_ns "$CLIENT")" env KWSD_LAN=main "$@" ;;
    exec-quiet) shift; net_need_root; in_client kwsd-q"$CLIENT" env KWSD_LAN=quiet "$@" ;;
    run-tests) shift; cmd_run_tests "$@" ;;
    run-bench) shift; cmd_run_bench "$@" ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
esac
