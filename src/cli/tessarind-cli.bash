# bash completion for tessarind-cli: commands, their options, the categories of a record
# and file names where a command takes a file. Record names are not completed: they are
# only known after the login.
_tessarind_cli() {
    local cur prev command i
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="ls show search clip add edit rm generate export import merge"
    command=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        -*) ;;
        *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi
    local fields="--username --url --notes --pop3 --smtp --info1 --info2 --info3 --info4
                  --password-prompt --generate --length"
    local options="--help --password-stdin"
    case $command in
    show) options+=" --show-protected --attribute" ;;
    clip) options+=" --attribute" ;;
    add) options+=" $fields" ;;
    edit) options+=" --title $fields" ;;
    generate) options+=" --length" ;;
    export) options+=" --output" ;;
    esac
    case $prev in
    -a | --attribute)
        COMPREPLY=($(compgen -W "title username password url notes pop3 smtp info1 info2 info3 info4" -- "$cur"))
        return ;;
    -o | --output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return ;;
    -L | --length | -u | --username | --url | --notes | --pop3 | --smtp | --info[1-4] | -t | --title)
        return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
    ls) COMPREPLY=($(compgen -W "web email misc" -- "$cur")) ;;
    show | clip | add | edit | rm)
        compopt -o nospace 2>/dev/null
        COMPREPLY=($(compgen -W "web/ email/ misc/" -- "$cur")) ;;
    import | merge) COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -F _tessarind_cli tessarind-cli
