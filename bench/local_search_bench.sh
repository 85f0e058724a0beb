#!/usr/bin/env bash
# The exact phase's local search on the shared DIMACS graphs: colours without and with -x, beside
# the published chromatic number and the best greedy colouring of ColPack, igraph, Boost and
# NetworkX (greedy_color with each strategy, Debian's /usr/bin/python3 and python3-networkx).
#
#   bench/local_search_bench.sh [options] [GRAPH ...]
#
# Without graph names: every shared graph whose MANIFEST.tsv row gives a chromatic number, and
# DSJC500.9 and DSJC1000.9. Options (defaults in brackets):
#   -t SECONDS        the search's time limit [10]
#   -x SECONDS        the exact phase's budget [50]
#   -s SEED           [1]
#   -j JOBS           graphs run at once [4]
#   --graphs DIR      where the *.col.gz and MANIFEST.tsv live [../shared/graphs beside the repository]
#   --build-dir DIR   Release build folder with sparsecol and bench/sparsecol-peer-* [build/release]
#   --work DIR        folder for the unpacked graphs and raw outputs [a new mktemp folder]
#
# Columns: chi, the published chromatic number ("<=C" for a planted colouring); before, the
# colours at -t alone; after and at s, the colours with -x and the processor seconds to them
# (line 2 of the report); bound, the report's lower bound; reached, after <= chi; greedy, the
# fewest colours of any peer and which peer; ok, after <= greedy. All processor times.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
graphs_dir="$repo/../shared/graphs"
build_dir="$repo/build/release"
work=""
t=10
x=50
seed=1
jobs=4
names=()
while [ $# -gt 0 ]; do
    case "$1" in
    -t) t="$2"; shift ;;
    -x) x="$2"; shift ;;
    -s) seed="$2"; shift ;;
    -j) jobs="$2"; shift ;;
    --graphs) graphs_dir="$2"; shift ;;
    --build-dir) build_dir="$2"; shift ;;
    --work) work="$2"; shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) names+=("$1") ;;
    esac
    shift
done
[ -n "$work" ] || work="$(mktemp -d /tmp/local-search-bench.XXXXXX)"
mkdir -p "$work"
manifest="$graphs_dir/MANIFEST.tsv"
if [ ${#names[@]} -eq 0 ]; then
    mapfile -t names < <(awk -F'\t' 'NR > 1 && $8 != "-" { print $1 }' "$manifest")
    names+=(DSJC500.9 DSJC1000.9)
fi

# One graph: unpacks it, runs both solver runs and the peers, writes $work/NAME.row.
run_graph() {
    local name="$1" file="$work/$1.col" out="$work/$1"
    zcat "$graphs_dir/$name.col.gz" >"$file"
    "$build_dir/sparsecol" -f "$file" -s "$seed" -t "$t" >"$out.before" 2>/dev/null || true
    "$build_dir/sparsecol" -f "$file" -s "$seed" -t "$t" -x "$x" -v >"$out.after" 2>"$out.after.err" || true
    local peer
    for peer in colpack igraph boost; do
        if [ -x "$build_dir/bench/sparsecol-peer-$peer" ]; then
            "$build_dir/bench/sparsecol-peer-$peer" "$file" | awk -v p="$peer" '$1 == "colours" { print p, $2 }'
        fi
    done >"$out.peers"
    /usr/bin/python3 "$repo/bench/greedy_peers.py" "$file" | awk '{ print "networkx_" $1, $2 }' >>"$out.peers"
    local chi before after at bound greedy
    chi="$(awk -F'\t' -v g="$name" '$1 == g { print $8 }' "$manifest")"
    before="$(awk '/color num =/ { print $NF }' "$out.before")"
    after="$(awk '/color num =/ { print $NF }' "$out.after")"
    at="$(awk '/color num =/ { print $1 }' "$out.after")"
    bound="$(awk '/lower bound =/ { print $NF }' "$out.after")"
    greedy="$(awk '$2 ~ /^[0-9]+$/ && (best == "" || $2 < best) { best = $2; who = $1 } END { print best "\t" who }' "$out.peers")"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "${chi:--}" "$before" "$after" "$at" "$bound" "$greedy" >"$out.row"
}
export -f run_graph
export work graphs_dir build_dir manifest t x seed repo

printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'run_graph "$1"' _ {}

{
    printf 'graph\tchi\tbefore\tafter\tat_s\tbound\tgreedy\tgreedy_by\n'
    for name in "${names[@]}"; do cat "$work/$name.row"; done
} >"$work/results.tsv"

awk -F'\t' '
NR == 1 { print "| graph | chi | before | after | at s | bound | reached | greedy | by | ok |"; print "|---|---|---|---|---|---|---|---|---|---|"; next }
{
    chi = $2; sub(/^<=/, "", chi)
    reached = chi == "-" ? "-" : ($4 <= chi + 0 ? "yes" : "no")
    ok = $4 <= $7 + 0 ? "yes" : "NO"
    if ($2 ~ /^[0-9]+$/) { published++; hit += reached == "yes" }
    worse += ok == "NO"
    printf "| %s | %s | %s | %s | %.2f | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, reached, $7, $8, ok
}
END {
    printf "\npublished chromatic number reached on %d of %d graphs; %d graphs with more colours than the best greedy peer\n", hit, published, worse
}' "$work/results.tsv"
echo "raw outputs in $work"
