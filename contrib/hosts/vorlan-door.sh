# Shared by the host wrappers (vorlan-synchronet, vorlan-wwiv, vorlan-mystic,
# vorlan-magicka): turns what a host passes into the editor's command line
# PORT RATE MINUTES IDLE, sets the line and the host settings, and starts
# the editor in place of the wrapper. Sourced by a wrapper, never run.
#
# Settings a sysop may give in the environment (all optional):
#   VORLAN_BIN          the editor (default: the installed one, else vorlan in PATH)
#   VORLAN_DIR          directory to run in, where VORLHELP.TXT and QVORLHLP.TXT
#                       are (default: the installed sample help files)
#   VORLAN_IDLE         inactivity allowance in seconds (default 300)
#   VORLAN_MINUTES      minutes to allow when the host tells no time left (default 60)
#   VORLAN_LINE_OPTIONS line options after the line's place (default vt; set
#                       it empty for none, or e.g. vt,utf8)
#   VORLAN_ABORT        default remove: every ending without a save removes
#                       the exchange file; set it empty to keep the file
#   VORLAN_OPTION_WORD  an option word such as -S; one that grants sysop
#                       access to every caller (an empty P[]) is refused

# make install writes the installed paths here.
VORLAN_BIN_DEFAULT=vorlan
VORLAN_DIR_DEFAULT=

vorlan_fail() {
    printf '%s: %s\n' "${0##*/}" "$1" >&2
    exit 1
}

# $1 as a decimal number (blanks and a CR trimmed, a sign allowed), else $2.
vorlan_int() {
    vd_v=$(printf '%s' "$1" | tr -d ' \t\r')
    vd_sign=
    case $vd_v in
        -*) vd_sign=-; vd_v=${vd_v#-} ;;
        +*) vd_v=${vd_v#+} ;;
    esac
    case $vd_v in
        '' | *[!0-9]*) printf '%s\n' "$2"; return ;;
    esac
    vd_v=${vd_v#"${vd_v%%[!0]*}"} # leading zeros would make sh read octal
    [ -n "$vd_v" ] || vd_v=0
    [ ${#vd_v} -le 9 ] || vd_v=999999999
    printf '%s%s\n' "$vd_sign" "$vd_v"
}

# $1 kept within $2 to $3.
vorlan_clamp() {
    if [ "$1" -lt "$2" ]; then
        echo "$2"
    elif [ "$1" -gt "$3" ]; then
        echo "$3"
    else
        echo "$1"
    fi
}

# Minutes for the editor from minutes left ($1): at least 1, at most 32767
# (the editor reads the number in 16 bits, and more would turn negative).
# Unknown: VORLAN_MINUTES, else 60.
vorlan_minutes() {
    vd_fallback=$(vorlan_int "${VORLAN_MINUTES-}" 60)
    vorlan_clamp "$(vorlan_int "$1" "$vd_fallback")" 1 32767
}

# Minutes from seconds left ($1), rounded down.
vorlan_minutes_from_seconds() {
    vd_s=$(vorlan_int "$1" '')
    if [ -z "$vd_s" ]; then
        vorlan_minutes ''
    else
        vorlan_minutes $((vd_s / 60))
    fi
}

# The rate for the editor from the host's ($1). Any rate the editor takes
# as remote; 0, none, or one beyond 16 bits (115200 would be read as 49664,
# and 65536 as local mode) gives 38400. The rate matters only on a serial
# device; a pty or a socket ignores it.
vorlan_rate() {
    vd_r=$(vorlan_int "$1" 0)
    if [ "$vd_r" -le 0 ] || [ "$vd_r" -gt 65535 ]; then
        echo 38400
    else
        echo "$vd_r"
    fi
}

# The file in directory $1 whose name is $2 regardless of case; $1/$2 when
# there is none.
vorlan_find() {
    vd_want=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]')
    for vd_f in "$1"/*; do
        [ -e "$vd_f" ] || continue
        vd_name=$(printf '%s' "${vd_f##*/}" | tr '[:lower:]' '[:upper:]')
        if [ "$vd_name" = "$vd_want" ]; then
            printf '%s\n' "$vd_f"
            return
        fi
    done
    printf '%s/%s\n' "$1" "$2"
}

# Line $2 of DOOR32.SYS in directory $1, without its CR; empty when absent.
vorlan_door32() {
    vd_f=$(vorlan_find "$1" DOOR32.SYS)
    [ -r "$vd_f" ] || return 0
    sed -n "${2}p" "$vd_f" | tr -d '\r'
}

# Starts the editor on the line at $1 (stdio or fd:N) with rate $2 and
# minutes $3. VORLAN_MSGTMP, when the wrapper set it, names the exchange
# file; otherwise it is MSGTMP in the directory the host started us in.
vorlan_start() {
    vd_options=${VORLAN_LINE_OPTIONS-vt}
    VORLAN_PORT1=$1${vd_options:+,$vd_options}
    export VORLAN_PORT1
    : "${VORLAN_ABORT=remove}"
    export VORLAN_ABORT
    [ -n "${VORLAN_MSGTMP-}" ] || VORLAN_MSGTMP=MSGTMP
    case $VORLAN_MSGTMP in
        /*) ;;
        *) VORLAN_MSGTMP=$(pwd)/$VORLAN_MSGTMP ;;
    esac
    export VORLAN_MSGTMP
    vd_idle=$(vorlan_clamp "$(vorlan_int "${VORLAN_IDLE-}" 300)" 1 32767)
    vd_dir=${VORLAN_DIR-$VORLAN_DIR_DEFAULT}
    if [ -n "$vd_dir" ]; then
        cd "$vd_dir" || vorlan_fail "cannot enter $vd_dir"
    fi
    vd_bin=${VORLAN_BIN:-$VORLAN_BIN_DEFAULT}
    vd_word=${VORLAN_OPTION_WORD-}
    case $vd_word in
        '') set -- 1 "$2" "$3" "$vd_idle" ;;
        *[Pp]\[\]* | *[Pp]\[) vorlan_fail "VORLAN_OPTION_WORD: an empty P[] would give every caller sysop access" ;;
        -*) set -- "$vd_word" 1 "$2" "$3" "$vd_idle" ;;
        *) vorlan_fail "VORLAN_OPTION_WORD must begin with -" ;;
    esac
    exec "$vd_bin" "$@"
}
