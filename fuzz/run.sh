#!/usr/bin/env bash
# fuzz/run.sh <build dir> <seconds>: runs every fuzz target of a PLEN_FUZZ
# build (the ones <build dir>/fuzz/targets names) side by side for the given
# time, each from the seeds that fuzz_seeds writes (and the PNG fixtures of
# the tests) and from its corpus of the runs before. Prints one line per
# target, and for a target that found a crash, leak, hang or overrun the
# lines that say what and where; its input is kept as
# <build dir>/fuzz-run/<target>/crash-* (or leak-*, timeout-*, oom-*) until
# the next run. Exits non-zero when any target failed.
#
# Each target's corpus, <build dir>/fuzz-run/<target>/corpus, stays between
# runs, so a run on the same build folder goes on from what the last one
# found; the seeds are written afresh every time.
set -u
if [ $# -ne 2 ]; then
  echo "usage: $0 <build dir> <seconds>" >&2
  exit 2
fi
build=$(cd "$1" && pwd) || exit 2
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work="$build/fuzz-run"
list="$build/fuzz/targets"
[ -r "$list" ] || { echo "$list missing: not a PLEN_FUZZ build folder" >&2; exit 2; }
targets=$(tr '\n' ' ' <"$list")

rm -rf "$work/seeds"
mkdir -p "$work/seeds"
# the seed writer starts the machine, which talks: its output is shown only
# when it fails
if ! "$build/fuzz/fuzz_seeds" "$work/seeds" >"$work/seeds.log" 2>&1; then
  cat "$work/seeds.log" >&2
  echo "fuzz_seeds failed" >&2
  exit 1
fi

declare -A pids
for t in $targets; do
  dir="$work/$t"
  # the last run's findings and scratch files go; its corpus stays
  rm -rf "$dir/tmp" "$dir/log" "$dir/ok" "$dir/merge.log" "$dir/corpus.merged" \
    "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-* "$dir"/slow-unit-* "$dir"/merge-*
  mkdir -p "$dir/corpus" "$dir/tmp"
  seeds=("$work/seeds/$t")
  [ "$t" = png ] && seeds+=("$source_dir/tests/data/png")
  # -timeout: one input running this long is a hang. The outer timeout only
  # guards against the fuzzer itself not stopping.
  (
    cd "$dir" &&
      TMPDIR="$dir/tmp" \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        timeout -k 10 $((seconds + 120)) "$build/fuzz/fuzz_$t" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -detect_leaks=1 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/" \
        "$dir/corpus" "${seeds[@]}" >"$dir/log" 2>&1
  ) &
  pids[$t]=$!
done

failures=0
count=0
for t in $targets; do
  count=$((count + 1))
  wait "${pids[$t]}"
  status=$?
  log="$work/$t/log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz_$t: ok, ${runs:-0} runs, ${cov:-no coverage}"
    touch "$work/$t/ok"
    continue
  fi
  failures=$((failures + 1))
  echo "fuzz_$t: FAILED (exit $status) after ${runs:-?} runs; log: $log"
  {
    grep -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|^ALARM|Test unit written' "$log" | head -n 6
    # the first frames in the project's own sources
    grep -E "^ *#[0-9]+ .* $source_dir/(src|host|devices|systems|chips|fuzz)/[^ ]*:[0-9]+" "$log" | head -n 8
  } | sed 's/^/    /'
done

# A corpus folder keeps every input that a run added, also those that later
# runs made redundant, and each run starts by running them all. Once it holds
# half again as many inputs as the run's own corpus ended with, it is merged
# down to the inputs that add coverage; a merge that fails or takes longer
# than the fuzzing did leaves the folder as it was.
declare -A merges
for t in $targets; do
  dir="$work/$t"
  [ -f "$dir/ok" ] || continue
  kept=$(find "$dir/corpus" -type f | wc -l)
  used=$(grep -o 'corp: [0-9]*' "$dir/log" | tail -n 1 | tr -dc '0-9')
  [ -n "$used" ] && [ "$kept" -gt $((used + used / 2 + 10)) ] || continue
  (
    rm -rf "$dir/corpus.merged" && mkdir -p "$dir/corpus.merged" &&
      cd "$dir" &&
      TMPDIR="$dir/tmp" ASAN_OPTIONS=detect_leaks=0 \
        timeout -k 10 "$seconds" "$build/fuzz/fuzz_$t" -merge=1 -timeout=10 -rss_limit_mb=2560 \
        -close_fd_mask=3 -artifact_prefix="$dir/merge-" "$dir/corpus.merged" "$dir/corpus" >"$dir/merge.log" 2>&1 &&
      rm -rf "$dir/corpus" && mv "$dir/corpus.merged" "$dir/corpus" &&
      echo "fuzz_$t: corpus merged from $kept to $(find "$dir/corpus" -type f | wc -l) inputs"
  ) &
  merges[$t]=$!
done
for t in "${!merges[@]}"; do
  wait "${merges[$t]}" || { rm -rf "$work/$t/corpus.merged"; echo "fuzz_$t: corpus kept as it was (merge failed)"; }
done

echo "fuzz: $((count - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
