# Shared by the host wrappers (vorlan-synchronet, vorlan-wwiv, vorlan-mystic,
# vorlan-magicka): turns what a host passes into the editor's command line
# PORT RATE MINUTES IDLE, sets the line and the host settings, and starts
# the editor in place of the wrapper. Sourced by a wrapper, never run.
#
# Settings a sysop may give in the environment (all optional):
#   VORLAN_BIN          the editor (default: the installed one, else vorlan in PATH)
#   VORLAN_DIR          directory to run in, where VORLHELP.TXT, QVORLHLP.TXT and
#                       XVORLHLP.TXT are (default: the installed sample help files)
#   VORLAN_IDLE         inactivity allowance in seconds (default 300)
#   VORLAN_MINUTES      minutes to allow when the host tells no time left (default 60)
#   VORLAN_LINE_OPTIONS line options for the caller's terminal, added to those
#                       the host's line needs (telnet, crlf), which the wrapper
#                       sets itself: vt or bbs, utf8 and lean (default vt; set
#                       it empty for none, or e.g. bbs,utf8)
#   VORLAN_ABORT        default remove: every ending without a save removes
#                       the exchange file; set it empty to keep the file
#   VORLAN_OPTION_WORD  an option word such as -S; one that grants sysop
#                       access to every caller (an empty P[]) is refused
#   VORLAN_ROWS         the caller's screen height, for every caller: it wins
#                       over the height the host passes (which the wrapper
#                       hands on as VORLAN_HOST_ROWS) and the one the line
#                       tells
#   VORLAN_CHARSET      the callers' character set: utf-8, cp437, us-ascii,
#                       or auto (learnt from each caller's own bytes); default
#                       what the host tells, else auto where the host converts
#                       no character set; set it empty for the line options
#                       alone
#   VORLAN_DRAFTS       where an unsaved message goes when the call is lost:
#                       msgtmp (Synchronet's default, which keeps it as its own
#                       draft), or a directory of drafts (the other hosts'
#                       default: $HOME/.vorlan-drafts); set it empty for none
#   VORLAN_CALLER       whose draft it is (default: line 1 of the host's MSGINF,
#                       else the user name of DOOR32.SYS)
#   VORLAN_WARN         seconds before an allowance runs out when row 1 warns
#                       the caller (default 60; empty for no warning)
#   VORLAN_KEYS         extended (the default): undo, reformat, blocks, replace
#                       and the other extended keys; set it empty for the
#                       standard keys alone
#   VORLAN_QUOTE_AUTHOR whose initials go before quoted lines (default: line 2
#                       of the host's MSGINF, the author being answered); set
#                       it empty for quotes as the host wrote them
#
# A setting the wrapper cannot use ends it with a message on standard error
# and exit code 1 before the editor starts: the host then takes the caller
# back to its menu instead of leaving a screen nobody writes to.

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

# The caller's screen height from the host ($1): a number of rows the
# editor draws for, 16 to 200, else empty (0 is "unknown", as in telnet's
# window size).
vorlan_rows() {
    vd_rows=$(vorlan_int "$1" 0)
    if [ "$vd_rows" -ge 16 ] && [ "$vd_rows" -le 200 ]; then echo "$vd_rows"; fi
}

# The caller's character set as the host tells it ($1), else auto: the
# caller's own bytes tell. The sysop's VORLAN_CHARSET comes first; empty
# leaves it to the line options.
vorlan_charset() {
    : "${VORLAN_CHARSET=$1}"
    if [ -n "$VORLAN_CHARSET" ]; then export VORLAN_CHARSET; else unset VORLAN_CHARSET; fi
}

# For a host that converts no character set: the line option that makes the
# editor itself send UTF-8 to the callers VORLAN_CHARSET finds speaking it
# (",utf8", or nothing when there is no VORLAN_CHARSET or the sysop's line
# options have utf8 already).
vorlan_encodes() {
    [ -n "${VORLAN_CHARSET-}" ] || return 0
    case ,${VORLAN_LINE_OPTIONS-vt}, in
        *,[Uu][Tt][Ff]8,*) ;;
        *) echo ,utf8 ;;
    esac
}

# The host converts both ways itself ($1 says where): no character set of
# the caller's is the editor's business.
vorlan_no_charset() {
    case ${VORLAN_CHARSET-} in
        '' | [Cc][Pp]437 | [Uu][Ss]-[Aa][Ss][Cc][Ii][Ii]) ;;
        *) vorlan_fail "VORLAN_CHARSET: none here, $1" ;;
    esac
}

# The socket descriptor the host passed ($1) for the line; fails unless it is
# a number naming an open socket. $2 says where the host passes it.
vorlan_socket() {
    vd_fd=$(vorlan_int "$1" '')
    case $vd_fd in
        '' | -*) vorlan_fail "not a socket descriptor: $1 ($2)" ;;
    esac
    [ -S "/dev/fd/$vd_fd" ] || vorlan_fail "descriptor $vd_fd is no open socket ($2)"
    echo "$vd_fd"
}

# The host hands the caller over on a pseudo-terminal in this mode: standard
# input that is none means the host is set to another mode ($1 says which).
vorlan_need_terminal() {
    [ -t 0 ] || vorlan_fail "standard input is not a terminal: $1"
}

# The host converts between the caller's character set and code page 437
# itself ($1 says where): the editor must not convert as well.
vorlan_no_utf8() {
    case ,${VORLAN_LINE_OPTIONS-}, in
        *,[Uu][Tt][Ff]8,*) vorlan_fail "VORLAN_LINE_OPTIONS: no utf8 here, $1" ;;
    esac
}

# The caller, as the host's information files in directory $1 name them:
# line 1 of MSGINF (who writes), else DOOR32.SYS's alias or real name.
vorlan_caller() {
    vd_f=$(vorlan_find "$1" MSGINF)
    if [ -r "$vd_f" ]; then
        vd_who=$(sed -n 1p "$vd_f" | tr -d '\r')
        if [ -n "$vd_who" ]; then printf '%s\n' "$vd_who"; return; fi
    fi
    vd_who=$(vorlan_door32 "$1" 7)
    [ -n "$vd_who" ] || vd_who=$(vorlan_door32 "$1" 6)
    printf '%s\n' "$vd_who"
}

# Drafts the way the host can take them ($1: msgtmp, where the host keeps a
# draft itself; store, a directory of drafts), for the caller named in the
# host's files in directory $2. The sysop's own settings come first.
vorlan_drafts() {
    if [ -z "${VORLAN_DRAFTS+set}" ]; then
        case $1 in
            msgtmp) VORLAN_DRAFTS=msgtmp ;;
            *) [ -n "${HOME-}" ] && [ -d "$HOME" ] && VORLAN_DRAFTS=$HOME/.vorlan-drafts ;;
        esac
    fi
    if [ -z "${VORLAN_DRAFTS-}" ]; then
        unset VORLAN_DRAFTS
        return
    fi
    export VORLAN_DRAFTS
    [ -n "${VORLAN_CALLER+set}" ] || VORLAN_CALLER=$(vorlan_caller "$2")
    if [ -n "$VORLAN_CALLER" ]; then export VORLAN_CALLER; else unset VORLAN_CALLER; fi
}

# The extended keys, and quotes behind the initials of the author being
# answered, as line 2 of the host's MSGINF in directory $1 names them. The
# sysop's own settings come first; empty ones take either away.
vorlan_keys() {
    : "${VORLAN_KEYS=extended}"
    if [ -n "$VORLAN_KEYS" ]; then export VORLAN_KEYS; else unset VORLAN_KEYS; fi
    if [ -z "${VORLAN_QUOTE_AUTHOR+set}" ]; then
        vd_f=$(vorlan_find "$1" MSGINF)
        if [ -r "$vd_f" ]; then VORLAN_QUOTE_AUTHOR=$(sed -n 2p "$vd_f" | tr -d '\r'); fi
    fi
    if [ -n "${VORLAN_QUOTE_AUTHOR-}" ]; then
        export VORLAN_QUOTE_AUTHOR
    else
        unset VORLAN_QUOTE_AUTHOR
    fi
}

# Line $2 of DOOR32.SYS in directory $1, without its CR; empty when absent.
vorlan_door32() {
    vd_f=$(vorlan_find "$1" DOOR32.SYS)
    [ -r "$vd_f" ] || return 0
    sed -n "${2}p" "$vd_f" | tr -d '\r'
}

# Starts the editor on the line at $1 (stdio or fd:N, with the options the
# host's line needs) with rate $2, minutes $3 and, when the host passed
# them, the caller's rows $4 (VORLAN_HOST_ROWS: the caller's own terminal,
# where the line tells its size, and the sysop's VORLAN_ROWS come first).
# VORLAN_MSGTMP, when the wrapper set it, names the exchange file;
# otherwise it is MSGTMP in the directory the host started us in.
vorlan_start() {
    vd_options=${VORLAN_LINE_OPTIONS-vt}
    vd_rest=$vd_options,
    while [ -n "$vd_rest" ]; do
        vd_option=${vd_rest%%,*}
        vd_rest=${vd_rest#*,}
        case $vd_option in
            '' | [Vv][Tt] | [Bb][Bb][Ss] | [Uu][Tt][Ff]8 | [Ll][Ee][Aa][Nn]) ;;
            [Tt][Ee][Ll][Nn][Ee][Tt] | [Cc][Rr][Ll][Ff])
                vorlan_fail "VORLAN_LINE_OPTIONS: $vd_option is set by the wrapper from the host's mode" ;;
            *) vorlan_fail "VORLAN_LINE_OPTIONS: no line option $vd_option (vt, bbs, utf8, lean)" ;;
        esac
    done
    VORLAN_PORT1=$1${vd_options:+,$vd_options}
    export VORLAN_PORT1
    if [ -n "${4-}" ]; then
        VORLAN_HOST_ROWS=$4
        export VORLAN_HOST_ROWS
    fi
    : "${VORLAN_ABORT=remove}"
    export VORLAN_ABORT
    : "${VORLAN_WARN=60}"
    if [ -n "$VORLAN_WARN" ]; then export VORLAN_WARN; else unset VORLAN_WARN; fi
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
