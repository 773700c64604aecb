# Shared by the host wrappers (vorlan-synchronet, vorlan-wwiv, vorlan-mystic,
# vorlan-magicka): turns what a host passes into the editor's command line
# PORT RATE MINUTES IDLE, sets the line and the host settings, and starts
# the editor in place of the wrapper. Sourced by a wrapper from the path
# make install wrote into it, never run.
#
# Settings a sysop may give, in the settings file or in the environment (all
# optional):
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
# and any other VORLAN_ setting of the editor's own, which is passed on.
#
# The settings file is VORLAN_SETTINGS, an environment variable, else the one
# make install wrote below (none when the wrappers are not installed). It
# holds lines NAME=value for VORLAN_ names, blank lines and # comments; it is
# read as data, never run by the shell, and a value in a pair of double or
# single quotes loses them. A name set in the environment, even empty, wins
# over the same name in the file.
#
# The host's information files (MSGINF, DOOR32.SYS) are read only when each
# is a regular file of at most vd_info_max bytes, not a symbolic link: the
# host writes a short file there, and anything else was put in its place.
#
# A setting the wrapper cannot use, or a number that is not one, ends it
# with a message on standard error and exit code 1 before the editor starts:
# the host then takes the caller back to its menu instead of leaving a
# screen nobody writes to.

# make install writes the installed paths here.
VORLAN_BIN_DEFAULT=vorlan
VORLAN_DIR_DEFAULT=
VORLAN_SETTINGS_DEFAULT=

vd_info_max=4096
vd_cr=$(printf '\r')

vorlan_fail() {
    printf '%s: %s\n' "${0##*/}" "$1" >&2
    exit 1
}

# vd_n: $1 as a whole number (digits after an optional -, blanks and a CR
# around them dropped), or $2 when $1 is empty; anything else ends the
# wrapper, $3 saying what the number is. More than 9 digits are taken as
# 999999999, which sh still computes with.
vorlan_number() {
    vd_n=$1
    while :; do
        case $vd_n in
            [" 	$vd_cr"]*) vd_n=${vd_n#?} ;;
            *[" 	$vd_cr"]) vd_n=${vd_n%?} ;;
            *) break ;;
        esac
    done
    if [ -z "$vd_n" ]; then
        vd_n=$2
        return
    fi
    vd_sign=
    case $vd_n in
        -*) vd_sign=-; vd_n=${vd_n#-} ;;
    esac
    case $vd_n in
        '' | *[!0-9]*) vorlan_fail "$3: not a number: $1" ;;
    esac
    vd_n=${vd_n#"${vd_n%%[!0]*}"} # leading zeros would make sh read octal
    [ -n "$vd_n" ] || vd_n=0
    [ ${#vd_n} -le 9 ] || vd_n=999999999
    vd_n=$vd_sign$vd_n
}

# vd_n kept within $1 to $2.
vorlan_clamp() {
    if [ "$vd_n" -lt "$1" ]; then
        vd_n=$1
    elif [ "$vd_n" -gt "$2" ]; then
        vd_n=$2
    fi
}

# vd_minutes: the minutes for the editor from minutes left ($1, which $2
# names): at least 1, at most 32767 (the editor reads the number in 16
# bits, and more would turn negative). Not told ($1 empty): VORLAN_MINUTES,
# else 60.
vorlan_minutes() {
    vorlan_number "${VORLAN_MINUTES-}" 60 VORLAN_MINUTES
    vorlan_number "$1" "$vd_n" "$2"
    vorlan_clamp 1 32767
    vd_minutes=$vd_n
}

# vd_minutes from seconds left ($1, which $2 names), rounded down.
vorlan_minutes_from_seconds() {
    vorlan_number "$1" '' "$2"
    if [ -z "$vd_n" ]; then
        vorlan_minutes '' "$2"
    else
        vorlan_minutes $((vd_n / 60)) "$2"
    fi
}

# vd_rate: the rate for the editor from the host's ($1, which $2 names). Any
# rate the editor takes as remote; 0, none, or one beyond 16 bits (115200
# would be read as 49664, and 65536 as local mode) gives 38400. The rate
# matters only on a serial device; a pty or a socket ignores it.
vorlan_rate() {
    vorlan_number "$1" 0 "$2"
    case $vd_n in
        -*) vorlan_fail "$2: not a rate: $1" ;;
    esac
    if [ "$vd_n" -eq 0 ] || [ "$vd_n" -gt 65535 ]; then
        vd_rate=38400
    else
        vd_rate=$vd_n
    fi
}

# The file in directory $1 whose name is $2 regardless of case; $1/$2 when
# there is none.
vorlan_find() {
    vd_want=$(printf '%s' "$2" | tr '[:lower:]' '[:upper:]')
    for vd_f in "$1"/*; do
        [ -e "$vd_f" ] || [ -h "$vd_f" ] || continue
        vd_name=$(printf '%s' "${vd_f##*/}" | tr '[:lower:]' '[:upper:]')
        if [ "$vd_name" = "$vd_want" ]; then
            printf '%s\n' "$vd_f"
            return
        fi
    done
    printf '%s/%s\n' "$1" "$2"
}

# vd_rows: the caller's screen height from the host ($1, which $2 names): a
# number of rows the editor draws for, 16 to 200, else empty (0 is
# "unknown", as in telnet's window size).
vorlan_rows() {
    vorlan_number "$1" 0 "$2"
    case $vd_n in
        -*) vorlan_fail "$2: not a number of rows: $1" ;;
    esac
    vd_rows=
    if [ "$vd_n" -ge 16 ] && [ "$vd_n" -le 200 ]; then vd_rows=$vd_n; fi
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

# vd_fd: the socket descriptor the host passed ($1) for the line; fails
# unless it is a number naming an open socket. $2 says where the host
# passes it.
vorlan_socket() {
    case $1 in
        '' | *[!0-9]*) vorlan_fail "not a socket descriptor: $1 ($2)" ;;
    esac
    vorlan_number "$1" '' "$2"
    [ -S "/dev/fd/$vd_n" ] || vorlan_fail "descriptor $vd_n is no open socket ($2)"
    vd_fd=$vd_n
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

# vd_text: the host's information file named $2 in directory $1 (found
# regardless of case), "" when there is none. Anything but a regular file
# of at most vd_info_max bytes ends the wrapper: a FIFO would never end a
# read, a device never stop one, and a link make another file the host's.
vorlan_info() {
    vd_text=
    vd_f=$(vorlan_find "$1" "$2")
    [ ! -h "$vd_f" ] || vorlan_fail "$vd_f is a symbolic link, not the host's $2"
    [ -e "$vd_f" ] || return 0
    [ -f "$vd_f" ] || vorlan_fail "$vd_f is not a regular file, not the host's $2"
    [ -r "$vd_f" ] || vorlan_fail "cannot read $vd_f"
    vd_size=$(dd if="$vd_f" bs=$((vd_info_max + 1)) count=1 2>/dev/null | wc -c)
    [ $((vd_size)) -le "$vd_info_max" ] ||
        vorlan_fail "$vd_f has more than $vd_info_max bytes, not the host's $2"
    vd_text=$(dd if="$vd_f" bs="$vd_info_max" count=1 2>/dev/null)
}

# Reads the host's MSGINF and DOOR32.SYS in directory $1, each as vorlan_info
# allows, for vorlan_msginf and vorlan_door32.
vorlan_host_files() {
    vorlan_info "$1" MSGINF
    vd_msginf=$vd_text
    vorlan_info "$1" DOOR32.SYS
    vd_door32=$vd_text
}

# Line $2 of text $1, without its CR; empty when absent.
vorlan_text_line() {
    printf '%s\n' "$1" | sed -n "${2}p" | tr -d '\r'
}

# Line $1 of the host's MSGINF, and of its DOOR32.SYS (vorlan_host_files).
vorlan_msginf() {
    vorlan_text_line "$vd_msginf" "$1"
}
vorlan_door32() {
    vorlan_text_line "$vd_door32" "$1"
}

# Drafts the way the host can take them ($1: msgtmp, where the host keeps a
# draft itself; store, a directory of drafts), for the caller the host's
# files name: line 1 of MSGINF (who writes), else DOOR32.SYS's alias or real
# name. The sysop's own settings come first.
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
    if [ -z "${VORLAN_CALLER+set}" ]; then
        VORLAN_CALLER=$(vorlan_msginf 1)
        [ -n "$VORLAN_CALLER" ] || VORLAN_CALLER=$(vorlan_door32 7)
        [ -n "$VORLAN_CALLER" ] || VORLAN_CALLER=$(vorlan_door32 6)
    fi
    if [ -n "$VORLAN_CALLER" ]; then export VORLAN_CALLER; else unset VORLAN_CALLER; fi
}

# The extended keys, and quotes behind the initials of the author being
# answered, as line 2 of the host's MSGINF names them. The sysop's own
# settings come first; empty ones take either away.
vorlan_keys() {
    : "${VORLAN_KEYS=extended}"
    if [ -n "$VORLAN_KEYS" ]; then export VORLAN_KEYS; else unset VORLAN_KEYS; fi
    [ -n "${VORLAN_QUOTE_AUTHOR+set}" ] || VORLAN_QUOTE_AUTHOR=$(vorlan_msginf 2)
    if [ -n "${VORLAN_QUOTE_AUTHOR-}" ]; then
        export VORLAN_QUOTE_AUTHOR
    else
        unset VORLAN_QUOTE_AUTHOR
    fi
}

# The sysop's settings file, read as data: every VORLAN_ name in it is set
# and exported unless the environment set it already.
vorlan_settings() {
    vd_file=${VORLAN_SETTINGS-$VORLAN_SETTINGS_DEFAULT}
    [ -n "$vd_file" ] || return 0
    if [ ! -e "$vd_file" ]; then
        # The installed file may have been taken away; one named is wanted.
        [ -z "${VORLAN_SETTINGS-}" ] || vorlan_fail "VORLAN_SETTINGS: no file $vd_file"
        return 0
    fi
    [ -f "$vd_file" ] || vorlan_fail "settings: $vd_file is not a regular file"
    [ -r "$vd_file" ] || vorlan_fail "settings: cannot read $vd_file"
    vd_number=0
    vd_from_file=' '
    while IFS= read -r vd_line || [ -n "$vd_line" ]; do
        vd_number=$((vd_number + 1))
        vd_line=${vd_line%"$vd_cr"}
        case $vd_line in
            '' | '#'*) continue ;;
            VORLAN_SETTINGS=*) vorlan_fail "$vd_file line $vd_number: VORLAN_SETTINGS names this file" ;;
            VORLAN_?*=*) ;;
            *) vorlan_fail "$vd_file line $vd_number: not NAME=value of a VORLAN_ setting" ;;
        esac
        vd_name=${vd_line%%=*}
        case $vd_name in
            *[!ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_]*)
                vorlan_fail "$vd_file line $vd_number: no setting $vd_name" ;;
        esac
        vd_value=${vd_line#*=}
        case $vd_value in
            \"*\" | \'*\')
                vd_value=${vd_value#?}
                vd_value=${vd_value%?}
                ;;
        esac
        # The name is checked above: eval sees only capitals, digits and _.
        eval "vd_set=\${$vd_name+set}"
        case $vd_from_file in
            *" $vd_name "*) ;;
            *) [ -z "$vd_set" ] || continue ;;
        esac
        vd_from_file="$vd_from_file$vd_name "
        export "$vd_name=$vd_value"
    done <"$vd_file"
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
    vorlan_number "${VORLAN_IDLE-}" 300 VORLAN_IDLE
    vorlan_clamp 1 32767
    vd_idle=$vd_n
    vd_dir=${VORLAN_DIR-$VORLAN_DIR_DEFAULT}
    if [ -n "$vd_dir" ]; then
        cd "$vd_dir" || vorlan_fail "cannot enter $vd_dir"
    fi
    vd_bin=${VORLAN_BIN:-$VORLAN_BIN_DEFAULT}
    case $vd_bin in
        */*) [ -f "$vd_bin" ] && [ -x "$vd_bin" ] || vorlan_fail "no program $vd_bin (VORLAN_BIN)" ;;
        *) command -v "$vd_bin" >/dev/null 2>&1 || vorlan_fail "no program $vd_bin in PATH (VORLAN_BIN)" ;;
    esac
    vd_word=${VORLAN_OPTION_WORD-}
    case $vd_word in
        '') set -- 1 "$2" "$3" "$vd_idle" ;;
        *[Pp]\[\]* | *[Pp]\[) vorlan_fail "VORLAN_OPTION_WORD: an empty P[] would give every caller sysop access" ;;
        -*) set -- "$vd_word" 1 "$2" "$3" "$vd_idle" ;;
        *) vorlan_fail "VORLAN_OPTION_WORD must begin with -" ;;
    esac
    exec "$vd_bin" "$@"
}

vorlan_settings
