#!/usr/bin/env bash
# Usage: compare_packed.sh BINARY PACKED_DIR REFERENCE_DIR CLOCK_SHIM OUTDIR [GRAPH-NAMES...]
#
# Runs BINARY directly on the gzip-compressed graphs PACKED_DIR/NAME.col.gz, under the
# deterministic clock shim CLOCK_SHIM (LD_PRELOAD, CLOCKSHIM_STEP=20000), at "-s 1 -t 0" and at
# "-s 1 -t 1", writing standard output, standard error and exit status per graph and mode into
# OUTDIR (NAME.t0.out, NAME.t0.err, NAME.t0.rc, ...). Then compares standard output and exit
# status with REFERENCE_DIR/NAME.MODE.out and .rc, the same runs on the unpacked files, and
# prints one "DIFF NAME MODE out|rc" line per difference and a count at the end.
set -u
if [ $# -lt 5 ]; then sed -n '2,9p' "$0"; exit 2; fi
bin=$1 packed=$2 reference=$3 shim=$4 out=$5
shift 5
mkdir -p "$out"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$packed"/*.col.gz; do names+=("$(basename "$f" .col.gz)"); done
fi
run() { # name mode
  local name=$1 mode=$2 args
  if [ "$mode" = t0 ]; then args="-s 1 -t 0"; else args="-s 1 -t 1"; fi
  LD_PRELOAD=$shim CLOCKSHIM_STEP=20000 "$bin" -f "$packed/$name.col.gz" $args \
    > "$out/$name.$mode.out" 2> "$out/$name.$mode.err"
  echo $? > "$out/$name.$mode.rc"
}
export -f run
export bin packed shim out
printf '%s\n' "${names[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run {} t0; run {} t1'
for name in "${names[@]}"; do
  for mode in t0 t1; do
    for kind in out rc; do
      cmp -s "$out/$name.$mode.$kind" "$reference/$name.$mode.$kind" || echo "DIFF $name $mode $kind"
    done
  done
done
echo "compared ${#names[@]} graphs"
