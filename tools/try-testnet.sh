#!/usr/bin/env bash
# Try the program on a real (if small) Windows-style network: starts the Samba test network
# of tests/net/samba-testnet.sh in network namespaces, then opens Kestrane inside the
# network's client namespace. The LAN holds the Samba servers KFILE and KPRINT (TESTGRP) and
# KOTHER (OTHERGRP), which answer the SMB browse list and NetBIOS; the WS-Discovery hosts
# WIN01..WIN03 (OFFICE, CORP.EXAMPLE) of tests/net/wsd/wsd-testnet.sh; and an LLMNR host (LLHOST)
# and a multicast DNS host (avahost, service "Office NAS") of tests/net/lan/lan-testnet.sh. The
# client's hosts file names none of them and its DNS server is nowhere, as on a typical
# desktop: whatever the program finds by name or address, the LAN itself told it.
#
# Check "full network search !", add the host names *SERVER*, WIN* and *NAS* and press
# Search: the Samba servers under "Windows Network (SMB)" and their workgroups, the
# WS-Discovery hosts under "Web Services Discovery", the NAS under "Multicast DNS" and local,
# and the NetBIOS workgroups under "NetBIOS over TCP/IP", with their addresses. A quick search
# finds KFILE (NetBIOS), LLHOST (LLMNR) and avahost (multicast DNS) by name, and names the
# addresses of the Samba servers and of avahost. Closing the window removes the network again.
#
# Run as root from a desktop session, e.g. `sudo -E tools/try-testnet.sh` (-E keeps DISPLAY,
# XAUTHORITY or WAYLAND_DISPLAY and XDG_RUNTIME_DIR). Under sudo the program is built and runs
# as the invoking user; the network needs root. Nothing of the network touches this machine's
# own: it exists only inside the namespaces.
#
# Environment: KESTRANE_BUILD_DIR (default build, as tools/run.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
    echo "error: needs root for the network namespaces: sudo -E $0" >&2
    exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "error: no DISPLAY or WAYLAND_DISPLAY: run from a desktop session (sudo -E keeps them)" >&2
    exit 1
fi
case "${DISPLAY:-}" in
    localhost:*|127.*|[a-z]*:*)
        echo "warning: DISPLAY=$DISPLAY is reached over TCP, which the client namespace cannot do;" \
             "use a local display" >&2 ;;
esac

# As whom the program is built and runs.
as_user=()
if [ -n "${SUDO_UID:-}" ] && [ "${SUDO_UID}" != 0 ]; then
    as_user=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups --reset-env)
fi

tools/deps.sh testnet
# The build lines of tools/run.sh.
bdir=${KESTRANE_BUILD_DIR:-build}
build() {
    cmake -S . -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRANE_BENCH=OFF >/dev/null
    cmake --build "$bdir" --target kestrane kestrane-smb-browse
}
if [ ${#as_user[@]} -gt 0 ]; then
    "${as_user[@]}" env PATH="$PATH" bdir="$bdir" CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" \
        bash -c "cd '$PWD' && $(declare -f build) && build"
else
    build
fi

net=tests/net/samba-testnet.sh
wsd=tests/net/wsd/wsd-testnet.sh
lan=tests/net/lan/lan-testnet.sh
trap '"$lan" leave-samba; "$wsd" leave-samba; "$net" stop' EXIT
"$net" stop
# No server in the client's hosts file: the LAN's own name services have to find them.
KSMB_STALE_GROUP=0 KSMB_HOSTS_FILE=0 "$net" up
# Three WS-Discovery hosts on the same LAN: WIN01 and WIN03 in workgroup OFFICE, WIN02 in
# the domain CORP.EXAMPLE.
"$wsd" join-samba
# A host that answers LLMNR (LLHOST) and one that answers multicast DNS (avahost.local).
"$lan" join-samba

env_pass=(HOME="$(getent passwd "${SUDO_UID:-0}" | cut -d: -f6)" PATH="$PATH")
for v in DISPLAY XAUTHORITY WAYLAND_DISPLAY XDG_RUNTIME_DIR XDG_SESSION_TYPE QT_QPA_PLATFORM LANG LC_ALL; do
    [ -n "${!v:-}" ] && env_pass+=("$v=${!v}")
done
if [ -z "${XAUTHORITY:-}" ] && [ -n "${DISPLAY:-}" ] && [ -f "${env_pass[0]#HOME=}/.Xauthority" ]; then
    env_pass+=("XAUTHORITY=${env_pass[0]#HOME=}/.Xauthority")
fi
echo "Kestrane runs in the test network's client namespace; close its window to end."
ip netns exec ksmb-client "${as_user[@]}" env "${env_pass[@]}" "$PWD/$bdir/app/kestrane"
