# Sourced by run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds the program in build/.

# What building and running need.
POCITKO_PACKAGES=(
  build-essential cmake
  qt6-base-dev qt6-qpa-plugins libgl-dev pkg-config libxcb1-dev
  # Wayland's client headers: whether a compositor frames the windows.
  libwayland-dev
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
)
# What the tests and benchmarks need on top: an X server and X clients.
POCITKO_TEST_PACKAGES=(
  xvfb xauth xdotool xclip x11-utils x11-xkb-utils python3
  libxcb-damage0-dev
  clang libclang-rt-14-dev desktop-file-utils
  # A client to ask the window managers (they come from their table,
  # below), and xrandr to give the X server two monitors.
  wmctrl x11-xserver-utils
  # A copy of the program stalled in its save, for the two-copies test.
  strace
  # FAT through FUSE, as a desktop mounts a USB stick, for the store's tests.
  fusefat dosfstools fuse3
)
# The desktop tests: Qt's GTK platform theme, a private D-Bus session with
# its accessibility bus, GLib's launcher of desktop entries, AppStream's
# validator, and dex, another launcher of desktop entries.
POCITKO_TEST_PACKAGES+=(
  qt6-gtk-platformtheme dbus-daemon at-spi2-core libglib2.0-bin appstream dex
)
# The run under Wayland: Weston nested on the X server, Qt's Wayland
# platform, and Weston's X server (Xwayland), through which xclip reads the
# clipboard.
POCITKO_TEST_PACKAGES+=(
  weston qt6-wayland xwayland
)
# The Debian package's check (tools/package-check.sh): the packaging tools,
# lintian, hardening-check and dch (in devscripts), file, man and lexgrog
# (man-db) for the manual pages, and autopkgtest to run debian/tests.
POCITKO_TEST_PACKAGES+=(
  debhelper dpkg-dev fakeroot lintian devscripts file man-db autopkgtest
)
# The real window managers for the window checks, from the table that the
# tests read too (tests/common/windowmanagers.ini): each one's packages,
# those not listed above.
POCITKO_WINDOW_MANAGERS=$(dirname "${BASH_SOURCE[0]}")/../tests/common/windowmanagers.ini
# pocitko_window_manager KEY [NAME]: the KEY's value in the NAME's section,
# or in every section, one a line.
pocitko_window_manager() {
  awk -v key="$1" -v name="${2:-}" '
    /^\[/ { section = substr($0, 2, length($0) - 2); next }
    (name == "" || section == name) && $0 ~ "^[[:space:]]*" key "[[:space:]]*=" {
      sub(/^[^=]*=[[:space:]]*/, ""); print
    }' "$POCITKO_WINDOW_MANAGERS"
}
for pocitko_package in $(pocitko_window_manager packages); do
  [[ " ${POCITKO_TEST_PACKAGES[*]} " == *" $pocitko_package "* ]] || POCITKO_TEST_PACKAGES+=("$pocitko_package")
done
unset pocitko_package

pocitko_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# How long an apt call waits for another one (an update, an unattended
# upgrade, a package manager window) to let go of the package database.
POCITKO_APT_WAIT=${POCITKO_APT_WAIT:-600}

# The command that installs the packages given, as root.
pocitko_install_command() {
  echo "apt-get update && apt-get install --no-install-recommends $*"
}

# Tells a user who cannot install the missing packages what to run instead.
pocitko_cannot_install() { # reason package...
  local reason=$1
  shift
  {
    echo "Missing Debian packages: $*"
    echo "$reason To install them, run as root:"
    echo "  $(pocitko_install_command "$@")"
  } >&2
}

# apt-get update waits for the package lists' lock by trying again: unlike
# the package database, it has no timeout of its own.
pocitko_apt_update() { # [sudo]
  local out waited=0
  while :; do
    if out=$("$@" env DEBIAN_FRONTEND=noninteractive apt-get update -q 2>&1); then
      printf '%s\n' "$out" >&2
      return 0
    fi
    if ! grep -q 'Could not get lock' <<<"$out" || [ "$waited" -ge "$POCITKO_APT_WAIT" ]; then
      printf '%s\n' "$out" >&2
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another apt to release the package lists..." >&2
    sleep 5
    waited=$((waited + 5))
  done
}

pocitko_install() {
  local missing
  missing=$(pocitko_missing_packages "$@" | tr '\n' ' ')
  missing=${missing% }
  [ -z "$missing" ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      # shellcheck disable=SC2086 # the packages are words
      pocitko_cannot_install "You are not root and there is no sudo." $missing
      return 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: $missing" >&2
  # shellcheck disable=SC2086 # the packages are words
  if ! pocitko_apt_update "${sudo[@]}" ||
    ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      -o DPkg::Lock::Timeout="$POCITKO_APT_WAIT" $missing >&2; then
    if [ ${#sudo[@]} -ne 0 ]; then
      # shellcheck disable=SC2086
      pocitko_cannot_install "sudo could not install them (see above)." $missing
    else
      echo "apt-get could not install: $missing (see above)" >&2
    fi
    return 1
  fi
}

# pocitko_build TOP BUILD TYPE [cmake configure arguments...]
# Builds every target, or only those named in POCITKO_BUILD_TARGETS.
pocitko_build() {
  local top=$1 build=$2 type=$3
  shift 3
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="$type" "$@" >&2
  # shellcheck disable=SC2086 # the targets are words
  cmake --build "$build" --parallel "$(nproc)" ${POCITKO_BUILD_TARGETS:+--target $POCITKO_BUILD_TARGETS} >&2
}
