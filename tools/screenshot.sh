#!/usr/bin/env bash
# Saves a PNG of Počítko's main window as a first run shows it:
#   tools/screenshot.sh OUT.png
# Builds nothing: runs build/pocitko, or the program that $POCITKO names,
# in an empty temporary folder under an X server of its own (Xvfb, no window
# manager, so the picture is the window's client area and menu bar alone).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [ $# -ne 1 ]; then
  echo "usage: $0 OUT.png" >&2
  exit 2
fi
out=$(realpath -m -- "$1")
program=$(realpath -m -- "${POCITKO:-$top/build/pocitko}")
if [ ! -x "$program" ]; then
  echo "$program is not built; build it first or set POCITKO" >&2
  exit 1
fi

# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"
command -v import >/dev/null 2>&1 || pocitko_install imagemagick
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing (packages: xvfb xdotool imagemagick)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
finish() {
  local status=$?
  set +e
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

# Waits up to ten seconds for a command to succeed.
wait_for() {
  local i
  for i in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
wait_for test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/run"

# The pointer rests in a corner, away from every tooltip.
xdotool mousemove 0 0
(cd "$work/run" && exec env -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE "$program") \
  >/dev/null 2>&1 &
app_pid=$!

wid=$(timeout 10 xdotool search --sync --onlyvisible --name '^Počítko 7\.1w \(SMS\)' | head -n1) || true
if [ -z "$wid" ]; then
  echo "the main window did not appear" >&2
  exit 1
fi
# Once the window has the focus it has been activated and shows its start-up
# state; the clock shows from its first tick on.
wait_for test "$(xdotool getwindowfocus)" = "$wid" || { echo "the window never got the focus" >&2; exit 1; }
sleep 0.5
import -window "$wid" "$out"
echo "$out"
