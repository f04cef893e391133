#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a while:
#   [FUZZ_JOBS=n] [FUZZ_SKIP_BUILD=1] bash scripts/fuzz.sh [seconds per harness] [harness name ...]
# FUZZ_JOBS (default: the number of cores) is the number of fuzzing processes
# of each harness; a harness goes on after a finding. New findings land in
# fuzz/out/<harness>/ (crash-, leak-, timeout-, oom- files, and a log of each
# run); once fixed, copy the input into fuzz/corpus/<harness>/ so that CTest
# replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
jobs=${FUZZ_JOBS:-$(nproc)}
if [ -z "${FUZZ_SKIP_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRE_FUZZ=ON -DRE_BUILD_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j "$jobs"
fi
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
for n in "${names[@]}"; do
  dir="fuzz/out/$n"
  mkdir -p "$dir/corpus" "fuzz/corpus/$n"
  start=$(date '+%Y-%m-%d %H:%M:%S')
  log="run-$(date -d "$start" +%Y%m%d-%H%M%S).log"  # each run keeps its own log
  echo "== $n for ${seconds}s with $jobs process(es): $dir/$log"
  (cd "$dir" && "../../../build-fuzz/fuzz/$n" -max_total_time="$seconds" -fork="$jobs" \
     -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -max_len=65536 -timeout=10 \
     -rss_limit_mb=2048 corpus "../../corpus/$n" >>"$log" 2>&1 || true)
  # The last status line (runs, coverage, corpus, time), then this run's findings.
  grep -E '^#[0-9]+' "$dir/$log" | tail -1 | sed 's/^/   /' || true
  found=$(find "$dir" -maxdepth 1 -type f -newermt "$start" \
            \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'slow-unit-*' \))
  if [ -n "$found" ]; then echo "$found" | sed 's/^/   found /'; else echo "   nothing new found"; fi
done
