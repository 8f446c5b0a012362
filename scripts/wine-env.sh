# shellcheck shell=bash
# Wine in a headless X server, for running the Windows builds' tests and the demo. Source it, then:
#   wine_env_start <prefix-dir>   starts Xvfb, makes the prefix once, exports WINEPREFIX, DISPLAY, WINEDEBUG
#                                 and TARVEL_WINE (the Wine to run programs with), and leaves a warm
#                                 wineserver behind
#   wine_env_stop                 ends the wineserver and the Xvfb that wine_env_start started, and
#                                 unsets the TARVEL_WINE and WINELOADER that it exported
#   wine_env_runs_32bit           succeeds when this machine runs 32-bit Windows programs
#   wine_env_wine ARGS...         runs Wine as TARVEL_WINE says (or as wine_env_loader finds it)
#   wine_env_prefix_lacks_32bit P succeeds when the 64-bit prefix P was made before 32-bit Wine was installed
# Both are quick when there is nothing to do, and safe to call twice. Everything they use comes from
# scripts/setup.sh; they install nothing.

# Debian's `wine` runs 32- and 64-bit programs alike once wine32:i386 is installed: it starts everything
# with the 32-bit loader, which hands 64-bit programs to wine64. A kernel that runs no 32-bit code (some
# virtual machines are built so) cannot start that loader, and `wine` then fails for every program with
# "Exec format error"; wine64 alone still runs the 64-bit programs there.
wine_env_runs_32bit() {
    if [ -z "${_wine_env_32bit:-}" ]; then
        _wine_env_32bit=no
        if dpkg -s wine32:i386 >/dev/null 2>&1 && /usr/lib/wine/wine --version >/dev/null 2>&1; then
            _wine_env_32bit=yes
        fi
    fi
    [ "$_wine_env_32bit" = yes ]
}

# The Wine to start programs with: `wine` where it runs; else wine64 by its own path.
wine_env_loader() {
    if wine_env_runs_32bit || ! [ -x /usr/lib/wine/wine64 ]; then
        echo wine
    else
        echo /usr/lib/wine/wine64
    fi
}

wine_env_wine() {
    local loader=${TARVEL_WINE:-$(wine_env_loader)}
    # wine64 started by its own path needs to be told that it is the loader, as Debian's `wine` tells it.
    if [ "$loader" != wine ]; then
        WINELOADER=$loader "$loader" "$@"
    else
        "$loader" "$@"
    fi
}

# The file in the prefix that remembers the display of its Xvfb between calls: "<display> <pid>".
_wine_env_state() { printf '%s/.tarvel-xvfb' "$1"; }

_wine_env_display_up() { xdpyinfo -display "$1" >/dev/null 2>&1; }

# The explorer that keeps this prefix's virtual desktop for the whole run (see wine_env_start). Only ours
# carries the size on its command line; the ones Wine starts by itself say just "/desktop".
_wine_env_desktop_up() {
    local p
    for p in $(pgrep -f 'explorer.exe /desktop=Default,1024x768' 2>/dev/null); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
    done
    return 1
}

_wine_env_desktop_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q 'Default - Wine desktop'; }

_wine_env_keep_desktop() {
    _wine_env_desktop_up && return 0
    # The desktop that wineboot opened closes about a second after it ended; an explorer started before
    # that finds the desktop taken and leaves, and one started as the server's very first program does too.
    for _ in $(seq 1 50); do
        _wine_env_desktop_shown || break
        sleep 0.1
    done
    (setsid "$TARVEL_WINE" explorer.exe /desktop=Default,1024x768 </dev/null >/dev/null 2>&1 &)
    # Until its window is on the display, another wine call would start a desktop of its own.
    for _ in $(seq 1 100); do
        _wine_env_desktop_shown && return 0
        sleep 0.1
    done
    return 0
}

# Starts Xvfb on a display number that nothing holds; prints the display and the pid. Xvfb picks the number
# itself (-displayfd), under its own lock, so that two runs started at once never take the same display.
_wine_env_start_xvfb() {
    local said n="" pid
    said=$(mktemp) || return 1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$said" </dev/null >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1 100); do
        read -r n <"$said" 2>/dev/null || n=""
        if [ -n "$n" ] && _wine_env_display_up ":${n}"; then
            rm -f "$said"
            printf ':%s %s\n' "$n" "$pid"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    rm -f "$said"
    echo "wine-env: could not start Xvfb" >&2
    return 1
}

# What a prefix of ours is made with, written into its mark when it is made. A prefix with another mark was
# made by an earlier form of this script (one that laid font replacements in, say) and is made afresh.
_wine_env_prefix_kind="fresh prefix, virtual desktop 1024x768, 120 dpi, Wine's Marlett by its path"

# A 64-bit prefix made before 32-bit Wine was installed cannot start a 32-bit program once wine32 is there
# (the game and the editor are both 32-bit): every one fails with "could not load kernel32.dll", and
# wineboot does not mend it. Wine makes drive_c/windows/syswow64 in every new 64-bit prefix, with or
# without wine32, and leaves it empty without it: what such a prefix lacks is the 32-bit kernel32.dll in it.
# A 32-bit prefix (WINEARCH=win32) has no syswow64 at all, and needs none. Where the kernel runs no 32-bit
# code, Wine leaves syswow64 empty in every prefix it makes, and only 64-bit programs run anyway.
# The prefix is looked at as the launcher of the Linux package looks at a player's.
# shellcheck source=player-prefix.sh
source "$(dirname "${BASH_SOURCE[0]}")/player-prefix.sh"
wine_env_prefix_lacks_32bit() { player_prefix_lacks_32bit "$1" && dpkg -s wine32:i386 >/dev/null 2>&1; }

# Whether the prefix in $1 is ours as this script makes it now; otherwise it is made (again).
_wine_env_prefix_current() {
    local mark="$1/.tarvel-prefix-ready"
    [ -f "$mark" ] && [ "$(cat "$mark")" = "$_wine_env_prefix_kind" ] || return 1
    # Where no 32-bit code runs, Wine cannot fill syswow64 either: a prefix made here is as whole as it gets.
    ! { wine_env_runs_32bit && wine_env_prefix_lacks_32bit "$1"; }
}

# A prefix as a player's fresh one is (no fonts or font replacements of ours: the program itself finds
# the faces that are installed), with what the tests and the demo need besides: a virtual desktop (without
# a window manager every hide of a window blocks for seconds and windows have no title bars) and the
# 120 dpi the windows are designed at.
_wine_env_make_prefix() {
    local prefix=$1
    "$TARVEL_WINE" wineboot -i >/dev/null 2>&1 || return 1
    wineserver -w || true
    wineserver -p >/dev/null 2>&1 || true
    "$TARVEL_WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 &&
        "$TARVEL_WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1 &&
        "$TARVEL_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null 2>&1 ||
        return 1
    # The title bar's boxes are glyphs of Wine's own Marlett face (Debian's fonts-wine, in Wine's data
    # folder). Measured where no 32-bit code runs, with Wine started as wine64 by its path: Wine does not
    # look into that folder, and the boxes show as the letters "0", "1", "r"; named by its path in the
    # prefix's list of fonts, the face is found. Where Wine finds it by itself this changes nothing.
    local marlett=/usr/share/wine/fonts/marlett.ttf
    if [ -f "$marlett" ]; then
        "$TARVEL_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' /v 'Marlett (TrueType)' \
            /d "Z:${marlett//\//\\}" /f >/dev/null 2>&1 || return 1
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w || true
    printf '%s\n' "$_wine_env_prefix_kind" >"$prefix/.tarvel-prefix-ready"
}

wine_env_start() {
    local prefix=${1:?usage: wine_env_start <prefix-dir>}
    mkdir -p "$prefix" || return 1
    prefix=$(cd "$prefix" && pwd) || return 1

    local state display="" pid=""
    state=$(_wine_env_state "$prefix")
    if [ -f "$state" ]; then
        read -r display pid <"$state" || true
        if ! { kill -0 "$pid" 2>/dev/null && _wine_env_display_up "$display"; }; then
            display="" pid=""
        fi
    fi

    export TARVEL_WINE WINEDEBUG=-all
    TARVEL_WINE=$(wine_env_loader)
    if [ "$TARVEL_WINE" != wine ]; then
        export WINELOADER="$TARVEL_WINE"
        _wine_env_set_loader=yes
    fi
    if ! _wine_env_prefix_current "$prefix"; then
        # Nothing of an old prefix is kept but the display of its Xvfb, which this run goes on using.
        if [ -d "$prefix/drive_c" ]; then
            echo "wine-env: making $prefix afresh"
            WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true
            WINEPREFIX="$prefix" wineserver -w >/dev/null 2>&1 || true
        fi
        find "$prefix" -mindepth 1 -maxdepth 1 ! -name "$(basename "$state")" -exec rm -rf {} + || return 1
    fi
    if [ -z "$display" ]; then
        read -r display pid < <(_wine_env_start_xvfb) || return 1
        [ -n "$display" ] || return 1
        printf '%s %s\n' "$display" "$pid" >"$state"
    fi

    export WINEPREFIX="$prefix" DISPLAY="$display"
    if [ ! -f "$prefix/.tarvel-prefix-ready" ]; then
        _wine_env_make_prefix "$prefix" || {
            echo "wine-env: could not make the prefix $prefix" >&2
            return 1
        }
    fi
    # The services the first wine call starts inherit its outputs; started here, detached, they do not keep
    # ctest's pipes open, and later wine calls find the server warm. The same holds for the virtual desktop:
    # its explorer closes it about a second after the last program on it ends, so each test would start a
    # new one that holds ctest's pipe for that second. One started here keeps the desktop for every test.
    wineserver -p >/dev/null 2>&1 || true  # fails when it already runs
    "$TARVEL_WINE" wineboot >/dev/null 2>&1 || true
    _wine_env_keep_desktop
    return 0
}

wine_env_stop() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    local state display pid
    state=$(_wine_env_state "$WINEPREFIX")
    if [ -f "$state" ]; then
        read -r display pid <"$state" || true
        if [ -n "${pid:-}" ]; then
            kill "$pid" 2>/dev/null || true
            # Gone before this returns, so that no one finds it still going.
            for _ in $(seq 1 50); do
                kill -0 "$pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
        rm -f "$state"
    fi
    # What comes after (another Wine, the packaged launcher) must not start programs with this loader.
    unset TARVEL_WINE
    if [ "${_wine_env_set_loader:-}" = yes ]; then
        unset WINELOADER _wine_env_set_loader
    fi
    return 0
}
