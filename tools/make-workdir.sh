#!/usr/bin/env bash
# Lays out a working folder for the server: make-workdir.sh <build dir> <folder>.
# Files already there are kept (an operator's edits survive); the built data
# packages are always refreshed.
# What is laid out is readable by every user (files 0644, folders 0755),
# whatever the umask: a folder laid out by one user is often served by another
# (a service user). The server makes its own private folders (logs, stats).
set -euo pipefail
build=${1:-build}
dest=${2:-run}
here=$(cd "$(dirname "$0")/.." && pwd)
src="$here/data/workdir"
# Makes each missing folder of a path, leaving existing ones as they are.
folder() {
    local path="" part
    local IFS=/
    for part in $1; do
        if [ -z "$part" ]; then
            path=/
            continue
        fi
        if [ -z "$path" ]; then path=$part; else path=${path%/}/$part; fi
        [ -d "$path" ] || install -d -m 0755 "$path"
    done
}
folder "$dest/sys/core/packages"
(cd "$src" && find . -mindepth 1 -type d) | while IFS= read -r d; do
    folder "$dest/${d#./}"
done
(cd "$src" && find . -type f ! -name .gitkeep) | while IFS= read -r f; do
    [ -e "$dest/$f" ] || install -m 0644 "$src/$f" "$dest/$f"
done
install -m 0644 "$build/data/packages/lighting.package" "$build/data/packages/basicshapes.package" \
    "$dest/sys/core/packages/"
