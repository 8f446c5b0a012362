#!/usr/bin/env bash
# The launcher tarvel-editor as the package installs it (ROOT: the .deb unpacked), on Wine prefixes made for
# the test and with a Wine of the test's own, which writes down what it was asked to start and starts
# nothing. Each case says which prefix, which machine (what its 32-bit Wine does), the exit status, what
# Wine was asked to run (or nothing) and what the player is told; every case also checks that the prefix
# is as it was, and that a refusal shows the player the same text in a window as on standard error.
#
#   tests/package/launcher-checks.sh ROOT
set -euo pipefail
root=$(cd "${1:?usage: launcher-checks.sh ROOT}" && pwd)
launcher=$root/usr/bin/tarvel-editor
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- machines: the Wine loaders' folder as Debian lays it out -------------------------------------------
#   both        32-bit Wine installed, and it runs
#   no32kernel  32-bit Wine installed, but the kernel runs no 32-bit code
#   only64      no 32-bit Wine
make_wine() {
    local dir=$work/wine-$1
    mkdir -p "$dir"
    cat >"$dir/wine64" <<'EOF'
#!/bin/sh
echo "wine64 $* WINEPREFIX=$WINEPREFIX WINELOADER=${WINELOADER:-}" >>"$TEST_WINE_LOG"
EOF
    case $1 in
        both)
            cat >"$dir/wine" <<'EOF'
#!/bin/sh
if [ "$1" = --version ]; then echo wine-8.0; exit 0; fi
echo "wine $* WINEPREFIX=$WINEPREFIX WINELOADER=${WINELOADER:-}" >>"$TEST_WINE_LOG"
EOF
            ;;
        no32kernel)
            cat >"$dir/wine" <<'EOF'
#!/bin/sh
echo "$0: cannot execute binary file: Exec format error" >&2
exit 126
EOF
            ;;
        only64) ;;
    esac
    chmod +x "$dir"/*
}
for m in both no32kernel only64; do make_wine "$m"; done

# A window for the refusals, as zenity would show it: its text goes to a file.
mkdir -p "$work/bin"
cat >"$work/bin/zenity" <<'EOF'
#!/bin/sh
for a; do case $a in --text=*) printf '%s\n' "${a#--text=}" >>"$TEST_DIALOG" ;; esac; done
EOF
chmod +x "$work/bin/zenity"

# ---- prefixes ---------------------------------------------------------------------------------------------
#   none      no folder at all
#   64, 32    a prefix of that bitness, no game
#   nowow     a 64-bit prefix made before 32-bit Wine: syswow64 there but empty
#   +game     the game's index and two saves in drive_c/Program Files/Ulmarc/Tarvel/
#   +empty    that folder, without the game's files
#   +lower    the game's folder and saves in lower case, and no index
make_prefix() {
    local dir=$1 kind=${2%%+*} game=""
    [[ $2 == *+* ]] && game=${2#*+}
    [ "$kind" = none ] && return 0
    mkdir -p "$dir/drive_c/windows/system32"
    local arch=win64
    [ "$kind" = 32 ] && arch=win32
    printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=%s\n' "$arch" >"$dir/system.reg"
    printf 'kernel32' >"$dir/drive_c/windows/system32/kernel32.dll"
    case $kind in
        64) mkdir -p "$dir/drive_c/windows/syswow64" && printf 'kernel32' >"$dir/drive_c/windows/syswow64/kernel32.dll" ;;
        nowow) mkdir -p "$dir/drive_c/windows/syswow64" ;;
    esac
    local g="$dir/drive_c/Program Files/Ulmarc/Tarvel"
    case $game in
        game) mkdir -p "$g" && printf 'index' >"$g/TARVEL.SAV" && printf 'save0' >"$g/TARVEL.SA0" &&
            printf 'save3' >"$g/TARVEL.SA3" ;;
        empty) mkdir -p "$g" ;;
        lower) g="$dir/drive_c/program files/ulmarc/tarvel" && mkdir -p "$g" && printf 'save5' >"$g/tarvel.sa5" ;;
        "") ;;
    esac
}

# What a prefix holds: every entry's path, type, mode, size, time and content.
prefix_state() {
    [ -e "$1" ] || {
        echo absent
        return
    }
    (cd "$1" && find . -printf '%p %y %m %s %T@\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z |
        xargs -0 -r sha256sum)
}

# The machine field of a PE file's header: 014c for i386, 8664 for x86-64.
pe_machine() {
    local pe
    pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' '
}

exe32=$root/usr/lib/tarvel-editor/TarvelEditor.exe
exe64=$root/usr/lib/tarvel-editor/x64/TarvelEditor.exe

# name | prefix | machine | environment | exit | what Wine runs ("-": nothing) | what the player is told
# @P@ in the last two stands for the prefix's path.
cases=(
    "no prefix at all|none|both||1|-|There is no Wine prefix at @P@, so the game is not installed there"
    "a prefix without the game|64|both||1|-|The game is not installed in the Wine prefix @P@:.*@P@/drive_c/Program Files/Ulmarc/Tarvel/.*WINEPREFIX=/path/to/that/prefix tarvel-editor.*Nothing was changed"
    "the game's folder without its files|64+empty|both||1|-|The game is not installed in the Wine prefix @P@:.*no slot index TARVEL.SAV and no save"
    "the game in a 64-bit prefix|64+game|both||0|wine $exe32 WINEPREFIX=@P@ WINELOADER=$|"
    "the game in a 32-bit prefix|32+game|both||0|wine $exe32 WINEPREFIX=@P@ WINELOADER=$|"
    "names in lower case, saves without an index|64+lower|both||0|wine $exe32 WINEPREFIX=@P@ WINELOADER=$|"
    "a 32-bit prefix, a kernel without 32-bit code|32+game|no32kernel||1|-|@P@ is a 32-bit Wine prefix.*kernel runs no 32-bit code.*tarvel --game \"@P@/drive_c/Program Files/Ulmarc/Tarvel/\" slots.*Nothing was changed"
    "a 32-bit prefix, no 32-bit Wine|32+game|only64||1|-|@P@ is a 32-bit Wine prefix.*32-bit Wine is not installed.*apt-get install wine32:i386.*Nothing was changed"
    "a 64-bit prefix, a kernel without 32-bit code|64+game|no32kernel||0|wine64 $exe64 WINEPREFIX=@P@ WINELOADER=.*/wine-no32kernel/wine64$|"
    "a 64-bit prefix, no 32-bit Wine|64+game|only64||0|wine64 $exe64 WINEPREFIX=@P@ WINELOADER=.*/wine-only64/wine64$|"
    "made before 32-bit Wine: syswow64 without kernel32.dll|nowow+game|both||1|-|@P@ was made before 32-bit Wine was installed.*syswow64 holds no.*kernel32.dll.*your saves are in @P@/drive_c/Program Files/Ulmarc/Tarvel/\\); nothing was changed"
    "that prefix on a kernel without 32-bit code, where 64-bit Wine alone runs|nowow+game|no32kernel||0|wine64 $exe64 WINEPREFIX=@P@ |"
    "no display|64+game|both|DISPLAY=|1|-|there is no display to show the editor on"
    "without WINEPREFIX: ~/.wine|64+game|both|WINEPREFIX=|0|wine $exe32 WINEPREFIX=@P@ WINELOADER=$|"
)

failures=0
fail() {
    echo "FAIL: $1: $2"
    failures=$((failures + 1))
}

n=0
for row in "${cases[@]}"; do
    IFS='|' read -r name kind machine env want_exit want_wine want_told <<<"$row"
    n=$((n + 1))
    home=$work/home$n
    mkdir -p "$home"
    prefix=$work/prefix$n
    [ "$env" = WINEPREFIX= ] && prefix=$home/.wine
    make_prefix "$prefix" "$kind"
    before=$(prefix_state "$prefix")
    log=$work/wine$n.log dialog=$work/dialog$n.txt
    : >"$log"
    unset_vars=()
    case $env in
        DISPLAY=) unset_vars=(-u DISPLAY) ;;
        WINEPREFIX=) unset_vars=(-u WINEPREFIX) ;;
    esac
    vars=(HOME="$home" PATH="$work/bin:$PATH" TARVEL_WINE_DIR="$work/wine-$machine" TEST_WINE_LOG="$log"
        TEST_DIALOG="$dialog")
    [ "$env" = DISPLAY= ] || vars+=(DISPLAY=:99)
    [ "$env" = WINEPREFIX= ] || vars+=(WINEPREFIX="$prefix")
    set +e
    env "${unset_vars[@]}" "${vars[@]}" "$launcher" >"$work/out$n" 2>"$work/err$n" </dev/null
    status=$?
    set -e
    err=$(cat "$work/err$n")
    ran=$(cat "$log")

    [ "$status" = "$want_exit" ] || fail "$name" "exit $status, not $want_exit (stderr: $err)"
    if [ "$want_wine" = - ]; then
        [ -z "$ran" ] || fail "$name" "Wine was asked to run: $ran"
    else
        pattern=${want_wine//@P@/$prefix}
        if ! [[ $ran =~ ^$pattern ]] || [ "$(wc -l <"$log")" != 1 ]; then
            fail "$name" "Wine ran '$ran', not '$pattern'"
        else
            exe=${ran#* }
            exe=${exe%% *}
            want_machine=014c
            [[ $want_wine == wine64* ]] && want_machine=8664
            [ "$(pe_machine "$exe")" = "$want_machine" ] || fail "$name" "$exe is no PE file for machine $want_machine"
        fi
    fi
    if [ -n "$want_told" ]; then
        told=$(tr '\n' ' ' <"$work/err$n")
        [[ $told =~ ${want_told//@P@/$prefix} ]] || fail "$name" "told: $err"
    fi
    # A refusal shows its text in a window too, as the launcher runs here with no terminal; without a display
    # there is no window to show.
    if [ "$want_exit" = 1 ] && [ "$env" != DISPLAY= ]; then
        [ "$(cat "$dialog" 2>/dev/null)" = "${err#tarvel-editor: }" ] || fail "$name" "the window showed: $(cat "$dialog" 2>/dev/null)"
    elif [ -e "$dialog" ]; then
        fail "$name" "a window showed: $(cat "$dialog")"
    fi
    [ "$(prefix_state "$prefix")" = "$before" ] || fail "$name" "the prefix changed"
done

# The options.
version=$(sed -n 's/^Version: //p' "$root/DEBIAN/control" 2>/dev/null || true)
options=(
    "--help|0|^Usage: tarvel-editor \[--help \| --version\]"
    "-h|0|^Usage: tarvel-editor"
    "--version|0|^tarvel-editor ${version:-[0-9.]+}$"
    "--bogus|2|"
)
for row in "${options[@]}"; do
    IFS='|' read -r arg want_exit want_out <<<"$row"
    set +e
    out=$(env -u DISPLAY HOME="$work" TARVEL_WINE_DIR="$work/wine-both" TEST_WINE_LOG="$work/options.log" \
        "$launcher" "$arg" 2>"$work/options.err")
    status=$?
    set -e
    [ "$status" = "$want_exit" ] || fail "$arg" "exit $status, not $want_exit"
    [ -z "$want_out" ] || [[ $out =~ $want_out ]] || fail "$arg" "printed: $out"
    [ "$want_exit" != 2 ] || grep -q "unknown argument '$arg'" "$work/options.err" || fail "$arg" "no word of it"
done
[ ! -e "$work/options.log" ] || fail "options" "Wine was started"

total=$((${#cases[@]} + ${#options[@]}))
echo "launcher checks: $((total - failures)) of $total cases passed"
[ "$failures" -eq 0 ]
