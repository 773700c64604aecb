#!/bin/sh
# The host wrappers' arguments: each wrapper runs with what its host passes
# and a fake editor that records its command line, its environment and its
# directory. Every case compares the whole record.
#
#   wrappers_test.sh CONTRIB_HOSTS_DIR
set -u
hosts=$(cd "${1:?usage: wrappers_test.sh CONTRIB_HOSTS_DIR}" && pwd) || exit 1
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
    echo "abort: ${VORLAN_ABORT-(unset)}"
    echo "dir: $(pwd)"
    echo "pid: $$"
} >"$VORLAN_TEST_RECORD"
FAKE
chmod +x "$fake"

# Node directories as the hosts leave them.
mkdir -p "$work/sbbs/node1" "$work/mystic/temp2" "$work/mystic/temp3" "$work/magicka/node3" \
    "$work/magicka/node4" "$work/help"
printf '2\r\n5\r\n115200\r\nMystic 1.12\r\n1\r\nJo Caller\r\njo\r\n20\r\n37\r\n1\r\n2\r\n' \
    >"$work/mystic/temp2/DOOR32.SYS"
printf '2\r\n7\r\n38400\r\nMagicka\r\n1\r\nJo Caller\r\njo\r\n20\r\n22\r\n1\r\n3\r\n' \
    >"$work/magicka/node3/door32.sys"
printf '2\n7\n0\nMagicka\n1\nJo\njo\n20\n0045\n1\n4\n' >"$work/magicka/node4/Door32.Sys"

# case NAME EXPECTED_STATUS EXPECTED_RECORD -- [VAR=VALUE ...] WRAPPER ARGS...
# Runs in $work/sbbs/node1 unless CASE_DIR says otherwise. An expected
# record of "-" means the editor must not have been started.
case_() {
    name=$1 want_status=$2 want=$3
    shift 4
    record=$work/record
    rm -f "$record"
    (
        cd "${CASE_DIR:-$work/sbbs/node1}" || exit 99
        exec env -u VORLAN_MSGTMP -u VORLAN_ABORT -u VORLAN_LINE_OPTIONS -u VORLAN_IDLE \
            -u VORLAN_MINUTES -u VORLAN_OPTION_WORD -u VORLAN_DIR -u VORLAN_MAGICKA_PATH \
            VORLAN_BIN="$fake" VORLAN_TEST_RECORD="$record" "$@"
    ) >/dev/null 2>"$work/stderr"
    status=$?
    if [ -f "$record" ]; then got=$(grep -v '^pid: ' "$record"); else got=-; fi
    if [ "$status" != "$want_status" ] || [ "$got" != "$want" ]; then
        failures=$((failures + 1))
        printf 'FAIL %s\n  status %s, wanted %s\n  got:\n%s\n  wanted:\n%s\n  stderr: %s\n' \
            "$name" "$status" "$want_status" "$got" "$want" "$(cat "$work/stderr")"
    else
        printf 'ok   %s\n' "$name"
    fi
}

# expect ARGS LINE MSGTMP [ABORT [DIR]]: the record of a started editor.
expect() {
    printf 'args: %s\nline: %s\nmsgtmp: %s\nabort: %s\ndir: %s' "$1" "$2" "$3" "${4-remove}" \
        "${5-$work/sbbs/node1}"
}

S=$hosts/vorlan-synchronet
W=$hosts/vorlan-wwiv
M=$hosts/vorlan-mystic
K=$hosts/vorlan-magicka
N1=$work/sbbs/node1

# Synchronet: seconds left become minutes, rounded down, 1 to 32767.
case_ "sbbs: an hour less a second" 0 "$(expect "1 38400 59 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 3599
case_ "sbbs: 30 seconds still give a minute" 0 "$(expect "1 38400 1 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 30
case_ "sbbs: no time left" 0 "$(expect "1 38400 1 300" stdio,vt "$N1/MSGTMP")" -- "$S" "$N1/MSGTMP" 0
case_ "sbbs: unlimited time is capped at 32767 minutes" 0 \
    "$(expect "1 38400 32767 300" stdio,vt "$N1/MSGTMP")" -- "$S" "$N1/MSGTMP" 4294967295
case_ "sbbs: time not a number gives the default" 0 \
    "$(expect "1 38400 60 300" stdio,vt "$N1/MSGTMP")" -- "$S" "$N1/MSGTMP" "%T"
case_ "sbbs: rate 115200 is beyond 16 bits" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 600 115200
case_ "sbbs: rate 30000 passes" 0 "$(expect "1 30000 10 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 600 30000
case_ "sbbs: rate 0 would be local mode" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1/MSGTMP" 600 0
case_ "sbbs: relative file is made absolute" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/msgtmp")" -- \
    "$S" msgtmp 600
case_ "sbbs: a directory holds MSGTMP" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    "$S" "$N1" 600
case_ "sbbs: too few arguments" 1 - -- "$S" "$N1/MSGTMP"

# The sysop's settings, through one wrapper.
case_ "settings: idle allowance" 0 "$(expect "1 38400 10 120" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_IDLE=120 "$S" "$N1/MSGTMP" 600
case_ "settings: idle allowance at least 1" 0 "$(expect "1 38400 10 1" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_IDLE=0 "$S" "$N1/MSGTMP" 600
case_ "settings: no line options" 0 "$(expect "1 38400 10 300" stdio "$N1/MSGTMP")" -- \
    VORLAN_LINE_OPTIONS= "$S" "$N1/MSGTMP" 600
case_ "settings: utf8 caller" 0 "$(expect "1 38400 10 300" stdio,vt,utf8 "$N1/MSGTMP")" -- \
    VORLAN_LINE_OPTIONS=vt,utf8 "$S" "$N1/MSGTMP" 600
case_ "settings: keep the file on abort" 0 "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" "")" -- \
    VORLAN_ABORT= "$S" "$N1/MSGTMP" 600
case_ "settings: option word" 0 "$(expect "-S 1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_OPTION_WORD=-S "$S" "$N1/MSGTMP" 600
case_ "settings: option word with a password" 0 \
    "$(expect "-SP[word] 1 38400 10 300" stdio,vt "$N1/MSGTMP")" -- \
    VORLAN_OPTION_WORD="-SP[word]" "$S" "$N1/MSGTMP" 600
case_ "settings: empty password refused" 1 - -- VORLAN_OPTION_WORD="-p[]S" "$S" "$N1/MSGTMP" 600
case_ "settings: unclosed empty password refused" 1 - -- VORLAN_OPTION_WORD="-SP[" "$S" "$N1/MSGTMP" 600
case_ "settings: option word without its dash" 1 - -- VORLAN_OPTION_WORD=S "$S" "$N1/MSGTMP" 600
case_ "settings: run where the help files are" 0 \
    "$(expect "1 38400 10 300" stdio,vt "$N1/MSGTMP" remove "$work/help")" -- \
    VORLAN_DIR="$work/help" "$S" MSGTMP 600
case_ "settings: missing directory" 1 - -- VORLAN_DIR="$work/nowhere" "$S" MSGTMP 600

# WWIV: minutes as they are.
case_ "wwiv: minutes" 0 "$(expect "1 38400 45 300" stdio,vt "$N1/MSGTMP")" -- "$W" "$N1/MSGTMP" 45
case_ "wwiv: leading zeros are not octal" 0 "$(expect "1 38400 45 300" stdio,vt "$N1/MSGTMP")" -- \
    "$W" "$N1/MSGTMP" 045
case_ "wwiv: negative minutes" 0 "$(expect "1 38400 1 300" stdio,vt "$N1/MSGTMP")" -- \
    "$W" "$N1/MSGTMP" -5
case_ "wwiv: 40000 minutes would turn negative" 0 \
    "$(expect "1 38400 32767 300" stdio,vt "$N1/MSGTMP")" -- "$W" "$N1/MSGTMP" 40000
case_ "wwiv: rate" 0 "$(expect "1 19200 45 300" stdio,vt "$N1/MSGTMP")" -- "$W" "$N1/MSGTMP" 45 19200

# Mystic: time left from DOOR32.SYS line 9, the rate from line 3.
T2=$work/mystic/temp2
case_ "mystic: DOOR32.SYS with CR LF" 0 "$(expect "1 38400 37 300" stdio,vt "$T2/msgtmp")" -- "$M" "$T2"
case_ "mystic: rate given" 0 "$(expect "1 19200 37 300" stdio,vt "$T2/msgtmp")" -- "$M" "$T2" 19200
case_ "mystic: no DOOR32.SYS" 0 \
    "$(expect "1 38400 60 300" stdio,vt "$work/mystic/temp3/msgtmp")" -- "$M" "$work/mystic/temp3"
case_ "mystic: default minutes set by the sysop" 0 \
    "$(expect "1 38400 90 300" stdio,vt "$work/mystic/temp3/msgtmp")" -- \
    VORLAN_MINUTES=90 "$M" "$work/mystic/temp3"
case_ "mystic: no such directory" 1 - -- "$M" "$work/mystic/temp9"

# Magicka: the node and the raw telnet socket; all else from DOOR32.SYS.
K3=$work/magicka/node3
CASE_DIR=$work/magicka
case_ "magicka: socket" 0 "$(expect "1 38400 22 300" fd:7,telnet,vt "$K3/MSGTMP" remove "$work/magicka")" \
    -- "$K" 3 7
case_ "magicka: on standard input and output" 0 \
    "$(expect "1 38400 22 300" stdio,vt "$K3/MSGTMP" remove "$work/magicka")" -- "$K" 3
case_ "magicka: rate 0 and zero-padded minutes" 0 \
    "$(expect "1 38400 45 300" fd:9,telnet,vt "$work/magicka/node4/MSGTMP" remove "$work/magicka")" \
    -- "$K" 4 9
case_ "magicka: socket not a number" 1 - -- "$K" 3 x
case_ "magicka: no node directory" 1 - -- "$K" 5 7
CASE_DIR=$work/sbbs
case_ "magicka: BBS directory set by the sysop" 0 \
    "$(expect "1 38400 22 300" fd:7,telnet,vt "$K3/MSGTMP" remove "$work/sbbs")" -- \
    VORLAN_MAGICKA_PATH="$work/magicka" "$K" 3 7
unset CASE_DIR

# The wrapper becomes the editor: the host's signals reach the editor itself.
rm -f "$work/record"
(cd "$N1" && VORLAN_BIN="$fake" VORLAN_TEST_RECORD="$work/record" exec "$S" MSGTMP 600) &
wrapper_pid=$!
wait "$wrapper_pid"
if [ "$(sed -n 's/^pid: //p' "$work/record")" = "$wrapper_pid" ]; then
    echo "ok   the wrapper execs the editor"
else
    failures=$((failures + 1))
    echo "FAIL the wrapper execs the editor: pid $(sed -n 's/^pid: //p' "$work/record"), wanted $wrapper_pid"
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
