#!/usr/bin/env bash
# Runs every benchmark executable of a benchmark build and writes the figures to bench/results/latest.json.
#   scripts/bench.sh <build dir>
set -euo pipefail
build_dir=$1
mkdir -p bench/results
shopt -s nullglob
# Python benchmarks of the extension module, when it was built.
if [[ -d "$build_dir/python" ]]; then
  for script in bench/python/bench_*.py; do
    PYTHONPATH="$build_dir/python" "${PYTHON:-python3}" "$script" | tee "bench/results/$(basename "$script" .py).json"
  done
fi
benches=("$build_dir"/bench/bench_*)
if ((${#benches[@]} == 0)); then
  echo "bench: no benchmarks built yet"
  exit 0
fi
results=()
for bench in "${benches[@]}"; do
  out="bench/results/$(basename "$bench").json"
  "$bench" --benchmark_out="$out" --benchmark_out_format=json
  results+=("$out")
done
"${PYTHON:-python3}" - "${results[@]}" <<'PY'
import json, sys
merged = {}
for path in sys.argv[1:]:
    with open(path) as f:
        merged[path.rsplit("/", 1)[-1].removesuffix(".json")] = json.load(f)
with open("bench/results/latest.json", "w") as f:
    json.dump(merged, f, indent=2)
print("bench: figures written to bench/results/latest.json")
PY
