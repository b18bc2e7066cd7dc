#!/usr/bin/env bash
# Installs the Debian packages of the named sets that are missing:
#   build  building and running the two programs (scripts/run.sh)
#   test   the test suite besides (scripts/test.sh)
#   cross  the ARM cross tools of the third configuration (scripts/test.sh)
# Never removes a package: apt stops instead of removing one. When the cross
# tools cannot be installed without removing something, they are left out:
# the one-line reason goes to standard output and the exit status is 2.
set -euo pipefail

build=(
  cmake ninja-build pkg-config g++ nasm
  libgtk2.0-dev libx11-dev libsdl1.2-dev libsdl-mixer1.2-dev libsdl-ttf2.0-dev
  libusb-1.0-0-dev libssl-dev zlib1g-dev
  fonts-ipafont-gothic fontconfig
)
test=(
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev python3
  xvfb xauth xdotool x11-utils imagemagick xclip
)
# libc6:armhf brings the character-set modules the text converter needs
# under qemu-arm
cross=(gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf qemu-user libc6:armhf)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

missing_of() {
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      echo "$p"
    fi
  done
}

apt_install() {
  echo "Installing: $*" >&2
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends --no-remove "$@" >&2
}

updated=0
apt_update() {
  if [ $updated -eq 0 ]; then
    "${sudo_cmd[@]}" apt-get update -qq >&2
    updated=1
  fi
}

main=()
want_cross=0
for set in "$@"; do
  case $set in
    build) main+=("${build[@]}") ;;
    test) main+=("${test[@]}") ;;
    cross) want_cross=1 ;;
    *) echo "install-deps.sh: unknown package set '$set' (build, test, cross)" >&2; exit 1 ;;
  esac
done

mapfile -t missing < <(missing_of "${main[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  apt_install "${missing[@]}"
fi

[ $want_cross -eq 1 ] || exit 0
mapfile -t missing < <(missing_of "${cross[@]}")
[ ${#missing[@]} -gt 0 ] || exit 0
added_arch=0
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  "${sudo_cmd[@]}" dpkg --add-architecture armhf
  added_arch=1
  updated=0
fi
apt_update
# a dry run first: the cross compilers conflict with some installed
# packages (gcc-multilib), which a real run would remove
removed=$(apt-get install -s --no-install-recommends "${missing[@]}" |
          sed -n 's/^Remv \([^ ]*\).*/\1/p' | tr '\n' ' ' | sed 's/ $//')
if [ -n "$removed" ]; then
  if [ $added_arch -eq 1 ]; then
    "${sudo_cmd[@]}" dpkg --remove-architecture armhf
    "${sudo_cmd[@]}" apt-get update -qq >&2
  fi
  echo "ARM cross tools left out: installing them would remove $removed; the third configuration is not built or tested"
  exit 2
fi
apt_install "${missing[@]}"
