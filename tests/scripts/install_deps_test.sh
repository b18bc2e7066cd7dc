#!/usr/bin/env bash
# scripts/install-deps.sh against stand-ins for dpkg, dpkg-query, apt-get and
# sudo: only missing packages are asked for, apt is never allowed to remove
# one, and cross tools that would remove a package are left out with one
# line and exit status 2, the armhf architecture it added taken back.
set -u
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
pkg=$3
grep -qx "$pkg" "$STUB/installed" && printf 'install ok installed'
STUB
cat > "$work/bin/dpkg" <<'STUB'
#!/bin/sh
echo "dpkg $*" >> "$STUB/log"
case $1 in
  --print-foreign-architectures) cat "$STUB/archs" ;;
  --add-architecture) echo "$2" >> "$STUB/archs" ;;
  --remove-architecture) grep -vx "$2" "$STUB/archs" > "$STUB/archs.new"; mv "$STUB/archs.new" "$STUB/archs" ;;
esac
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >> "$STUB/log"
case " $* " in
  *" -s "*) cat "$STUB/simulation" ;;
esac
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
chmod +x "$work/bin/"*
export STUB=$work PATH="$work/bin:$PATH"

failed=0
check() {
  if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2"; failed=1; fi
}
setup() {
  : > "$work/log"
  printf '%s\n' "$@" > "$work/installed"
  : > "$work/archs"
  : > "$work/simulation"
}
installs() { grep -E '^apt-get install ' "$work/log" | grep -v ' -s ' ; }

# the build set: only what is missing, with apt told not to remove anything
setup cmake ninja-build pkg-config g++ nasm libgtk2.0-dev libx11-dev libsdl1.2-dev libsdl-mixer1.2-dev \
  libsdl-ttf2.0-dev libusb-1.0-0-dev libssl-dev fonts-ipafont-gothic fontconfig
out=$("$script" build 2>/dev/null); rc=$?
check '[ $rc -eq 0 ]' "build set: exit status 0 (got $rc)"
check '[ "$(installs)" = "apt-get install -y -qq --no-install-recommends --no-remove zlib1g-dev" ]' \
  "build set: only the missing zlib1g-dev is installed, with --no-remove ($(installs))"
check '! grep -q "dpkg --add-architecture" "$work/log"' "build set: no foreign architecture is added"
check '! grep -qE "xvfb|gtest|arm" "$work/log"' "build set: no test or cross package is asked for"

# nothing missing: apt does not run at all
setup cmake ninja-build pkg-config g++ nasm libgtk2.0-dev libx11-dev libsdl1.2-dev libsdl-mixer1.2-dev \
  libsdl-ttf2.0-dev libusb-1.0-0-dev libssl-dev zlib1g-dev fonts-ipafont-gothic fontconfig
"$script" build >/dev/null 2>&1
check '[ ! -s "$work/log" ]' "build set, all installed: apt does not run"

# cross tools that would remove gcc-multilib are left out
setup gcc-multilib
printf 'Remv gcc-multilib [4:12.2.0-3]\nRemv g++-multilib [4:12.2.0-3]\nInst gcc-arm-linux-gnueabihf (4:12.2.0-3 Debian:12 [amd64])\n' \
  > "$work/simulation"
out=$("$script" cross 2>/dev/null); rc=$?
check '[ $rc -eq 2 ]' "conflicting cross tools: exit status 2 (got $rc)"
check '[ "$(printf "%s\n" "$out" | wc -l)" -eq 1 ] && [[ $out == *"would remove gcc-multilib g++-multilib"* ]]' \
  "conflicting cross tools: one line naming what would go ($out)"
check '[ -z "$(installs)" ]' "conflicting cross tools: nothing is installed"
check '[ ! -s "$work/archs" ]' "conflicting cross tools: the added armhf architecture is taken back"

# cross tools without a conflict are installed, armhf added first
setup
printf 'Inst gcc-arm-linux-gnueabihf (4:12.2.0-3 Debian:12 [amd64])\n' > "$work/simulation"
out=$("$script" cross 2>/dev/null); rc=$?
check '[ $rc -eq 0 ] && [ -z "$out" ]' "cross tools: exit status 0, nothing said (got $rc, '$out')"
check '[ "$(installs)" = "apt-get install -y -qq --no-install-recommends --no-remove gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf qemu-user libc6:armhf" ]' \
  "cross tools: all four installed with --no-remove ($(installs))"
check 'grep -qx armhf "$work/archs"' "cross tools: the armhf architecture is added"

# an unknown set is an error
"$script" everything >/dev/null 2>&1; rc=$?
check '[ $rc -eq 1 ]' "an unknown package set: exit status 1 (got $rc)"
exit $failed
