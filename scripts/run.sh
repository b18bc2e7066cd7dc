#!/usr/bin/env bash
# Installs what building and running need, builds both programs, gives them
# the Japanese TrueType font and starts one with the given arguments:
# xvq71zel, or the program that VQ7_PROGRAM names (xvq7zel for the 80286).
# JOBS sets the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${VQ7_PROGRAM:-xvq71zel}
case $program in
  xvq71zel|xvq7zel) ;;
  *) echo "run.sh: VQ7_PROGRAM must be xvq71zel or xvq7zel" >&2; exit 1 ;;
esac
./scripts/install-deps.sh build
./scripts/build.sh build -DVQ7_TESTS=OFF -DCMAKE_BUILD_TYPE=Release -- xvq71zel xvq7zel
./scripts/link-font.sh
exec "./build/bin/$program" "$@"
