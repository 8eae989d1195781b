#!/usr/bin/env bash
# The census of functions the server program can never reach.
#
# Builds zentrik-dedicated unoptimised, every function in a section of its own,
# in a build folder of its own, and links it with the linker's garbage
# collection: every function section that nothing reachable from `main` refers
# to is dropped, and the linker names it. Virtual functions count as reached
# through their tables, script functions through their registration. Inline
# and file-static functions are counted too (at -O0 nothing is inlined away).
# A function referred to only from a branch that never runs is not found.
#
#   tools/unreached.sh [--build DIR]                 print the unreached functions
#   tools/unreached.sh [--build DIR] --check LIST    compare with LIST, fail on any difference
#   tools/unreached.sh [--build DIR] --update LIST   rewrite LIST: known entries keep their class,
#                                                    new ones get the class "new"
#
# LIST holds one `<class>\t<function>` line per unreached function, sorted by
# function. Classes: `caller` (something should call it; the call is still to
# be built), `inert` (reached only where this build does nothing: drawing,
# pictures, sound, input, windows), `interface` (an operation offered with no
# caller), `unasked` (nothing asks for it; what is kept only for the tests),
# `new` (not yet classified).
#
# The folder (default build-census) is configured on first use with the
# compiler in CC/CXX (default cc/c++) and ccache when present; the list is made
# with GCC. CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-census"
mode=print
list=
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build="$2"; shift 2 ;;
        --check) mode=check; list="$2"; shift 2 ;;
        --update) mode=update; list="$2"; shift 2 ;;
        *) echo "usage: $0 [--build DIR] [--check LIST | --update LIST]" >&2; exit 2 ;;
    esac
done

flags="-O0 -g0 -ffunction-sections -fdata-sections"
if [ ! -f "$build/build.ninja" ]; then
    mkdir -p "$build"
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    # Debug, so that no folder raises its own optimisation level.
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="${CXX:-c++}" \
        -DCMAKE_CXX_FLAGS_DEBUG="$flags" -DCMAKE_C_FLAGS_DEBUG="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-Wl,--gc-sections -Wl,--print-gc-sections" \
        -DZK_BENCH=OFF -DZK_CENSUS=OFF "${launcher[@]}" >"$build/configure.log" 2>&1 \
        || { cat "$build/configure.log" >&2; exit 1; }
fi

# Link again every time: the linker's report is the census.
rm -f "$build/zentrik-dedicated"
log="$build/census-link.log"
cmake --build "$build" --target zentrik-dedicated >"$log" 2>&1 || { tail -50 "$log" >&2; exit 1; }

# The project's own functions: those inside namespace zk (nested names
# `_ZN2zk…`, their local entities `_ZZN2zk…`). Members of the core containers
# (TList, Array, Array2D) are left out: they are instantiated per element type
# by their users and come and go with them.
ours() {
    grep -E '^_ZZ?N[rVKRO]*2zk' | c++filt | grep -v -E '^([^(]* )?zk::(TList|Array|Array2D)<' | LC_ALL=C sort -u
}
removed="$(sed -n -E "s/.*removing unused section '\.text\.([^'[]*)[^']*' in file '(lib[^']*\.a\(|CMakeFiles\/zentrik-dedicated).*/\1/p" "$log" | ours || true)"
# A function defined in a header with internal linkage has a copy in every
# translation unit that uses it: it is unreached only when no copy is left in
# the program.
kept="$(nm --defined-only "$build/zentrik-dedicated" | awk '$2 ~ /^[tTwW]$/ { print $3 }' | ours || true)"
census="$(LC_ALL=C comm -23 <(printf '%s\n' "$removed" | sed '/^$/d') <(printf '%s\n' "$kept" | sed '/^$/d'))"

case "$mode" in
print)
    printf '%s\n' "$census" | sed '/^$/d'
    ;;
check)
    listed="$(cut -f2- "$list" | LC_ALL=C sort -u)"
    extra="$(LC_ALL=C comm -23 <(printf '%s\n' "$census" | sed '/^$/d') <(printf '%s\n' "$listed" | sed '/^$/d'))"
    gone="$(LC_ALL=C comm -13 <(printf '%s\n' "$census" | sed '/^$/d') <(printf '%s\n' "$listed" | sed '/^$/d'))"
    if [ -z "$extra" ] && [ -z "$gone" ]; then
        echo "$(printf '%s\n' "$census" | sed '/^$/d' | wc -l) unreached functions, all listed in $list"
        exit 0
    fi
    if [ -n "$extra" ]; then
        echo "Unreached and not listed in $list (give each a caller, remove it, or list it):"
        printf '%s\n' "$extra" | sed '/^$/d; s/^/  /'
    fi
    if [ -n "$gone" ]; then
        echo "Listed in $list but now reached or gone (take them off the list):"
        printf '%s\n' "$gone" | sed '/^$/d; s/^/  /'
    fi
    echo "To rewrite the list: tools/unreached.sh --update $list"
    exit 1
    ;;
update)
    [ -f "$list" ] || : >"$list"
    tmp="$list.tmp.$$"
    printf '%s\n' "$census" | sed '/^$/d' | awk -F'\t' -v OFS='\t' '
        FILENAME == ARGV[1] { if (NF >= 2) known[substr($0, index($0, "\t") + 1)] = $1; next }
        { print (($0 in known) ? known[$0] : "new"), $0 }' "$list" - >"$tmp"
    LC_ALL=C sort -t "$(printf '\t')" -k2 "$tmp" >"$tmp.sorted" && rm -f "$tmp"
    mv "$tmp.sorted" "$list"
    echo "$list: $(wc -l <"$list") functions, $(grep -c "^new	" "$list" || true) new"
    ;;
esac
