#!/usr/bin/env bash
# Installs what is missing, builds, and starts Počítko in the current folder
# (its data lives in ./Data).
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
# Only what runs: the program and its clipboard keeper.
POCITKO_BUILD_TARGETS="pocitko pocitko-clipboard" pocitko_build "$top" "$top/build" Release
exec "$top/build/pocitko"
