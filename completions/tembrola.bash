# bash completion for tembrola: commands, their options, calendar numbers and titles (read
# with "tembrola list" from the data folder named by -d, else the current folder), the
# date words where a date goes, and files where a FILE goes.

# The calendars of the folder, one a line: the display numbers, then the titles.
_tembrola_calendars() {
    local listing
    listing=$(tembrola "${_tembrola_folder[@]}" list 2>/dev/null) || true
    [[ -n $listing ]] || return 0
    sed -E -n 's/^([1-9])  .*$/\1/p' <<<"$listing"
    sed -E -n 's/^[1-9]  (.*[^ ]) +[0-9?]+$/\1/p' <<<"$listing"
}

_tembrola() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="list agenda search add delete change export import print create link sync unlink"
    local dates="today tomorrow yesterday monday tuesday wednesday thursday friday saturday sunday"
    local -a _tembrola_folder=()

    # Find -d DIR and the command; count the operands typed after the command.
    local i word command="" operands=0 skip=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((skip)); then skip=0; continue; fi
        if [[ -z $command ]]; then
            case $word in
                -d) skip=1; _tembrola_folder=(-d "${COMP_WORDS[i + 1]/#\~/$HOME}") ;;
                -*) ;;
                *) command=$word ;;
            esac
            continue
        fi
        case $word in
            --from|--to|--date|--text|--days|--format|--status|--months|--user|--calendar) skip=1 ;;
            -*) ;;
            *) operands=$((operands + 1)) ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $prev == -d ]]; then
            COMPREPLY=($(compgen -d -- "$cur"))
        elif [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "-d --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return 0
    fi

    case $prev in
        --format) COMPREPLY=($(compgen -W "text json" -- "$cur")); return 0 ;;
        --status) COMPREPLY=($(compgen -W "T P D W M" -- "$cur")); return 0 ;;
        --from|--to|--date) COMPREPLY=($(compgen -W "$dates" -- "$cur")); return 0 ;;
        --text|--days|--months|--user|--calendar) return 0 ;;
    esac

    local options=""
    case $command in
        agenda) options="--from --days --format" ;;
        search) options="--from --to --format" ;;
        add) options="--status --days --weekends" ;;
        delete) options="--all" ;;
        change) options="--date --status --text" ;;
        import) options="--from" ;;
        print) options="--from --months" ;;
        link) options="--user --calendar" ;;
        sync) options="--all --force" ;;
        create) options="--calendar" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return 0
    fi

    # What the next operand is: a calendar, a file, or something to type.
    local wants=""
    case $command in
        agenda|sync) wants=calendar ;;
        search) ((operands >= 1)) && wants=calendar ;;
        add|delete|change) if ((operands == 0)); then wants=calendar; elif ((operands == 1)); then wants=date; fi ;;
        unlink|link) ((operands == 0)) && wants=calendar ;;
        export|import|print) if ((operands == 0)); then wants=calendar; elif ((operands == 1)); then wants=file; fi ;;
    esac
    if [[ $wants == calendar ]]; then
        local IFS=$'\n' calendar
        COMPREPLY=()
        for calendar in $(_tembrola_calendars); do
            [[ $calendar == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$calendar")")
        done
    elif [[ $wants == date ]]; then
        COMPREPLY=($(compgen -W "$dates" -- "$cur"))
    elif [[ $wants == file ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
    return 0
}
complete -F _tembrola tembrola
