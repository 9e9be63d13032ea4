#!/usr/bin/env bash
# Installs what is missing, builds, and starts Počítko in the current folder
# (its data lives in ./Data).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"

pocitko_install "${POCITKO_PACKAGES[@]}"
# Only what runs: the program and its clipboard keeper.
POCITKO_BUILD_TARGETS="pocitko pocitko-clipboard" pocitko_build "$top" "$top/build" Release
exec "$top/build/pocitko"
