#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer (g++) in build-asan/, and runs the whole test
# suite there. Any sanitizer report fails the test that caused it.
#
#   tools/sanitize.sh [extra ctest arguments, e.g. -R tst_formats]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/setup.sh
. "$top/tools/setup.sh"

pocitko_install "${POCITKO_PACKAGES[@]}" "${POCITKO_TEST_PACKAGES[@]}"

build="$top/build-asan"
# Debug keeps Qt's own assertions (bounds of QList::at, operator[] and the
# like) on in the inline code that our sources compile; -O1 keeps the run
# fast enough for a small machine.
flags="-O1 -g -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
pocitko_build "$top" "$build" Debug \
  -DPOCITKO_WERROR=ON \
  -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"

# A report stops the program with a non-zero exit: ctest sees a failed test.
# abort_on_error turns an ASan report into SIGABRT, so a program that a test
# starts (the end-to-end test) shows it as a crash, not as some exit code.
# strict_string_checks stays off: libxkbcommon-x11 hands strndup() a reply
# buffer with no terminating zero, which strndup allows, and the strict
# check reports that as an overflow at every start on X11.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$top/tools/lsan.supp:print_suppressions=0"
# The sanitizer prints the stack itself; Qt Test's own crash handler would
# start gdb for a second one.
export QTEST_DISABLE_STACK_DUMP=1

# The end-to-end test (label e2e) is part of the run: it starts the program
# of this build, so the program runs instrumented under Xvfb and inherits
# the options above. A report there aborts the program, and the test sees
# a crash or a main window that never came. Its X clients (xdotool, xprop)
# are not instrumented and ignore the options.

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
