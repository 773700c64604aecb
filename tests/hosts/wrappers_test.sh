#!/bin/sh
# The host wrappers' arguments: each wrapper runs with what its host passes,
# on the line the host hands it (a pseudo-terminal, a socket, or neither),
# and a fake editor that records its command line, its environment and its
# directory. Every case compares the whole record.
#
#   wrappers_test.sh CONTRIB_HOSTS_DIR LINE_FOR
set -u
hosts=$(cd "${1:?usage: wrappers_test.sh CONTRIB_HOSTS_DIR LINE_FOR}" && pwd) || exit 1
line_for=${2:?usage: wrappers_test.sh CONTRIB_HOSTS_DIR LINE_FOR}
case $line_for in /*) ;; *) line_for=$(pwd)/$line_for ;; esac
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-wrappers.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

fake=$work/fake-vorlan
cat >"$fake" <<'FAKE'
#!/bin/sh
{
    echo "args: $*"
    echo "line: ${VORLAN_PORT1-(unset)}"
    echo "msgtmp: ${VORLAN_MSGTMP-(unset)}"
    echo "rows: ${VORLAN_ROWS-(unset)}"
    echo "host rows: ${VORLAN_HOST_ROWS-(unset)}"
    echo "charset: ${VORLAN_CHARSET-(unset)}"
    echo "abort: ${VORLAN_ABORT-(unset)}"
    echo "drafts: ${VORLAN_DRAFTS-(unset)}"
    echo "caller: ${VORLAN_CALLER-(unset)}"
    echo "warn: ${VORLAN_WARN-(unset)}"
    echo "keys: ${VORLAN_KEYS-(unset)}"
    echo "author: ${VORLAN_QUOTE_AUTHOR-(unset)}"
    echo "dir: $(pwd)"
    echo "pid: $$"
} >"$VORLAN_TEST_RECORD"
FAKE
chmod +x "$fake"

# Node directories as the hosts leave them.
mkdir -p "$work/home" "$work/sbbs/node1" "$work/sbbs/node2" "$work/wwiv/temp" "$work/mystic/temp2" "$work/mystic/temp3" \
    "$work/mystic/temp4" "$work/magicka/node3" "$work/magicka/node4" "$work/help"
printf '2\r\n5\r\n115200\r\nMystic 1.12\r\n1\r\nJo Caller\r\njo\r\n20\r\n37\r\n1\r\n2\r\n' \
    >"$work/mystic/temp2/DOOR32.SYS"
printf 'quoted\n' >"$work/mystic/temp4/MsgTmp"
printf '2\r\n0\r\n30000\r\nMystic 1.12\r\n1\r\nJo Caller\r\njo\r\n20\r\n12\r\n1\r\n4\r\n' \
    >"$work/mystic/temp4/door32.sys"
printf '2\r\n7\r\n38400\r\nMagicka\r\n1\r\nJo Caller\r\njo\r\n20\r\n22\r\n1\r\n3\r\n' \
    >"$work/magicka/node3/door32.sys"
printf '2\n7\n0\nMagicka\n1\nJo\njo\n20\n0045\n1\n4\n' >"$work/magicka/node4/Door32.Sys"
printf 'quoted\r\n' >"$work/wwiv/temp/msgtmp"
printf 'Al Writer\r\nSysop\r\nRe: hello\r\n1\r\nGeneral\r\nNO\r\n\r\nCP437\r\n' \
    >"$work/sbbs/node2/MSGINF"
printf 'Wanda Caller\nAl Writer\nRe: hi\n' >"$work/wwiv/temp/msginf"

# case NAME EXPECTED_STATUS EXPECTED_RECORD LINE [VAR=VALUE ...] WRAPPER ARGS...
# LINE is what the host hands over: -- standard input on a pseudo-terminal,
# --none neither, --socket=N a socket on descriptor N (and no terminal).
# Runs in $work/sbbs/node1 unless CASE_DIR says otherwise. An expected
# record of "-" means the editor must not have been started.
case_() {
    name=$1 want_status=$2 want=$3
    case $4 in
        --) line=pty ;;
        --none) line=none ;;
        --socket=*) line="socket ${4#--socket=}" ;;
    esac
    shift 4
    record=$work/record
    rm -f "$record"
    (
        cd "${CASE_DIR:-$work/sbbs/node1}" || exit 99
        # shellcheck disable=SC2086
        # A wrapper that hangs fails the case instead of the whole test.
        exec timeout 60 "$line_for" $line env -u VORLAN_MSGTMP -u VORLAN_ABORT \
            -u VORLAN_LINE_OPTIONS -u VORLAN_IDLE -u VORLAN_MINUTES -u VORLAN_OPTION_WORD \
            -u VORLAN_DIR -u VORLAN_MAGICKA_PATH -u VORLAN_MAGICKA_MODE -u VORLAN_ROWS \
            -u VORLAN_HOST_ROWS -u VORLAN_CHARSET -u VORLAN_DRAFTS -u VORLAN_CALLER -u VORLAN_WARN \
            -u VORLAN_KEYS -u VORLAN_QUOTE_AUTHOR -u VORLAN_SETTINGS HOME="$work/home" \
            VORLAN_HOSTS_LIBRARY="$hosts/vorlan-door.sh" \
            VORLAN_BIN="$fake" VORLAN_TEST_RECORD="$record" "$@"
    ) >/dev/null 2>"$work/stderr"
    status=$?
    if [ -f "$record" ]; then got=$(grep -v '^pid: ' "$record"); else got=-; fi
    if [ "$status" != "$want_status" ] || [ "$got" != "$want" ]; then
        failures=$((failures + 1))
        printf 'FAIL %s\n  status %s, wanted %s\n  got:\n%s\n  wanted:\n%s\n  stderr: %s\n' \
            "$name" "$status" "$want_status" "$got" "$want" "$(cat "$work/stderr")"
    elif [ "$want_status" != 0 ] && ! grep -q . "$work/stderr"; then
        failures=$((failures + 1))
        printf 'FAIL %s\n  refused without a word on standard error\n' "$name"
    else
        printf 'ok   %s\n' "$name"
    fi
}

# expect ARGS LINE MSGTMP [HOST_ROWS [ABORT [DIR]]]: the record of a started
# editor; the sysop's rows, the character set, the drafts, the caller, the
# warning, the keys and the quote author as ROWS, CHARSET, DRAFTS, CALLER,
# WARN, KEYS and AUTHOR say (Synchronet's defaults unless set).
expect() {
    printf 'args: %s\nline: %s\nmsgtmp: %s\nrows: %s\nhost rows: %s\ncharset: %s\nabort: %s\ndrafts: %s\ncaller: %s\nwarn: %s\nkeys: %s\nauthor: %s\ndir: %s' \
        "$1" "$2" "$3" "${ROWS-(unset)}" "${4-(unset)}" "${CHARSET-auto}" "${5-remove}" \
        "${DRAFTS-msgtmp}" "${CALLER-(unset)}" "${WARN-60}" "${KEYS-extended}" "${AUTHOR-(unset)}" \
        "${6-$work/sbbs/node1}"
}

S=$hosts/vorlan-synchronet
W=$hosts/vorlan-wwiv
M=$hosts/vorlan-mystic
K=$hosts/vorlan-magicka
N1=$work/sbbs/node1
WT=$work/wwiv/temp
T2=$work/mystic/temp2
K3=$work/magicka/node3

# Every calling shape of the hosts, with what the wrapper makes of it: the
# line and its options, the exchange file, minutes and rate (the editor's
# arguments), the rows.
case_ "synchronet %f %T %R" 0 "$(expect "1 38400 59 300" stdio,vt "$N1/MSGTMP" 24)" -- \
    "$S" "$N1/MSGTMP" 3599 24
case_ "synchronet %f %T (before the rows)" 0 "$(expect "1 38400 59 300" stdio,vt "$N1/MSGTMP")" \
    -- "$S" "$N1/MSGTMP" 3599
STORE=$work/home/.vorlan-drafts
DRAFTS=$STORE CALLER="Wanda Caller" AUTHOR="Al Writer"
CASE_DIR=$WT
case_ "wwiv %1 %T %H %3, Use STDIO: No" 0 \
    "$(expect "1 38400 45 300" fd:7,telnet,utf8,vt "$WT/msgtmp" 25 remove "$WT")" --socket=7 \
    "$W" "$WT/msgtmp" 45 7 25
case_ "wwiv %1 %T %H (before the rows)" 0 \
    "$(expect "1 38400 45 300" fd:7,telnet,utf8,vt "$WT/msgtmp" "(unset)" remove "$WT")" --socket=7 \
    "$W" "$WT/msgtmp" 45 7
case_ "wwiv %1 %T stdio %3, Use STDIO: Yes" 0 \
    "$(expect "1 38400 45 300" stdio,crlf,utf8,vt "$WT/msgtmp" 25 remove "$WT")" -- \
    "$W" "$WT/msgtmp" 45 stdio 25
case_ "wwiv %1 %T (before the socket and rows)" 0 \
    "$(expect "1 38400 45 300" stdio,crlf,utf8,vt "$WT/msgtmp" "(unset)" remove "$WT")" -- \
    "$W" "$WT/msgtmp" 45
unset CASE_DIR AUTHOR
CALLER=jo CHARSET="(unset)"
case_ "mystic %P %T" 0 "$(expect "1 38400 37 300" stdio,vt "$T2/msgtmp")" -- "$M" "$T2" 37
CASE_DIR=$work/magicka
case_ "magicka NODE SOCKET, External Editor Stdio = true" 0 \
    "$(expect "1 38400 22 300" stdio,vt "$K3/MSGTMP" 24 remove "$work/magicka")" -- "$K" 3 7
case_ "magicka NODE 1 for an SSH caller, Stdio = true" 0 \
    "$(expect "1 38400 22 300" stdio,vt "$K3/MSGTMP" "(unset)" remove "$work/magicka")" -- \
    "$K" 3 1
case_ "magicka NODE SOCKET, Stdio = false" 0 \
    "$(CHARSET=auto expect "1 38400 22 300" fd:7,telnet,utf8,vt "$K3/MSGTMP" "(unset)" remove "$work/magicka")" \
    --socket=7 VORLAN_MAGICKA_MODE=socket "$K" 3 7
unset CASE_DIR DRAFTS CALLER CHARSET

# Synchronet: seconds left become minutes, rounded down, 1 to 32767.
case_ "sbbs: 30 seconds still give a minute" 0 "$(expect "1 38400 1 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 30
case_ "sbbs: no time left" 0 "$(expect "1 38400 1 300" stdio,vt "$N1/MSGTMP")" -- "$S" "$N1/MSGTMP" 0
case_ "sbbs: unlimited time is capped at 32767 minutes" 0 \
    "$(expect "1 38400 32767 300" stdio,vt "$N1/MSGTMP")" -- "$S" "$N1/MSGTMP" 4294967295
case_ "sbbs: rows 0 are unknown" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 600 0
case_ "sbbs: rows the editor cannot draw for are none" 0 \
    "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- "$S" "$N1/MSGTMP" 600 999
case_ "sbbs %f %T %R %>, a UTF-8 caller" 0 \
    "$(CHARSET=utf-8 expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" 50)" -- \
    "$S" "$N1/MSGTMP" 600 50 utf-8
case_ "sbbs %f %T %R %>, a US-ASCII caller" 0 \
    "$(CHARSET=us-ascii expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" 24)" -- \
    "$S" "$N1/MSGTMP" 600 24 us-ascii
case_ "sbbs: %> not expanded by an older version" 0 \
    "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" 24)" -- "$S" "$N1/MSGTMP" 600 24 "%>"
case_ "sbbs: the sysop's character set comes first" 0 \
    "$(CHARSET=cp437 expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" 24)" -- \
    VORLAN_CHARSET=cp437 "$S" "$N1/MSGTMP" 600 24 utf-8
case_ "sbbs: none, the line options alone" 0 \
    "$(CHARSET="(unset)" expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" 24)" -- \
    VORLAN_CHARSET= "$S" "$N1/MSGTMP" 600 24 utf-8
case_ "sbbs: relative file is made absolute" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/msgtmp")" -- \
    "$S" msgtmp 600
case_ "sbbs: a directory holds MSGTMP" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1" 600
case_ "sbbs: too few arguments" 1 - -- "$S" "$N1/MSGTMP"
case_ "sbbs: too many arguments" 1 - -- "$S" "$N1/MSGTMP" 600 24 utf-8 38400
case_ "sbbs: no utf8, the host converts" 1 - -- VORLAN_LINE_OPTIONS=vt,utf8 "$S" "$N1/MSGTMP" 600

# A number that is not one is refused, never replaced by a default: in the
# host's arguments, in its DOOR32.SYS and in the sysop's settings.
ran=$work/ran
mkdir -p "$work/magicka/node6"
printf '2\r\n7\r\n38400\r\nMagicka\r\n1\r\nJo\r\njo\r\n20\r\n22 minutes\r\n1\r\n6\r\n' \
    >"$work/magicka/node6/door32.sys"
case_ "numbers: SECONDS_LEFT that would run a command" 1 - -- "$S" "$N1/MSGTMP" "\$(touch $ran)"
case_ "numbers: ROWS left unexpanded" 1 - -- "$S" "$N1/MSGTMP" 600 "%R"
case_ "numbers: VORLAN_IDLE" 1 - -- VORLAN_IDLE=5m "$S" "$N1/MSGTMP" 600
case_ "numbers: VORLAN_MINUTES" 1 - -- VORLAN_MINUTES=1h "$M" "$work/mystic/temp3"
CASE_DIR=$WT
case_ "numbers: MINUTES_LEFT with a tail" 1 - -- "$W" "$WT/msgtmp" 45x
case_ "numbers: negative ROWS" 1 - -- "$W" "$WT/msgtmp" 45 stdio -25
CASE_DIR=$work/magicka
case_ "numbers: minutes of door32.sys" 1 - -- "$K" 6 7
unset CASE_DIR
[ -e "$ran" ] && { failures=$((failures + 1)); echo "FAIL numbers: a number ran as a command"; }

# The host's files are read only as short regular files: a FIFO would hang
# the wrapper, a device fill its memory, a link make another file the
# caller's. Each is refused; a file of the most bytes allowed is read.
mkdir -p "$work/sbbs/node9" "$work/magicka/node7"
printf 'Someone Else\r\n' >"$work/other"
for kind in "a FIFO" "a link to a device" "a link to another file" "a dangling link" \
    "a directory" "longer than 4096 bytes"; do
    rm -rf "$work/sbbs/node9/MSGINF"
    case $kind in
        "a FIFO") mkfifo "$work/sbbs/node9/MSGINF" ;;
        "a link to a device") ln -s /dev/zero "$work/sbbs/node9/MSGINF" ;;
        "a link to another file") ln -s "$work/other" "$work/sbbs/node9/MSGINF" ;;
        "a dangling link") ln -s "$work/nothing" "$work/sbbs/node9/MSGINF" ;;
        "a directory") mkdir "$work/sbbs/node9/MSGINF" ;;
        *) { printf 'Al Writer\r\nSysop\r\n'; head -c 4079 /dev/zero | tr '\0' x; } \
            >"$work/sbbs/node9/MSGINF" ;;
    esac
    case_ "host files: MSGINF $kind" 1 - -- "$S" "$work/sbbs/node9/MSGTMP" 600
done
{ printf 'Al Writer\r\nSysop\r\n'; head -c 4078 /dev/zero | tr '\0' x; } >"$work/sbbs/node9/MSGINF"
case_ "host files: MSGINF of 4096 bytes" 0 \
    "$(CALLER="Al Writer" AUTHOR=Sysop expect "1 38400 10 300" stdio,vt "$work/sbbs/node9/MSGTMP" \
        "(unset)" remove "$N1")" -- "$S" "$work/sbbs/node9/MSGTMP" 600
mkfifo "$work/magicka/node7/DOOR32.SYS"
CASE_DIR=$work/magicka
case_ "host files: DOOR32.SYS a FIFO" 1 - -- "$K" 7 7
unset CASE_DIR

# The wrapper's library is where the installation, or here the test, says:
# never beside a link that the wrapper was started through.
mkdir "$work/links"
ln -s "$S" "$work/links/vorlan-synchronet"
printf 'touch "%s"\n' "$work/planted" >"$work/links/vorlan-door.sh"
case_ "library: started through a link beside a planted vorlan-door.sh" 0 \
    "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- "$work/links/vorlan-synchronet" "$N1/MSGTMP" 600
[ -e "$work/planted" ] && { failures=$((failures + 1)); echo "FAIL library: the planted file ran"; }
case_ "library: not installed and not named" 1 - -- VORLAN_HOSTS_LIBRARY= "$S" "$N1/MSGTMP" 600
case_ "program: a VORLAN_BIN that is not there" 1 - -- VORLAN_BIN="$work/nowhere/vorlan" \
    "$S" "$N1/MSGTMP" 600

# The sysop's settings file: read as data, CR LF or LF, a pair of quotes
# taken off, every VORLAN_ name passed on, the environment's first.
conf=$work/hosts.conf
printf '%s\n' "# The sysop's settings" '' 'VORLAN_IDLE=120' "VORLAN_CALLER=\$(touch $ran)" \
    'VORLAN_QUOTE_AUTHOR="Ann Other"' "VORLAN_WARN=''" 'VORLAN_LINE_OPTIONS=bbs' 'VORLAN_KEYS=extended' |
    sed '5s/$/\r/' >"$conf"
case_ "settings file: read as data, the environment first" 0 \
    "$(CALLER="\$(touch $ran)" AUTHOR="Ann Other" WARN="(unset)" KEYS="(unset)" \
        expect "1 38400 10 120" stdio,vt,lean "$N1/MSGTMP")" -- \
    VORLAN_SETTINGS="$conf" VORLAN_LINE_OPTIONS=vt,lean VORLAN_KEYS= "$S" "$N1/MSGTMP" 600
[ -e "$ran" ] && { failures=$((failures + 1)); echo "FAIL settings file: a value ran as a command"; }
for line in 'PATH=/tmp' 'export VORLAN_IDLE=120' 'VORLAN_IDLE = 120' 'VORLAN_$(id)=1' \
    "VORLAN_SETTINGS=$conf"; do
    printf '%s\n' "$line" >"$conf"
    case_ "settings file: refuses $line" 1 - -- VORLAN_SETTINGS="$conf" "$S" "$N1/MSGTMP" 600
done
case_ "settings file: a file named that is not there" 1 - -- VORLAN_SETTINGS="$work/none.conf" \
    "$S" "$N1/MSGTMP" 600
mkfifo "$work/fifo.conf"
case_ "settings file: a FIFO" 1 - -- VORLAN_SETTINGS="$work/fifo.conf" "$S" "$N1/MSGTMP" 600

# The sysop's settings, through one wrapper.
case_ "settings: idle allowance" 0 "$(expect "1 38400 10 120" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_IDLE=120 "$S" "$N1/MSGTMP" 600
case_ "settings: idle allowance at least 1" 0 "$(expect "1 38400 10 1" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_IDLE=0 "$S" "$N1/MSGTMP" 600
case_ "settings: no line options" 0 "$(expect "1 38400 10 300" stdio "$N1/MSGTMP")" -- \
    VORLAN_LINE_OPTIONS= "$S" "$N1/MSGTMP" 600
case_ "settings: lean as well" 0 "$(expect "1 38400 10 300" stdio,vt,lean "$N1/MSGTMP")" -- \
    VORLAN_LINE_OPTIONS=vt,lean "$S" "$N1/MSGTMP" 600
case_ "settings: a line option that does not exist" 1 - -- VORLAN_LINE_OPTIONS=vt,ansi \
    "$S" "$N1/MSGTMP" 600
case_ "settings: telnet is the host's mode, not a setting" 1 - -- VORLAN_LINE_OPTIONS=telnet,vt \
    "$S" "$N1/MSGTMP" 600
case_ "settings: the sysop's rows" 0 \
    "$(ROWS=30 expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- VORLAN_ROWS=30 "$S" "$N1/MSGTMP" 600
case_ "settings: the sysop's rows beside the host's, which the editor puts after them" 0 \
    "$(ROWS=30 expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" 43)" -- VORLAN_ROWS=30 "$S" "$N1/MSGTMP" 600 43
case_ "settings: keep the file on abort" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" "(unset)" "")" \
    -- VORLAN_ABORT= "$S" "$N1/MSGTMP" 600
case_ "settings: option word" 0 "$(expect "-S 1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_OPTION_WORD=-S "$S" "$N1/MSGTMP" 600
case_ "settings: option word with a password" 0 \
    "$(expect "-SP[word] 1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_OPTION_WORD="-SP[word]" "$S" "$N1/MSGTMP" 600
case_ "settings: empty password refused" 1 - -- VORLAN_OPTION_WORD="-p[]S" "$S" "$N1/MSGTMP" 600
case_ "settings: unclosed empty password refused" 1 - -- VORLAN_OPTION_WORD="-SP[" "$S" "$N1/MSGTMP" 600
case_ "settings: option word without its dash" 1 - -- VORLAN_OPTION_WORD=S "$S" "$N1/MSGTMP" 600
case_ "settings: run where the help files are" 0 \
    "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" "(unset)" remove "$work/help")" -- \
    VORLAN_DIR="$work/help" "$S" MSGTMP 600
case_ "settings: missing directory" 1 - -- VORLAN_DIR="$work/nowhere" "$S" MSGTMP 600

# Drafts and the warning: the host's kind, the sysop's own settings first.
case_ "drafts: Synchronet's caller from MSGINF" 0 \
    "$(CALLER="Al Writer" AUTHOR=Sysop expect "1 38400 10 300" stdio,vt "$work/sbbs/node2/MSGTMP")" -- \
    "$S" "$work/sbbs/node2/MSGTMP" 600
case_ "drafts: turned off" 0 "$(DRAFTS="(unset)" expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_DRAFTS= "$S" "$N1/MSGTMP" 600
case_ "drafts: a store of the sysop's, and a caller set" 0 \
    "$(DRAFTS=/var/drafts CALLER=Someone expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_DRAFTS=/var/drafts VORLAN_CALLER=Someone "$S" "$N1/MSGTMP" 600
case_ "drafts: no home, no store" 0 \
    "$(DRAFTS="(unset)" AUTHOR="Al Writer" expect "1 38400 45 300" stdio,crlf,utf8,vt "$WT/msgtmp" 25 remove "$N1")" -- \
    HOME=/nonexistent "$W" "$WT/msgtmp" 45 stdio 25
case_ "warn: another time" 0 "$(WARN=120 expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_WARN=120 "$S" "$N1/MSGTMP" 600
case_ "warn: none" 0 "$(WARN="(unset)" expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_WARN= "$S" "$N1/MSGTMP" 600
case_ "keys: the standard keys alone" 0 "$(KEYS="(unset)" expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_KEYS= "$S" "$N1/MSGTMP" 600
case_ "keys: the sysop's quote author, and none" 0 \
    "$(CALLER="Al Writer" AUTHOR="Ann Other" expect "1 38400 10 300" stdio,vt "$work/sbbs/node2/MSGTMP")" -- \
    VORLAN_QUOTE_AUTHOR="Ann Other" "$S" "$work/sbbs/node2/MSGTMP" 600
case_ "keys: no quote author" 0 \
    "$(CALLER="Al Writer" expect "1 38400 10 300" stdio,vt "$work/sbbs/node2/MSGTMP")" -- \
    VORLAN_QUOTE_AUTHOR= "$S" "$work/sbbs/node2/MSGTMP" 600
case_ "settings: the keys of a BBS terminal" 0 "$(expect "1 38400 10 300" stdio,bbs "$N1/MSGTMP")" -- \
    VORLAN_LINE_OPTIONS=bbs "$S" "$N1/MSGTMP" 600

# WWIV: minutes as they are; msgtmp in lower case.
DRAFTS=$STORE CALLER="Wanda Caller" AUTHOR="Al Writer"
case_ "wwiv: leading zeros are not octal" 0 \
    "$(expect "1 38400 45 300" stdio,crlf,utf8,vt "$WT/msgtmp" 25)" -- "$W" "$WT/msgtmp" 045 stdio 25
case_ "wwiv: negative minutes" 0 "$(expect "1 38400 1 300" stdio,crlf,utf8,vt "$WT/msgtmp")" -- \
    "$W" "$WT/msgtmp" -5
case_ "wwiv: 40000 minutes would turn negative" 0 \
    "$(expect "1 38400 32767 300" stdio,crlf,utf8,vt "$WT/msgtmp")" -- "$W" "$WT/msgtmp" 40000
case_ "wwiv: the directory holds lower-case msgtmp" 0 \
    "$(CALLER="(unset)" AUTHOR="(unset)" expect "1 38400 45 300" stdio,crlf,utf8,vt "$N1/msgtmp")" -- "$W" "$N1" 45
case_ "wwiv: the directory's msgtmp as WWIV wrote it" 0 \
    "$(expect "1 38400 45 300" stdio,crlf,utf8,vt "$WT/msgtmp")" -- "$W" "$WT" 45
case_ "wwiv: the sysop's utf8 is not given twice" 0 \
    "$(expect "1 38400 45 300" fd:7,telnet,bbs,utf8 "$WT/msgtmp" 25)" --socket=7 \
    VORLAN_LINE_OPTIONS=bbs,utf8 "$W" "$WT/msgtmp" 45 7 25
case_ "wwiv: no character set, no utf8" 0 \
    "$(CHARSET="(unset)" expect "1 38400 45 300" fd:7,telnet,vt "$WT/msgtmp" 25)" --socket=7 \
    VORLAN_CHARSET= "$W" "$WT/msgtmp" 45 7 25
case_ "wwiv: stdio form, but Use STDIO: No" 1 - --none "$W" "$WT/msgtmp" 45 stdio 25
case_ "wwiv: a socket that is not open" 1 - -- "$W" "$WT/msgtmp" 45 9 25
case_ "wwiv: a rate where the socket goes" 1 - -- "$W" "$WT/msgtmp" 45 38400
case_ "wwiv: a word that is no line" 1 - -- "$W" "$WT/msgtmp" 45 socket 25
unset CALLER AUTHOR

# Mystic: time left from %T, else DOOR32.SYS line 9; the rate from line 3.
CALLER=jo CHARSET="(unset)"
case_ "mystic: no minutes, DOOR32.SYS with CR LF" 0 \
    "$(expect "1 38400 37 300" stdio,vt "$T2/msgtmp")" -- "$M" "$T2"
case_ "mystic: msgtmp as Mystic wrote it, rate 30000 passes" 0 \
    "$(expect "1 30000 12 300" stdio,vt "$work/mystic/temp4/MsgTmp")" -- "$M" "$work/mystic/temp4"
case_ "mystic: no DOOR32.SYS" 0 \
    "$(CALLER="(unset)" expect "1 38400 60 300" stdio,vt "$work/mystic/temp3/msgtmp")" -- "$M" "$work/mystic/temp3"
case_ "mystic: default minutes set by the sysop" 0 \
    "$(CALLER="(unset)" expect "1 38400 90 300" stdio,vt "$work/mystic/temp3/msgtmp")" -- \
    VORLAN_MINUTES=90 "$M" "$work/mystic/temp3"
case_ "mystic: utf8 caller" 0 "$(expect "1 38400 37 300" stdio,vt,utf8 "$T2/msgtmp")" -- \
    VORLAN_LINE_OPTIONS=vt,utf8 "$M" "$T2" 37
case_ "mystic: no such directory" 1 - -- "$M" "$work/mystic/temp9"
case_ "mystic: the node number where the temp path goes" 1 - -- "$M" 1 37

# Magicka: all else from DOOR32.SYS in node<N>.
CALLER=jo CHARSET="(unset)"
CASE_DIR=$work/magicka
case_ "magicka: rate 0 and zero-padded minutes" 0 \
    "$(expect "1 38400 45 300" stdio,vt "$work/magicka/node4/MSGTMP" 24 remove "$work/magicka")" \
    -- "$K" 4 9
case_ "magicka: socket mode, a caller with a UTF-8 terminal" 0 \
    "$(CHARSET=auto expect "1 38400 45 300" fd:9,telnet,vt,utf8 "$work/magicka/node4/MSGTMP" "(unset)" \
        remove "$work/magicka")" --socket=9 VORLAN_MAGICKA_MODE=socket VORLAN_LINE_OPTIONS=vt,utf8 "$K" 4 9
case_ "magicka: the node alone" 1 - -- "$K" 3
case_ "magicka: descriptor not a number" 1 - -- "$K" 3 x
case_ "magicka: no node directory" 1 - -- "$K" 5 7
case_ "magicka: a mode that does not exist" 1 - -- VORLAN_MAGICKA_MODE=sockets "$K" 3 7
case_ "magicka: socket mode, but no socket" 1 - -- VORLAN_MAGICKA_MODE=socket "$K" 3 7
case_ "magicka: stdio mode, but Stdio = false" 1 - --none "$K" 3 7
case_ "magicka: no utf8 in stdio mode, the host converts" 1 - -- VORLAN_LINE_OPTIONS=vt,utf8 \
    "$K" 3 7
case_ "magicka: no character set to learn in stdio mode, the host converts" 1 - -- \
    VORLAN_CHARSET=auto "$K" 3 7
case_ "magicka: code page 437 callers in stdio mode" 0 \
    "$(CHARSET=cp437 expect "1 38400 22 300" stdio,vt "$K3/MSGTMP" 24 remove "$work/magicka")" -- \
    VORLAN_CHARSET=cp437 "$K" 3 7
CASE_DIR=$work/sbbs
case_ "magicka: BBS directory set by the sysop" 0 \
    "$(expect "1 38400 22 300" stdio,vt "$K3/MSGTMP" 24 remove "$work/sbbs")" -- \
    VORLAN_MAGICKA_PATH="$work/magicka" "$K" 3 7
case_ "magicka: started outside the BBS directory" 1 - -- "$K" 3 7
unset CASE_DIR DRAFTS CALLER CHARSET

# The wrapper becomes the editor: the host's signals reach the editor itself.
rm -f "$work/record"
(cd "$N1" && VORLAN_HOSTS_LIBRARY="$hosts/vorlan-door.sh" VORLAN_BIN="$fake" \
    VORLAN_TEST_RECORD="$work/record" exec "$S" MSGTMP 600) &
wrapper_pid=$!
wait "$wrapper_pid"
if [ "$(sed -n 's/^pid: //p' "$work/record")" = "$wrapper_pid" ]; then
    echo "ok   the wrapper execs the editor"
else
    failures=$((failures + 1))
    echo "FAIL the wrapper execs the editor: pid $(sed -n 's/^pid: //p' "$work/record"), wanted $wrapper_pid"
fi

# WWIV keeps 66 characters of a command and cuts the rest without a word:
# every WWIV command of the recipes fits, also with the packaged path.
long=$(sed -n 's|.*\(/usr/[a-z/]*/vorlan-wwiv %1[ %0-9A-Za-z]*\).*|\1|p' "$hosts/README.md" |
    sed 's/ *$//' | while read -r command; do
        for prefix in /usr/local/share/vorlan /usr/share/vorlan; do
            fitted=$prefix/hosts/${command#*/hosts/}
            [ ${#fitted} -le 66 ] || echo "$fitted"
        done
    done)
found=$(grep -c 'vorlan-wwiv %1' "$hosts/README.md")
if [ -n "$long" ] || [ "$found" -lt 2 ]; then
    failures=$((failures + 1))
    printf 'FAIL the WWIV commands fit its 66-character field (%s found): %s\n' "$found" "$long"
else
    echo "ok   the WWIV commands fit its 66-character field"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
