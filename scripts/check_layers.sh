#!/usr/bin/env bash
# check_layers.sh LIB... - the static libraries from the lowest layer to the highest. Fails when a
# library needs (nm -u) a symbol that no library at its own layer or below defines but a higher one
# does: the layers must link one way, with no linker group to hide a call upwards. Prints each such
# symbol with the library that needs it and the one that defines it.
set -euo pipefail
export LC_ALL=C # one collation for sort and comm

if [ $# -lt 2 ]; then
    echo "usage: $0 lowest-library ... highest-library" >&2
    exit 2
fi
libs=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in "${!libs[@]}"; do
    lib=${libs[i]}
    nm -C -u "$lib" | sed -n 's/^ *U //p' | sort -u >"$work/needs$i"
    nm -C --defined-only "$lib" >"$work/nm$i"
    # Any definition (weak and local ones too) satisfies a need at this layer or above it...
    sed -n 's/^[0-9a-fA-F]* [A-Za-z] //p' "$work/nm$i" | sort -u >"$work/all$i"
    # ...but only a strong one (code, data, read-only data, bss) is the higher layer's own: weak
    # template and inline copies appear wherever they are used.
    sed -n 's/^[0-9a-fA-F]* [TDBRS] //p' "$work/nm$i" | sort -u >"$work/own$i"
    if [ ! -s "$work/own$i" ]; then
        echo "check_layers: $lib defines nothing; is it a static library?" >&2
        exit 2
    fi
done

status=0
count=${#libs[@]}
for ((i = 0; i < count; ++i)); do
    for ((j = 0; j <= i; ++j)); do cat "$work/all$j"; done | sort -u >"$work/below"
    : >"$work/above"
    for ((j = i + 1; j < count; ++j)); do cat "$work/own$j"; done | sort -u >"$work/above"
    comm -12 "$work/needs$i" "$work/above" | comm -23 - "$work/below" >"$work/upward" || true
    while IFS= read -r symbol; do
        for ((j = i + 1; j < count; ++j)); do
            if grep -Fxq -- "$symbol" "$work/own$j"; then
                echo "check_layers: $(basename "${libs[i]}") needs $symbol, defined only in $(basename "${libs[j]}")"
                break
            fi
        done
        status=1
    done <"$work/upward"
done

if [ "$status" -eq 0 ]; then
    echo "check_layers: $count libraries link one way"
fi
exit "$status"
