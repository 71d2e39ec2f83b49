#!/usr/bin/env bash
# Installs every Debian package that building and testing Velmora needs.
# Idempotent; runs as root or through sudo.
set -euo pipefail

BUILD_PKGS=(
  cmake ninja-build pkg-config g++
  libdcmtk-dev libtinyxml-dev libboost-dev libopenjp2-7-dev
  libwxgtk3.2-dev libcairo2-dev libpango1.0-dev libglib2.0-dev
  libopencv-core-dev libopencv-imgproc-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  ccache # run-tests.sh builds three times (plain, AddressSanitizer, ThreadSanitizer)
  libx11-dev # the process tests and benchmarks read the program's window on the X display
  lld # links in about half the time of ld.bfd
  libgtk-3-dev # the main window names its class on the X display (GDK's X11 window under wx)
  libxtst-dev # the process tests click and type into the program's windows as the user does
)
TEST_PKGS=(
  dcmtk libopenjp2-tools libgdcm-tools
  xvfb xauth fonts-dejavu-core fonts-liberation locales
  x11-utils # xwininfo: the process tests read the program's window tree
  adwaita-icon-theme # the ribbon's command pictures are the desktop theme's icons (document-open, zoom-in, go-next, ...)
  openbox # a real window manager for the process tests: its late resizes and maximise are what users meet
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

missing=()
for p in "${BUILD_PKGS[@]}" "${TEST_PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the tests that check locale-independent numbers.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
echo "Dependencies are installed."
