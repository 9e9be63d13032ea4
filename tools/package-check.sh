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
#   - the manual pages format without a warning and man-db indexes both
#     (lexgrog), the desktop entry and the AppStream metainfo validate, and
#     carry the same version; the entry starts the launcher in
#     /usr/libexec/pocitko; the icon is there once at each size;
#   - the build ran the tests that need no X server (dh_auto_test), and
#     .gitignore covers what it left in the tree;
#   - the source package, built from a tree that also holds a run's Data,
#     build folders and a package build's products, holds the source alone;
#   - a binNMU (dch --bin-nmu) builds, and so do the versions of an NMU, a
#     stable update and a backport, while a version other than the program's
#     is refused;
#   - the autopkgtest of debian/tests passes on the package (autopkgtest
#     with its null runner, as root only: it installs the package on this
#     machine, which is purged again afterwards by apt-get purge unless it
#     was installed before, and the purge must leave none of its files).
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

for tool in git dpkg-buildpackage dpkg-checkbuilddeps dpkg-source dch lintian hardening-check file man \
    lexgrog desktop-file-validate appstreamcli; do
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
    (cd "$top" && DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q -o DPkg::Lock::Timeout=600 ./ >&2) ||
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

# The source package, built from a tree where the program ran, CMake and dh
# built, the benchmarks ran and a package was made: it holds what the clean copy holds and
# nothing else.
dirty=$work/dirty/pocitko-$version
mkdir -p "$work/dirty"
cp -a "$src" "$dirty"
mkdir -p "$dirty/Data" "$dirty/build/CMakeFiles" "$dirty/build-asan" "$dirty/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)" \
    "$dirty/debian/pocitko/usr/bin" "$dirty/debian/.debhelper" "$dirty/bench/measure/__pycache__"
printf 'Ahoj\r\n' >"$dirty/Data/sms.txt"
touch "$dirty/build/CMakeCache.txt" "$dirty/build-asan/pocitko" "$dirty/debian/pocitko/usr/bin/pocitko" \
    "$dirty/debian/files" "$dirty/debian/pocitko.substvars" "$dirty/debian/debhelper-build-stamp" \
    "$dirty/bench/measure/__pycache__/main.cpython-311.pyc"
(cd "$dirty" && dpkg-source -b . >"$work/source.log" 2>&1) || {
    cat "$work/source.log" >&2
    fail "dpkg-source -b failed"
}
tarball=$work/dirty/pocitko_$version.tar.xz
[[ -f $tarball ]] || fail "$(basename "$tarball") was not made"
held=$(tar -tJf "$tarball" | grep -v '/$' | sed 's|^[^/]*/||' | sort)
# dpkg-source leaves out the version control's own files (.gitignore).
wanted=$(cd "$src" && find . -type f -o -type l | sed 's|^\./||' | grep -Ev '(^|/)\.git(ignore|attributes|modules)$' | sort)
if [[ $held != "$wanted" ]]; then
    diff <(echo "$wanted") <(echo "$held") >&2 || true
    fail "the source package does not hold the source alone (< missing, > not source)"
fi
say "the source package holds the $(wc -l <<<"$held") files of the source alone"

source_files=$(cd "$src" && find . -type f -o -type l | sed 's|^\./||' | sort)
say "building pocitko $version"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || {
    tail -n 40 "$work/build.log" >&2
    fail "dpkg-buildpackage failed"
}

# What the build left in the tree, .gitignore leaves out of the repository.
products=$(cd "$src" && find . -type f -o -type l | sed 's|^\./||' | sort | comm -13 <(echo "$source_files") -)
[[ -n $products ]] || fail "the build left nothing in the tree: the check of .gitignore has nothing to check"
unignored=$(git -c safe.directory="$top" -C "$top" check-ignore --no-index --stdin -v -n <<<"$products" |
    sed -n 's/^::\t//p')
[[ -z $unignored ]] || fail ".gitignore does not cover what the build leaves: $(echo "$unignored" | tr '\n' ' ')"
say ".gitignore covers the $(wc -l <<<"$products") files the build left in the tree"

grep -q 'tests passed, 0 tests failed out of' "$work/build.log" ||
    fail "the build ran no tests (dh_auto_test)"
say "the build ran its tests: $(grep -o '[0-9]* tests failed out of [0-9]*' "$work/build.log" | tail -n 1)"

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
    # man-db's index (whatis, apropos) reads the page's NAME section.
    whatis=$(lexgrog "$root/$page" 2>&1) || fail "lexgrog cannot index $page: $whatis"
    [[ $whatis == *'"pocitko - '* ]] || fail "lexgrog reads $page as: $whatis"
done

entry=$root/usr/share/applications/pocitko.desktop
desktop-file-validate "$entry" >&2 || fail "desktop-file-validate"
launcher=/usr/libexec/pocitko/pocitko-launcher
grep -qx "Exec=$launcher" "$entry" || fail "the desktop entry does not start $launcher"
[[ -f $root$launcher && -x $root$launcher ]] || fail "$launcher is missing or not executable"
grep -qx "exec '/usr/bin/pocitko' \"\$@\"" "$root$launcher" || fail "$launcher does not start /usr/bin/pocitko"
for key in Name GenericName Comment; do
    grep -q "^$key\[sk\]=" "$entry" || fail "the desktop entry has no ${key}[sk]"
done
icons=$(cd "$root" && find usr/share \( -path 'usr/share/icons/*' -o -path 'usr/share/pixmaps/*' \) -type f |
    sort -V | tr '\n' ' ')
want=""
for size in 16 22 24 32 48 64 128 256; do
    want+="usr/share/icons/hicolor/${size}x$size/apps/pocitko.png "
done
[[ $icons == "$want" ]] || fail "the icons are not one at each size: $icons"
metainfo=$root/usr/share/metainfo/com.example.pocitko.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" >&2 || fail "appstreamcli validate --pedantic"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"

# Debian's own versions of the same program: a binNMU built in full
# (without its tests), the others as far as the version check, which comes
# first in the build; a version that is not the program's is refused there.
copy=$work/binnmu/pocitko-$version
mkdir -p "$work/binnmu"
cp -a "$src" "$copy"
(cd "$copy" && DEBEMAIL=check@example.com DEBFULLNAME="Package check" dch --preserve --bin-nmu "Rebuild for the check." \
    >/dev/null 2>&1) || fail "dch --bin-nmu failed"
say "building pocitko $version+b1 (dch --bin-nmu)"
(cd "$copy" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -us -uc -b >"$work/binnmu.log" 2>&1) || {
    tail -n 40 "$work/binnmu.log" >&2
    fail "the binNMU did not build"
}
[[ $(dpkg-deb -f "$work/binnmu/pocitko_${version}+b1_$arch.deb" Version) == "$version+b1" ]] ||
    fail "the binNMU's package is not version $version+b1"
version_check() { # changelog-version
    rm -rf "$copy/obj-"*
    sed -i "1s/([^)]*)/($1)/" "$copy/debian/changelog"
    (cd "$copy" && DEB_BUILD_OPTIONS=nocheck debian/rules override_dh_auto_configure >"$work/version.log" 2>&1)
}
for v in "$version+nmu1" "$version+deb12u1" "$version~bpo12+1" "$version-1" "1:$version+deb12u1+b2"; do
    version_check "$v" || { cat "$work/version.log" >&2; fail "version $v is refused"; }
done
for v in "${version}1" "$version+x1" 0.1; do
    ! version_check "$v" || fail "version $v is taken for $version"
    grep -q "CMakeLists.txt '$version'" "$work/version.log" || fail "the refusal of $v does not say why"
done
say "versions $version+b1, +nmu1, +deb12u1, ~bpo12+1 build; ${version}1, $version+x1, 0.1 are refused"

# The autopkgtest, on this machine (the null runner), as root alone: it
# installs the package. Afterwards the package is purged again, unless it
# was installed before, and must leave none of its files behind.
if ! command -v autopkgtest >/dev/null 2>&1; then
    fail "autopkgtest is missing (tools/setup.sh installs it as part of the test packages)"
elif [[ $(id -u) -ne 0 ]]; then
    say "SKIPPED the autopkgtest: it installs the package, which only root may do"
else
    # Two checks on one machine (two clones tested at once) would install and
    # purge the one package under each other: this part is run by one check
    # at a time, and apt waits for the package database as setup.sh's does.
    lockdir=/run/lock
    [[ -d $lockdir ]] || lockdir=/tmp
    exec 9>"$lockdir/pocitko-package-check.lock"
    flock -w 1800 9 || fail "another package check held the autopkgtest's lock for 30 minutes"
    installed_before=$(dpkg-query -W -f='${Status}' pocitko 2>/dev/null | grep -c ' installed$' || true)
    say "running the autopkgtest (debian/tests)"
    status=0
    autopkgtest "$deb" "$work/dirty/pocitko_$version.dsc" -- null >"$work/autopkgtest.log" 2>&1 || status=$?
    files=$(dpkg -L pocitko 2>/dev/null || true)
    if [[ $installed_before -eq 0 ]]; then
        # The way the README gives to remove everything.
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 pocitko \
            >"$work/purge.log" 2>&1 || {
            cat "$work/purge.log" >&2
            fail "apt-get purge pocitko failed"
        }
        # Folders that other packages share stay; the package's own go too.
        while IFS= read -r f; do
            if [[ -z $f ]] || [[ ! -e $f && ! -L $f ]]; then continue; fi
            [[ -d $f && ! -L $f && $f != *pocitko* ]] || fail "$f is left after the purge"
        done <<<"$files"
        [[ -n $files ]] || fail "the autopkgtest did not install the package"
    fi
    if [[ $status -ne 0 ]]; then
        tail -n 40 "$work/autopkgtest.log" >&2
        fail "the autopkgtest failed ($status)"
    fi
    grep -q '^save-message  *PASS' "$work/autopkgtest.log" || fail "the autopkgtest did not pass save-message"
    say "autopkgtest: save-message PASS"
fi

if [[ $# -gt 0 ]]; then
    mkdir -p "$1"
    cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$1"/
    say "packages in $1"
fi
say "pocitko_${version}_$arch.deb passed"
