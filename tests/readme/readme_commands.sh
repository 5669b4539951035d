#!/usr/bin/env bash
# The README's commands, run as it shows them from a fresh clone: the
# checkout's last commit is cloned into a temporary folder and built there
# from nothing by ./run (the program and the demo ROMs only), then the
# listings, the demo with options alone, a cartridge of one's own, the
# headless benchmark command (taken from the README itself) and
# frame_cost.py's help run there; at the end the clone holds nothing
# untracked. The runs of the program are headless (no display here) and
# answer the start-up screens with the README's key script. ./test,
# .ci/run, the shuffled runs and the fuzzing are what runs this test.
# Usage: readme_commands.sh <checkout>
set -u
checkout=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# expect <what> <status> <text the output holds> <command...>; a command
# still running after limit seconds fails (status 124).
limit=120
expect() {
  local what=$1 status=$2 text=$3
  shift 3
  local out got
  out=$(timeout "$limit" "$@" 2>&1)
  got=$?
  if [ "$got" -eq 124 ]; then
    fail "$what: still running after $limit seconds; its output:"
    printf '%s\n' "$out" | tail -20 >&2
  elif [ "$got" -ne "$status" ]; then
    fail "$what: status $got, not $status; its output:"
    printf '%s\n' "$out" | tail -20 >&2
  elif [ -n "$text" ] && [[ $out != *"$text"* ]]; then
    fail "$what: no \"$text\" in its output:"
    printf '%s\n' "$out" | tail -20 >&2
  fi
}

git clone -q "$checkout" "$work/plen" || { echo "FAILED: git clone $checkout" >&2; exit 1; }
cd "$work/plen" || exit 1
# The build shares the machine with the other tests.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

limit=900  # the clean build
expect "./run -showusage" 0 "*** Frontend Related ***" ./run -showusage
limit=120
[ -x build/plen ] && [ -f build/demo/coleco.rom ] && [ -f build/demo/demo.rom ] || fail "./run built no program or demo"
[ -e build/tests ] || [ -e build/bench ] && fail "./run built tests or benchmarks too"
expect "./run -listfull" 0 '"Colecovision"' ./run -listfull
expect "./run -listroms coleco" 0 "coleco.rom" ./run -listroms coleco

headless=(env PLEN_PLATFORM=headless PLEN_INPUT_SCRIPT=bench/startup.keys)
expect "./run -window (the demo, options alone)" 0 "Average FPS" \
  "${headless[@]}" ./run -window -nothrottle -frames_to_run 30
expect "./run coleco -biospath <folder> -cart <file>" 0 "Average FPS" \
  "${headless[@]}" ./run coleco -biospath build/demo -cart build/demo/demo.rom -nothrottle -frames_to_run 30

# The benchmark command, word for word: the README's indented block that
# starts with PLEN_PLATFORM=headless, its continued lines joined.
bench=$(sed -n '/^    PLEN_PLATFORM=headless/,/^$/p' README.md | sed 's/^ *//' | sed -e ':a' -e '/\\$/N; s/\\\n//; ta')
if [ -z "$bench" ]; then
  fail "the README shows no headless benchmark command"
else
  expect "the README's benchmark command" 0 "Average FPS" bash -c "$bench"
fi

expect "bench/frame_cost.py --help" 0 "callgrind" bench/frame_cost.py --help

untracked=$(git status --porcelain)
[ -z "$untracked" ] || fail "the runs left files in the checkout: $untracked"

[ "$failures" -eq 0 ] || exit 1
echo "every README command ran as it says"
