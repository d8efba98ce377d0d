# bash completion for keru. The commands and each command's options are read
# from keru's own --help, so that a new option is completed as soon as keru
# lists it; file names after -f, -o and --geo and as the operands of build,
# check, dump and diff; the states for keru city come from the data file keru
# would use (or the one named with -f), through keru --list-states.

_keru_words() {
    # The first word of keru --help's "  keru COMMAND ..." lines, or every
    # option that starts a line of keru COMMAND --help: a line may name
    # several ("  -f FILE, --geo GEO  as for distance"), up to the two
    # blanks before its description.
    local keru=$1
    shift
    "$keru" "$@" --help 2>/dev/null | while IFS= read -r line; do
        if (($# == 0)); then
            read -r first second _ <<<"$line"
            [[ $first == keru && $second =~ ^[a-z]+$ ]] && printf '%s\n' "$second"
        elif [[ $line =~ ^\ +(-[^ ].*) ]]; then
            local word names
            read -ra names <<<"${BASH_REMATCH[1]%%  *}"
            for word in "${names[@]}"; do
                [[ $word == -* ]] && printf '%s\n' "${word%,}"
            done
        fi
    done
}

_keru_files() {
    # One reply a line of compgen, as it is: a name with a blank stays one
    # word and a name with * or [ is not matched against the directory again.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_keru_dequoted() {
    # A word of the command line as the shell will read it, for the quoting
    # a typed file name has: a leading ~/, '...', "..." and backslashes. It
    # is never run or expanded otherwise.
    local word=$1 out= quote= ch i
    [[ $word == '~' || $word == '~/'* ]] && word=$HOME${word:1}
    for ((i = 0; i < ${#word}; i++)); do
        ch=${word:i:1}
        if [[ $quote == "'" ]]; then
            [[ $ch == "'" ]] && quote= || out+=$ch
        elif [[ $ch == '\' ]]; then
            # In double quotes a backslash escapes only $ ` " and itself.
            [[ $quote && ${word:i+1:1} != [\$\`\"\\] ]] && out+=$ch
            ((i++))
            out+=${word:i:1}
        elif [[ $ch == '"' ]]; then
            [[ $quote ]] && quote= || quote='"'
        elif [[ $ch == "'" && -z $quote ]]; then
            quote="'"
        else
            out+=$ch
        fi
    done
    printf '%s' "$out"
}

_keru() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local keru
    keru=$(_keru_dequoted "${COMP_WORDS[0]}")
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$(_keru_words "$keru") --help --version" -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]}
    case $prev in
    -f | -o | --geo)
        _keru_files "$cur"
        return
        ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_keru_words "$keru" "$command") --help" -- "$cur"))
        return
    fi
    case $command in
    build | check | dump | diff)
        _keru_files "$cur"
        ;;
    city)
        # The operand being completed, and the data file named with -f.
        local i operands=0 file=
        for ((i = 2; i < COMP_CWORD; i++)); do
            case ${COMP_WORDS[i]} in
            -f) file=$(_keru_dequoted "${COMP_WORDS[i + 1]}") && ((i++)) ;;
            -*) ;;
            *) ((operands++)) ;;
            esac
        done
        if ((operands == 0)); then
            local states
            states=$("$keru" --list-states ${file:+-f "$file"} 2>/dev/null)
            COMPREPLY=($(compgen -W "$states" -- "${cur^^}"))
        fi
        ;;
    esac
}

complete -F _keru keru
