#!/usr/bin/env bash
# Saves a PNG of each of Počítko's six windows, as a first run shows them:
#   tools/screenshots.sh [FOLDER]          (default: docs/)
# main-window.png, delete-confirmation.png, limit-dialog.png,
# button-text-dialog.png, about-author.png, about-program.png.
#
#   tools/screenshots.sh --window-manager[=kwin] [FOLDER]
# The main window and the limit dialog under openbox (or KWin) instead, each
# with the frame that the window manager puts around it:
# main-window-openbox.png and limit-dialog-openbox.png (main-window-kwin.png,
# limit-dialog-kwin.png).
#
# Builds nothing: runs build/pocitko, or the program that $POCITKO names, in
# an empty temporary folder under an X server of its own (Xvfb, no window
# manager, so each picture is the window's client area, and the menu bar of
# the main window). Each dialog is opened the way a user opens it, from the
# menu or with the button that shows it, and the pointer rests in a corner.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

wm=
case "${1:-}" in
  --window-manager) wm=openbox; shift ;;
  --window-manager=openbox | --window-manager=kwin) wm=${1#--window-manager=}; shift ;;
esac
if [ $# -gt 1 ]; then
  echo "usage: $0 [--window-manager[=openbox|kwin]] [FOLDER]" >&2
  exit 2
fi
out=$(realpath -m -- "${1:-$top/docs}")
program=$(realpath -m -- "${POCITKO:-$top/build/pocitko}")
if [ ! -x "$program" ]; then
  echo "$program is not built; build it first or set POCITKO" >&2
  exit 1
fi

# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"
# The window manager's command, its packages and what it needs, from the
# table that the tests read (tests/common/windowmanagers.ini).
wm_command=
if [ -n "$wm" ]; then
  wm_command=$(pocitko_window_manager command "$wm")
  wm_packages=$(pocitko_window_manager packages "$wm")
  wm_env=$(pocitko_window_manager env "$wm")
  wm_bus=
  [ "$(pocitko_window_manager needs "$wm")" != session-bus ] || wm_bus="dbus-run-session --"
fi
command -v import >/dev/null 2>&1 || pocitko_install imagemagick
# shellcheck disable=SC2086 # the packages are words
[ -z "$wm" ] || command -v "${wm_command%% *}" >/dev/null 2>&1 || pocitko_install $wm_packages
for tool in Xvfb xdotool import ${wm_command%% *}; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is missing (packages: xvfb xdotool imagemagick)" >&2
    exit 1
  fi
done
mkdir -p "$out"

work=$(mktemp -d)
xvfb_pid=
app_pid=
wm_pid=
finish() {
  local status=$?
  set +e
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
  if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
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
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
export LC_ALL=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/run"

if [ -n "$wm" ]; then
  mkdir -p "$work/home"
  # shellcheck disable=SC2086 # the settings and the command are words
  HOME="$work/home" env $wm_env $wm_bus $wm_command >/dev/null 2>&1 &
  wm_pid=$!
  wait_for sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "$wm did not take over the screen" >&2; exit 1; }
fi

# The pointer rests in a corner, away from every tooltip.
xdotool mousemove 0 0
(cd "$work/run" && exec env -u QT_QPA_PLATFORM -u QT_QPA_PLATFORMTHEME -u QT_STYLE_OVERRIDE "$program") \
  >/dev/null 2>&1 &
app_pid=$!

main=$(timeout 10 xdotool search --sync --onlyvisible --name '^Počítko 7\.1w \(SMS\)' | head -n1) || true
if [ -z "$main" ]; then
  echo "the main window did not appear" >&2
  exit 1
fi
# Once the window has the focus it has been activated and shows its start-up
# state; the clock shows from its first tick on.
wait_for test "$(xdotool getwindowfocus)" = "$main" || { echo "the window never got the focus" >&2; exit 1; }
sleep 0.5

# The window with the frame around it, from the screen: the frame's extents
# as the window manager gives them.
framed() {
  local wid=$1 file=$2 x y w h l r t b
  read -r l r t b < <(xprop -id "$wid" -notype _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
  read -r x y w h < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$out/$file"
  echo "$out/$file"
}

if [ -n "$wm" ]; then
  framed "$main" "main-window-$wm.png"
else
  import -window "$main" "$out/main-window.png"
  echo "$out/main-window.png"
fi

# The visible window whose caption is exactly $1, once it has the focus.
dialog() {
  local wid
  wid=$(timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" | head -n1) || true
  if [ -z "$wid" ]; then
    echo "the window \"$1\" did not appear" >&2
    return 1
  fi
  wait_for test "$(xdotool getwindowfocus)" = "$wid" || true
  echo "$wid"
}

# Waits until the window is gone and the main window has the focus again.
closed() {
  wait_for test "$(xdotool getwindowfocus)" = "$main" || { echo "the main window did not come back" >&2; exit 1; }
}

shoot() {
  local wid=$1 file=$2
  xdotool mousemove 0 0
  sleep 0.3
  import -window "$wid" "$out/$file"
  echo "$out/$file"
}

# Opens the menu whose title lies at x in the menu bar, then picks its item
# number n with the keyboard, as the menus' item heights depend on the style.
menu() {
  local x=$1 n=$2 i keys=()
  xdotool mousemove --window "$main" "$x" 8 click 1
  sleep 0.3
  for ((i = 0; i < n; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
}

# The menu titles, measured from the left edge of the menu bar.
nastavenie_x=30
o_x=102

menu "$nastavenie_x" 1
wid=$(dialog 'Obmedzenie')
if [ -n "$wm" ]; then
  xdotool mousemove 0 0
  sleep 0.3
  framed "$wid" "limit-dialog-$wm.png"
  xdotool key Escape
  closed
  exit 0
fi
shoot "$wid" limit-dialog.png
xdotool key Escape
closed

menu "$nastavenie_x" 2
wid=$(dialog 'Tlačítko')
shoot "$wid" button-text-dialog.png
xdotool key Escape
closed

menu "$o_x" 1
wid=$(dialog 'O mne\.')
shoot "$wid" about-author.png
# A click on the "O.K." panel closes it.
xdotool mousemove --window "$wid" 110 172 click 1
closed

menu "$o_x" 2
wid=$(dialog 'O programe\.')
shoot "$wid" about-program.png
xdotool mousemove --window "$wid" 115 172 click 1
closed

# The confirmation asks before every message goes: save one message (Enter
# in the field), then "Všetky" (Alt+T).
xdotool type --delay 20 'Ahoj'
xdotool key Return
sleep 0.3
xdotool key alt+t
wid=$(dialog 'Vymazať\?')
shoot "$wid" delete-confirmation.png
xdotool key Escape
closed
