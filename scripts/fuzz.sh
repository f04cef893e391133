#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a while:
#   bash scripts/fuzz.sh [seconds per harness] [harness name ...]
# New crashes land in fuzz/out/<harness>/; once fixed, copy the input into
# fuzz/corpus/<harness>/ so that CTest replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DRE_FUZZ=ON -DRE_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do names+=("$(basename "$f" .cpp)"); done
fi
for n in "${names[@]}"; do
  mkdir -p "fuzz/out/$n/corpus" "fuzz/corpus/$n"
  echo "== $n for ${seconds}s"
  (cd "fuzz/out/$n" && "../../../build-fuzz/fuzz/$n" -max_total_time="$seconds" -jobs="$(nproc)" \
     -workers="$(nproc)" -max_len=65536 -timeout=10 corpus "../../corpus/$n" >"run.log" 2>&1 || true)
  ls "fuzz/out/$n" | grep -E '^(crash|leak|timeout|oom)-' || echo "   nothing found"
done
