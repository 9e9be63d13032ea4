#!/usr/bin/env bash
# Builds the Debian package from a clean copy of the source (the files git
# knows, without any build folder) and checks it as Debian does:
#
#   - dpkg-buildpackage -us -uc -b makes pocitko_VERSION_ARCH.deb and its
#     -dbgsym package, VERSION being the program's own (CMakeLists.txt);
#   - lintian -I --pedantic on the .changes and the packages shows no tag at
#     all (what is left is overridden in debian/*.lintian-overrides, each with
#     its reason);
#   - both programs pass hardening-check and are stripped, the clipboard
#     keeper is off the PATH;
#   - the manual pages format without a warning, the desktop entry and the
#     AppStream metainfo validate, and carry the same version.
#
# The build dependencies are installed as root (apt-get build-dep); as
# another user without them, the check says what is missing and is skipped.
#
#   tools/package-check.sh [OUTPUT_FOLDER]
#
# The packages are left in OUTPUT_FOLDER when one is given.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

fail() { echo "package check: FAIL: $*" >&2; exit 1; }
say() { echo "package check: $*" >&2; }

for tool in git dpkg-buildpackage dpkg-checkbuilddeps lintian hardening-check file man \
    desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null 2>&1 ||
        fail "$tool is missing (tools/setup.sh installs it as part of the test packages)"
done

if ! unmet=$(cd "$top" && dpkg-checkbuilddeps 2>&1); then
    if [[ $(id -u) -ne 0 ]]; then
        say "SKIPPED: the build dependencies are not installed and only root may install them:"
        say "$unmet"
        say "install them with: sudo apt-get build-dep $top"
        exit 0
    fi
    say "installing the build dependencies"
    (cd "$top" && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q ./ >&2) ||
        fail "apt-get build-dep did not install the build dependencies"
fi

version=$(sed -n 's/^set(POCITKO_VERSION[[:space:]]*\([^[:space:]]*\))$/\1/p' "$top/CMakeLists.txt")
[[ -n $version ]] || fail "no set(POCITKO_VERSION ...) in CMakeLists.txt"
arch=$(dpkg-architecture -qDEB_HOST_ARCH)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The source as a fresh clone has it, with the changes not yet committed.
# Whoever runs this script trusts the checkout it comes from, also when
# another user owns it.
src=$work/pocitko-$version
mkdir "$src"
git -c safe.directory="$top" -C "$top" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do
        [[ -e $top/$f || -L $top/$f ]] || continue # deleted, not yet committed
        mkdir -p "$src/$(dirname "$f")"
        cp -a "$top/$f" "$src/$f"
    done

say "building pocitko $version"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log" >&2
    fail "dpkg-buildpackage failed"
}

deb=$work/pocitko_${version}_$arch.deb
changes=$work/pocitko_${version}_$arch.changes
for f in "$deb" "$work/pocitko-dbgsym_${version}_$arch.deb" "$changes"; do
    [[ -f $f ]] || fail "$(basename "$f") was not made"
done
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"

# lintian on the .changes checks the packages it lists too. Every tag it
# shows, down to the pedantic ones, is a failure.
tags=$(lintian -I --pedantic --display-experimental "$changes" 2>&1 |
    grep -v '^running with root privileges is not recommended!$' || true)
if [[ -n $tags ]]; then
    echo "$tags" >&2
    fail "lintian reports the lines above"
fi

root=$work/unpacked
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin/pocitko
keeper=$root/usr/libexec/pocitko/pocitko-clipboard
[[ -f $bin && -f $keeper ]] || fail "usr/bin/pocitko or usr/libexec/pocitko/pocitko-clipboard is missing"
[[ ! -e $root/usr/bin/pocitko-clipboard ]] || fail "the clipboard keeper is on the PATH"
# Debian 12's C library and start files are built without control-flow
# protection, so no program linked against them carries the IBT and SHSTK
# marks that hardening-check looks for; every other line must pass.
hardening-check --nocfprotection "$bin" >&2 || fail "hardening-check"
# The keeper has no libc call that fortify checks at run time (see
# debian/pocitko.lintian-overrides): built with the same flags as the
# program, it has nothing to show for them.
hardening-check --nocfprotection --nofortify "$keeper" >&2 || fail "hardening-check of the keeper"
for f in "$bin" "$keeper"; do
    file -b "$f" | grep -q ', stripped$' || fail "$(basename "$f") is not stripped: $(file -b "$f")"
done

for page in usr/share/man/man1/pocitko.1.gz usr/share/man/sk/man1/pocitko.1.gz; do
    [[ -f $root/$page ]] || fail "$page is missing"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/$page" 2>&1 >/dev/null) ||
        fail "man cannot format $page"
    [[ -z $warnings ]] || fail "man warns about $page: $warnings"
done

desktop-file-validate "$root/usr/share/applications/pocitko.desktop" >&2 || fail "desktop-file-validate"
metainfo=$root/usr/share/metainfo/com.example.pocitko.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >&2 || fail "appstreamcli validate --pedantic"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"

if [[ $# -gt 0 ]]; then
    mkdir -p "$1"
    cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$1"/
    say "packages in $1"
fi
say "pocitko_${version}_$arch.deb passed"
