#!/usr/bin/env bash
# Installs what is missing, builds, and starts Počítko. Run from the
# repository's own folder, it starts the program where the desktop's menu
# does, in $XDG_DATA_HOME/pocitko (~/.local/share/pocitko), so that the
# messages are never kept inside the clone; run from any other folder, in
# that folder (its data then lives in ./Data). Arguments go to the program.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The program opens windows: say so at once when there is nowhere to open
# them, rather than install and build first. A platform chosen by hand
# (QT_QPA_PLATFORM=offscreen, vnc, ...) needs no display.
case "${QT_QPA_PLATFORM:-}" in
  "" | xcb* | wayland*)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "Počítko needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
      echo "Start it from a terminal of an X11 or Wayland desktop." >&2
      exit 1
    fi
    ;;
esac
# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"

pocitko_install "${POCITKO_PACKAGES[@]}"
# Only what runs: the program and its clipboard keeper. The build's output
# goes to a log, shown only when the build fails.
mkdir -p "$top/build"
log="$top/build/run.log"
if ! POCITKO_BUILD_TARGETS="pocitko pocitko-clipboard" pocitko_build "$top" "$top/build" Release >"$log" 2>&1; then
  cat "$log" >&2
  echo "run.sh: the build failed (its output is above, and in $log)" >&2
  exit 1
fi

if [ "$(pwd -P)" = "$(cd "$top" && pwd -P)" ]; then
  # The same folder as the desktop entry's launcher (resources/pocitko-launcher.in).
  data=${XDG_DATA_HOME:-}
  case $data in
    /*) ;;
    *) data=$HOME/.local/share ;;
  esac
  data=$data/pocitko
  # Only the program's own folder is made readable by the user alone, as
  # the launcher makes it; the folders above it are the usual ones.
  # shellcheck disable=SC2174
  if ! { mkdir -p -m 0700 -- "$data" && cd -- "$data"; }; then
    echo "run.sh: cannot make or enter $data, where Počítko keeps its messages" >&2
    exit 1
  fi
  # Earlier versions of this script kept the messages in the clone itself.
  if [ -d "$top/Data" ]; then
    echo "run.sh: $top/Data, of an earlier run, is not used: Počítko keeps its messages in $data/Data" >&2
    if [ ! -e "$data/Data" ]; then
      echo "run.sh: to take them along: mv \"$top/Data\" \"$data/\"" >&2
    fi
  fi
fi
exec "$top/build/pocitko" "$@"
