#!/usr/bin/env bash
# Gives both programs the installed Japanese TrueType font as default.ttf in
# their configuration folders, unless they have one.
set -euo pipefail
font=$(fc-match -f '%{file}' 'IPAGothic' 2>/dev/null || true)
[ -f "$font" ] || font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
if [ ! -f "$font" ]; then
  echo "link-font.sh: no Japanese TrueType font found (fonts-ipafont-gothic)" >&2
  exit 1
fi
for app in xvq71zel xvq7zel; do
  conf="${XDG_CONFIG_HOME:-$HOME/.config}/$app"
  [ -d "$conf" ] || mkdir -p -m 700 "$conf"
  if [ ! -e "$conf/default.ttf" ] && [ ! -L "$conf/default.ttf" ]; then
    ln -s "$font" "$conf/default.ttf"
  fi
done
