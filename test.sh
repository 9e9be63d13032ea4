#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"

pocitko_install "${POCITKO_PACKAGES[@]}" "${POCITKO_TEST_PACKAGES[@]}"
# Warnings are errors in the test run.
pocitko_build "$top" "$top/build" Release -DPOCITKO_WERROR=ON
(cd "$top/build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

# The Debian package, built from a clean copy of the source and checked as
# Debian checks one (lintian, hardening-check, the manual pages).
"$top/tools/package-check.sh"

# The byte formats and the code page under libFuzzer, from the committed
# seeds, for a bounded number of runs.
"$top/fuzz/run.sh"

# The same tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails them.
"$top/tools/sanitize.sh"
