#!/usr/bin/env bash
# sparsecol-mpi beside the solver (-t 0) and beside Zoltan's distributed colouring at the same
# numbers of ranks: wall time, the largest rank's peak memory, colours and clique, as a Markdown
# table on standard output. Needs the release build with MPI (and, for the peer, Zoltan):
#   cmake --preset release && cmake --build --preset release
#
#   bench/mpi_bench.sh [--ranks "1 2 4 8"] [--iterations "0 10"] [--skip-large] [--no-zoltan] [GRAPH.col ...]
#
# Without graphs it measures an R-MAT graph of 2^23 vertices and 10^8 edges (bench's generator,
# seed 1, written to a temporary folder and removed at the end) and the road graph road-usa-NW
# of the shared graphs; --skip-large leaves out the R-MAT graph. Zoltan runs with each value of
# --iterations as RECOLORING_NUM_OF_ITERATIONS (--no-zoltan: not at all). Ranks beyond the
# processors run oversubscribed (--oversubscribe); the machine's load is printed first, since
# every figure depends on it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
ranks="1 2 4 8"
iterations="0 10"
large=1
zoltan=1
graphs=()
while [ $# -gt 0 ]; do
  case "$1" in
  --ranks) ranks="$2"; shift 2 ;;
  --iterations) iterations="$2"; shift 2 ;;
  --skip-large) large=0; shift ;;
  --no-zoltan) zoltan=0; shift ;;
  *) graphs+=("$1"); shift ;;
  esac
done
[ -x "$build/tools/mpi/sparsecol-mpi" ] || { echo "mpi_bench: build sparsecol-mpi first (MPI needed)" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1; fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sparsecol-mpi-bench-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if [ ${#graphs[@]} -eq 0 ]; then
  if [ "$large" -eq 1 ]; then
    "$build/bench/sparsecol-gen" rmat -m 1e8 -n 8388608 -o "$scratch/rmat-2^23x12.col" 2>/dev/null
    graphs+=("$scratch/rmat-2^23x12.col")
  fi
  road=../graphs/road-usa-NW.col
  [ -f "$road" ] || { zcat ../shared/graphs/road-usa-NW.col.gz > "$scratch/road-usa-NW.col"; road="$scratch/road-usa-NW.col"; }
  graphs+=("$road")
fi

# Wall seconds and peak kilobytes of a command, from GNU time, into $wall and $peak_kb; its
# standard output and error into $scratch/out and $scratch/err.
measure() {
  /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" > "$scratch/out" 2> "$scratch/err" || true
  read -r wall peak_kb < "$scratch/time"
}
field() { grep -o "$1 [0-9.]*" "$scratch/out" | head -1 | cut -d' ' -f2; }
mb() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1e6 }'; }

echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
echo
echo "| graph | program | P | wall (s) | largest rank's peak (MB) | colours | clique | notes |"
echo "|---|---|---|---|---|---|---|---|"
for graph in "${graphs[@]}"; do
  name=$(basename "$graph" .col)
  measure "$build/sparsecol" -f "$graph" -t 0
  echo "| $name | sparsecol -t 0 | 1 | $wall | $((peak_kb / 1000)) | $(grep -o 'color num = [0-9]*' "$scratch/out" | cut -d' ' -f4) | $(grep -o 'maxclique size = [0-9]*' "$scratch/out" | cut -d' ' -f4) | |"
  for p in $ranks; do
    measure mpirun --oversubscribe -np "$p" "$build/tools/mpi/sparsecol-mpi" -f "$graph" -v
    peak=$(grep -o "largest rank's peak: [0-9]*" "$scratch/err" | grep -o '[0-9]*$')
    read_s=$(grep -o 'edges in [0-9.]*' "$scratch/err" | cut -d' ' -f3)
    colour_s=$(grep -o 'colours at [0-9.]*' "$scratch/err" | tail -1 | cut -d' ' -f3)
    clique_s=$(grep -o 'clique of [0-9]* at [0-9.]*' "$scratch/err" | cut -d' ' -f5)
    echo "| $name | sparsecol-mpi | $p | $wall | $(mb "$peak") | $(grep -o 'color num = [0-9]*' "$scratch/out" | cut -d' ' -f4) | $(grep -o 'maxclique size = [0-9]*' "$scratch/out" | cut -d' ' -f4) | read $read_s, colours by $colour_s, clique by $clique_s |"
  done
  if [ "$zoltan" -eq 1 ] && [ -x "$build/bench/sparsecol-peer-zoltan" ]; then
    for p in $ranks; do
      for r in $iterations; do
        measure mpirun --oversubscribe -np "$p" "$build/bench/sparsecol-peer-zoltan" -f "$graph" -r "$r"
        echo "| $name | Zoltan, $r recolourings | $p | $wall | $(mb "$(field peak_bytes)") | $(field colours) | | read $(field read) + colour $(field colour) + check $(field check); proper $(field proper) |"
      done
    done
  fi
done
