#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Idempotent: apt runs only when something is missing.
set -euo pipefail
packages=(
  cmake ninja-build pkg-config g++ nasm
  libgtk2.0-dev libx11-dev libsdl1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
  libusb-1.0-0-dev libssl-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xauth xdotool fonts-ipafont-gothic x11-utils imagemagick
  # the third configuration's ARM modules; libc6:armhf brings the character-set
  # modules its text converter needs under qemu-arm
  gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf qemu-user libc6:armhf
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" dpkg --add-architecture armhf
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
