#!/usr/bin/env bash
# Takes the pictures in docs/ of the real programs: sumwise runs in xterm
# and sumwise-window (found beside it) in its own window on a virtual X
# display, keys are typed into them, and the windows are saved.
#
#   tools/screenshots.sh [PROGRAM [OUTPUT_DIR]]
#
# Needs the DOCS_PACKAGES of mk/packages.mk (`make docs-deps`).
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(readlink -f "${1:-build/release/shell/sumwise}")
out=${2:-docs}
[ -x "$program" ] || { echo "screenshots: no program at $program (make build first)" >&2; exit 1; }
mkdir -p "$out"

display=":$((100 + $$ % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
xterm_pid=
window_pid=
cleanup() {
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display LC_ALL=C.UTF-8

# Up to ten seconds for the display, then for the window.
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xterm -T sumwise -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs 13 -bg black -fg grey90 \
  -xrm 'XTerm*allowSendEvents: false' -e "$program" &
xterm_pid=$!
window=$(timeout 10 xdotool search --sync --name '^sumwise$' | head -n 1)
xdotool mousemove --window "$window" 100 100 windowfocus --sync "$window" 2>/dev/null || true

# The program draws within a moment; give it a generous one.
settle() { sleep "${1:-1.5}"; }
shot() { import -window "$window" "$out/$1"; echo "screenshots: $out/$1"; }
press() { xdotool key --delay 150 "$@"; }

settle
shot title.png
press Return          # Add
settle 1
press Return          # level 1
settle 1.5
shot drill.png
press Escape Escape Escape Escape Escape
wait "$xterm_pid" 2>/dev/null || true
xterm_pid=

# The window edition: a problem after a wrong answer, at the window's
# starting size.
window_program=$(dirname "$program")/sumwise-window
[ -x "$window_program" ] || { echo "screenshots: no $window_program (make build first)" >&2; exit 1; }
SDL_AUDIODRIVER=dummy "$window_program" &
window_pid=$!
window=$(timeout 10 xdotool search --sync --name '^SUMWISE$' | head -n 1)
xdotool mousemove --window "$window" 100 100 windowfocus --sync "$window" 2>/dev/null || true
settle 1
press Return Return
settle 1
press 1 1 Return      # 11 is no sum of two numbers up to 5
settle 1
shot window.png
press Escape Escape Escape Escape Escape
wait "$window_pid" 2>/dev/null || true
window_pid=
