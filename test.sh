#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite under
# CTest, the Debian package's check, the fuzzers, and the suite again under
# the sanitizers. Each part runs even when one before it failed; the last
# line is the verdict over all of them, "N passed, N failed, N skipped"
# (each test of a suite counts once, each other part once), followed by the
# parts that failed, if any; the exit status is 0 only when none failed.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0
skipped=0
failures=()

verdict() {
    local line="test.sh: $passed passed, $failed failed, $skipped skipped" sep="; FAILED: " f
    for f in "${failures[@]}"; do
        line+="$sep$f"
        sep="; "
    done
    echo "$line"
}

# suite NAME LOG STATUS: counts the tests of a CTest run from its summary.
# CTest counts a test it could not run as failed and a skipped one apart
# ("did not run"); a run that printed no summary at all failed as a whole.
suite() {
    local name=$1 log=$2 status=$3 total failures_ skips disabled names
    total=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\2/p' "$log" | tail -n 1)
    failures_=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1/p' "$log" | tail -n 1)
    if [ -z "$total" ]; then
        failed=$((failed + 1))
        failures+=("$name (no test ran, status $status)")
        return
    fi
    # A disabled test is not among those counted; a skipped one is.
    skips=$(sed -n '/^The following tests did not run:$/,/^$/p' "$log" | grep -c ' (Skipped)$' || true)
    disabled=$(sed -n '/^The following tests did not run:$/,/^$/p' "$log" | grep -c ' (Disabled)$' || true)
    passed=$((passed + total - failures_ - skips))
    failed=$((failed + failures_))
    skipped=$((skipped + skips + disabled))
    if [ "$failures_" -gt 0 ]; then
        names=$(sed -n '/^The following tests FAILED:$/,/^$/p' "$log" |
            sed -n 's/^[[:space:]]*[0-9]* - \(.*\) ([^)]*)$/\1/p' | paste -sd, - | sed 's/,/, /g')
        failures+=("$name ($names)")
    elif [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        failures+=("$name (status $status)")
    fi
}

# part NAME LOG STATUS [SKIP-PATTERN]: one part that passes, fails, or says
# in its output that it was skipped.
part() {
    local name=$1 log=$2 status=$3 skip=${4:-}
    if [ "$status" -ne 0 ]; then
        failed=$((failed + 1))
        failures+=("$name")
    elif [ -n "$skip" ] && grep -q -- "$skip" "$log"; then
        skipped=$((skipped + 1))
    else
        passed=$((passed + 1))
    fi
}

# run LOG COMMAND...: runs a part with its output shown and kept; prints its
# exit status.
run() {
    local log=$1
    shift
    "$@" 2>&1 | tee "$log" >&2
    echo "${PIPESTATUS[0]}"
}

# The set-up and the build of the suite come first; without them nothing
# else is worth running.
status=$(run "$logs/install" pocitko_install "${POCITKO_PACKAGES[@]}" "${POCITKO_TEST_PACKAGES[@]}")
if [ "$status" -ne 0 ]; then
    failed=1 failures=("installing the packages (tools/setup.sh)")
    verdict
    exit 1
fi
# Warnings are errors in the test run.
status=$(run "$logs/build" pocitko_build "$top" "$top/build" Release -DPOCITKO_WERROR=ON)
if [ "$status" -ne 0 ]; then
    failed=1 failures=("the build in build/")
    verdict
    exit 1
fi
status=$(cd "$top/build" && run "$logs/ctest" ctest --output-on-failure --parallel "$(nproc)" --timeout 600)
suite "ctest in build/" "$logs/ctest" "$status"

# The Debian package, built from a clean copy of the source and checked as
# Debian checks one (lintian, hardening-check, the manual pages, the source
# package, the autopkgtest).
status=$(run "$logs/package" "$top/tools/package-check.sh")
part "tools/package-check.sh" "$logs/package" "$status" '^package check: SKIPPED:'

# The byte formats and the code page under libFuzzer, from the committed
# seeds, for a bounded number of runs.
status=$(run "$logs/fuzz" "$top/fuzz/run.sh")
part "fuzz/run.sh" "$logs/fuzz" "$status"

# The same tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails them.
status=$(run "$logs/sanitize" "$top/tools/sanitize.sh")
suite "tools/sanitize.sh" "$logs/sanitize" "$status"

verdict
[ "$failed" -eq 0 ]
