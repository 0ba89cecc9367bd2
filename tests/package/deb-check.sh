#!/usr/bin/env bash
# Checks a built Debian package of Kestrane. Without root it reads the package: its files and
# its declared dependencies. As root it also installs it with apt-get (which pulls in what it
# declares), checks that the program and its SMB browse helper are where the program looks for
# them and that both run, and removes the package again (also when a check fails).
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
helper=/usr/libexec/kestrane/kestrane-smb-browse
desktop=/usr/share/applications/kestrane.desktop
icon=/usr/share/icons/hicolor/scalable/apps/kestrane.svg

# ---- what the package holds and declares
files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\.||')
for f in "$bin" "$helper" "$desktop" "$icon"; do
    grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libsmbclient 'libicu[0-9][0-9]*' qt6-qpa-plugins; do
    grep -q "\b$lib\b" <<<"$depends" || fail "the package does not depend on $lib (Depends: $depends)"
done
echo "deb-check: $(basename "$deb") holds the program, the helper, the menu entry and the icon"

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
for f in "$bin" "$helper"; do
    if ldd "$f" | grep -q 'not found'; then
        ldd "$f" >&2
        fail "$f misses a shared library"
    fi
done
grep -qx 'Exec=kestrane' "$desktop" || fail "$desktop does not start kestrane"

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

cleanup
trap - EXIT
for f in "$bin" "$helper" "$desktop" "$icon"; do
    [ ! -e "$f" ] || fail "$f is still there after removing the package"
done
echo "deb-check: installed, the program and its helper ran from where the program looks, removed again"
