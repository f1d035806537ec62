# SPDX-License-Identifier: MIT
# bash completion for pellorin: options, connection types, bit rates, files for -f.
_pellorin() {
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case ${prev,,} in
        -f|--log-file|--support-bundle|--record)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        -c)
            COMPREPLY=($(compgen -W 'usb serial vcom' -- "$cur"))
            return
            ;;
        -b)
            COMPREPLY=($(compgen -W '57600 115200' -- "$cur"))
            return
            ;;
        -p)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8 9 10' -- "$cur"))
            return
            ;;
        --device | --journal)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
    esac
    COMPREPLY=($(compgen -W '-f -c -p -b -h --help --version --json -v --verbose -q --quiet
        --log-file --record --terminal --list --identify --device --all --plan --identity --wait --wait-count --fast-reconnect
        --support-bundle --station --station-report --journal --again' -- "$cur"))
}
complete -F _pellorin pellorin
