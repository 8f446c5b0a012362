#!/usr/bin/env bash
# Installs the Debian package as a player would, in a fresh Debian root made with mmdebstrap from the package
# sources this machine uses (nothing in it but apt, and the i386 architecture that the package's
# advice asks for), and checks, printing each step's time and result:
#   - apt-get install ./tarvel-editor_VERSION_amd64.deb brings what the package depends on;
#   - tarvel --version, man tarvel, man tarvel-editor and tarvel-editor --help work;
#   - tarvel-editor opens the editor on the player's prefix (~/.wine, made in the root, with the demo game
#     folder in it), on a headless X server; the screenshot goes to build/fresh-package/screenshot.png;
#   - apt-get remove, then purge, takes every file of the package away and leaves the player's prefix and
#     saves as they were (their checksums).
# It runs as root (mmdebstrap, chroot, mounts; else through sudo) and takes about 11 minutes, most of them
# apt's downloads of Wine and its libraries.
#
#   scripts/fresh-package-check.sh [DEB]     (by default the one scripts/package.sh made)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

version=$(sed -n 's/^project(TarvelEditor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=$(readlink -f "${1:-build/packages/tarvel-editor_${version}_amd64.deb}")
[ -f "$deb" ] || {
    echo "fresh-package-check: no $deb: run scripts/package.sh first" >&2
    exit 1
}
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi
out=$repo/build/fresh-package
rm -rf "$out"
mkdir -p "$out"

# The demo game folder comes from the repository's own builder, as the tests' do.
demo=build/release/tools/tarvel-demo-folder
if [ ! -x "$demo" ]; then
    cmake --preset release --log-level=WARNING >/dev/null
    cmake --build --preset release --target tarvel-demo-folder
fi

fresh=$(mktemp -d /var/tmp/tarvel-fresh.XXXXXX)
xvfb=""
# Every process whose root is the fresh root: what a run there left behind.
processes_in_root() {
    local p link
    for p in /proc/[0-9]*; do
        link=$(readlink "$p/root" 2>/dev/null) || continue
        [ "$link" = "$fresh" ] && echo "${p#/proc/}"
    done
    return 0
}
cleanup() {
    local status=$? pids m
    trap - EXIT
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    pids=$(processes_in_root)
    if [ -n "$pids" ]; then
        # shellcheck disable=SC2086
        kill -KILL $pids 2>/dev/null || true
        sleep 1
    fi
    for m in tmp/.X11-unix sys dev proc; do
        if mountpoint -q "$fresh/$m"; then
            umount -R "$fresh/$m" 2>/dev/null || umount -R -l "$fresh/$m" || true
        fi
    done
    # Never into a tree of the machine that is still bound in.
    if grep -qF " $fresh/" /proc/self/mountinfo; then
        echo "fresh-package-check: $fresh is still mounted; not removed" >&2
    else
        rm -rf --one-file-system "$fresh"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
# step NAME COMMAND...: runs the command in a subshell that stops at its first failure, prints its time and
# result, and keeps its output in build/fresh-package/NAME.log. It is never called in a condition, where
# the shell would not stop the subshell at a failure; step_failed says how the last one ended.
step() {
    local name=$1 start status
    shift
    start=$EPOCHREALTIME
    set +e
    (
        set -e
        "$@"
    ) >"$out/$name.log" 2>&1
    status=$?
    set -e
    printf '%-16s %6.1f s  %s\n' "$name" "$(awk "BEGIN { print $EPOCHREALTIME - $start }")" \
        "$([ "$status" -eq 0 ] && echo ok || echo "FAILED ($status): see build/fresh-package/$name.log")"
    step_failed=no
    if [ "$status" -ne 0 ]; then
        failures=$((failures + 1))
        step_failed=yes
    fi
}
stop_if_failed() { [ "$step_failed" = no ] || exit 1; }

# A command in the root, as the player (root there) in a login's plain environment.
in_root() {
    chroot "$fresh" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        DISPLAY="${display:-}" WINEDEBUG=-all "$@"
}

make_root() {
    mmdebstrap --variant=apt --architectures=amd64,i386 bookworm "$fresh" /etc/apt/sources.list.d/debian.sources
    cp -L /etc/resolv.conf "$fresh/etc/resolv.conf"
    mount -t proc proc "$fresh/proc"
    mount --rbind /dev "$fresh/dev" && mount --make-rslave "$fresh/dev"
    mount --rbind /sys "$fresh/sys" && mount --make-rslave "$fresh/sys"
    # The headless X server runs outside; its socket is shared into the root.
    mkdir -p "$fresh/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$fresh/tmp/.X11-unix"
}

# A player's Debian has its package lists and the manual pages' reader; mmdebstrap's root of the apt
# variant has neither.
desktop_basics() {
    in_root apt-get update -q
    in_root apt-get install -y -q man-db
}

install_package() {
    cp "$deb" "$fresh/root/"
    in_root sh -c "cd /root && apt-get install -y -q ./$(basename "$deb")"
    in_root dpkg -L tarvel-editor >"$out/package-files"
    # shellcheck disable=SC2016 # dpkg-query's own fields
    in_root dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' tarvel-editor wine wine64 wine32:i386 \
        fonts-wine fonts-liberation
}

commands_work() {
    local page
    [ "$(in_root tarvel --version)" = "tarvel $version" ]
    page=$(in_root man tarvel)
    grep -q '^NAME' <<<"$page" && grep -q 'tarvel - ' <<<"$page"
    page=$(in_root man tarvel-editor)
    grep -q 'tarvel-editor - start Tarvel Editor' <<<"$page"
    page=$(in_root tarvel-editor --help)
    grep -q '^Usage: tarvel-editor' <<<"$page"
    in_root man tarvel | sed -n 1,12p
}

start_display() {
    local n
    for n in $(seq 140 199); do
        [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
        xvfb=$!
        for _ in $(seq 1 50); do
            if xdpyinfo -display ":$n" >/dev/null 2>&1; then
                display=:$n
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb" 2>/dev/null || true
        xvfb=""
    done
    return 1
}

game='/root/.wine/drive_c/Program Files/Ulmarc/Tarvel'

# The player's prefix, made with the Wine that the package brought, and the game's folder in it. Without a
# window manager, windows have no frames; the prefix gets the virtual desktop that the tests use.
players_prefix() {
    local wine=wine
    in_root /usr/lib/wine/wine --version >/dev/null 2>&1 || wine=/usr/lib/wine/wine64
    in_root env WINELOADER="$wine" "$wine" wineboot -i
    in_root wineserver -w
    in_root env WINELOADER="$wine" "$wine" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    in_root env WINELOADER="$wine" "$wine" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f
    in_root wineserver -w
    "$demo" "$fresh$game/"
    (cd "$fresh$game" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) >"$out/saves-before"
    in_root tarvel --game "$game" slots
}

# The launcher as the menu starts it, with no terminal; its window found, then painted, then photographed.
open_editor() {
    in_root tarvel-editor </dev/null >"$out/launcher-output" 2>&1 &
    local launcher=$! shown=no
    for _ in $(seq 1 600); do
        if xwininfo -root -tree -display "$display" 2>/dev/null | grep -q '"Tarvel Editor"'; then
            shown=yes
            break
        fi
        kill -0 "$launcher" 2>/dev/null || break
        sleep 0.1
    done
    [ "$shown" = yes ] && sleep 3 && import -display "$display" -window root "$out/screenshot.png"
    in_root wineserver -k || true
    in_root wineserver -w || true
    wait "$launcher" || true
    cat "$out/launcher-output"
    [ "$shown" = yes ]
}

# Every file in the player's prefix, with its mode, size and content.
prefix_state() {
    (cd "$fresh/root/.wine" && find . -printf '%p %y %m %s\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}

remove_package() {
    prefix_state >"$out/prefix-before-removal"
    in_root apt-get remove -y -q tarvel-editor
    local left=0 f
    while read -r f; do
        if [ -f "$fresh$f" ] || [ -L "$fresh$f" ]; then
            echo "left behind after remove: $f"
            left=1
        fi
    done <"$out/package-files"
    # shellcheck disable=SC2016 # dpkg-query's own field
    package_status() { in_root dpkg-query -W -f='${db:Status-Status}' tarvel-editor 2>/dev/null || true; }
    # The package has no configuration files, so its removal leaves dpkg nothing to purge.
    if [ "$(package_status)" = config-files ]; then
        in_root apt-get purge -y -q tarvel-editor
    fi
    in_root dpkg --purge tarvel-editor
    if [ -n "$(package_status)" ] && [ "$(package_status)" != not-installed ]; then
        echo "dpkg still has tarvel-editor after purge: $(package_status)"
        left=1
    fi
    prefix_state >"$out/prefix-after-removal"
    diff "$out/prefix-before-removal" "$out/prefix-after-removal" || left=1
    (cd "$fresh$game" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) >"$out/saves-after"
    diff "$out/saves-before" "$out/saves-after" || left=1
    [ "$left" -eq 0 ]
}

echo "Fresh-root install of $(basename "$deb"):"
step make-root make_root
stop_if_failed
start_display || {
    echo "fresh-package-check: could not start Xvfb" >&2
    exit 1
}
step desktop-basics desktop_basics
stop_if_failed
step install install_package
stop_if_failed
step commands commands_work
step players-prefix players_prefix
stop_if_failed
step open-editor open_editor
step remove remove_package
sed 's/^/  /' "$out/launcher-output"
[ ! -f "$out/screenshot.png" ] || echo "Screenshot of the editor: build/fresh-package/screenshot.png"
[ "$failures" -eq 0 ] && echo "fresh-package-check: passed" || echo "fresh-package-check: $failures steps failed"
[ "$failures" -eq 0 ]
