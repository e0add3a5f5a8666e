#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tesserine needs.
# --packaging adds the tools that build and check the Debian package (scripts/package.sh);
# the tests and CI do without them.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format clang-tidy lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-pdf-dev qt6-svg-dev
  qt6-image-formats-plugins qt6-qpa-plugins libqt6svg6 libqt6dbus6 libqt6network6
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-templates qml6-module-qtquick-shapes
  qml6-module-qtquick-dialogs qml6-module-qtqml-workerscript qml6-module-qtqml-models
  qml6-module-qt5compat-graphicaleffects qml6-module-qtqml
  libgl-dev libegl-dev libxkbcommon-dev libvulkan-dev
  # X11 and desktop integration
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-xfixes0-dev libxfixes-dev libglib2.0-dev
  # Wayland clipboard and workspace (wayland-client, wayland-scanner)
  libwayland-dev
  # text recognition
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-eng
  # benchmarks and tests
  libbenchmark-dev libgtest-dev
  # board document JSON reader; zlib for checking a copied PNG's compressed data in full
  libsimdjson-dev zlib1g-dev
  xvfb xauth openbox xclip xdotool xterm x11-utils imagemagick dbus dbus-x11
  # headless Wayland sessions for the Wayland tests: the compositor, its XWayland (opened to root
  # with xhost), the clipboard tools and Qt's Wayland platform for the test windows
  sway xwayland wl-clipboard x11-xserver-utils qt6-wayland
  # a compositing manager beside openbox, for the colour dialog's end-to-end test
  xcompmgr
  # validators of the desktop entry, the AppStream metainfo and the man page
  desktop-file-utils appstream groff-base
  # throw-away certificate authority for the version check's local HTTPS server
  openssl
  # fonts
  fonts-dejavu-core fonts-material-design-icons-iconfont
)

PACKAGING=(debhelper devscripts dpkg-dev fakeroot lintian)

for argument in "$@"; do
  case "$argument" in
    --packaging) PACKAGES+=("${PACKAGING[@]}") ;;
    *) echo "setup: unknown option $argument" >&2; exit 2 ;;
  esac
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${#missing[@]} packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# sway refuses to run as root. The Wayland tests run as root in CI start it as this unprivileged
# system account; the test and its clients stay root. Without it those tests skip.
WAYLAND_TEST_ACCOUNT=tesserine-test
if [ "$(id -u)" -eq 0 ] && ! id "$WAYLAND_TEST_ACCOUNT" >/dev/null 2>&1; then
  echo "setup: adding the account $WAYLAND_TEST_ACCOUNT for the Wayland tests"
  useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    "$WAYLAND_TEST_ACCOUNT" || echo "setup: could not add $WAYLAND_TEST_ACCOUNT; the Wayland tests will skip"
fi
