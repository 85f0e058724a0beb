#!/usr/bin/env bash
# The speed of the search, for one build or two side by side.
#
# The choices of every iteration are fixed by the seed, so two builds that differ only in speed
# find the same colourings at the same iterations. For each graph the script runs each build
# once with the same seed and limit (two builds at the same time, so that both see the same
# load on the machine) and reads the -v progress lines and the report:
#   - a run that ends on a proved optimum: its iterations are fixed by the seed, and iterations
#     per second is that count over the processor time to the proof;
#   - a run that stops at the limit: the processor time to its best colouring, and the
#     iteration that found it (the same in both builds), which gives iterations per second up
#     to that point.
# With two builds the last column is the first build's speed over the second's (its rate over
# the other's, or the other's time to the best colouring over its own).
#
#   bench/search_rate.sh [-s SEED] [-t LIMIT] [BINARY [BASELINE]] [-- GRAPH...]
#
# Defaults: build/release/sparsecol alone, seed 1, limit 20 s, the graphs le450_15b cit-hepph
# web-wiki-squirrel soc-slashdot0902 socfb-mit8 of ../shared/graphs.
set -euo pipefail
cd "$(dirname "$0")/.."
seed=1
limit=20
while [ $# -gt 0 ]; do
  case $1 in
    -s) seed=$2; shift 2 ;;
    -t) limit=$2; shift 2 ;;
    *) break ;;
  esac
done
binaries=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do binaries+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
[ ${#binaries[@]} -gt 0 ] || binaries=(build/release/sparsecol)
[ ${#binaries[@]} -le 2 ] || { echo "search_rate.sh: at most two builds" >&2; exit 2; }
graphs=("$@")
[ ${#graphs[@]} -gt 0 ] || graphs=(le450_15b cit-hepph web-wiki-squirrel soc-slashdot0902 socfb-mit8)
work=$(mktemp -d "${TMPDIR:-/tmp}/sparsecol-rate.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Prints "end iteration seconds rate colours" for the run in files $1.out and $1.err.
summarise() {
  local end=limit iteration seconds colours
  grep -q "optimal solution found" "$1.out" && end=optimum
  iteration=$(grep "coloured:" "$1.err" | tail -n 1 | awk '{print $3}')
  [ "$end" = optimum ] && iteration=$(tail -n 1 "$1.err" | awk '{print $3}')
  seconds=$(sed -n 3p "$1.out" | awk '{print $1}')
  colours=$(sed -n 3p "$1.out" | sed 's/.*= //')
  echo "$end ${iteration:-?} $seconds $(echo "${iteration:-0} / $seconds" | bc -l) $colours"
}

echo "seed $seed, limit $limit s; builds: ${binaries[*]}"
printf "%-20s %-8s %8s" graph end colours
for b in "${!binaries[@]}"; do printf " %10s %10s %10s" "iter[$b]" "s[$b]" "iter/s[$b]"; done
[ ${#binaries[@]} -eq 2 ] && printf " %8s" "speed"
printf "\n"
for name in "${graphs[@]}"; do
  file="$work/$name.col"
  zcat "../shared/graphs/$name.col.gz" > "$file"
  for b in "${!binaries[@]}"; do
    "${binaries[$b]}" -f "$file" -s "$seed" -t "$limit" -v > "$work/run$b.out" 2> "$work/run$b.err" &
  done
  wait
  read -r end iteration seconds rate colours < <(summarise "$work/run0")
  printf "%-20s %-8s %8s %10s %10s %10.1f" "$name" "$end" "$colours" "$iteration" "$seconds" "$rate"
  if [ ${#binaries[@]} -eq 2 ]; then
    read -r end1 iteration1 seconds1 rate1 colours1 < <(summarise "$work/run1")
    printf " %10s %10s %10.1f %8.2f" "$iteration1" "$seconds1" "$rate1" "$(echo "$seconds1 / $seconds" | bc -l)"
    if [ "$end1 $iteration1 $colours1" != "$end $iteration $colours" ]; then
      printf "  (the builds differ: %s %s %s)" "$end1" "$iteration1" "$colours1"
    fi
  fi
  printf "\n"
  rm -f "$file"
done
