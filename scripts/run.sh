#!/usr/bin/env bash
# Installs what is missing, builds and starts xvq71zel with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh build -DVQ7_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -- xvq71zel xvq7zel
conf="${XDG_CONFIG_HOME:-$HOME/.config}/xvq71zel"
mkdir -p "$conf"
if [ ! -e "$conf/default.ttf" ]; then
  font=$(fc-match -f '%{file}' 'IPAGothic' 2>/dev/null || true)
  [ -f "$font" ] || font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
  [ -f "$font" ] && ln -s "$font" "$conf/default.ttf"
fi
exec ./build/bin/xvq71zel "$@"
