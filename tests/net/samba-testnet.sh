#!/usr/bin/env bash
# A small Windows-style network of real Samba servers inside network namespaces, for tests,
# benchmarks and trying the program. Needs root.
#
# Usage: tests/net/samba-testnet.sh COMMAND
#   start          builds the network and starts the servers; returns once every server has
#                  started (the browse list needs ~30 s more: see `wait`)
#   wait [SECONDS] waits until the client sees every workgroup and server in the browse list
#                  (default bound 90 s; exit status 1 when it runs out), then retires SILENTGRP's
#                  master (see below)
#   up [SECONDS]   start, then wait
#   stop           stops every process this network started and removes its namespaces and
#                  files; also cleans up after a crashed run. Safe to repeat.
#   status         lists the namespaces, the processes in them and the browse list
#   silence on|off makes SILENTGRP's master silent for the client: the client's name records
#                  (lmhosts) then point SILENTGRP at 10.213.7.66, whose packets are dropped (a
#                  neighbour entry sends them to a MAC address nobody has). Off: SILENTGRP's
#                  master is simply gone, and asking for it fails at once.
#   exec CMD...    runs CMD inside the client namespace (e.g. a test or the program)
#
# The network (subnet 10.213.7.0/24; it exists only inside the namespaces):
#   ksmb-hub      the bridge br0 that joins everything
#   ksmb-fs       KFILE   10.213.7.11  TESTGRP, master browser, server string "file server"
#   ksmb-ps       KPRINT  10.213.7.12  TESTGRP, server string "print server"
#   ksmb-os       KOTHER  10.213.7.21  OTHERGRP, master browser, server string "other server"
#   ksmb-gone     KGONE   10.213.7.41  SILENTGRP, master browser. Once the other
#                 masters have learned SILENTGRP, `wait` stops it and takes its link down:
#                 SILENTGRP stays in their browse lists (for minutes) with nobody behind it.
#                 KSMB_STALE_GROUP=0 leaves this host out.
#   ksmb-client   KCLIENT 10.213.7.2   where tests run; /etc/hosts names every server, and
#                 /etc/samba holds the client's smb.conf (both through /etc/netns/ksmb-client).
#                 KSMB_HOSTS_FILE=0: /etc/hosts names the client alone, so that only the LAN's
#                 own name services (NetBIOS) know the servers, as on a typical desktop
#   ksmb-lone     10.213.7.2 on a dummy device joined to nothing: a LAN without any server
#                 (a test in the client namespace enters it with setns for one thread)
#
# Adding another kind of host (e.g. a WS-Discovery responder): source tests/net/netns-lib.sh
# with the same NET_PREFIX, NET_SUBNET and NET_STATE as below (or call this script's `start`
# first), then `net_add_host NAME OCTET` and `net_daemon NAME TAG - CMD...`; this script's
# `stop` removes every ksmb-* namespace and the processes in them, whoever added them.
#
# Addresses in use: .2 client, .11-.21 Samba servers, .31-.33 WS-Discovery hosts
# (tests/net/wsd/wsd-testnet.sh join-samba), .41 KGONE, .51-.52 an LLMNR and a multicast DNS host
# (tests/net/lan/lan-testnet.sh join-samba), .66 the silent address.
#
# KSMB_VARIANT=hostile: another network beside this one (namespaces ksmbh-*, subnet
# 10.213.9.0/24, state /run/ksmbh-testnet; every command above works on it), with a hostile
# master's browse list as far as Samba sends one: workgroup HOSTILE with its master KMASTER
# (.11, "master browser"), a server named "FS;10.0.0.1" (.12, "evil") and KNOTE (.13), whose
# comment holds ';', a TAB and a control character. (CR, LF and bidi controls cannot go into
# smb.conf or the browse list's code page: the provider's tests feed those as a helper stream.)
#
# Environment: KSMB_STATE (state directory, default /run/ksmb-testnet), KSMB_VARIANT.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
VARIANT=${KSMB_VARIANT:-}
if [ "$VARIANT" = hostile ]; then
    NET_PREFIX=ksmbh-
    NET_SUBNET=10.213.9
    NET_STATE=${KSMB_STATE:-/run/ksmbh-testnet}
else
    NET_PREFIX=ksmb-
    NET_SUBNET=10.213.7
    NET_STATE=${KSMB_STATE:-/run/ksmb-testnet}
fi
# shellcheck source=netns-lib.sh
. "$here/netns-lib.sh"

CLIENT=client
STALE_GROUP=${KSMB_STALE_GROUP:-1}
HOSTS_FILE=${KSMB_HOSTS_FILE:-1}
# the master that goes away: short name, octet, NetBIOS name, workgroup
STALE="gone 41 KGONE SILENTGRP"
SILENT_IP=$NET_SUBNET.66
SILENT_MAC=02:6b:73:6d:62:66

# host: short name, octet, NetBIOS name, workgroup, master (yes/no), server string
HOSTS=(
    "fs 11 KFILE TESTGRP yes file server"
    "ps 12 KPRINT TESTGRP no print server"
    "os 21 KOTHER OTHERGRP yes other server"
)
# What `wait` waits for: browse list lines (see browse_list), the masters and their workgroups.
WAIT_LINES=("W TESTGRP" "W OTHERGRP" "S TESTGRP KFILE" "S TESTGRP KPRINT" "S OTHERGRP KOTHER")
MASTERS=("$NET_SUBNET.11" "$NET_SUBNET.21")
WAIT_GROUPS=(TESTGRP OTHERGRP)
if [ "$VARIANT" = hostile ]; then
    STALE_GROUP=0
    HOSTS=(
        "hm 11 KMASTER HOSTILE yes master browser"
        "hf 12 FS;10.0.0.1 HOSTILE no evil"
        "hn 13 KNOTE HOSTILE no a;b"$'\t'"c"$'\x01'"d"
    )
    WAIT_LINES=("W HOSTILE" "S HOSTILE KMASTER" "S HOSTILE FS;10.0.0.1" "S HOSTILE KNOTE")
    MASTERS=("$NET_SUBNET.11")
    WAIT_GROUPS=(HOSTILE)
fi

server_conf() {
    local dir=$1 ip=$2 nbname=$3 group=$4 master=$5 comment=$6
    local browse
    if [ "$master" = yes ]; then
        browse=$'local master = yes\n  preferred master = yes\n  os level = 65'
    else
        browse=$'local master = no\n  preferred master = no\n  os level = 0'
    fi
    cat <<EOF
[global]
  netbios name = $nbname
  workgroup = $group
  server string = $comment
  server role = standalone server
  server min protocol = NT1
  disable netbios = no
  name resolve order = lmhosts bcast
  interfaces = $ip/24
  bind interfaces only = yes
  smb ports = 445 139
  map to guest = Bad User
  restrict anonymous = 0
  $browse
  domain master = no
  wins support = no
  dns proxy = no
  load printers = no
  printing = bsd
  printcap name = /dev/null
  disable spoolss = yes
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  pid directory = $dir/run
  ncalrpc dir = $dir/ncalrpc
  usershare path = $dir/usershares
  passdb backend = tdbsam:$dir/private/passdb.tdb
  log file = $dir/log/%m.log
  log level = 1
  max log size = 1000

[public]
  path = $dir/share
  comment = public files
  guest ok = yes
  read only = yes
EOF
}

client_conf() {
    local dir=$1
    cat <<EOF
[global]
  netbios name = KCLIENT
  workgroup = TESTGRP
  client min protocol = NT1
  client max protocol = NT1
  name cache timeout = 0
  name resolve order = lmhosts bcast
  interfaces = $NET_SUBNET.2/24
  bind interfaces only = yes
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  pid directory = $dir/run
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log/%m.log
  log level = 0
EOF
}

cmd_start() {
    net_need_root
    set -E
    trap 'echo "error: start failed; removing the network" >&2; net_teardown' ERR
    # State without a network is what a run that never reached `stop` left (a reboot, a killed
    # run): its pid files and markers describe nothing that runs now, so none of it is trusted
    # (no pid in it is signalled: the numbers may belong to other processes by now).
    if [ -z "$(net_namespaces)" ] && [ -e "$NET_STATE" ]; then
        echo "note: removing the state of an earlier run that was not stopped ($NET_STATE)"
        rm -rf -- "$NET_STATE"
    fi
    mkdir -p "$NET_STATE"
    net_hub_up
    local line short octet nbname group master comment dir
    local hosts_file; hosts_file=$(net_etc_file "$CLIENT" hosts)
    {
        echo "127.0.0.1 localhost"
        echo "$NET_SUBNET.2 KCLIENT kclient"
    } >"$hosts_file"
    local all=("${HOSTS[@]}")
    [ "$STALE_GROUP" = 1 ] && all+=("$STALE yes gone server")
    for line in "${all[@]}"; do
        read -r short octet nbname group master comment <<<"$line"
        dir="$NET_STATE/$short"
        mkdir -p "$dir"/{lock,state,cache,private,run,ncalrpc,usershares,log,share}
        chmod 700 "$dir/private"
        server_conf "$dir" "$NET_SUBNET.$octet" "$nbname" "$group" "$master" "$comment" >"$dir/smb.conf"
        net_add_host "$short" "$octet"
        if [ "$HOSTS_FILE" = 1 ]; then
            echo "$NET_SUBNET.$octet $nbname ${nbname,,}" >>"$hosts_file"
        fi
    done
    # The client: its own smb.conf in place of /etc/samba inside its namespace, empty lmhosts,
    # and a resolver that never leaves the namespace.
    dir="$NET_STATE/$CLIENT"
    mkdir -p "$dir"/{lock,state,cache,private,run,ncalrpc,log}
    # The program may run there as a desktop user (tools/try-testnet.sh).
    chmod 1777 "$dir"/{lock,state,cache,run,ncalrpc,log}
    net_add_host "$CLIENT" 2
    net_add_isolated lone 2
    client_conf "$dir" >"$(net_etc_file "$CLIENT" samba/smb.conf)"
    : >"$(net_etc_file "$CLIENT" samba/lmhosts)"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$(net_etc_file "$CLIENT" resolv.conf)"

    for line in "${HOSTS[@]}"; do
        read -r short octet nbname group master comment <<<"$line"
        dir="$NET_STATE/$short"
        if [ ! -s "$NET_STATE/pids/$short.nmbd.pid" ] || ! kill -0 "$(cat "$NET_STATE/pids/$short.nmbd.pid")" 2>/dev/null; then
            # A browse master that starts anew must be learned again before the list is complete.
            rm -f "$NET_STATE/complete"
            net_daemon "$short" nmbd "$dir/run/nmbd.pid" nmbd -D -s "$dir/smb.conf"
        fi
        if [ ! -s "$NET_STATE/pids/$short.smbd.pid" ] || ! kill -0 "$(cat "$NET_STATE/pids/$short.smbd.pid")" 2>/dev/null; then
            net_daemon "$short" smbd "$dir/run/smbd.pid" smbd -D -s "$dir/smb.conf"
        fi
    done
    if [ "$STALE_GROUP" = 1 ]; then
        read -r short octet nbname group <<<"$STALE"
        if [ ! -e "$NET_STATE/$short.retired" ] && { [ ! -s "$NET_STATE/pids/$short.nmbd.pid" ] ||
                ! kill -0 "$(cat "$NET_STATE/pids/$short.nmbd.pid")" 2>/dev/null; }; then
            rm -f "$NET_STATE/complete"
            net_daemon "$short" nmbd "$NET_STATE/$short/run/nmbd.pid" nmbd -D -s "$NET_STATE/$short/smb.conf"
            net_daemon "$short" smbd "$NET_STATE/$short/run/smbd.pid" smbd -D -s "$NET_STATE/$short/smb.conf"
        fi
    fi
    date +%s >"$NET_STATE/started"
    trap - ERR
}

# The browse list as the client sees it: "W GROUP" and "S GROUP NAME" lines. (smbtree stops
# at the first workgroup it cannot reach: after SILENTGRP's master is gone the list is cut.)
browse_list() {
    net_exec "$CLIENT" timeout 20 smbtree -S -U 'guest%' 2>/dev/null |
        awk '/^[A-Z0-9._-]+$/ { g = $1; print "W " g; next }
             /^[ \t]+\\\\/ { n = $1; sub(/^\\\\/, "", n); print "S " g " " n }'
}

# The workgroups that one master browser lists (smbclient -L shows them; its server list
# stays empty here, hence smbtree above).
master_workgroups() {
    net_exec "$CLIENT" timeout 20 smbclient -L "$1" -U 'guest%' -m NT1 2>/dev/null |
        awk '/^\t(Sharename|Server|Workgroup) / { section = $1; getline; next }
             /^\t[^ \t]/ && section == "Workgroup" { print $1 }'
}

cmd_wait() {
    net_need_root
    local bound=${1:-90} start now list missing
    start=$(date +%s)
    if [ -e "$NET_STATE/complete" ] && ip netns list | awk '{print $1}' | grep -qx "$(net_ns "$CLIENT")"; then
        echo "browse list was complete already"
        return 0
    fi
    while :; do
        list=$(browse_list || true)
        missing=0
        for w in "${WAIT_LINES[@]}"; do
            grep -qx "$w" <<<"$list" || missing=1
        done
        # Every master must know every workgroup: the client merges their lists, and a
        # master that answers late would otherwise change what it sees.
        local groups=("${WAIT_GROUPS[@]}") known g ip
        [ "$STALE_GROUP" = 1 ] && groups+=(SILENTGRP)
        for ip in "${MASTERS[@]}"; do
            [ $missing = 1 ] && break
            known=$(master_workgroups "$ip" || true)
            for g in "${groups[@]}"; do
                grep -qx "$g" <<<"$known" || missing=1
            done
        done
        if [ $missing = 0 ]; then
            retire_stale_master
            touch "$NET_STATE/complete"
            now=$(date +%s)
            echo "browse list complete after $((now - $(cat "$NET_STATE/started" 2>/dev/null || echo "$start"))) s"
            return 0
        fi
        now=$(date +%s)
        if [ $((now - start)) -ge "$bound" ]; then
            echo "error: browse list incomplete after $bound s:" >&2
            printf '%s\n' "$list" >&2
            return 1
        fi
        sleep 2
    done
}

# SILENTGRP's master goes away without a word: killed, and its link taken down.
retire_stale_master() {
    [ "$STALE_GROUP" = 1 ] || return 0
    [ -e "$NET_STATE/gone.retired" ] && return 0
    local p
    # Everything in its namespace is ours (smbd's and nmbd's children included).
    for p in $(ip netns pids "$(net_ns gone)"); do
        kill -KILL "$p" 2>/dev/null || true
    done
    rm -f "$NET_STATE"/pids/gone.*.pid
    ip -n "$(net_ns gone)" link set eth0 down
    touch "$NET_STATE/gone.retired"
}

cmd_silence() {
    net_need_root
    local lmhosts; lmhosts=$(net_etc_file "$CLIENT" samba/lmhosts)
    case "${1:-}" in
        on)
            echo "$SILENT_IP SILENTGRP#1d" >"$lmhosts"
            ip -n "$(net_ns "$CLIENT")" neigh replace "$SILENT_IP" lladdr "$SILENT_MAC" dev eth0 nud permanent
            ;;
        off)
            : >"$lmhosts"
            ip -n "$(net_ns "$CLIENT")" neigh del "$SILENT_IP" dev eth0 2>/dev/null || true
            ;;
        *) echo "usage: $0 silence on|off" >&2; exit 2 ;;
    esac
}

cmd_status() {
    local ns
    for ns in $(net_namespaces); do
        echo "$ns: $(ip -n "$ns" -4 -br addr show dev eth0 2>/dev/null | awk '{print $3}')"
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            echo "    $p $(tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null)"
        done
    done
    if ip netns list | awk '{print $1}' | grep -qx "$(net_ns "$CLIENT")"; then
        echo "browse list:"
        browse_list | sed 's/^/    /'
    else
        echo "not running"
    fi
}

case "${1:-}" in
    start) cmd_start ;;
    wait) shift; cmd_wait "$@" ;;
    up) shift; cmd_start; cmd_wait "$@" ;;
    stop) net_need_root; net_teardown ;;
    status) net_need_root; cmd_status ;;
    silence) shift; cmd_silence "$@" ;;
    exec) shift; net_need_root; exec ip netns exec "$(net_ns "$CLIENT")" "$@" ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
esac
