#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those that are missing (naming an installed
# package would upgrade it). As root it runs apt-get; otherwise it prints the line to run.
# Usage: tools/deps.sh build|package|test|testnet
#   build    what building and running the program needs
#   package  build + what making the Debian package needs
#   test     package + GoogleTest, Google Benchmark, clang for the fuzzers, clang-format
#   testnet  test + the servers of the test networks (Samba, wsdd, ...)
#
# testnet changes the machine for good, so that none of these servers ever runs on this
# machine's own network (the tests start them inside network namespaces only): it installs
# /usr/sbin/policy-rc.d, which keeps package installs from starting any service, and it masks
# the systemd units of the servers it installs (wsdd, llmnrd, avahi-daemon), so they do not
# start at boot.
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libsmbclient-dev libicu-dev xvfb xauth fonts-dejavu-core)
package_pkgs=(dpkg-dev file)
# ieee-data: the tests also read the installed IEEE registry (the program only recommends it).
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev clang-format lintian desktop-file-utils appstream ieee-data)
# Test network: real Samba, wsdd, llmnrd and avahi servers inside network namespaces; nftables
# for the firewalls of single namespaces (a host that drops LAN name queries, a client that drops
# their answers).
net_pkgs=(iproute2 samba smbclient dnsmasq-base wsdd llmnrd avahi-daemon avahi-utils nbtscan dbus nftables)

want=("${build_pkgs[@]}")
case "${1:-build}" in
  build) ;;
  package) want+=("${package_pkgs[@]}") ;;
  test) want+=("${package_pkgs[@]}" "${test_pkgs[@]}") ;;
  testnet) want+=("${package_pkgs[@]}" "${test_pkgs[@]}" "${net_pkgs[@]}") ;;
  *) echo "usage: $0 build|package|test|testnet" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Please run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

is_net_pkg() {
  local p
  for p in "${net_pkgs[@]}"; do [ "$p" = "$1" ] && return 0; done
  return 1
}
servers=0
for p in "${missing[@]}"; do is_net_pkg "$p" && servers=1; done

if [ $servers = 1 ]; then
  # Never let a package start a daemon in this namespace (Samba, wsdd, llmnrd, avahi): services
  # stay off, also at the next boot.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
    chmod 755 /usr/sbin/policy-rc.d
  fi
  for p in "${missing[@]}"; do
    case $p in
      wsdd|llmnrd) units=("$p.service") ;;
      avahi-daemon) units=(avahi-daemon.service avahi-daemon.socket) ;;
      *) units=() ;;
    esac
    for u in "${units[@]+"${units[@]}"}"; do
      systemctl mask "$u" >/dev/null 2>&1 || ln -sf /dev/null "/etc/systemd/system/$u"
    done
  done
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
plain=()
for p in "${missing[@]}"; do [ "$p" = wsdd ] || plain+=("$p"); done
[ ${#plain[@]} -eq 0 ] || apt-get install -y -qq "${plain[@]}" >/dev/null
# wsdd's recommends are not needed.
if printf '%s\n' "${missing[@]}" | grep -qx wsdd; then
  apt-get install -y -qq --no-install-recommends wsdd >/dev/null
fi
