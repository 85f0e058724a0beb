#!/usr/bin/env bash
# The check of proved lower bounds: every shared graph is solved with -P, and every bound that
# the exhaustive search proved is checked twice, by sparsecol-check --proof and by drat-trim (the
# standard DRAT checker, built from ../shared/tools/drat-trim into the work folder), one after the
# other on an otherwise idle process.
#
#   bench/proof_check_bench.sh [-t SECONDS] [-x SECONDS] [-j JOBS] [--graphs DIR] [--only GLOB]
#                              [--drat-trim SOURCE] [--build-dir DIR] [--work DIR] [--markdown]
#
# Defaults: -t 10 -x 50 (with -s 1) -j 4 solver runs at a time, the graphs in ../shared/graphs
# beside the repository, drat-trim from ../shared/tools/drat-trim/drat-trim.c, build/release.
# The work folder (a new mktemp folder, removed at the end unless --work is given) holds the
# solution files, the proof pairs and each checker's output; with --work, graphs whose solution
# file is there already are not solved again.
#
# Columns: the graph; the bound L proved; the CNF's and the proof's size in MB; the wall seconds
# and peak MB (/usr/bin/time) of sparsecol-check --proof (the whole check: the colouring, the CNF
# against the graph and the refutation) and of drat-trim (its default backward check) on the same
# pair; their ratio; both verdicts. Then the sums, the largest ratio, and the targets: every bound
# checks, the summed time at most 2 times drat-trim's, none above 5 times.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
t=10
x=50
jobs=4
graphs="$repo/../shared/graphs"
only="*"
drat_source="$repo/../shared/tools/drat-trim/drat-trim.c"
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
    --drat-trim) drat_source="$2"; shift 2 ;;
    --build-dir) build="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --markdown) markdown=1; shift ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "proof_check_bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
solver="$build/sparsecol"
checker="$build/tools/check/sparsecol-check"
for binary in "$solver" "$checker"; do
    [ -x "$binary" ] || { echo "proof_check_bench.sh: no $binary; build the release preset first" >&2; exit 1; }
done
[ -f "$drat_source" ] || { echo "proof_check_bench.sh: no drat-trim source at $drat_source" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "proof_check_bench.sh: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
keep=1
if [ -z "$work" ]; then
    work="$(mktemp -d)"
    keep=0
fi
mkdir -p "$work"
cleanup() { [ "$keep" = 1 ] || rm -rf "$work"; }
trap cleanup EXIT

cc -O2 -o "$work/drat-trim" "$drat_source" 2> "$work/drat-trim.build" ||
    { cat "$work/drat-trim.build" >&2; exit 1; }

# One graph: the solver with -o and -P in the work folder, unless its solution file is there.
solve_one() {
    local name="$1"
    [ -f "$work/$name.sol" ] && return 0
    "$solver" -f "$graphs/$name.col.gz" -s 1 -t "$t" -x "$x" -o "$work/$name.sol" -P "$work/$name" \
        > "$work/$name.out" 2> /dev/null || true
}
export -f solve_one
export solver graphs t x work
names=()
for file in "$graphs"/$only.col.gz; do names+=("$(basename "$file" .col.gz)"); done
echo "== solving ${#names[@]} graphs, $jobs at a time: -s 1 -t $t -x $x -P" >&2
printf '%s\n' "${names[@]}" | xargs -P "$jobs" -I{} bash -c 'solve_one {}'

# Wall seconds and peak MB of a command, its standard output into a file.
timed() {
    local out="$1"
    shift
    /usr/bin/time -f '%e %M' -o "$out.time" "$@" > "$out" 2>&1 || true
    awk '{ printf "%s %.0f\n", $1, $2 / 1024 }' "$out.time"
}

rows="$work/rows.tsv"
: > "$rows"
for name in "${names[@]}"; do
    sol="$work/$name.sol"
    [ -f "$sol" ] && grep -q '^x [0-9]* exhaustive' "$sol" || continue
    bound="$(awk '$1 == "x" { print $2 }' "$sol")"
    if [ ! -f "$work/$name.drat" ]; then
        printf '%s\t%s\t-\t-\t-\t-\t-\t-\t-\tno proof files\t-\n' "$name" "$bound" >> "$rows"
        continue
    fi
    echo "== checking $name" >&2
    cnf_mb="$(stat -c %s "$work/$name.cnf" | awk '{ printf "%.1f", $1 / 1e6 }')"
    drat_mb="$(stat -c %s "$work/$name.drat" | awk '{ printf "%.1f", $1 / 1e6 }')"
    read -r own own_mb < <(timed "$work/$name.check" "$checker" --proof "$work/$name" "$graphs/$name.col.gz" "$sol")
    read -r peer peer_mb < <(timed "$work/$name.dt" "$work/drat-trim" "$work/$name.cnf" "$work/$name.drat")
    verdict="$(head -c 200 "$work/$name.check" | head -1 | sed 's/ (its CNF.*checked)//')"
    peer_verdict="$(grep -ao 's [A-Z]*VERIFIED\|s NOT VERIFIED' "$work/$name.dt" | head -1 || true)"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$bound" "$cnf_mb" "$drat_mb" "$own" "$own_mb" \
        "$peer" "$peer_mb" "$(awk -v a="$own" -v b="$peer" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
        "$verdict" "${peer_verdict:-none}" >> "$rows"
done

awk -F'\t' -v markdown="$markdown" '
    BEGIN {
        if (markdown) {
            print "| graph | L | CNF MB | proof MB | check s | check MB | drat-trim s | drat-trim MB | x drat-trim | verdict | drat-trim |"
            print "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|---|"
        } else {
            printf "%-24s %4s %8s %8s %8s %8s %8s %8s %6s  %s / %s\n", "graph", "L", "CNF MB", "proof MB",
                   "check s", "MB", "dt s", "dt MB", "x dt", "verdict", "drat-trim"
        }
    }
    {
        if (markdown) printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11
        else printf "%-24s %4s %8s %8s %8s %8s %8s %8s %6s  %s / %s\n", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11
        bounds++
        if ($10 ~ /^valid: .*lower bound [0-9]+ proved/) proved++
        if ($5 != "-") { own += $5; peer += $7; if ($9 > worst) { worst = $9; worst_name = $1 } }
    }
    END {
        printf "\n%d exhaustive bounds, %d proved by sparsecol-check; summed check %.2f s, drat-trim %.2f s (x %.2f); largest ratio %.2f (%s)\n",
               bounds, proved, own, peer, (peer > 0 ? own / peer : 0), worst, worst_name
        printf "targets: every bound checks %s; sum at most 2 x drat-trim %s; none above 5 x %s\n",
               proved == bounds ? "yes" : "NO", own <= 2 * peer ? "yes" : "NO", worst <= 5 ? "yes" : "NO"
    }' "$rows"
