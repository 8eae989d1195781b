#!/usr/bin/env bash
# Lays out a working folder for the server: make-workdir.sh <build dir> <folder>.
# Files already there are kept (an operator's edits survive); the built data
# packages are always refreshed.
set -euo pipefail
build=${1:-build}
dest=${2:-run}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$dest"
cp -rn "$here/data/workdir/." "$dest/"
mkdir -p "$dest/sys/core/packages" "$dest/sys/logs"
cp -f "$build/data/packages/lighting.package" "$build/data/packages/basicshapes.package" "$dest/sys/core/packages/"
find "$dest" -name .gitkeep -delete
