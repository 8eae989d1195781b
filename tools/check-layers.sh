#!/usr/bin/env bash
# Keeps every #include between the folders of src/ pointing down the layer
# order (see the README's Architecture section). A folder may include its own
# headers and those of the layers below it; `net/udp` and `physics/engine`
# stand on `core` alone and never include each other.
#
#   tools/check-layers.sh            check (exit status 1 on an upward include)
#   tools/check-layers.sh --list     print every upward include, one per line
#   tools/check-layers.sh --count    upward includes per pair of folders
set -euo pipefail
cd "$(dirname "$0")/.."

# Bottom to top; folders on one line share a layer and may not include each other.
layers='core
net/udp physics/engine
console
world
objects
game
net
lua
physics
client/gui
client/menus
app'


upward() {
    find src -name '*.h' -o -name '*.cpp' -o -name '*.c' | LC_ALL=C sort |
        xargs awk -v layers="$layers" '
        BEGIN {
            n = split(layers, rows, "\n")
            for (i = 1; i <= n; i++) {
                k = split(rows[i], names, " ")
                for (j = 1; j <= k; j++) { rank[names[j]] = i; folders[++nf] = names[j] }
            }
        }
        # The layer folder a path under src/ belongs to: the longest that prefixes it.
        function folder(path,   i, best) {
            best = ""
            for (i = 1; i <= nf; i++)
                if (index(path, folders[i] "/") == 1 && length(folders[i]) > length(best)) best = folders[i]
            return best
        }
        FNR == 1 { file = FILENAME; sub(/^src\//, "", file); from = folder(file); dir = file; sub(/[^\/]*$/, "", dir) }
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
            target = inc
            # An include relative to the including file, where there is one.
            if (inc !~ /\//) target = dir inc
            to = folder(target)
            if (from == "" || to == "" || to == from) next
            if (rank[to] >= rank[from]) printf "src/%s -> %s\n", file, inc
        }'
}

case "${1:-}" in
--list) upward; exit 0 ;;
--count)
    upward | awk -v layers="$layers" '
        BEGIN { n = split(layers, rows, "\n"); for (i = 1; i <= n; i++) { k = split(rows[i], f, " "); for (j = 1; j <= k; j++) all[++nf] = f[j] } }
        function folder(path,   i, best) { best = ""; for (i = 1; i <= nf; i++) if (index(path, all[i] "/") == 1 && length(all[i]) > length(best)) best = all[i]; return best }
        { a = $1; sub(/^src\//, "", a); c[folder(a) " -> " folder($3)]++; t++ }
        END { for (k in c) printf "%4d  %s\n", c[k], k; printf "%4d  in all\n", t }' | sort -rn
    exit 0 ;;
esac

found=$(upward)
if [ -n "$found" ]; then
    echo "Includes that point up the layers (call through the folder's contract header, <folder>/above.h, instead):"
    printf '%s\n' "$found" | sed 's/^/  /'
    exit 1
fi
echo "layers: every include between folders points down"
