# shellcheck shell=bash
# What the editor needs of a player's Wine prefix before it starts there, and what the player is told when
# something is missing. scripts/run.sh sources it from here, the launcher tarvel-editor of the Linux package
# from /usr/share/tarvel-editor/player-prefix.sh. It only looks: nothing in the prefix is made or changed.
#
#   player_game_folder PREFIX     prints the game's folder in PREFIX, the names found whatever their case as
#                                 Wine finds them; succeeds when the game's files (the slot index or a save)
#                                 are there
#   player_prefix_bits PREFIX     prints 32 for a prefix made with WINEARCH=win32, else 64
#   player_prefix_lacks_32bit PREFIX
#                                 succeeds when PREFIX is a 64-bit prefix made while 32-bit Wine was not
#                                 installed: its syswow64 holds no kernel32.dll
#   player_wine32 DIR             prints what 32-bit Wine does on this machine, DIR being where Debian puts
#                                 Wine's loaders (/usr/lib/wine): "yes" it runs; "no" it is installed but
#                                 the kernel runs no 32-bit code ("Exec format error"); "missing"
#   player_wine32_advice          prints the commands that install 32-bit Wine on this Debian
#   player_prefix_check PREFIX WINE32
#                                 with the game in PREFIX and 32-bit Wine as player_wine32 says: succeeds,
#                                 printing nothing, when the editor can start there; otherwise prints what
#                                 is wrong and what to do, and fails

player_game_path="drive_c/Program Files/Ulmarc/Tarvel"

# The entry of folder $1 named $2 in any case of its letters; the exact name first.
_player_entry() {
    local entry base wanted=${2,,}
    if [ -e "$1/$2" ]; then
        printf '%s/%s\n' "$1" "$2"
        return 0
    fi
    for entry in "$1"/*; do
        base=${entry##*/}
        if [ -e "$entry" ] && [ "${base,,}" = "$wanted" ]; then
            printf '%s\n' "$entry"
            return 0
        fi
    done
    return 1
}

player_game_folder() {
    local dir=$1 part name
    local IFS=/
    for part in $player_game_path; do
        dir=$(_player_entry "$dir" "$part") || return 1
        [ -d "$dir" ] || return 1
    done
    for name in TARVEL.SAV TARVEL.SA0 TARVEL.SA1 TARVEL.SA2 TARVEL.SA3 TARVEL.SA4 TARVEL.SA5 TARVEL.SA6 \
        TARVEL.SA7 TARVEL.SA8 TARVEL.SA9; do
        if _player_entry "$dir" "$name" >/dev/null; then
            printf '%s/\n' "$dir"
            return 0
        fi
    done
    return 1
}

# Wine writes the prefix's architecture into the head of system.reg when it makes the prefix.
player_prefix_bits() {
    if grep -q '^#arch=win32' "$1/system.reg" 2>/dev/null; then
        echo 32
    else
        echo 64
    fi
}

# Wine makes drive_c/windows/syswow64 in every new 64-bit prefix, with or without 32-bit Wine, and leaves
# it empty without it. A 32-bit prefix has no syswow64 and needs none.
player_prefix_lacks_32bit() {
    [ -d "$1/drive_c/windows/system32" ] && [ "$(player_prefix_bits "$1")" = 64 ] &&
        [ ! -f "$1/drive_c/windows/syswow64/kernel32.dll" ]
}

player_wine32() {
    if [ ! -x "$1/wine" ]; then
        echo missing
    elif "$1/wine" --version >/dev/null 2>&1; then
        echo yes
    else
        echo no
    fi
}

# The commands that install 32-bit Wine on Debian, for the advice.
player_wine32_advice() {
    if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] &&
        ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
        echo "    sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install wine32:i386"
    else
        echo "    sudo apt-get install wine32:i386"
    fi
}

player_prefix_check() {
    local prefix=$1 wine32=$2 game
    game=$(player_game_folder "$prefix") || game="$prefix/$player_game_path/"
    if [ "$(player_prefix_bits "$prefix")" = 32 ] && [ "$wine32" != yes ]; then
        echo "$prefix is a 32-bit Wine prefix, in which only 32-bit programs run,"
        if [ "$wine32" = no ]; then
            echo "and this machine's kernel runs no 32-bit code: 32-bit Wine is installed, but its loader does"
            echo "not start. Edit the saves on a machine that runs 32-bit programs (the game itself needs one"
            echo "too), or with the command line: tarvel --game \"$game\" slots"
        else
            echo "and 32-bit Wine is not installed. Install it, then start the editor again:"
            player_wine32_advice
        fi
        echo "Nothing was changed."
        return 1
    fi
    # Once 32-bit Wine is installed, Wine starts every program with the 32-bit loader, which fails in a prefix
    # made before with "could not load kernel32.dll"; wineboot does not mend the prefix. Where 32-bit Wine
    # does not run, the 64-bit editor runs in it with 64-bit Wine alone.
    if [ "$wine32" = yes ] && player_prefix_lacks_32bit "$prefix"; then
        echo "$prefix was made before 32-bit Wine was installed (its drive_c/windows/syswow64 holds no"
        echo "kernel32.dll), and Wine cannot start 32-bit programs in it now, the game's and the editor's."
        echo "Make the prefix afresh and install the game into it again (your saves are in"
        echo "$game); nothing was changed."
        return 1
    fi
    return 0
}
