#!/bin/sh
# Makes the README's picture of the editor, docs/vorlan.png: the built
# program in local mode in a real xterm of 80 x 25 cells (a fixed bitmap
# font, the PC's colours) on a virtual X server, answering a message. The
# keys are typed into the xterm as someone at its keyboard types them:
# a greeting, two lines quoted from the quote window, and an answer. Run it
# again whenever what the editor shows changes (make screenshot).
#
#   tools/screenshot.sh [BUILD_DIR [OUTPUT.png]]     (build, docs/vorlan.png)
#
# Needs Xvfb, xterm, xdotool, ImageMagick's import and the X fixed fonts;
# on Debian: apt-get install xvfb xterm xdotool imagemagick xfonts-base.
# Everything it starts runs on a display of its own and is ended by its id.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build=$(cd "${1:-$source_dir/build}" 2>/dev/null && pwd) || {
    echo "screenshot: no build directory ${1:-$source_dir/build} (make build first)" >&2
    exit 1
}
output=${2:-$source_dir/docs/vorlan.png}
program=$build/vorlan
font=-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1

missing=""
for tool in Xvfb xterm xdotool import; do
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done
[ -e /usr/share/fonts/X11/misc/10x20.pcf.gz ] || missing="$missing fixed-fonts"
if [ -n "$missing" ]; then
    echo "screenshot: missing:$missing (on Debian: apt-get install xvfb xterm xdotool" \
        "imagemagick xfonts-base)" >&2
    exit 1
fi
[ -x "$program" ] || { echo "screenshot: no program at $program (make build first)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorlan-screenshot.XXXXXX")
xvfb_pid="" xterm_pid=""
finish() {
    for pid in $xterm_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP

# The message being answered, as the BBS leaves it in MSGTMP, and the help
# files beside it.
mkdir "$work/node"
printf '%s\r\n' \
    "Has anyone got the new nodelist working with the mailer? Mine stops" \
    "after the first segment, and the log says nothing useful." \
    "" \
    "The old list still runs fine." >"$work/node/MSGTMP"
cp "$source_dir"/help/*.TXT "$work/node/"

# A display of its own: Xvfb names the free one it took.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
waited=0
until [ -s "$work/display" ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
    waited=$((waited + 1))
    [ "$waited" -le 300 ] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY

# The PC's sixteen colours, bright for bold as on the PC, and no overstruck
# bold. The environment is only what the picture needs, so that no setting
# of the user's changes it. The editor records its process id, so that its
# key waits can be watched.
set -- -xrm 'XTerm*boldMode: false' -xrm 'XTerm*boldColors: true'
n=0
for colour in 000000 aa0000 00aa00 aa5500 0000aa aa00aa 00aaaa aaaaaa \
    555555 ff5555 55ff55 ffff55 5555ff ff55ff 55ffff ffffff; do
    set -- "$@" -xrm "XTerm*color$n: #$colour"
    n=$((n + 1))
done
# shellcheck disable=SC2016 # the inner shell expands its own arguments
env -i PATH="$PATH" HOME="$work" DISPLAY="$DISPLAY" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    VORLAN_QUOTE_AUTHOR="Dana Whitlow" xterm "$@" -u8 -fn "$font" -geometry 80x25+0+0 -b 0 -bw 0 +sb -bg black -fg '#aaaaaa' \
    -cr '#aaaaaa' -title VORLAN -e sh -c 'cd "$1" && echo $$ >"$2" && exec "$3" 1 0 60 300' \
    sh "$work/node" "$work/editor.pid" "$program" 2>"$work/xterm.log" &
xterm_pid=$!
window=$(xdotool search --sync --pid "$xterm_pid" | head -n 1)
xdotool windowfocus --sync "$window"

# Waits until the editor has taken every key and drawn what they made: it
# sleeps in poll() (its key wait) and the window stays the same.
syscall_of() { cut -d ' ' -f 1 "/proc/$1/syscall" 2>/dev/null || echo gone; }
settled() {
    rm -f "$work/before.rgb"
    waited=0
    while :; do
        waited=$((waited + 1))
        [ "$waited" -le 300 ] || { echo "screenshot: the editor does not settle" >&2; exit 1; }
        [ -s "$work/editor.pid" ] || { sleep 0.1; continue; }
        case $(syscall_of "$(cat "$work/editor.pid")") in
            7 | 271 | 73) ;; # poll or ppoll (x86-64, arm64)
            gone) echo "screenshot: the editor ended" >&2; cat "$work/xterm.log" >&2; exit 1 ;;
            *) sleep 0.1; continue ;;
        esac
        import -window "$window" "rgb:$work/now.rgb"
        if [ -f "$work/before.rgb" ] && cmp -s "$work/now.rgb" "$work/before.rgb"; then
            return 0
        fi
        mv "$work/now.rgb" "$work/before.rgb"
        sleep 0.2
    done
}
type_text() { xdotool type --delay 15 "$1"; }
press() { xdotool key --delay 40 "$@"; }

settled
press space # the banner waits for a key
type_text "Hello Dana,"
press Return
# The quote window (its notice waits for a key): mark the first two lines
# and insert them.
press ctrl+k q
settled
press space
settled
press Return ctrl+x Return
settled
press ctrl+q
settled
press ctrl+x ctrl+x End Return Return
type_text "It stops there for me too. The new list has a comment line longer than"
type_text " the mailer takes; cutting it to 80 characters made mine read it all."
press Return Return
type_text "Regards, Lee"
settled

mkdir -p "$(dirname "$output")"
import -window "$window" -strip -depth 8 -define png:compression-level=9 "$output"
echo "screenshot: $output"

# Abandon the message, as a caller would, and let the xterm close.
press ctrl+k a
settled
press y
waited=0
while kill -0 "$xterm_pid" 2>/dev/null && [ "$waited" -le 100 ]; do
    waited=$((waited + 1))
    sleep 0.1
done
