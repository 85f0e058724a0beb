#!/usr/bin/env bash
# Iterations per second of the search on graphs whose run with a fixed seed ends on a proved
# optimum: the number of iterations is then fixed by the seed, whatever the machine's speed, so
# two builds can be compared. The time is the solver's own processor time to the optimum.
#
#   bench/search_rate.sh [BINARY] [GRAPH...]   (default build/release/sparsecol and three
#                                               graphs of ../shared/graphs)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/release/sparsecol}
shift || true
graphs=("$@")
[ ${#graphs[@]} -gt 0 ] || graphs=(le450_15b cit-hepph web-wiki-squirrel)
work=$(mktemp -d "${TMPDIR:-/tmp}/sparsecol-rate.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf "%-20s %10s %10s %12s %8s\n" graph iterations seconds "iter/s" colours
for name in "${graphs[@]}"; do
  file="$work/$name.col"
  zcat "../shared/graphs/$name.col.gz" > "$file"
  "$binary" -f "$file" -s 1 -t 600 -v > "$work/out" 2> "$work/err"
  iterations=$(tail -n 1 "$work/err" | awk '{print $3}')
  seconds=$(sed -n 3p "$work/out" | awk '{print $1}')
  colours=$(sed -n 3p "$work/out" | sed 's/.*= //')
  grep -q "optimal solution found" "$work/out" || echo "warning: $name did not end on the optimum" >&2
  printf "%-20s %10s %10s %12.1f %8s\n" "$name" "$iterations" "$seconds" "$(echo "$iterations / $seconds" | bc -l)" "$colours"
done
