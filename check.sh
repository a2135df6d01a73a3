#!/usr/bin/env bash
# Builds tarnel and runs every test: the release build's tests, the same tests
# under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer, the fuzzer for a bounded time, clang-tidy, the format
# check, and one short run of the start-up benchmark.
set -euo pipefail
cd "$(dirname "$0")"

fuzz_seconds=${FUZZ_SECONDS:-60}
# Found in the tree rather than asked of git, so that a tree without .git (a
# release tarball) is checked the same way.
sources=$(find . -path './build*' -prune -o -path ./.git -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

step() { printf '\n==== %s\n' "$*"; }

# Runs a workflow preset (configure, build, test) and adds up its tests.
passed=0
skipped=0
workflow() {
  mkdir -p build-logs
  cmake --workflow --preset "$1" | tee "build-logs/$1.log"
  local total skips
  total=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "build-logs/$1.log" | tail -n 1)
  skips=$(grep -c '(Skipped)' "build-logs/$1.log" || true)
  passed=$((passed + ${total:-0} - skips))
  skipped=$((skipped + skips))
}

step "format"
clang-format --dry-run --Werror $sources

step "release build and tests"
workflow release

# Runs clang-tidy on sources compiled in build folder $1; fails on a finding.
tidy() {
  local build=$1
  shift
  if ! run-clang-tidy -p "$build" -quiet "$@" > "$build/clang-tidy.log" 2>&1; then
    cat "$build/clang-tidy.log"
    exit 1
  fi
  echo "clang-tidy: no findings"
}

step "clang-tidy"
# Every source that the release build compiles (its compile_commands.json);
# the fuzz target is built by clang alone and is checked with the fuzz build.
tidy build

step "AddressSanitizer and UndefinedBehaviorSanitizer"
workflow asan

step "ThreadSanitizer"
workflow tsan

step "fuzzing for ${fuzz_seconds}s"
cmake --preset fuzz > /dev/null
tidy build-fuzz fuzz/fuzz_tarnel.cpp
cmake --build --preset fuzz
# New inputs go to a scratch corpus; the committed seeds stay as they are.
mkdir -p build-fuzz/corpus
if ! build-fuzz/fuzz/fuzz_tarnel build-fuzz/corpus fuzz/corpus -max_len=256 -max_total_time="$fuzz_seconds" \
  -print_final_stats=1 > build-fuzz/fuzz.log 2>&1; then
  cat build-fuzz/fuzz.log
  exit 1
fi
# Its summary only: the rest is the fuzzer's own chatter, such as the
# dictionary it recommends.
grep -E '^(Done [0-9]+ runs|stat::)' build-fuzz/fuzz.log

step "start-up benchmark: does it still run? (5 runs: not a measurement)"
echo "Five runs only show that the benchmark works; its figures here are noise."
echo "For a measurement, run build/bench/startup_bench --runs 300 on a quiet machine (README, Performance)."
build/bench/startup_bench --runs 5

printf '\ncheck: %d passed, 0 failed, %d skipped\n' "$passed" "$skipped"
