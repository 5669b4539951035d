#!/usr/bin/env bash
# Runs every unit test binary of a build tree whole, in shuffled order, once
# per seed: a test that passes only after (or before) another fails here.
# The binaries of one seed run side by side.
# Usage: tools/shuffled-tests.sh <build dir> <seed>...
set -u
dir=$1
shift
cd "$dir/tests" || exit 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failed=0
for seed in "$@"; do
  pids=()
  names=()
  for test in test_*; do
    [ -x "$test" ] && [ -f "$test" ] || continue
    [ "$test" = test_z80_zex ] && continue  # the long exercisers run once, in ctest
    "./$test" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 \
      > "shuffled-$test-$seed.log" 2>&1 &
    pids+=($!)
    names+=("$test")
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      echo "${names[$i]} failed with --gtest_shuffle --gtest_random_seed=$seed:"
      tail -n 60 "shuffled-${names[$i]}-$seed.log"
      failed=1
    fi
  done
  echo "shuffled seed $seed: done"
done
exit $failed
