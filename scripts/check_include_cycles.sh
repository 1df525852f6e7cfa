#!/usr/bin/env bash
# check_include_cycles.sh [--known FILE] FOLDER... - fails when the units of a source tree include each
# other in a loop.
# A unit is a header with its sources: X.h, X.cpp, and a source with no header of its own, named after
# its class, that includes its class's header first (NodeHooks.cpp with Node.h). Unit A depends on unit B when a file of A
# includes B's header, by its path from the library's include root or from the including file.
# The include roots: the game's includes are written from the game's folder ("play/Game.h"); the
# engine's from the engine's folder ("scene/Node.h"), the bridge's and the program's from the project
# ("bridge/DeviceServices.h", "app/linux/AppDelegate.h"): the tree's parent.
# Prints every strongly connected component of that graph (its units, then the includes inside it).
# FILE lists loops still to break, one a line as printed here ("scene/A scene/B"; # starts a comment):
# those are reported without failing, and a listed loop that no longer exists fails until its line goes.
set -euo pipefail
export LC_ALL=C

known=()
if [ "${1:-}" = "--known" ] && [ $# -ge 2 ]; then
    mapfile -t known < <(sed 's/#.*//; s/[[:space:]]*$//; s/^[[:space:]]*//; /^$/d' "$2")
    shift 2
fi
if [ $# -lt 1 ]; then
    echo "usage: $0 [--known file] folder ..." >&2
    exit 2
fi

# The folder a library's includes are written from.
include_root_of() {
    case "$(basename "$1")" in
    game) printf '%s\n' "$1" ;;
    *) dirname "$1" ;;
    esac
}

status=0
declare -A seen=()
for tree in "$@"; do
    tree=${tree%/}
    if [ ! -d "$tree" ]; then
        echo "check_include_cycles: $tree is not a folder" >&2
        exit 2
    fi
    # The files by their path from the include root, so "scene/Node.h" names engine/scene/Node.h and
    # "play/Game.h" game/play/Game.h; awk reads the list, then each file's quoted includes.
    root=$(include_root_of "$tree")
    if [ "$root" = "$tree" ]; then
        name=.
    else
        name=$(basename "$tree")
    fi
    mapfile -t files < <(cd "$root" && find "$name" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) | sed 's|^\./||' | sort)
    report=$(cd "$root" && printf '%s\n' "${files[@]}" | awk '
        function normalize(path,    n, parts, out, k, i) {
            n = split(path, parts, "/"); k = 0
            for (i = 1; i <= n; ++i) {
                if (parts[i] == "" || parts[i] == ".") continue
                if (parts[i] == "..") { if (k > 0) --k; continue }
                out[++k] = parts[i]
            }
            path = ""
            for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
            return path
        }
        function dirOf(path) { return sub(/\/[^\/]*$/, "", path) ? path : "" }
        function stem(path) { sub(/\.[^.\/]*$/, "", path); return path }
        function isHeader(path) { return path ~ /\.(h|hpp)$/ }
        # The file an include names inside the tree, or "" when it names none.
        function resolve(from, inc,    p) {
            p = normalize(inc); if (p in isFile) return p
            p = normalize(dirOf(from) "/" inc); if (p in isFile) return p
            return ""
        }
        FILENAME == "-" { isFile[$0] = 1; files[++fileCount] = $0; next }
        /^[ \t]*#[ \t]*include[ \t]*"/ {
            inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc)
            includes[FILENAME] = includes[FILENAME] SUBSEP inc
            if (!(FILENAME in firstInclude)) firstInclude[FILENAME] = inc
        }
        END {
            for (i = 1; i <= fileCount; ++i) {
                f = files[i]; s = stem(f)
                if (isHeader(f)) unitOf[f] = s
                else if ((s ".h") in isFile) unitOf[f] = s
                else if ((s ".hpp") in isFile) unitOf[f] = s
                else {
                    owner = (f in firstInclude) ? resolve(f, firstInclude[f]) : ""
                    ownerName = stem(owner); sub(/.*\//, "", ownerName)
                    ownName = s; sub(/.*\//, "", ownName)
                    extra = owner != "" && isHeader(owner) && index(ownName, ownerName) == 1
                    unitOf[f] = extra ? stem(owner) : s
                }
            }
            for (i = 1; i <= fileCount; ++i) {
                f = files[i]; u = unitOf[f]
                if (!(u in isUnit)) { isUnit[u] = 1; units[++unitCount] = u }
                n = split(includes[f], incs, SUBSEP)
                for (j = 2; j <= n; ++j) {
                    target = resolve(f, incs[j])
                    if (target == "" || !isHeader(target) || unitOf[target] == u) continue
                    reach[u, unitOf[target]] = 1
                    via[u, unitOf[target]] = via[u, unitOf[target]] "\n    " f " includes " target
                }
            }
            # A few hundred units at most: the transitive closure is cheap and makes each loop plain.
            for (k = 1; k <= unitCount; ++k)
                for (i = 1; i <= unitCount; ++i) {
                    if (!((units[i], units[k]) in reach)) continue
                    for (j = 1; j <= unitCount; ++j)
                        if ((units[k], units[j]) in reach) reach[units[i], units[j]] = 1
                }
            for (i = 1; i <= unitCount; ++i) {
                a = units[i]
                if (a in placed || !((a, a) in reach)) continue
                members = a; edges = ""; placed[a] = 1; count = 1
                for (j = i + 1; j <= unitCount; ++j) {
                    b = units[j]
                    if ((a, b) in reach && (b, a) in reach) { members = members " " b; placed[b] = 1; inLoop[b] = a; ++count }
                }
                inLoop[a] = a
                for (j = 1; j <= unitCount; ++j) {
                    if (inLoop[units[j]] != a) continue
                    for (m = 1; m <= unitCount; ++m)
                        if (inLoop[units[m]] == a && (units[j], units[m]) in via) edges = edges via[units[j], units[m]]
                }
                print "include loop of " count " units: " members edges
            }
        }' - "${files[@]}")

    if [ -z "$report" ]; then
        echo "check_include_cycles: $tree: no include loop among its units"
        continue
    fi
    while IFS= read -r line; do
        if [[ $line == "    "* ]]; then
            printf '%s\n' "$line"
            continue
        fi
        units=${line#*units: }
        listed=0
        for loop in "${known[@]}"; do
            [ "$loop" = "$units" ] && listed=1
        done
        if [ "$listed" -eq 1 ]; then
            seen[$units]=1
            echo "check_include_cycles: $tree: known $line"
        else
            echo "check_include_cycles: $tree: $line"
            status=1
        fi
    done <<<"$report"
done
for loop in "${known[@]}"; do
    if [ -z "${seen[$loop]:-}" ]; then
        echo "check_include_cycles: no longer a loop, take it off the list: $loop"
        status=1
    fi
done
exit "$status"
