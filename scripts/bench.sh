#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them all, then prints one table:
# benchmark, our time, the reference's time measured in the same run, and
# their ratio (ours / reference; below 1 is faster than the reference).
#   bash scripts/bench.sh            every program
#   bash scripts/bench.sh LzwBench   only the named ones
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DRE_BUILD_BENCH=ON \
  -DRE_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"
out=build-bench/results
mkdir -p "$out"
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for f in bench/*.cpp; do programs+=("$(basename "$f" .cpp)"); done
fi
for p in "${programs[@]}"; do
  echo "== $p" >&2
  # The peak memory of each program (its largest resident size, in KiB).
  /usr/bin/time -f "%M" -o "$out/$p.maxrss" \
    "build-bench/bench/$p" --benchmark_format=json --benchmark_out="$out/$p.json" \
    --benchmark_out_format=json >/dev/null
done
python3 - "$out" bench/pairs.txt <<'PY'
import json, os, sys
out, pairs = sys.argv[1], sys.argv[2]
def times(program):
    path = os.path.join(out, program + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        data = json.load(f)
    return {b["name"]: (b["real_time"], b["time_unit"]) for b in data["benchmarks"]}
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
def find(table, name):
    for full, (t, unit) in table.items():
        if full == name or full.startswith(name + "/"):
            return t * scale[unit]
    return None
print(f"{'benchmark':<40} {'ours ms':>10} {'ref ms':>10} {'ratio':>7}  reference")
for line in open(pairs):
    if not line.strip() or line.startswith("#"):
        continue
    program, ours, ref, what = line.split(None, 3)
    table = times(program)
    if table is None:
        continue
    a = find(table, ours)
    if ref == "-" and a is not None:
        print(f"{program + ':' + ours:<40} {a:>10.3f} {'':>10} {'':>7}  {what.strip()}")
        continue
    b = find(table, ref)
    if a is None or b is None:
        print(f"{program + ':' + ours:<40} {'?':>10} {'?':>10} {'':>7}  {what.strip()}")
        continue
    print(f"{program + ':' + ours:<40} {a:>10.2f} {b:>10.2f} {a / b:>7.2f}  {what.strip()}")
print()
print("peak memory of each program (the whole run: its data, every benchmark in it)")
for name in sorted(os.listdir(out)):
    if name.endswith(".maxrss"):
        with open(os.path.join(out, name)) as f:
            kib = f.read().split()
        if kib:
            print(f"{name[:-7]:<40} {int(kib[-1]) / 1024:>10.1f} MB")
PY
