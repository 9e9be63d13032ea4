#!/usr/bin/env bash
# Proves the set-up on a fresh Debian machine: makes a minimal Debian root
# (debootstrap, variant minbase) from this machine's own Debian apt sources,
# adds git alone, clones the project into it and runs ./test.sh there, first
# as root, then as a normal user who has sudo. Says which part failed, and
# how long each part took, how much it downloaded and how much disk it used.
#
#   tools/fresh-machine.sh [--keep] [--cpus LIST] [--rev REV] [WORK_DIR]
#
#   --keep       keep the Debian root after the run (it is removed otherwise;
#                the logs stay in WORK_DIR either way)
#   --cpus LIST  run the tests on these cores only (taskset -c LIST), as on a
#                smaller machine; ./test.sh then builds and tests on as many
#   --rev REV    the commit to test (default HEAD of this clone)
#   WORK_DIR     where the root and the logs go (default a new folder under
#                /var/tmp)
#
# Needs root (debootstrap, chroot, mounts) and takes a long while: the
# packages, two full builds with their tests, and the sanitizer and fuzzing
# runs, once for each user.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

keep=0 cpus="" rev=HEAD work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1 ;;
    --cpus) cpus=$2; shift ;;
    --rev) rev=$2; shift ;;
    -h | --help) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) work=$1 ;;
  esac
  shift
done

if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-machine.sh needs root: it runs debootstrap and chroot and mounts /proc, /sys and /dev" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  echo "debootstrap is missing; as root: apt-get install --no-install-recommends debootstrap" >&2
  exit 1
}

commit=$(git -C "$top" rev-parse --verify "$rev^{commit}")
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || { echo "cannot tell this machine's Debian release (/etc/os-release)" >&2; exit 1; }

# This machine's Debian sources for its own release (the release itself, its
# updates and its security archive), one "URI SUITE COMPONENTS" a line, from
# both the one-line (.list) and the deb822 (.sources) files. Sources of other
# vendors are left out: a fresh Debian machine does not have them.
debian_sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { $1 = ""; print }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no")
          for (u = 1; u <= nu; u++) for (s = 1; s <= ns; s++) print uris[u], suites[s], comps
        types = ""; nu = 0; ns = 0; comps = ""; enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      {
        key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0
        else if (key == "uris") nu = split($0, uris, " ")
        else if (key == "suites") ns = split($0, suites, " ")
        else if (key == "components") comps = $0
        else if (key == "enabled") enabled = tolower($0)
      }
      END { flush() }' "$f"
  done
}
sources=$(debian_sources | awk -v c="$codename" '$2 == c || index($2, c "-") == 1' | sed 's/^ *//' | sort -u)
mirror=$(awk -v c="$codename" '$2 == c { print $1; exit }' <<<"$sources")
if [ -z "$mirror" ]; then
  echo "no Debian source for $codename in /etc/apt/sources.list or /etc/apt/sources.list.d/" >&2
  exit 1
fi

work=${work:-$(mktemp -d /var/tmp/pocitko-fresh.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
root="$work/root"
[ -e "$root" ] && { echo "$root exists already: give a new WORK_DIR" >&2; exit 1; }
summary="$work/summary.txt"
: >"$summary"

say() { echo "$*" | tee -a "$summary" >&2; }
mib() { echo "$(( ($1 + 524288) / 1048576 )) MiB"; }
disk() { du -sxb "$root" | cut -f1; }
archives() { # bytes of the packages apt keeps in the root's cache
  find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'
}

mounted=0
mount_all() {
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  # The machine's devices, kept from passing an unmount back to it.
  mount --rbind /dev "$root/dev"
  mount --make-rslave "$root/dev"
  mount -t tmpfs -o mode=755 tmpfs "$root/run"
  mounted=1
}
cleanup() {
  local p
  if [ "$mounted" -eq 1 ]; then
    # Whatever the tests left running in the root goes first.
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && kill -9 "${p#/proc/}" 2>/dev/null
    done
    sleep 1
    umount -R "$root/run" "$root/dev" "$root/sys" "$root/proc" 2>/dev/null || umount -lR "$root/dev" 2>/dev/null || true
    mounted=0
  fi
  if [ "$keep" -eq 0 ] && [ -d "$root" ] && ! findmnt -rn -o TARGET | grep -q "^$root/"; then
    rm -rf "$root"
  fi
}
trap cleanup EXIT

# in_root USER COMMAND: a login-like shell in the root, with a clean
# environment and no terminal, as a script or a remote login gets.
in_root() {
  local user=$1 home=/root
  shift
  [ "$user" = root ] || home=/home/$user
  local run=(chroot "$root" /usr/sbin/runuser -u "$user" -- /usr/bin/env -i HOME="$home" USER="$user"
    LOGNAME="$user" PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin LANG=C.UTF-8
    /bin/bash -c "$*")
  [ -n "$cpus" ] && run=(taskset -c "$cpus" "${run[@]}")
  "${run[@]}" </dev/null
}

failed=""
# step NAME LOG COMMAND...: runs a part, times it, and on failure says so
# with the end of its log.
step() {
  local name=$1 log=$2 start status=0
  shift 2
  start=$(date +%s)
  echo "== $name (log: $log)" >&2
  "$@" >"$log" 2>&1 || status=$?
  local took=$(($(date +%s) - start))
  if [ "$status" -eq 0 ]; then
    say "$(printf '%-34s ok      %5d s' "$name" "$took")"
  else
    say "$(printf '%-34s FAILED  %5d s (exit %d)' "$name" "$took" "$status")"
    failed="$failed${failed:+, }$name"
    {
      echo "-- the end of $log:"
      tail -n 40 "$log"
    } >&2
    { grep -E '^[[:space:]]*[0-9]+ - .*\((Failed|Subprocess aborted|Timeout|SEGFAULT|Not Run|Exception)' "$log" |
      sed 's/^[[:space:]]*/   failed test: /'
      grep -E '^FAIL!  : ' "$log" | sed 's/^/   /'
    } | tee -a "$summary" >&2 || true
  fi
  return "$status"
}

say "Fresh $codename root from $mirror, commit $(git -C "$top" rev-parse --short "$commit")${cpus:+, on cores $cpus}"
say "in $work"

mkdir -p "$work/debs"
step "debootstrap (minbase)" "$work/debootstrap.log" \
  debootstrap --variant=minbase --cache-dir="$work/debs" "$codename" "$root" "$mirror" || exit 1
# Its packages stay in the root's cache too: they count in what it fetched,
# not in what comes after.
rm -f "$root/var/cache/apt/archives/"*.deb
say "  base system: $(mib "$(du -sb "$work/debs" | cut -f1)") downloaded, $(mib "$(disk)") on disk"

sed 's/^/deb /' <<<"$sources" >"$root/etc/apt/sources.list"
rm -f "$root/etc/apt/sources.list.d/"*.sources
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# The machine's name, as an installed system knows its own (sudo asks).
printf '127.0.0.1 localhost\n127.0.1.1 %s\n' "$(uname -n)" >"$root/etc/hosts"
# No service of an installed package starts inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mount_all

before=$(disk)
step "git added" "$work/git.log" in_root root \
  'apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends git' || exit 1
say "  git: $(mib "$(archives)") downloaded, $(mib $(($(disk) - before))) more on disk with the package lists"

# The project as its users get it: a clone, here of a bundle put in the
# root (the machine's own clone is not visible inside, and git clones a
# repository of another owner only where that is declared safe, which a
# bundle needs not).
bare="$work/pocitko.git"
rm -rf "$bare"
git init -q --bare "$bare"
git -C "$top" push -q "$bare" "$commit:refs/heads/main"
git -C "$bare" symbolic-ref HEAD refs/heads/main
mkdir -p "$root/srv"
git -C "$bare" bundle create -q "$root/srv/pocitko.bundle" HEAD main
chmod 644 "$root/srv/pocitko.bundle"

rm -f "$root/var/cache/apt/archives/"*.deb
before=$(disk)
step "clone as root" "$work/clone-root.log" in_root root 'git clone /srv/pocitko.bundle ~/pocitko' || exit 1
if step "./test.sh as root" "$work/test-root.log" in_root root 'cd ~/pocitko && ./test.sh'; then :; fi
say "  packages: $(mib "$(archives)") downloaded ($(grep -m1 -o 'Need to get [^ ]* [^ ]*' "$work/test-root.log" || echo '?'))"
say "  disk: $(mib $(($(disk) - before))) more, of which the builds $(mib "$(du -scb "$root"/root/pocitko/build* | tail -n1 | cut -f1)")"

# A normal user with sudo. One package the tests need is taken away first,
# so that the user's run installs it through sudo.
step "user with sudo" "$work/user.log" in_root root \
  'DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo &&
   useradd -m -s /bin/bash tester &&
   echo "tester ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/tester && chmod 440 /etc/sudoers.d/tester &&
   DEBIAN_FRONTEND=noninteractive apt-get remove -y -q xclip' || exit 1
step "clone as tester" "$work/clone-tester.log" in_root tester 'git clone /srv/pocitko.bundle ~/pocitko' || exit 1
if step "./test.sh as tester" "$work/test-tester.log" in_root tester 'cd ~/pocitko && ./test.sh'; then
  grep -q '^Installing: xclip' "$work/test-tester.log" ||
    { say "  ./test.sh as tester did not install xclip through sudo"; failed="$failed${failed:+, }sudo install"; }
fi
skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$work/test-tester.log" || true)
say "  tester's run: $skipped tests reported skipped, in its two runs of the suite (those that need root)"

say "Disk in all: $(mib "$(disk)")"
if [ -n "$failed" ]; then
  say "FAILED: $failed (the logs are in $work)"
  exit 1
fi
say "Everything passed."
