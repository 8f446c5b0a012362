#!/usr/bin/env bash
# The README's commands as a newcomer meets them: on a really fresh Debian system, not on this machine,
# which already holds what a player's Debian lacks. It makes a minimal root of this machine's Debian release
# (mmdebstrap, nothing in it but apt) from the package sources this machine uses, copies a clean clone of
# the repository's HEAD into it, and runs scripts/run.sh there without a display, and with --test
# scripts/test.sh after it. It prints each step's time and result, copies the run's screenshot out to
# build/fresh-check/screenshot.png, and always unmounts and removes the root, also when interrupted.
# With --package it then makes the release files there too (scripts/package.sh, on a fresh system), copies
# them out to build/fresh-check/, and installs that .deb as a player would, in a second fresh root
# (scripts/fresh-package-check.sh).
#
#   scripts/fresh-check.sh [--test] [--package] [--keep]
#
# --keep leaves the root in place (its path is printed) and only unmounts it. Runs as root (or with sudo).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

with_test=no with_package=no keep=no
for arg in "$@"; do
    case "$arg" in
        --test) with_test=yes ;;
        --package) with_package=yes ;;
        --keep) keep=yes ;;
        *)
            echo "usage: scripts/fresh-check.sh [--test] [--package] [--keep]" >&2
            exit 2
            ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi

release=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
out="$repo/build/fresh-check"
mkdir -p "$out"
root=$(mktemp -d /var/tmp/tarvel-fresh.XXXXXX)
child=""

# Every process whose root is the fresh root: what a run there left behind.
processes_in_root() {
    local p link
    for p in /proc/[0-9]*; do
        link=$(readlink "$p/root" 2>/dev/null) || continue
        [ "$link" = "$root" ] && echo "${p#/proc/}"
    done
    return 0
}

# Ends what still runs of a step, unmounts everything mounted in the root (ours and whatever mmdebstrap
# left when it was stopped), deepest first, and removes the root.
cleanup() {
    local status=$? pids m
    trap - EXIT INT TERM HUP
    [ -z "$child" ] || kill -TERM "$child" 2>/dev/null || true
    pids=$(processes_in_root)
    if [ -n "$pids" ]; then
        # shellcheck disable=SC2086
        kill -KILL $pids 2>/dev/null || true
        sleep 1
    fi
    # Slaves first, so that no unmount here reaches the machine's own mounts.
    for m in $(findmnt -rn -o TARGET | grep "^$root/" | sort -u); do
        mount --make-rslave "$m" 2>/dev/null || true
    done
    for m in $(findmnt -rn -o TARGET | grep "^$root/" | sort -r); do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
    if [ "$keep" = yes ]; then
        echo "fresh-check: the root stays in $root"
    elif ! findmnt -R "$root" >/dev/null 2>&1; then
        rm -rf --one-file-system "$root"
    else
        echo "fresh-check: $root is still mounted; not removed" >&2
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Runs a command as the root user of the fresh system, in the clone, with a clean environment as a login
# there would have it (no display).
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c 'cd /root/tarvel && "$@"' bash "$@"
}

# Runs one step, prints its time and result; a failed step ends the check with its status. The step runs
# in the background, so that an interrupt ends the check at once, whatever the step does with the signal
# (apt holds it back while dpkg unpacks).
step() {
    local title=$1 start end status=0
    shift
    echo "==> $title"
    start=$(date +%s)
    "$@" &
    child=$!
    wait "$child" || status=$?
    child=""
    end=$(date +%s)
    if [ "$status" -eq 0 ]; then
        printf '==> %s: ok, %d s\n' "$title" $((end - start))
    else
        printf '==> %s: FAILED (exit %d), %d s\n' "$title" "$status" $((end - start))
        exit "$status"
    fi
}

make_root() {
    mmdebstrap --quiet --variant=apt "$release" "$root" "$sources"
}

# proc, and the machine's /dev and /sys bound in; the bound trees are made slaves first, so that unmounting
# them in the root unmounts nothing of the machine's own.
mount_into_root() {
    local d
    mount -t proc proc "$root/proc" || return 1
    for d in dev sys; do
        mount --rbind "/$d" "$root/$d" || return 1
        mount --make-rslave "$root/$d" || return 1
    done
    cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# A clone of what is committed, at HEAD: nothing of the work tree, its build or its prefixes.
clone_into_root() {
    git clone --quiet --no-checkout "$repo" "$root/root/tarvel" &&
        git -C "$root/root/tarvel" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
}

# The README's first command; then nothing of it may be left running in the root.
run_sh() {
    local status=0 left
    in_root scripts/run.sh || status=$?
    if [ -f "$root/root/tarvel/build/screenshot.png" ]; then
        cp "$root/root/tarvel/build/screenshot.png" "$out/screenshot.png"
        echo "fresh-check: the screenshot is in $out/screenshot.png"
    fi
    left=$(processes_in_root)
    if [ -n "$left" ]; then
        echo "fresh-check: scripts/run.sh left processes behind:" >&2
        # shellcheck disable=SC2086
        ps -o pid,args -p "$(echo $left | tr ' ' ,)" >&2 || true
        status=1
    fi
    return "$status"
}

# The release files made on the fresh system, copied out.
package_in_root() {
    in_root scripts/package.sh &&
        cp "$root/root/tarvel/build/packages/"*.deb "$root/root/tarvel/build/packages/"*.zip "$out/"
}

rm -f "$out/screenshot.png" "$out/"*.deb "$out/"*.zip
echo "fresh-check: $release from $sources into $root, HEAD $(git -C "$repo" rev-parse --short HEAD)"
step "a fresh $release root (mmdebstrap --variant=apt)" make_root
step "proc, dev and sys in the root" mount_into_root
step "a clean clone of HEAD" clone_into_root
step "scripts/run.sh" run_sh
if [ "$with_test" = yes ]; then
    step "scripts/test.sh" in_root scripts/test.sh
fi
if [ "$with_package" = yes ]; then
    step "scripts/package.sh" package_in_root
    step "the package installed as a player would" "$repo/scripts/fresh-package-check.sh" "$out"/tarvel-editor_*_amd64.deb
fi
echo "fresh-check: done"
