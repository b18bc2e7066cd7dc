#!/usr/bin/env bash
# Configures and builds one build directory: build.sh DIR [cmake options...] -- [ninja targets...]
# The options are applied to an existing directory too. JOBS sets the number
# of build jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
opts=(); targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  opts+=("$1"); shift
done
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "build.sh: JOBS must be a positive number (got '$jobs')" >&2
  exit 1
fi
if [ ! -f "$dir/build.ninja" ] || [ ${#opts[@]} -gt 0 ]; then
  cmake -S . -B "$dir" -G Ninja "${opts[@]}"
fi
cmake --build "$dir" -j"$jobs" ${targets:+--target "${targets[@]}"}
