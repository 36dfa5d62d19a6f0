#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing (srecord: srec_cat checks the
# firmware test images independently; qt6-base-private-dev: the event pump holds the user's input
# at Qt's window-system event queue; libxcb1-dev: the window kit reads the X server's notices of a
# window's size; fonts-liberation2: fonts with the metrics the window sizes
# were laid out for; Xvfb, openbox, xdotool, xrandr, wmctrl and the accessibility bus: the desktop
# checks run the program on a desktop of its own, of one or two monitors, and type, click, drag and
# maximize as a user does).
set -euo pipefail
pkgs=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-charts-dev qt6-serialbus-dev libgl-dev libxcb1-dev libgtest-dev libbenchmark-dev srecord fonts-liberation2
      xvfb openbox xdotool x11-utils x11-xserver-utils wmctrl dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
