# Bash completion of tarvel: its commands, each command's own options, rows, --set fields and the copies in
# Backup. Bash cannot ask the program for the lists, so they are here; the command line's tests check them
# against the program's help and field tables.
# Installed by `cmake --install` into share/bash-completion/completions/tarvel; or: source this file.

# The copies of slot $2's save in the Backup folder of the game folder $1, by name.
_tarvel_copies() {
    local backup="$1/Backup" digit=$(($2 - 1)) path
    [[ -d $backup ]] || return
    (
        shopt -s nullglob nocaseglob
        for path in "$backup"/TARVEL.SA"$digit".*; do
            path=${path##*/}
            [[ $path == *.writing ]] || printf '%s\n' "$path"
        done
    )
}

_tarvel() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="slots heroes hero items item apply export import diff backups restore help"
    local options="--game --json --set --dry-run --overwrite --force --original --quiet --exit-code --wide --wait
        --help --version"
    # Each command's own options, as its usage line gives them, with --game and --help.
    local -A commandOptions=(
        [slots]="--quiet --json --game --help"
        [heroes]="--wide --quiet --json --game --help"
        [hero]="--set --dry-run --force --quiet --json --game --wait --help"
        [items]="--quiet --json --game --help"
        [item]="--set --dry-run --force --quiet --json --game --wait --help"
        [apply]="--dry-run --force --quiet --json --game --wait --help"
        [export]="--overwrite --dry-run --quiet --json --game --help"
        [import]="--dry-run --force --quiet --json --game --wait --help"
        [diff]="--original --exit-code --quiet --json --game --help"
        [backups]="--quiet --json --game --help"
        [restore]="--original --dry-run --quiet --json --game --wait --help"
        [help]="--help"
    )
    local rows="amulet helm plate shield sword axe bow arrows ring1 ring2 bracelet1 bracelet2 inventory:"
    local heroFields="ClassName ClassID Level Money XP FreeXP Charisma Strength Dexterity Endurance Accuracy
        Fencing Identification Bargain Sorcery Smithy Construction BaseSH Poisoning Damage"
    local itemFields="Byte1 Byte2 Byte3 Byte4 Value5 Value6 Word7 Word8"

    # The command and the operands so far, options and their values left out; the game folder.
    local command="" operands=0 slot="" i word
    local game="${WINEPREFIX:-$HOME/.wine}/drive_c/Program Files/Ulmarc/Tarvel"
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --game)
                ((i++))
                game=${COMP_WORDS[i]}
                ;;
            --game=*) game=${word#--game=} ;;
            --set | --wait) ((i++)) ;;
            -*) ;;
            *)
                if [[ -z $command ]]; then
                    command=$word
                else
                    ((operands == 0)) && slot=$word
                    ((operands++))
                fi
                ;;
        esac
    done

    case $prev in
        --game)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --set)
            local fields=$heroFields
            [[ $command == item ]] && fields=$itemFields
            mapfile -t COMPREPLY < <(compgen -S = -W "$fields" -- "$cur")
            compopt -o nospace 2>/dev/null
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        local own=$options
        [[ -n $command ]] && own=${commandOptions[$command]-}
        mapfile -t COMPREPLY < <(compgen -W "$own" -- "$cur")
        return
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi
    case $command:$operands in
        slots:*) ;;
        *:0) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur") ;;
        backups:*) ;;
        restore:1 | diff:1)
            [[ $slot =~ ^([1-9]|10)$ ]] && mapfile -t COMPREPLY < <(compgen -W "$(_tarvel_copies "$game" "$slot")" -- "$cur")
            [[ $command == diff ]] && mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
            ;;
        heroes:* | restore:* | diff:*) ;;
        apply:1) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        apply:*) ;;
        *:1) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur") ;;
        item:2 | export:2 | import:2)
            mapfile -t COMPREPLY < <(compgen -W "$rows" -- "$cur")
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == inventory: ]] && compopt -o nospace 2>/dev/null
            ;;
        export:3 | import:3) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}
complete -F _tarvel tarvel
