#!/usr/bin/env bash
# Checks a built Debian package of Kestrane. Without root it reads the package: its files, its
# declared dependencies and maintainer, and what Debian's own checks say of it (lintian: no
# error and no warning that data/lintian-overrides does not explain; desktop-file-validate on
# its menu entry; appstreamcli on its metainfo, offline). As root it also installs it with
# apt-get (which pulls in what it declares), checks that the programs and the SMB browse helper
# are where the programs look for them and that they run (kestrane-search once in the LAN test
# network, tests/net/lan/lan-testnet.sh, under the test networks' lock, which this script takes
# itself), and removes the package again (also when a check fails).
#
# Usage: tests/package/deb-check.sh PACKAGE.deb
# A machine that already has a kestrane package installed is left alone: the install part is
# skipped with a note.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
deb=$(realpath "${1:?usage: $0 PACKAGE.deb}")

fail() { echo "deb-check: $*" >&2; exit 1; }

bin=/usr/bin/kestrane
search=/usr/bin/kestrane-search
helper=/usr/libexec/kestrane/kestrane-smb-browse
desktop=/usr/share/applications/kestrane.desktop
icon=/usr/share/icons/hicolor/scalable/apps/kestrane.svg
metainfo=/usr/share/metainfo/org.ravelin_software.kestrane.metainfo.xml
docs=(/usr/share/doc/kestrane/copyright /usr/share/doc/kestrane/changelog.gz /usr/share/man/man1/kestrane.1.gz
      /usr/share/man/man1/kestrane-search.1.gz /usr/share/lintian/overrides/kestrane)

# ---- what the package holds and declares
files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\.||')
for f in "$bin" "$search" "$helper" "$desktop" "$icon" "$metainfo" "${docs[@]}"; do
    grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libsmbclient 'libicu[0-9][0-9]*' qt6-qpa-plugins; do
    grep -q "\b$lib\b" <<<"$depends" || fail "the package does not depend on $lib (Depends: $depends)"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q "\bieee-data\b" <<<"$recommends" || fail "the package does not recommend ieee-data (Recommends: $recommends)"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
case "$maintainer" in
    *@localhost* | "") fail "no real maintainer address: '$maintainer'" ;;
esac
echo "deb-check: $(basename "$deb") holds the programs, the helper, the menu entry, the icon, the metainfo and the documents"

# ---- Debian's own checks. lintian: every error and warning fails; what stays is overridden in
# data/lintian-overrides, each with its reason.
for tool in lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/deps.sh test installs it)"
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$unpacked/lintian.log" 2>&1 || {
    cat "$unpacked/lintian.log" >&2
    fail "lintian found errors or warnings"
}
sed 's/^/deb-check: lintian: /' "$unpacked/lintian.log"
desktop-file-validate "$unpacked$desktop" || fail "desktop-file-validate refused $desktop"
appstreamcli validate --no-net --explain "$unpacked$metainfo" || fail "appstreamcli refused $metainfo"
echo "deb-check: lintian, desktop-file-validate and appstreamcli validate accept the package"
rm -rf "$unpacked"
trap - EXIT

if [ "$(id -u)" -ne 0 ]; then
    echo "deb-check: not root: the package is not installed"
    exit 0
fi
if dpkg-query -W -f='${Status}' kestrane 2>/dev/null | grep -q 'install ok installed'; then
    echo "deb-check: a kestrane package is installed on this machine already: install check skipped"
    exit 0
fi

work=$(mktemp -d)
cleanup() {
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq kestrane >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null

# ---- where the program looks for its helper: relative to itself, ../libexec/kestrane
prog=$(command -v kestrane) || fail "kestrane is not on PATH after the install"
[ "$(realpath "$prog")" = "$bin" ] || fail "kestrane on PATH is $prog, not $bin"
looked_up=$(realpath -m "$(dirname "$bin")/../libexec/kestrane/kestrane-smb-browse")
[ "$looked_up" = "$helper" ] && [ -x "$looked_up" ] || fail "no executable helper at $looked_up"
for f in "$bin" "$search" "$helper"; do
    if ldd "$f" | grep -q 'not found'; then
        ldd "$f" >&2
        fail "$f misses a shared library"
    fi
done
grep -qx 'Exec=kestrane' "$desktop" || fail "$desktop does not start kestrane"
[ "$(command -v kestrane-search)" = "$search" ] || fail "kestrane-search on PATH is not $search"

# ---- the helper browses: inside a network namespace of its own with one link and nobody on it
# (nothing reaches this machine's network), an empty neighbourhood is its normal answer.
answer=$(unshare -n sh -c 'ip link add kdc0 type veth peer name kdc1 &&
                           ip addr add 10.213.250.1/24 dev kdc0 &&
                           ip link set kdc0 up && ip link set kdc1 up && ip link set lo up &&
                           exec "$0" --timeout 2000 smb://' "$helper" 2>"$work/helper.err" | od -An -c | tr -d ' \n')
case "$answer" in
    KSB1E*) ;;
    *) cat "$work/helper.err" >&2; fail "the installed helper gave no answer ($answer)" ;;
esac

# ---- the installed program starts and draws its window (on a made-up network, settings kept
# in a folder of this check)
mkdir -p "$work/config"
if ! XDG_CONFIG_HOME="$work/config" xvfb-run -a -s "-screen 0 1280x1024x24" \
        env QT_QPA_PLATFORM=xcb KESTRANE_FAKE_NETWORK="$top/tests/app/fixtures/screenshot-network.txt" \
            KESTRANE_SCREENSHOT="$work/window.png" timeout 60 "$bin" >"$work/run.log" 2>&1; then
    cat "$work/run.log" >&2
    fail "the installed program did not run"
fi
[ -s "$work/window.png" ] || fail "the installed program drew no window"

# ---- the installed command searches: once in the LAN test network (a quick search of two of
# its NetBIOS hosts, one by address and one by name, and a name nobody has), under the lock.
lan=$top/tests/net/lan/lan-testnet.sh
if ! flock /tmp/kestrane-netns.lock bash -c '
        lan=$1; search=$2; out=$3
        trap "\"$lan\" stop >/dev/null 2>&1" EXIT
        "$lan" start >/dev/null
        status=0
        "$lan" exec "$search" --format tsv 10.213.11.11 NBTWO nobody-here >"$out" 2>&1 || status=$?
        echo "$status" >>"$out"' - "$lan" "$search" "$work/search.out"; then
    fail "the LAN test network did not start"
fi
expected=$(printf 'status\tname\taddress\nfound\tNBONE\t10.213.11.11\nfound\tNBTWO\t10.213.11.12\nnot-found\tnobody-here\t\n1')
[ "$(cat "$work/search.out")" = "$expected" ] || {
    cat "$work/search.out" >&2
    fail "the installed kestrane-search did not find NBONE and NBTWO in the LAN test network (exit status 1)"
}

cleanup
trap - EXIT
for f in "$bin" "$search" "$helper" "$desktop" "$icon" "$metainfo" "${docs[@]}"; do
    [ ! -e "$f" ] || fail "$f is still there after removing the package"
done
echo "deb-check: installed, the programs and the helper ran from where the programs look (kestrane-search in the LAN test network), removed again"
