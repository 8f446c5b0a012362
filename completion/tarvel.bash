# Bash completion of tarvel: its commands, each command's own options, rows, --set fields, the heroes a save
# holds and the copies in Backup. The fixed lists are here; the command line's tests check them against the
# program's help and field tables. The heroes are the program's own count, asked of the tarvel being
# completed.
# Installed by `cmake --install` into share/bash-completion/completions/tarvel; or: source this file.

# The word $1 as the shell gives it to the program: its quotes and backslashes taken away, a ~ or ~USER in
# front made the home folder, and $NAME or ${NAME} the variable's value. Nothing in it is run.
_tarvel_dequote() {
    local word=$1 out="" quote="" c name i
    if [[ $word == \~ || $word == \~/* ]]; then
        out=$HOME
        word=${word:1}
    elif [[ $word =~ ^~([A-Za-z0-9_][A-Za-z0-9_.-]*)(/.*)?$ ]]; then
        name=$(getent passwd "${BASH_REMATCH[1]}" 2>/dev/null | cut -d: -f6)
        if [[ -n $name ]]; then
            out=$name
            word=${BASH_REMATCH[2]}
        fi
    fi
    for ((i = 0; i < ${#word}; i++)); do
        c=${word:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=""; else out+=$c; fi
            continue
        fi
        if [[ $c == '$' && ${word:i+1} =~ ^(\{([A-Za-z_][A-Za-z0-9_]*)\}|([A-Za-z_][A-Za-z0-9_]*)) ]]; then
            name=${BASH_REMATCH[2]}${BASH_REMATCH[3]}
            out+=${!name-}
            ((i += ${#BASH_REMATCH[1]}))
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=""
            elif [[ $c == "\\" && ${word:i+1:1} == [\"\\\$\`] ]]; then
                out+=${word:i+1:1}
                ((i++))
            else
                out+=$c
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == "\\" ]]; then
            out+=${word:i+1:1}
            ((i++))
        else
            out+=$c
        fi
    done
    printf '%s' "$out"
}

# The copies of slot $2's save in the Backup folder of the game folder $1: by name, and by number.
_tarvel_copies() {
    local backup="$1/Backup" digit=$(($2 - 1)) path
    [[ -d $backup ]] || return
    (
        shopt -s nullglob nocaseglob
        for path in "$backup"/TARVEL.SA"$digit".*; do
            path=${path##*/}
            [[ $path == *.writing ]] && continue
            printf '%s\n' "$path"
            [[ $path =~ \.0*([0-9]+)-[0-9]{8}-[0-9]{6}$ ]] && printf '%s\n' "${BASH_REMATCH[1]}"
        done
    )
}

# The heroes of slot $2's save, 1 to its hero count, as the program $1 reads them with the rest of the
# arguments (--game DIR, when it is given); 1 to 10 when there is no program to ask.
_tarvel_heroes() {
    local program=$1 slot=$2 count
    shift 2
    if [[ -z $(type -P -- "$program") ]]; then
        printf '%s\n' 1 2 3 4 5 6 7 8 9 10
        return
    fi
    count=$("$program" "$@" heroes "$slot" --json -q 2>/dev/null | sed -n 's/^  "HeroCount": \([0-9]*\),$/\1/p')
    [[ -n $count ]] && seq 1 "$count"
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

    # The command and the operands so far, options and their values left out; the game folder, and the
    # --game that gives it; whether --original stands for an operand.
    local command="" operands=0 slot="" original="" i word given=()
    local game="${TARVEL_GAME:-${WINEPREFIX:-$HOME/.wine}/drive_c/Program Files/Ulmarc/Tarvel}"
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --game)
                ((i++))
                game=$(_tarvel_dequote "${COMP_WORDS[i]}")
                given=(--game "$game")
                ;;
            --game=*)
                game=$(_tarvel_dequote "${word#--game=}")
                given=(--game "$game")
                ;;
            --original) original=1 ;;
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
        --wait) return ;;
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
    # --original stands for the copy: nothing follows it.
    [[ -n $original && ($command == diff || $command == restore) ]] && return
    case $command:$operands in
        help:0) mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
        slots:* | help:*) ;;
        *:0) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur") ;;
        backups:*) ;;
        restore:1 | diff:1)
            [[ $slot =~ ^([1-9]|10)$ ]] && mapfile -t COMPREPLY < <(compgen -W "$(_tarvel_copies "$game" "$slot")" -- "$cur")
            [[ $command == diff ]] && mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -f -- "$cur")
            ;;
        heroes:* | restore:* | diff:*) ;;
        apply:1) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        apply:*) ;;
        *:1)
            [[ $slot =~ ^([1-9]|10)$ ]] || return
            mapfile -t COMPREPLY < <(compgen -W "$(_tarvel_heroes "$(_tarvel_dequote "${COMP_WORDS[0]}")" "$slot" \
                "${given[@]}")" -- "$cur")
            ;;
        item:2 | export:2 | import:2)
            mapfile -t COMPREPLY < <(compgen -W "$rows" -- "$cur")
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == inventory: ]] && compopt -o nospace 2>/dev/null
            ;;
        export:3 | import:3) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}
complete -F _tarvel tarvel
