#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for a bounded time. Exits non-zero on any finding (crash, sanitizer report,
# leak, timeout, out of memory) and copies every input that caused one to
# tests/data/fuzz-regressions/<target>-<kind>-<hash>, where the end-to-end tests keep it.
#
# Usage: fuzz/run.sh [seconds per target]   (default 60, or FUZZ_SECONDS)
#
# Each target starts from a copy of its seed corpus fuzz/corpus/<target>/ in a temporary
# directory (so the repository does not grow), plus the earlier regressions for that target;
# fuzz_check, which reads instance files as fuzz_reader_search does, takes that target's seeds.
# the malformed-input corpus tests/data/malformed/ is read as a second seed directory when it
# exists (not by fuzz_proof, whose input is a proof). Inputs are capped at FUZZ_MAX_LEN bytes
# (default 32768, enough for one batch of the reader's 4096 triples and more).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
max_len=${FUZZ_MAX_LEN:-32768}
targets=(fuzz_reader_search fuzz_token_reader fuzz_check fuzz_proof)
regressions=tests/data/fuzz-regressions

# clang and its sanitizer and libFuzzer runtimes, from Debian's packages when missing.
needed=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in clang-14 libclang-rt-14-dev; do
  have "$pkg" || needed+=("$pkg")
done
if [ ${#needed[@]} -gt 0 ]; then
  echo "installing: ${needed[*]}"
  apt-get update -q && apt-get install -y -q "${needed[@]}"
fi

cmake --preset fuzz >/dev/null && cmake --build --preset fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/sparsecol-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
summary=()
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  artifacts="$work/$target/artifacts"
  mkdir -p "$corpus" "$artifacts"
  seed_target=$target
  [ "$target" = fuzz_check ] && seed_target=fuzz_reader_search
  cp fuzz/corpus/"$seed_target"/* "$corpus"/
  for old in "$regressions/$target"-*; do
    [ -f "$old" ] && cp "$old" "$corpus"/
  done
  seeds=()
  [ "$target" != fuzz_proof ] && [ -d tests/data/malformed ] && seeds+=(tests/data/malformed)

  echo "== $target for ${seconds} s"
  log="$work/$target/log"
  set +e
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "${seeds[@]}" >"$log" 2>&1
  rc=$?
  set -e

  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=0
  for artifact in "$artifacts"/*; do
    [ -f "$artifact" ] || continue
    found=$((found + 1))
    mkdir -p "$regressions"
    cp "$artifact" "$regressions/$target-$(basename "$artifact")"
    echo "finding kept as $regressions/$target-$(basename "$artifact")"
  done
  if [ "$rc" -ne 0 ] || [ "$found" -gt 0 ]; then
    status=1
    echo "-- $target: finding (exit status $rc); the end of its log:"
    tail -n 60 "$log"
  fi
  summary+=("$target: ${runs:-?} executions in ${seconds} s (${rate:-?} per second), exit status $rc, findings $found")
done

echo "== fuzzing summary"
printf '%s\n' "${summary[@]}"
exit "$status"
