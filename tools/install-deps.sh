#!/usr/bin/env bash
# Installs every Debian 12 package the saver, its tests and its resource generators need.
# Run as root; does nothing that is already done.
#
#   install-deps.sh                     everything (tools/run-tests.sh)
#   install-deps.sh --run-only          only what building and running the saver needs
#   install-deps.sh --run-only --virtual-display
#                                       and what shows it without a display: a virtual
#                                       one and screenshots of it (tools/run-saver.sh)
set -euo pipefail

# What the saver's build and run need: `cmake -S . -B build` must configure with these alone.
# A package the build needs goes here (the full list below takes them all).
run_packages=(
  cmake g++ make pkg-config libx11-dev libxkbcommon-dev libgl-dev libglu1-mesa-dev libstb-dev
  libfreetype-dev libfontconfig-dev zlib1g-dev libxrandr-dev libxinerama-dev
  libegl-dev libwebp-dev libgl1-mesa-dri fonts-liberation2 x11-utils
  libxss-dev libsystemd-dev  # the idle watcher: X11's idle time, D-Bus
  libxext-dev  # the saver follows DPMS
  libwayland-dev wayland-protocols plasma-wayland-protocols
  libdecor-0-dev libdecor-0-plugin-1-cairo  # the dialog's title bar where the compositor draws none
)
virtual_display_packages=(xvfb xauth imagemagick)

packages=(
  cmake g++ make pkg-config libx11-dev libxkbcommon-dev libgl-dev libglu1-mesa-dev libstb-dev
  libgtest-dev clang libclang-rt-14-dev libfreetype-dev libfontconfig-dev
  zlib1g-dev libz-mingw-w64-dev
  mutter dbus-daemon libglib2.0-bin python3-dbus python3-gi systemd  # the idle watcher's tests
  libxrandr-dev libxinerama-dev
  g++-mingw-w64-x86-64 wine wine64
  xvfb xserver-xephyr xauth xdotool x11-utils x11-xserver-utils x11-xkb-utils
  imagemagick libgl1-mesa-dri mesa-utils
  locales fonts-liberation2 fonts-dejavu-core
  nsis dpkg-dev lintian xscreensaver xscreensaver-gl python3 procps
  libegl-dev libwebp-dev webp
  sway grim weston xwayland
  swayidle swaylock xss-lock i3lock  # the lock tests
  gnome-shell gjs kwin-wayland  # the two desktops' tests (gnome.sh, kwin.sh, lock_gnome.sh)
  python3-pil  # tools/make_icon.py: the icon and its hicolor sizes
)
packages+=("${run_packages[@]}" "${virtual_display_packages[@]}")
run_only=0 virtual_display=0
for option in "$@"; do
  case $option in
    --run-only) run_only=1 ;;
    --virtual-display) virtual_display=1 ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
if [ $run_only = 1 ]; then
  packages=("${run_packages[@]}")
  [ $virtual_display = 0 ] || packages+=("${virtual_display_packages[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update
  apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# A locale whose decimal mark is a comma, for the reader's locale test.
[ $run_only = 0 ] || exit 0
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
