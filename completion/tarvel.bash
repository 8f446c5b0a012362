# Bash completion of tarvel: its commands, options, rows and --set fields. Bash cannot ask the program for
# them, so they are listed here; the command line's tests check the lists against the program.
# Installed by `cmake --install` into share/bash-completion/completions/tarvel; or: source this file.

_tarvel() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="slots heroes hero items item export import diff backups restore"
    local options="--game --json --set --dry-run --overwrite --force --original --help --version"
    local rows="amulet helm plate shield sword axe bow arrows ring1 ring2 bracelet1 bracelet2 inventory:"
    local heroFields="ClassName ClassID Level Money XP FreeXP Charisma Strength Dexterity Endurance Accuracy
        Fencing Identification Bargain Sorcery Smithy Construction BaseSH Poisoning Damage"
    local itemFields="Byte1 Byte2 Byte3 Byte4 Value5 Value6 Word7 Word8"

    # The command and the operands so far, options and their values left out.
    local command="" operands=0 i word
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --game | --set) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=$word; else ((operands++)); fi ;;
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
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        return
    fi
    case $command:$operands in
        slots:* ) ;;
        *:0) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur") ;;
        backups:* | restore:*) ;;
        heroes:* | diff:1) [[ $command == diff ]] && mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
        *:1) mapfile -t COMPREPLY < <(compgen -W "1 2 3 4 5 6 7 8 9 10" -- "$cur") ;;
        item:2 | export:2 | import:2)
            mapfile -t COMPREPLY < <(compgen -W "$rows" -- "$cur")
            [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == inventory: ]] && compopt -o nospace 2>/dev/null
            ;;
        export:3 | import:3) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
}
complete -F _tarvel tarvel
