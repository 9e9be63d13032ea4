# Sourced by run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds the program in build/.

# What building and running need.
POCITKO_PACKAGES=(
  build-essential cmake
  qt6-base-dev qt6-qpa-plugins libgl-dev pkg-config libxcb1-dev
  fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
)
# What the tests and benchmarks need on top: an X server and X clients.
POCITKO_TEST_PACKAGES=(
  xvfb xauth xdotool xclip x11-utils x11-xkb-utils
  libxcb-damage0-dev
  clang libclang-rt-14-dev desktop-file-utils
  # Real window managers for the window checks, and a client to ask them.
  openbox metacity wmctrl
)
# The desktop tests: Qt's GTK platform theme, a private D-Bus session with
# its accessibility bus, GLib's launcher of desktop entries, and AppStream's
# validator.
POCITKO_TEST_PACKAGES+=(
  qt6-gtk-platformtheme dbus-daemon at-spi2-core libglib2.0-bin appstream
)

pocitko_missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

pocitko_install() {
  local missing
  missing=$(pocitko_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "These packages are missing and there is no sudo to install them: $missing" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  # shellcheck disable=SC2086
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2 &&
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing >&2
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
