#!/usr/bin/env bash
# The exact phase on the shared graphs: every graph is run twice with one seed, without and with
# the phase, and the bounds before and after are set side by side.
#
#   bench/exact_bench.sh [-t SECONDS] [-x SECONDS] [-j JOBS] [--graphs DIR] [--only GLOB]
#                        [--build-dir DIR] [--work DIR] [--markdown]
#
# Defaults: -t 10 -x 50 -j 2, the graphs in ../shared/graphs beside the repository (with their
# MANIFEST.tsv, which gives each graph's kind), build/release. Each graph is unpacked into the
# work folder (a new mktemp folder, removed at the end unless --work is given).
#
# Columns: colours and bound of `sparsecol -s 1 -t T` (before), colours and lower bound of
# `sparsecol -s 1 -t T -x X -v` (after), the phase's processor seconds (the sum of the times of
# its queries, from the -v lines), whether the graph is settled (colours = lower bound) before and
# after. Then per kind: the graphs settled before and after; and the graphs with more colours
# after than before (there should be none).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
t=10
x=50
jobs=2
graphs="$repo/../shared/graphs"
only="*"
build="$repo/build/release"
work=""
markdown=0
while [ $# -gt 0 ]; do
    case "$1" in
    -t) t="$2"; shift 2 ;;
    -x) x="$2"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    --graphs) graphs="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --markdown) markdown=1; shift ;;
    *) echo "exact_bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
solver="$build/sparsecol"
[ -x "$solver" ] || { echo "exact_bench.sh: no $solver; build the release preset first" >&2; exit 1; }
[ -f "$graphs/MANIFEST.tsv" ] || { echo "exact_bench.sh: no $graphs/MANIFEST.tsv" >&2; exit 1; }
keep=1
if [ -z "$work" ]; then
    work="$(mktemp -d)"
    keep=0
fi
mkdir -p "$work"
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

# One graph: unpack, run before and after, write one line of raw figures to NAME.tsv.
run_one() {
    local name="$1" kind="$2" file="$work/$1.col"
    zcat "$graphs/$name.col.gz" > "$file"
    "$solver" -f "$file" -s 1 -t "$t" > "$work/$name.before" 2> /dev/null || true
    "$solver" -f "$file" -s 1 -t "$t" -x "$x" -v > "$work/$name.after" 2> "$work/$name.log" || true
    rm -f "$file"
    local c0 b0 c1 l1 phase
    c0=$(sed -n 's/.*color num = //p' "$work/$name.before")
    b0=$(sed -n 's/^maxclique size = //p' "$work/$name.before")
    c1=$(sed -n 's/.*color num = //p' "$work/$name.after")
    l1=$(sed -n 's/^lower bound = //p' "$work/$name.after")
    phase=$(awk '/^c exact query .* time / { s += $NF } END { printf "%.1f", s }' "$work/$name.log")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$kind" "$c0" "$b0" "$c1" "$l1" "$phase" > "$work/$name.tsv"
}
export -f run_one
export solver t x work graphs

tail -n +2 "$graphs/MANIFEST.tsv" | while IFS=$'\t' read -r name kind _; do
    # shellcheck disable=SC2254
    case "$name" in $only) printf '%s\t%s\n' "$name" "$kind" ;; esac
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'

cat "$work"/*.tsv | sort -t $'\t' -k2,2 -k1,1 > "$work/results"
awk -F '\t' -v md="$markdown" -v t="$t" -v x="$x" '
function row(a, b, c, d, e, f) {
    if (md) printf "| %s | %s | %s | %s | %s | %s |\n", a, b, c, d, e, f
    else printf "%-28s %-8s %-9s %-9s %8s  %s\n", a, b, c, d, e, f
}
BEGIN {
    row("graph", "kind", "before", "after", "phase s", "settled")
    if (md) print "|---|---|---|---|---|---|"
}
{
    s0 = ($3 == $4); s1 = ($5 == $6)
    total[$2]++; before[$2] += s0; after[$2] += s1
    if ($5 > $3) worse = worse " " $1
    if (!s1) open_graphs = open_graphs sprintf("  %s: %s colours, lower bound %s\n", $1, $5, $6)
    row($1, $2, $3 " / " $4, $5 " / " $6, $7, (s0 ? "yes" : "no") " -> " (s1 ? "yes" : "no"))
}
END {
    printf "\nsettled (colours = lower bound) at -t %s, before -> with -x %s:\n", t, x
    for (k in total) {
        printf "  %-8s %3d of %3d -> %3d of %3d\n", k, before[k], total[k], after[k], total[k]
        if (k != "dimacs") { rb += before[k]; ra += after[k]; rt += total[k] }
    }
    printf "  real sparse graphs (all kinds but dimacs): %d of %d -> %d of %d\n", rb, rt, ra, rt
    printf "more colours with -x than without:%s\n", worse == "" ? " none" : worse
    printf "bounds still apart:\n%s", open_graphs
}' "$work/results"
