#!/usr/bin/env bash
# Runs the Python and C++ benchmarks of a benchmark build and merges their figures into
# bench/results/latest.json (one member per benchmark, named after it). Every benchmark runs, whichever failed
# before it; the script then ends with status 1 when any failed or reported an error (scripts/benchmark_errors.py),
# naming each.
#   scripts/bench.sh <build dir>
set -euo pipefail
build_dir=$1
python=${PYTHON:-python3}
mkdir -p bench/results
shopt -s nullglob
results=()
failed=()
# The engines bench_peers.py compares kestrelon with, in an environment of the benchmark build only (never a
# dependency of kestrelon itself).
peers="$build_dir/peers"
if ! "$peers/bin/python" -c "import backtesting, backtrader" 2>/dev/null; then
  echo "bench: installing backtesting.py and backtrader into $peers"
  if ! { "$python" -m venv "$peers" && "$peers/bin/pip" install -q backtesting==0.6.6 backtrader==1.9.78.123; }; then
    echo "bench: the peers could not be installed; bench_peers.py measures kestrelon alone and fails" >&2
  fi
fi
export KESTRELON_BENCH_PEERS_PYTHON="$peers/bin/python"
# Python benchmarks of the extension module: each prints one JSON object on stdout (its progress on stderr).
if [[ -d "$build_dir/python" ]]; then
  for script in bench/python/bench_*.py; do
    out="bench/results/$(basename "$script" .py).json"
    echo "bench: $script"
    if PYTHONPATH="$build_dir/python" "$python" "$script" >"$out.tmp"; then
      mv "$out.tmp" "$out"
      cat "$out"; echo
      results+=("$out")
    else
      echo "bench: $script failed" >&2
      rm -f "$out.tmp"
      failed+=("$script")
    fi
  done
fi
for bench in "$build_dir"/bench/bench_*; do
  [[ -x "$bench" ]] || continue
  out="bench/results/$(basename "$bench").json"
  if "$bench" --benchmark_out="$out" --benchmark_out_format=json; then
    results+=("$out")
    # A benchmark that reported an error measured nothing, though its program ends with status 0: its program's
    # other figures are kept, and the run fails naming it.
    if ! "$python" scripts/benchmark_errors.py "$out"; then
      failed+=("$bench (a benchmark reported an error)")
    fi
  else
    echo "bench: $bench failed" >&2
    rm -f "$out"
    failed+=("$bench")
  fi
done
if ((${#results[@]} == 0 && ${#failed[@]} == 0)); then
  echo "bench: no benchmarks built yet"
  exit 0
fi
"$python" - "${results[@]}" <<'PY'
import json, sys
merged = {}
for path in sys.argv[1:]:
    with open(path) as f:
        merged[path.rsplit("/", 1)[-1].removesuffix(".json")] = json.load(f)
with open("bench/results/latest.json", "w") as f:
    json.dump(merged, f, indent=2)
print("bench: figures written to bench/results/latest.json")
# The history's reading (download over loopback HTTPS, parse and check, as a backtest reads it), per million rows.
for run in merged.get("bench_history", {}).get("benchmarks", []):
    if run.get("name", "").startswith("BM_HistoryRead/1/") and not run.get("error_occurred") and run.get("rows"):
        seconds = run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
        print(f"bench: history reading: {seconds * 1e6 / run['rows']:.3f} s per million rows (bench_history)")
PY
if ((${#failed[@]} > 0)); then
  echo "bench: ${#failed[@]} benchmark(s) failed:" >&2
  printf 'bench:   %s\n' "${failed[@]}" >&2
  exit 1
fi
