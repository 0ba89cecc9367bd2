# Building blocks for test networks made of Linux network namespaces. Source this file from a
# network script (see samba-testnet.sh); it does nothing by itself.
#
# Layout: one hub namespace holds a bridge; every host is a namespace of its own whose "eth0"
# is one end of a veth pair, the other end is a port of the bridge. Addresses come from a
# private subnet that exists only inside these namespaces: the main namespace gets no address,
# no route and no interface of the test network, so broadcasts never leave it.
#
# Before calling the functions set:
#   NET_PREFIX   namespace name prefix, e.g. "ksmb-" (every name this library makes starts with it)
#   NET_SUBNET   the first three octets of a /24, e.g. "10.213.7"
#   NET_STATE    a state directory (config files, logs, pid files); removed by net_teardown
#
# Functions:
#   net_hub_up                     hub namespace with the bridge br0 (idempotent)
#   net_add_host NAME OCTET        namespace ${NET_PREFIX}NAME with eth0 = NET_SUBNET.OCTET/24 on the bridge
#   net_add_isolated NAME OCTET    namespace ${NET_PREFIX}NAME whose eth0 has NET_SUBNET.OCTET/24
#                                  but leads only to its own veth peer: a LAN where nobody answers
#   net_ns NAME                    prints the full namespace name of host NAME
#   net_exec NAME CMD...           runs CMD inside host NAME's namespace
#   net_daemon NAME TAG CMD...     starts CMD (a program that stays in the foreground or forks
#                                  and writes its pid) inside NAME; its pid goes to
#                                  $NET_STATE/pids/NAME.TAG.pid
#   net_etc_file NAME FILE         prints the path of /etc/netns/<ns>/FILE, which `ip netns exec`
#                                  mounts over /etc/FILE inside that namespace (makes its dir)
#   net_teardown                   stops every process in our namespaces, removes the namespaces,
#                                  /etc/netns/${NET_PREFIX}* and NET_STATE; also cleans what a
#                                  crashed run left behind. Safe to call any number of times.
#   net_namespaces                 lists our existing namespaces
#   net_need_root                  exits with a message unless run as root
#   net_mcast_route NS             routes multicast out of eth0 in namespace NS (no default route there)
#   net_wait_port NS PROTO PORT    waits (up to 5 s) until something listens on PROTO (u or t) PORT in NS
#
# Everything needs root.

: "${NET_PREFIX:?set NET_PREFIX}"
: "${NET_SUBNET:?set NET_SUBNET}"
: "${NET_STATE:?set NET_STATE}"

net_ns() { printf '%s%s\n' "$NET_PREFIX" "$1"; }

net_need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "error: $0 needs root (network namespaces)" >&2
        exit 1
    fi
}

net_mcast_route() {
    ip -n "$1" route replace 224.0.0.0/4 dev eth0
}

net_wait_port() {
    local ns=$1 proto=$2 port=$3 i
    for i in $(seq 1 100); do
        if ip netns exec "$ns" ss -lnH "-$proto" "sport = :$port" | grep -q .; then
            return 0
        fi
        sleep 0.05
    done
    echo "error: nothing listens on $proto/$port in $ns" >&2
    return 1
}

net_namespaces() {
    ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^${NET_PREFIX}" || true
}

net_exec() {
    local name=$1; shift
    ip netns exec "$(net_ns "$name")" "$@"
}

net_hub_up() {
    local hub; hub=$(net_ns hub)
    mkdir -p "$NET_STATE/pids"
    if ! ip netns list | awk '{print $1}' | grep -qx "$hub"; then
        ip netns add "$hub"
    fi
    ip -n "$hub" link set lo up
    if ! ip -n "$hub" link show br0 >/dev/null 2>&1; then
        ip -n "$hub" link add br0 type bridge stp_state 0 forward_delay 0
    fi
    ip -n "$hub" link set br0 up
}

net_add_host() {
    local name=$1 octet=$2
    local ns hub port
    ns=$(net_ns "$name")
    hub=$(net_ns hub)
    port="p-${name:0:12}"
    if ! ip netns list | awk '{print $1}' | grep -qx "$ns"; then
        ip netns add "$ns"
    fi
    ip -n "$ns" link set lo up
    if ! ip -n "$ns" link show eth0 >/dev/null 2>&1; then
        # Both ends are made directly inside the namespaces: nothing appears in the main one.
        ip -n "$hub" link add "$port" type veth peer name eth0 netns "$ns"
    fi
    ip -n "$hub" link set "$port" master br0 up
    ip -n "$ns" addr replace "${NET_SUBNET}.${octet}/24" brd + dev eth0
    ip -n "$ns" link set eth0 up
}

net_add_isolated() {
    local name=$1 octet=$2 ns
    ns=$(net_ns "$name")
    if ! ip netns list | awk '{print $1}' | grep -qx "$ns"; then
        ip netns add "$ns"
    fi
    ip -n "$ns" link set lo up
    if ! ip -n "$ns" link show eth0 >/dev/null 2>&1; then
        ip -n "$ns" link add eth0 type veth peer name sink0
    fi
    ip -n "$ns" link set sink0 up
    ip -n "$ns" addr replace "${NET_SUBNET}.${octet}/24" brd + dev eth0
    ip -n "$ns" link set eth0 up
}

net_etc_file() {
    local dir="/etc/netns/$(net_ns "$1")"
    mkdir -p "$(dirname "$dir/$2")"
    printf '%s\n' "$dir/$2"
}

# net_daemon NAME TAG PIDFILE_OR_- CMD...: starts CMD inside NAME. With PIDFILE "-" CMD stays in
# the foreground and is put in the background here; otherwise CMD forks itself and writes PIDFILE,
# which is then copied to our pid directory.
net_daemon() {
    local name=$1 tag=$2 pidfile=$3; shift 3
    local ours="$NET_STATE/pids/$name.$tag.pid"
    if [ "$pidfile" = - ]; then
        ip netns exec "$(net_ns "$name")" "$@" </dev/null >>"$NET_STATE/$name.$tag.out" 2>&1 &
        echo $! >"$ours"
    else
        ip netns exec "$(net_ns "$name")" "$@" </dev/null >>"$NET_STATE/$name.$tag.out" 2>&1
        local i
        for i in $(seq 1 100); do
            [ -s "$pidfile" ] && break
            sleep 0.05
        done
        [ -s "$pidfile" ] || { echo "error: $tag in $name wrote no pid file" >&2; return 1; }
        cp "$pidfile" "$ours"
    fi
}

# Stops the given pids (TERM, then KILL after a grace period).
_net_stop_pids() {
    local pids=("$@") p i alive
    [ ${#pids[@]} -eq 0 ] && return 0
    for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
    for i in $(seq 1 40); do
        alive=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ $alive = 0 ] && return 0
        sleep 0.05
    done
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
}

net_teardown() {
    local f ns pids=()
    # Processes we recorded, then whatever else still runs inside our namespaces (those can only
    # be ours: nothing else enters them).
    if [ -d "$NET_STATE/pids" ]; then
        for f in "$NET_STATE"/pids/*.pid; do
            [ -e "$f" ] || continue
            pids+=("$(cat "$f")")
        done
    fi
    _net_stop_pids "${pids[@]+"${pids[@]}"}"
    for ns in $(net_namespaces); do
        pids=()
        for p in $(ip netns pids "$ns" 2>/dev/null); do
            [ "$p" != "$$" ] && pids+=("$p")
        done
        _net_stop_pids "${pids[@]+"${pids[@]}"}"
    done
    for ns in $(net_namespaces); do
        ip netns delete "$ns" 2>/dev/null || true
    done
    for f in /etc/netns/"${NET_PREFIX}"*; do
        [ -e "$f" ] && rm -rf -- "$f"
    done
    case "$NET_STATE" in
        /|"") ;;
        *) rm -rf -- "$NET_STATE" ;;
    esac
}
