#!/usr/bin/env bash
# Installs the built program into an empty folder, as `cmake --install` does,
# and checks what desktops find there: the desktop entry with the AppStream
# metainfo beside it (appstreamcli validate-tree), the launcher that the entry
# names, the icon once at each of the sizes icon themes look for, the manual
# pages, and the clipboard keeper off the PATH. (The Debian package is
# checked by tools/package-check.sh.)
#
#   install_tree.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

check_tree() { # root-of-/usr
    local usr=$1 f
    for f in bin/pocitko libexec/pocitko/pocitko-clipboard libexec/pocitko/pocitko-launcher \
        share/applications/pocitko.desktop share/metainfo/com.example.pocitko.metainfo.xml \
        share/man/man1/pocitko.1 share/man/sk/man1/pocitko.1; do
        [[ -f $usr/$f ]] || fail "$f is not installed"
    done
    [[ ! -e $usr/bin/pocitko-clipboard ]] || fail "the clipboard keeper is on the PATH"
    [[ -x $usr/libexec/pocitko/pocitko-launcher ]] || fail "the launcher is not executable"
    # The icon: once at each size, a PNG of that size, and nowhere else.
    local icons want=""
    for size in 16 22 24 32 48 64 128 256; do
        want+="share/icons/hicolor/${size}x$size/apps/pocitko.png"$'\n'
        file -b "$usr/share/icons/hicolor/${size}x$size/apps/pocitko.png" | grep -q "^PNG image data, $size x $size," ||
            fail "the icon at $size pixels is not a PNG of that size"
    done
    icons=$(cd "$usr" && find share -name 'pocitko.png' -o -name 'pocitko.xpm' -o -name 'pocitko.svg' | sort -V)
    [[ $icons$'\n' == "$want" ]] || fail "the icons installed are not one at each size: $icons"
    for f in share/man/man1/pocitko.1 share/man/sk/man1/pocitko.1; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/$f" 2>&1 >/dev/null) ||
            fail "man could not format $f"
        [[ -z $warnings ]] || fail "man warns about $f: $warnings"
    done
}

# cmake --install
cmake --install "$build" --prefix "$work/root/usr" >/dev/null
check_tree "$work/root/usr"

# The desktop entry starts the launcher where the configured prefix puts it.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
grep -qx "Exec=$prefix/libexec/pocitko/pocitko-launcher" "$work/root/usr/share/applications/pocitko.desktop" ||
    fail "the desktop entry does not start $prefix/libexec/pocitko/pocitko-launcher"

# The program looks for the keeper where the install put it, relative to its
# own folder (a path it holds as UTF-16 text).
relative=$(realpath --relative-to="$work/root/usr/bin" "$work/root/usr/libexec/pocitko/pocitko-clipboard")
strings -el "$work/root/usr/bin/pocitko" | grep -qxF "$relative" ||
    fail "the program does not look for its keeper at $relative"

# The keeper is a helper, not a command: asked for --help, given an argument,
# or started from a terminal (script gives it one), it answers with one line
# and ends.
keeper=$work/root/usr/libexec/pocitko/pocitko-clipboard
out=$("$keeper" --help) || fail "pocitko-clipboard --help ended with $?"
[[ $out == "pocitko-clipboard: "* && $(wc -l <<<"$out") -eq 1 ]] || fail "pocitko-clipboard --help said: $out"
status=0
err=$("$keeper" --version 2>&1 >/dev/null </dev/null) || status=$?
[[ $status -eq 2 && $err == "$out" ]] || fail "pocitko-clipboard --version ended with $status: $err"
status=0
err=$(timeout 10 script -qec "$keeper" /dev/null </dev/null) || status=$?
err=${err//$'\r'/}
[[ $status -eq 2 && $err == "$out" ]] || fail "pocitko-clipboard on a terminal ended with $status: $err"
appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"
echo "1 passed, 0 failed"
