#!/usr/bin/env bash
# A small LAN of NetBIOS, LLMNR and multicast DNS hosts (real nmbd, llmnrd and avahi-daemon)
# inside network namespaces, for the tests and benchmarks of the LAN resolver and of the
# multicast DNS and NetBIOS providers. Needs root. Uses tests/net/netns-lib.sh.
#
# Usage: tests/net/lan/lan-testnet.sh COMMAND
#   start [--fake] [--bench]  builds the LAN and starts the hosts (--fake: the hostile
#                      responder too; --bench: a D-Bus and avahi-daemon for the client as well,
#                      which avahi-resolve needs); returns once every host answers
#   stop               stops every process this network started and removes its namespaces and
#                      files; also cleans up after a crashed run. Safe to repeat.
#   status             lists the namespaces and the processes in them
#   exec CMD...        runs CMD inside the client namespace
#   exec-avahi CMD...  runs CMD inside the client namespace and the mount namespace of its own
#                      avahi-daemon (start --bench), e.g. avahi-resolve
#   exec-quiet CMD...  runs CMD inside the client namespace of the quiet LAN
#   restart-avahi      stops the client's avahi-daemon and D-Bus (start --bench) and starts them
#                      again: an empty cache, for a tool that would otherwise answer from it
#   run-tests BIN ARGS start --fake; run BIN ARGS inside the client namespace (KLAN_LAN=main),
#                      then inside the quiet LAN's (KLAN_LAN=quiet); stop, also when something
#                      fails. For ctest.
#   run-bench CMD ARGS start --bench; run CMD ARGS (as root, in the main namespace: it enters the
#                      client namespace through `exec` and `exec-avahi`); stop.
#   run-impostor-tests BIN ARGS  start; then the multicast DNS impostor (below); run BIN ARGS
#                      inside the client namespace (KLAN_LAN=impostor); stop, also when something
#                      fails. For ctest.
#   join-samba         adds the LLMNR host LLHOST (ksmb-llmnr, 10.213.7.51) and the multicast
#                      DNS host avahost (ksmb-mdns, 10.213.7.52, service "Office NAS") to the
#                      running Samba test network (tests/net/samba-testnet.sh), whose nmbd
#                      servers already answer NetBIOS
#   leave-samba        stops and removes what join-samba added (and nothing of the Samba network)
#
# The LAN (subnet 10.213.11.0/24; it exists only inside the namespaces):
#   klan-hub      the bridge br0 (multicast snooping off)
#   klan-nb1      NBONE   10.213.11.11  nmbd only, workgroup LANGRP
#   klan-nb2      NBTWO   10.213.11.12  nmbd only, workgroup LANGRP
#   klan-nb3      NBTHREE 10.213.11.13  nmbd only, workgroup SALES
#   klan-llmnr    LLHOST  10.213.11.21  llmnrd -H LLHOST -i eth0
#   klan-mdns     avahost 10.213.11.31  avahi-daemon (own D-Bus, own mount namespace), host name
#                 avahost; services "Office NAS" (_smb._tcp), "avahost" (_workstation._tcp) and
#                 the record "Office NAS" (_device-info._tcp, model=NAS-4200)
#   klan-mdns2    studio  10.213.11.32  avahi-daemon as above, host name studio; services
#                 "studio" (_workstation._tcp), "Studio Files" (_sftp-ssh._tcp and _smb._tcp)
#                 and "Reception printer" (_ipp._tcp)
#   klan-fake     10.213.11.40-.49 and .77, and 10.213.99.40 (on no subnet of the client): the
#                 hostile responder tests/net/lan/fake_lan_responder.py (--fake)
#   klan-client   10.213.11.2, where tests run; its hosts file names only itself, its resolv.conf
#                 points at its own loopback, where nothing listens (the system resolver knows
#                 none of the LAN's names, as on a typical desktop)
#   klan-imp      10.213.11.35 (run-impostor-tests only): tests/net/lan/mdns_impostor.py, a
#                 multicast DNS host that announces NBONE's name (service "Impostor Share", SRV
#                 target nbone.local) and answers every reverse (PTR) query with nbone.local
# 10.213.11.66 is on nobody: a silent address.
#
# The quiet LAN (subnet 10.213.12.0/22): klan-qhub and klan-qclient (10.213.12.2) alone, where
# nobody answers; 1,021 other addresses to ask.
#
# Every namespace has a multicast route on its eth0; nothing is added to the main namespace.
# Environment: KLAN_STATE (state directory, default /run/klan-testnet).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
NET_PREFIX=klan-
NET_SUBNET=10.213.11
NET_STATE=${KLAN_STATE:-/run/klan-testnet}
# shellcheck source=../netns-lib.sh
. "$here/../netns-lib.sh"

CLIENT=client
# NetBIOS hosts: short name, octet, NetBIOS name, workgroup
NB_HOSTS=("nb1 11 NBONE LANGRP" "nb2 12 NBTWO LANGRP" "nb3 13 NBTHREE SALES")
LLMNR_HOST="llmnr 21 LLHOST"
# Multicast DNS hosts: short name, octet, host name, services (see avahi_services)
MDNS_HOSTS=("mdns 31 avahost nas" "mdns2 32 studio studio")
FAKE_OCTET=40

# Runs the library with the quiet LAN's names (its own hub and subnet; the prefix is ours too,
# so a teardown of this network removes it).
quiet() {
    local NET_PREFIX=klan-q NET_SUBNET=10.213.12
    "$@"
}

# Descriptors this script inherited (such as the lock file of `flock FILE script start`) must
# not pass to the daemons it leaves running: they would hold the lock until `stop`.
close_inherited_fds() {
    local fd n
    for fd in /proc/$$/fd/*; do
        n=${fd##*/}
        case $n in 0|1|2|255) continue ;; esac
        [[ $n =~ ^[0-9]+$ ]] && eval "exec $n>&-" 2>/dev/null || true
    done
}

# Waits until a broadcast name query from the client finds NAME at ADDRESS.
wait_nmbd() {
    local name=$1 address=$2 i
    for i in $(seq 1 60); do
        if net_exec "$CLIENT" nmblookup -B "$NET_SUBNET.255" "$name" 2>/dev/null | grep -q "^$address "; then
            return 0
        fi
        sleep 0.25
    done
    echo "error: $name does not answer NetBIOS name queries" >&2
    return 1
}

nmbd_conf() {
    local dir=$1 nbname=$2 group=$3
    cat <<EOC
[global]
  netbios name = $nbname
  workgroup = $group
  server role = standalone server
  interfaces = eth0
  bind interfaces only = yes
  lock directory = $dir/lock
  state directory = $dir/state
  cache directory = $dir/cache
  private dir = $dir/private
  pid directory = $dir/run
  ncalrpc dir = $dir/ncalrpc
  log file = $dir/log/%m.log
  log level = 1
EOC
}

avahi_conf() {
    local name=$1 iface=$2
    cat <<EOC
[server]
host-name=$name
use-ipv4=yes
use-ipv6=no
allow-interfaces=$iface
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
EOC
}

# service_file NAME TYPE PORT [TXT]: one avahi static service group
service_file() {
    cat <<EOC
<?xml version="1.0" standalone='no'?>
<!DOCTYPE service-group SYSTEM "avahi-service.dtd">
<service-group>
  <name>$1</name>
  <service><type>$2</type><port>$3</port>${4:+<txt-record>$4</txt-record>}</service>
</service-group>
EOC
}

# avahi_services PROFILE DIR: writes the profile's service files into DIR.
avahi_services() {
    local dir=$2
    case $1 in
    nas)
        service_file "Office NAS" _smb._tcp 445 >"$dir/smb.service"
        service_file avahost _workstation._tcp 9 >"$dir/workstation.service"
        service_file "Office NAS" _device-info._tcp 0 model=NAS-4200 >"$dir/device-info.service"
        ;;
    studio)
        service_file studio _workstation._tcp 9 >"$dir/workstation.service"
        service_file "Studio Files" _sftp-ssh._tcp 22 >"$dir/sftp.service"
        service_file "Studio Files" _smb._tcp 445 >"$dir/smb.service"
        service_file "Reception printer" _ipp._tcp 631 >"$dir/ipp.service"
        ;;
    esac
}

# avahi_host NS SHORT NAME [PROFILE]: starts D-Bus and avahi-daemon inside the namespace NS (a
# full name), in a mount namespace of their own with private /run and services folder, and
# publishes the services of PROFILE (see avahi_services). The avahi-daemon's pid (which holds
# that mount namespace) goes to $NET_STATE/pids/SHORT.avahi.pid.
avahi_host() {
    local ns=$1 short=$2 name=$3 services=${4:-}
    local dir="$NET_STATE/$short"
    mkdir -p "$dir/services" "$dir/run" "$NET_STATE/pids"
    avahi_conf "$name" eth0 >"$dir/avahi-daemon.conf"
    [ -n "$services" ] && avahi_services "$services" "$dir/services"
    local groups; groups=$(find "$dir/services" -name '*.service' | wc -l)
    : >"$NET_STATE/$short.avahi.out"
    rm -f "$dir/run/dbus.pid"
    ip netns exec "$ns" unshare --mount --propagation private sh -c '
        set -e
        # The state folder may lie under /run: take what is needed before /run is replaced.
        mount --bind "$1/services" /etc/avahi/services
        conf=$(cat "$1/avahi-daemon.conf")
        exec 3>"$1/run/dbus.pid"
        mount -t tmpfs -o mode=755 klan-run /run
        mkdir -p /run/dbus /run/avahi-daemon
        printf "%s\n" "$conf" >/run/avahi-daemon.conf
        dbus-daemon --system --fork --print-pid=3
        exec 3>&-
        exec avahi-daemon --no-chroot --no-drop-root --no-rlimits --no-proc-title -f /run/avahi-daemon.conf
    ' sh "$dir" </dev/null >>"$NET_STATE/$short.avahi.out" 2>&1 &
    echo $! >"$NET_STATE/pids/$short.avahi.pid"
    local i
    for i in $(seq 1 100); do
        [ -s "$dir/run/dbus.pid" ] && break
        sleep 0.05
    done
    [ -s "$dir/run/dbus.pid" ] && cp "$dir/run/dbus.pid" "$NET_STATE/pids/$short.dbus.pid"
    net_wait_port "$ns" u 5353
    # avahi probes its host name for about a second before it answers for it, and each
    # service's name after that.
    for i in $(seq 1 100); do
        if grep -q "Server startup complete" "$NET_STATE/$short.avahi.out" \
            && [ "$(grep -c "successfully established" "$NET_STATE/$short.avahi.out")" -ge "$groups" ]; then
            return 0
        fi
        sleep 0.05
    done
    echo "error: avahi-daemon in $ns did not start" >&2
    return 1
}

start_nmbd() {
    local short=$1 nbname=$2 group=$3 dir="$NET_STATE/$1"
    mkdir -p "$dir"/{lock,state,cache,private,run,ncalrpc,log}
    chmod 700 "$dir/private"
    nmbd_conf "$dir" "$nbname" "$group" >"$dir/smb.conf"
    net_daemon "$short" nmbd "$dir/run/nmbd.pid" nmbd -D -s "$dir/smb.conf"
}

show_logs() {
    local f
    for f in "$NET_STATE"/*.out; do
        [ -s "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
    done
    return 0
}

cmd_start() {
    net_need_root
    close_inherited_fds
    local fake=0 bench=0 arg
    for arg in "$@"; do
        case $arg in --fake) fake=1 ;; --bench) bench=1 ;; *) echo "unknown option $arg" >&2; exit 2 ;; esac
    done
    local p
    for p in nmbd llmnrd avahi-daemon dbus-daemon; do
        command -v "$p" >/dev/null || [ -x "/usr/sbin/$p" ] || {
            echo "error: $p is missing (tools/deps.sh testnet installs it)" >&2
            exit 1
        }
    done
    set -E
    trap 'echo "error: start failed; removing the network" >&2; show_logs; net_teardown' ERR
    mkdir -p "$NET_STATE"
    net_hub_up
    ip -n "$(net_ns hub)" link set br0 type bridge mcast_snooping 0

    local line short octet nbname group name ns
    for line in "${NB_HOSTS[@]}"; do
        read -r short octet nbname group <<<"$line"
        net_add_host "$short" "$octet"
        net_mcast_route "$(net_ns "$short")"
    done
    read -r short octet name <<<"$LLMNR_HOST"
    net_add_host "$short" "$octet"
    net_mcast_route "$(net_ns "$short")"
    local services
    for line in "${MDNS_HOSTS[@]}"; do
        read -r short octet name services <<<"$line"
        net_add_host "$short" "$octet"
        net_mcast_route "$(net_ns "$short")"
    done

    quiet net_hub_up
    quiet net_add_host "$CLIENT" 2
    ns=$(quiet net_ns "$CLIENT")
    ip -n "$ns" addr del "10.213.12.2/24" dev eth0
    ip -n "$ns" addr replace "10.213.12.2/22" brd + dev eth0
    net_mcast_route "$ns"
    printf '127.0.0.1 localhost\n10.213.12.2 kclient\n' >"$(quiet net_etc_file "$CLIENT" hosts)"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$(quiet net_etc_file "$CLIENT" resolv.conf)"
    printf 'hosts: files dns\n' >"$(quiet net_etc_file "$CLIENT" nsswitch.conf)"

    net_add_host "$CLIENT" 2
    ns=$(net_ns "$CLIENT")
    net_mcast_route "$ns"
    # Answers from an address on no subnet of ours must reach the program to be refused there.
    ip netns exec "$ns" sysctl -q -w net.ipv4.conf.all.rp_filter=0 net.ipv4.conf.eth0.rp_filter=0
    printf '127.0.0.1 localhost\n%s.2 kclient\n' "$NET_SUBNET" >"$(net_etc_file "$CLIENT" hosts)"
    printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$(net_etc_file "$CLIENT" resolv.conf)"
    printf 'hosts: files dns\n' >"$(net_etc_file "$CLIENT" nsswitch.conf)"

    for line in "${NB_HOSTS[@]}"; do
        read -r short octet nbname group <<<"$line"
        start_nmbd "$short" "$nbname" "$group"
    done
    read -r short octet name <<<"$LLMNR_HOST"
    net_daemon "$short" llmnrd - llmnrd -H "$name" -i eth0
    for line in "${MDNS_HOSTS[@]}"; do
        read -r short octet name services <<<"$line"
        avahi_host "$(net_ns "$short")" "$short" "$name" "$services"
    done
    if [ $bench = 1 ]; then
        avahi_host "$ns" "$CLIENT" kclient
    fi
    if [ $fake = 1 ]; then
        net_add_host fake "$FAKE_OCTET"
        local fns; fns=$(net_ns fake)
        for octet in 41 42 43 44 45 46 47 48 49 77; do
            ip -n "$fns" addr add "$NET_SUBNET.$octet/24" dev eth0
        done
        ip -n "$fns" addr add 10.213.99.40/32 dev eth0
        net_mcast_route "$fns"
        : >"$NET_STATE/fake-packets.log"
        net_daemon fake responder - python3 "$here/fake_lan_responder.py" --address "$NET_SUBNET.$FAKE_OCTET" \
            --offnet 10.213.99.40 --redirect "$NET_SUBNET.77" --log "$NET_STATE/fake-packets.log"
        net_wait_port "$fns" u 5353
    fi
    for line in "${NB_HOSTS[@]}"; do
        read -r short octet nbname group <<<"$line"
        net_wait_port "$(net_ns "$short")" u 137
    done
    # nmbd answers name queries only once it has registered its names (a few seconds).
    for line in "${NB_HOSTS[@]}"; do
        read -r short octet nbname group <<<"$line"
        wait_nmbd "$nbname" "$NET_SUBNET.$octet"
    done
    net_wait_port "$(net_ns llmnr)" u 5355
    trap - ERR
}

cmd_status() {
    local ns p
    for ns in $(net_namespaces); do
        echo "$ns: $(ip -n "$ns" -4 -br addr show dev eth0 2>/dev/null | awk '{$1=$2=""; print}')"
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            echo "    $p $(tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null)"
        done
    done
}

in_client() {
    ip netns exec "$(net_ns "$CLIENT")" env KLAN_STATE="$NET_STATE" KLAN_LAN=main "$@"
}

in_client_avahi() {
    local pid
    pid=$(cat "$NET_STATE/pids/$CLIENT.avahi.pid" 2>/dev/null) || {
        echo "error: the client has no avahi-daemon (start --bench)" >&2
        return 1
    }
    nsenter -t "$pid" -n -m env KLAN_STATE="$NET_STATE" KLAN_LAN=main "$@"
}

in_quiet_client() {
    ip netns exec "$(quiet net_ns "$CLIENT")" env KLAN_STATE="$NET_STATE" KLAN_LAN=quiet "$@"
}

restart_client_avahi() {
    local f pids=()
    for f in "$NET_STATE/pids/$CLIENT.avahi.pid" "$NET_STATE/pids/$CLIENT.dbus.pid"; do
        [ -s "$f" ] || { echo "error: the client has no avahi-daemon (start --bench)" >&2; return 1; }
        pids+=("$(cat "$f")")
    done
    _net_stop_pids "${pids[@]}"
    close_inherited_fds
    avahi_host "$(net_ns "$CLIENT")" "$CLIENT" kclient
}

cmd_run_tests() {
    net_need_root
    local status=0
    trap 'net_teardown' EXIT
    trap 'exit 130' INT TERM
    net_teardown
    cmd_start --fake
    in_client "$@" || status=1
    in_quiet_client "$@" || status=1
    return $status
}

cmd_run_bench() {
    net_need_root
    trap 'net_teardown' EXIT
    trap 'exit 130' INT TERM
    net_teardown
    cmd_start --bench
    KLAN_STATE="$NET_STATE" "$@"
}

# ---- the new peers on the Samba test network
SMB_LLMNR="llmnr 51 LLHOST"
SMB_MDNS="mdns 52 avahost"

samba() {
    local NET_PREFIX=ksmb- NET_SUBNET=10.213.7 NET_STATE=$NET_STATE/samba
    "$@"
}

join_samba_hosts() {
    net_need_root
    close_inherited_fds
    if ! ip netns list | awk '{print $1}' | grep -qx ksmb-client; then
        echo "error: the Samba test network is not running (tests/net/samba-testnet.sh start)" >&2
        return 1
    fi
    set -E
    trap 'echo "error: join-samba failed; removing what it added" >&2; leave_samba_hosts' ERR
    mkdir -p "$NET_STATE/samba/pids"
    ip -n ksmb-hub link set br0 type bridge mcast_snooping 0
    net_mcast_route ksmb-client
    local short octet name
    read -r short octet name <<<"$SMB_LLMNR"
    samba net_add_host "$short" "$octet"
    net_mcast_route "ksmb-$short"
    samba net_daemon "$short" llmnrd - llmnrd -H "$name" -i eth0
    read -r short octet name <<<"$SMB_MDNS"
    samba net_add_host "$short" "$octet"
    net_mcast_route "ksmb-$short"
    samba avahi_host "ksmb-$short" "$short" "$name" nas
    net_wait_port ksmb-llmnr u 5355
    trap - ERR
}

leave_samba_hosts() {
    local f short octet name p pids=()
    for f in "$NET_STATE"/samba/pids/*.pid; do
        [ -e "$f" ] && pids+=("$(cat "$f")")
    done
    _net_stop_pids "${pids[@]+"${pids[@]}"}"
    for short in llmnr mdns; do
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

# ---- the multicast DNS impostor: another machine that claims a LAN computer's name
IMPOSTOR="imp 35 nbone"

impostor_up() {
    local short octet name
    read -r short octet name <<<"$IMPOSTOR"
    net_add_host "$short" "$octet"
    net_mcast_route "$(net_ns "$short")"
    : >"$NET_STATE/impostor-queries.log"
    net_daemon "$short" impostor - python3 "$here/mdns_impostor.py" --address "$NET_SUBNET.$octet" --name "$name" \
        --log "$NET_STATE/impostor-queries.log"
    net_wait_port "$(net_ns "$short")" u 5353
}

cmd_run_impostor_tests() {
    net_need_root
    trap 'net_teardown' EXIT
    trap 'exit 130' INT TERM
    net_teardown
    cmd_start
    impostor_up
    ip netns exec "$(net_ns "$CLIENT")" env KLAN_STATE="$NET_STATE" KLAN_LAN=impostor "$@"
}

# ---- the client's DNS server: silent or refusing
# Sub-commands of their own (also for a running network):
#   dns silent [OPTION...]  gives both client namespaces (main and quiet LAN) a DNS server that
#                      never answers, as after a VPN dropped: their resolv.conf names
#                      10.213.250.53, routed into an interface (dns0) that swallows every
#                      packet; the OPTIONs go to its "options" line (e.g. timeout:10 attempts:3;
#                      none: the resolver's own, 5 s and 2 attempts)
#   dns refusing       back to what start gives them: their own loopback, where nothing listens,
#                      so that every query is refused at once
#   run-tests-silent-dns BIN ARGS  as run-tests, with `dns silent timeout:10 attempts:3` first
SILENT_DNS=10.213.250.53

# client_dns NS MODE [OPTION...]: sets the DNS server of the client namespace NS.
client_dns() {
    local ns=$1 mode=$2 conf
    shift 2
    conf="/etc/netns/$ns/resolv.conf"
    case $mode in
    silent)
        # A veth pair whose other end, without an address, swallows what reaches it (the kernel
        # may lack the dummy driver); a fixed neighbour entry spares the ARP that would fail.
        ip -n "$ns" link show dns0 >/dev/null 2>&1 || ip -n "$ns" link add dns0 type veth peer name dns0-sink
        ip -n "$ns" link set dns0-sink up
        ip -n "$ns" link set dns0 up
        ip -n "$ns" route replace "$SILENT_DNS/32" dev dns0
        ip -n "$ns" neigh replace "$SILENT_DNS" lladdr 02:00:00:00:02:53 dev dns0 nud permanent
        echo "nameserver $SILENT_DNS" >"$conf"
        if [ $# -gt 0 ]; then echo "options $*" >>"$conf"; fi
        ;;
    refusing)
        ip -n "$ns" link del dns0 2>/dev/null || true
        printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$conf"
        ;;
    *) echo "usage: $0 dns silent [OPTION...] | dns refusing" >&2; return 2 ;;
    esac
}

cmd_dns() {
    net_need_root
    local ns
    for ns in "$(net_ns "$CLIENT")" "$(quiet net_ns "$CLIENT")"; do
        ip netns list | awk '{print $1}' | grep -qx "$ns" || { echo "error: $ns is not running (start)" >&2; return 1; }
        client_dns "$ns" "$@"
    done
}

case "${1:-}" in
    dns) shift; cmd_dns "$@"; exit ;;
    run-tests-silent-dns)
        shift
        net_need_root
        trap 'net_teardown' EXIT
        trap 'exit 130' INT TERM
        net_teardown
        cmd_start --fake
        cmd_dns silent timeout:10 attempts:3
        status=0
        in_client "$@" || status=1
        in_quiet_client "$@" || status=1
        exit $status
        ;;
esac

case "${1:-}" in
    start) shift; cmd_start "$@" ;;
    stop) net_need_root; net_teardown ;;
    status) net_need_root; cmd_status ;;
    exec) shift; net_need_root; in_client "$@" ;;
    exec-avahi) shift; net_need_root; in_client_avahi "$@" ;;
    exec-quiet) shift; net_need_root; in_quiet_client "$@" ;;
    restart-avahi) net_need_root; restart_client_avahi ;;
    run-tests) shift; cmd_run_tests "$@" ;;
    run-bench) shift; cmd_run_bench "$@" ;;
    run-impostor-tests) shift; cmd_run_impostor_tests "$@" ;;
    join-samba) join_samba_hosts ;;
    leave-samba) net_need_root; leave_samba_hosts ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d'; exit 2 ;;
esac
