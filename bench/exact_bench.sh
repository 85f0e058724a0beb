#!/usr/bin/env bash
# The exact phase on the shared graphs. Two modes:
#
#   bench/exact_bench.sh [-t SECONDS] [-x SECONDS] [--jobs GRAPHS] [--graphs DIR] [--only GLOB]
#                        [--kind GLOB] [--build-dir DIR] [--work DIR] [--markdown]
#   bench/exact_bench.sh -j THREADS [--long SECONDS] [--pin] [the same options]
#
# Without -j, every graph is run twice with one seed, without and with the phase, and the bounds
# before and after are set side by side. With -j THREADS (the core count of the machine to
# measure, 8 for the figures of docs/benchmarks.md), every graph is run with the phase at -j 1
# and at -j THREADS, and with --long X also at -j 1 -x X (50 x THREADS is the comparison of
# docs/benchmarks.md), and the phase's wall-clock time to settle is set side by side.
#
# Defaults: -t 10 -x 50 --jobs 2 (graphs run at once; with -j, each -j THREADS run takes THREADS
# cores, so give --jobs 1 on a machine with THREADS cores), the graphs in ../shared/graphs beside
# the repository (with their MANIFEST.tsv, which gives each graph's kind), build/release. Each
# graph is unpacked into the work folder (a new mktemp folder, removed at the end unless --work is
# given; with -j, a run whose figures are there already from an earlier run is not run again,
# so that an interrupted bench resumes and a run removed from the folder is taken again). With
# -j THREADS and --pin, the runs are pinned to cores of their own (taskset): the
# -j THREADS runs one after another on cores 0..THREADS-1, the -j 1 runs (and --long's) at once
# on the other cores, one each, so that no run shares a core (--jobs is then not used; the
# machine needs more than THREADS processors, and nothing else should run on it). --only and
# --kind keep the graphs whose name and kind (MANIFEST.tsv's second column: dimacs, social,
# road, ...) match their globs. Run it under `taskset -c 0,1` with -j 2 to measure
# 2 cores.
#
# Columns without -j: colours and bound of `sparsecol -s 1 -t T` (before), colours and lower
# bound of `sparsecol -s 1 -t T -x X -v` (after), the phase's processor seconds (the sum of the
# times of its queries, from the -v lines), whether the graph is settled (colours = lower bound)
# before and after. Then per kind: the graphs settled before and after; and the graphs with more
# colours after than before (there should be none).
#
# Columns with -j: colours / lower bound and the phase's wall-clock seconds (from -v's last line
# of the phase; "-" when the phase did not settle the graph, which then took its whole budget)
# at -j 1 and at -j THREADS, at -j THREADS also the processor seconds of its busiest thread (what
# the wall-clock time would be on THREADS free cores), and with --long the colours / lower bound
# at -j 1 -x LONG. Then: the
# graphs settled by each; the summed settle time of the graphs that -j 1 settles, at -j 1 and at
# -j THREADS; the graphs where -j THREADS ends with more colours or a lower bound below -j 1's;
# and every graph whose bounds differ at -j THREADS, with both bounds beside -j 1's.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
t=10
x=50
jobs=2
threads=""
long=""
graphs="$repo/../shared/graphs"
only="*"
kinds="*"
build="$repo/build/release"
work=""
markdown=0
pinned=0
while [ $# -gt 0 ]; do
    case "$1" in
    -t) t="$2"; shift 2 ;;
    -x) x="$2"; shift 2 ;;
    -j) threads="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --long) long="$2"; shift 2 ;;
    --graphs) graphs="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --kind) kinds="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --markdown) markdown=1; shift ;;
    --pin) pinned=1; shift ;;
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

# One graph without -j: unpack, run before and after, write one line of raw figures to NAME.tsv.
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

# One run of the phase: "colours<TAB>lower bound<TAB>settle seconds<TAB>busiest thread's seconds"
# (wall-clock and processor seconds, "-" when the phase did not settle the graph; 0 when the
# search settled it and no phase ran).
phase_run() {
    local file="$1" tag="$2"
    shift 2
    # shellcheck disable=SC2086
    ${pin:-} "$solver" -f "$file" -s 1 -t "$t" -v "$@" > "$work/$tag.out" 2> "$work/$tag.log" || true
    local c l s p
    c=$(sed -n 's/.*color num = //p' "$work/$tag.out")
    l=$(sed -n 's/^lower bound = //p' "$work/$tag.out")
    s=$(sed -n 's/^c exact phase ended: settled after \([0-9.e+-]*\) wall-clock seconds, .*/\1/p' "$work/$tag.log")
    p=$(sed -n 's/^c exact phase ended: settled after .* seconds, \([0-9.e+-]*\) processor seconds on its busiest thread$/\1/p' "$work/$tag.log")
    if ! grep -q '^c exact phase ended' "$work/$tag.log"; then
        [ "$c" = "$l" ] && s=0 && p=0 || { s=-; p=-; }
    fi
    printf '%s\t%s\t%s\t%s' "$c" "$l" "${s:--}" "${p:--}"
}

# One run of the phase on one graph, its figures in NAME.TAG.fig: TAG j1 (-j 1), jn (-j THREADS)
# or long (-j 1 -x LONG). With --pin, a -j THREADS run takes cores 0..THREADS-1 and a -j 1 run
# the first free one of the others (held by a lock file while it runs).
run_tagged() {
    local name="$1" tag="$2" file="$work/$1.$2.col" pin=()
    [ -s "$work/$name.$tag.fig" ] && return 0 # measured by an earlier run in the same --work
    local -a args=(-x "$x" -j 1)
    [ "$tag" = jn ] && args=(-x "$x" -j "$threads")
    [ "$tag" = long ] && args=(-x "$long" -j 1)
    zcat "$graphs/$name.col.gz" > "$file"
    if [ "$pinned" = 1 ] && [ "$tag" = jn ]; then
        pin=(taskset -c "0-$((threads - 1))")
    elif [ "$pinned" = 1 ]; then
        local core
        for ((core = threads; ; core = core + 1 < $(nproc) ? core + 1 : threads)); do
            exec {lock}> "$work/core-$core.lock"
            flock -n "$lock" && break
            exec {lock}>&-
            [ "$core" = $(($(nproc) - 1)) ] && sleep 0.2
        done
        pin=(taskset -c "$core")
    fi
    local figures
    figures=$(pin="${pin[*]}" phase_run "$file" "$name.$tag" "${args[@]}")
    rm -f "$file"
    printf '%s\n' "$figures" > "$work/$name.$tag.fig"
}

# One graph with -j: the phase at -j 1, at -j THREADS and (with --long) at -j 1 -x LONG.
run_threads() {
    run_tagged "$1" j1
    run_tagged "$1" jn
    [ -z "$long" ] || run_tagged "$1" long
}

# The graphs that --only and --kind keep, "name<TAB>kind" a line each.
chosen_graphs() {
    tail -n +2 "$graphs/MANIFEST.tsv" | while IFS=$'\t' read -r name kind _; do
        # shellcheck disable=SC2254
        case "$name" in $only) case "$kind" in $kinds) printf '%s\t%s\n' "$name" "$kind" ;; esac ;; esac
    done
}
export -f run_one run_threads run_tagged phase_run
export solver t x work graphs threads long pinned

if [ -z "$threads" ]; then
    chosen_graphs | xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1"'
elif [ "$pinned" = 0 ]; then
    chosen_graphs | xargs -P "$jobs" -L 1 bash -c 'run_threads "$0"'
else
    [ "$(nproc)" -gt "$threads" ] || { echo "exact_bench.sh: --pin needs more than $threads processors" >&2; exit 1; }
    chosen_graphs | cut -f 1 | xargs -L 1 bash -c 'run_tagged "$0" jn' &
    many=$!
    chosen_graphs | cut -f 1 | while read -r name; do
        echo "$name j1"
        [ -z "$long" ] || echo "$name long"
    done | xargs -P "$(($(nproc) - threads))" -L 1 bash -c 'run_tagged "$0" "$1"'
    wait "$many"
fi
if [ -n "$threads" ]; then
    chosen_graphs | while IFS=$'\t' read -r name kind; do
        longer="-	-	-	-"
        [ -z "$long" ] || longer=$(cat "$work/$name.long.fig")
        printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$kind" "$(cat "$work/$name.j1.fig")" "$(cat "$work/$name.jn.fig")" \
            "$longer" > "$work/$name.tsv"
    done
fi

cat "$work"/*.tsv | sort -t $'\t' -k2,2 -k1,1 > "$work/results"
echo "machine: $(nproc) processors; load before the summary: $(uptime | sed 's/.*load average: //')"
if [ -n "$threads" ]; then
    awk -F '\t' -v md="$markdown" -v t="$t" -v x="$x" -v n="$threads" -v long="$long" '
function row(a, b, c, d, e, f, g, h, i) {
    if (md) printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", a, b, c, d, e, f, g, h, i
    else printf "%-26s %-7s %-9s %8s %8s %-9s %8s %8s %-9s\n", a, b, c, d, e, f, g, h, i
}
BEGIN {
    row("graph", "kind", "-j 1", "wall s", "cpu s", "-j " n, "wall s", "thread s", long == "" ? "" : "-j 1 -x " long)
    if (md) print "|---|---|---|---|---|---|---|---|---|"
}
{
    s1 = ($3 == $4); sn = ($7 == $8); sl = ($11 == $12 && $11 != "-")
    settled1 += s1; settledn += sn; settledl += sl; total++
    if (s1 && $5 != "-") {
        sum1 += $5; sumc += $6
        if (sn && $9 != "-") { sumn += $9; sump += $10 } else { sumn += x; sump += x; unsettled = unsettled " " $1 }
    }
    if ($7 > $3 || $8 < $4) worse = worse " " $1
    if (!sn) open_graphs = open_graphs sprintf("  %s: %s colours, lower bound %s at -j %s (-j 1: %s, %s)\n", $1, $7, $8, n, $3, $4)
    row($1, $2, $3 " / " $4, $5, $6, $7 " / " $8, $9, $10, long == "" ? "" : $11 " / " $12)
}
END {
    printf "\nsettled (colours = lower bound) at -t %s -x %s: -j 1 %d of %d, -j %s %d of %d", t, x, settled1, total, n, settledn, total
    if (long != "") printf ", -j 1 -x %s %d of %d", long, settledl, total
    printf "\nsummed settle time of the graphs that -j 1 settles: -j 1 %.1f s wall-clock (%.1f processor s), -j %s %.1f s wall-clock (ratio %.2f), %.1f s on its busiest thread (ratio %.2f to -j 1 processor s)%s\n",
        sum1, sumc, n, sumn, (sum1 > 0 ? sumn / sum1 : 0), sump, (sumc > 0 ? sump / sumc : 0),
        (unsettled == "" ? "" : "; counted at the full -x for" unsettled)
    printf "more colours or a lower bound below -j 1 at -j %s:%s\n", n, (worse == "" ? " none" : worse)
    printf "bounds still apart at -j %s:\n%s", n, open_graphs
}' "$work/results"
    exit 0
fi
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
