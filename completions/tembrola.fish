# fish completion for tembrola: commands, their options, calendar numbers and titles (read
# with "tembrola list" from the data folder named by -d, else the current folder), the
# date words where a date goes, and files where a FILE goes.

set -l commands list agenda search add delete change export import print create link sync unlink
set -l dates today tomorrow yesterday monday tuesday wednesday thursday friday saturday sunday

function __tembrola_calendars
    command -q tembrola; or return
    set -l tokens (commandline -opc)
    set -l folder
    set -l i (contains -i -- -d $tokens)
    and set folder -d $tokens[(math $i + 1)]
    set -l listing (tembrola $folder list 2>/dev/null)
    string replace -r -f '^([1-9])  (.*[^ ]) +[0-9?]+$' '$1\t$2' -- $listing
    string replace -r -f '^[1-9]  (.*[^ ]) +[0-9?]+$' '$1' -- $listing
end

# The number of operands after the command, options and their values left out.
function __tembrola_operands
    set -l tokens (commandline -opc)
    set -l count 0
    set -l seen 0
    set -l skip 0
    for token in $tokens[2..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        switch $token
            case -d --from --to --date --text --days --format --status --months --user --calendar
                set skip 1
            case '-*'
            case '*'
                if test $seen = 0
                    set seen 1
                else
                    set count (math $count + 1)
                end
        end
    end
    echo $count
end

complete -c tembrola -f
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -s d -r -a '(__fish_complete_directories)' -d 'data folder'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -l help -d 'show the help'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -l version -d 'show the version'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a list -d 'the calendars'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a agenda -d 'the coming entries'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a search -d 'entries holding a text'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a add -d 'add an entry'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a delete -d 'delete an entry'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a change -d 'change an entry'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a export -d 'a calendar as iCalendar'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a import -d 'events into a calendar'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a print -d 'months printed'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a create -d 'a new calendar'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a link -d 'link a calendar to CalDAV'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a sync -d 'sync linked calendars'
complete -c tembrola -n "not __fish_seen_subcommand_from $commands" -a unlink -d 'end a link'

complete -c tembrola -n '__fish_seen_subcommand_from agenda search import print' -l from -x -a "$dates" -d 'first day'
complete -c tembrola -n '__fish_seen_subcommand_from search' -l to -x -a "$dates" -d 'last day'
complete -c tembrola -n '__fish_seen_subcommand_from change' -l date -x -a "$dates" -d 'new date'
complete -c tembrola -n '__fish_seen_subcommand_from change' -l text -x -d 'new text'
complete -c tembrola -n '__fish_seen_subcommand_from delete' -l all -d 'every entry of that text'
complete -c tembrola -n '__fish_seen_subcommand_from agenda add' -l days -x -d 'number of days'
complete -c tembrola -n '__fish_seen_subcommand_from agenda search' -l format -x -a 'text json' -d 'output'
complete -c tembrola -n '__fish_seen_subcommand_from add change' -l status -x -a 'T P D W M' -d 'status letter'
complete -c tembrola -n '__fish_seen_subcommand_from add' -l weekends -d 'count weekend days'
complete -c tembrola -n '__fish_seen_subcommand_from print' -l months -x -d 'number of months'
complete -c tembrola -n '__fish_seen_subcommand_from link' -l user -x -d 'user name'
complete -c tembrola -n '__fish_seen_subcommand_from link create' -l calendar -x -d 'CalDAV calendar'
complete -c tembrola -n '__fish_seen_subcommand_from sync' -l force -d 'sync even when it deletes much'
complete -c tembrola -n '__fish_seen_subcommand_from sync' -l all -d 'every folder link recorded'

complete -c tembrola -n '__fish_seen_subcommand_from agenda sync' -a '(__tembrola_calendars)'
complete -c tembrola -n '__fish_seen_subcommand_from search; and test (__tembrola_operands) -ge 1' -a '(__tembrola_calendars)'
complete -c tembrola -n '__fish_seen_subcommand_from add delete change export import print link unlink; and test (__tembrola_operands) -eq 0' -a '(__tembrola_calendars)'
complete -c tembrola -n '__fish_seen_subcommand_from add delete change; and test (__tembrola_operands) -eq 1' -a "$dates"
complete -c tembrola -n '__fish_seen_subcommand_from export import print; and test (__tembrola_operands) -eq 1' -F
