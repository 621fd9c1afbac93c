"""Every Python benchmark of bench/python, run once at a tiny size: it must end with status 0 and print its figures
(one JSON object, the last line of its output) with no case failed in them. No figure is judged: a benchmark that no
longer runs fails here rather than at the next `make bench`."""

import glob
import json
import os
import subprocess
import sys

import pytest

BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "python")

# The arguments of each benchmark's tiny run: a few candles, orders or fills, one run of each case.
TINY = {
    "bench_active_orders.py": ["--resting", "20", "--candles", "20"],
    "bench_backtest.py": ["--candles", "300"],
    "bench_backtest_calls.py": ["--candles", "200", "--window", "10", "--requests", "20"],
    "bench_bridge.py": ["--calls", "100"],
    "bench_fill.py": ["--fills", "3"],
    "bench_first_strategy.py": ["--days", "1", "--runs", "1"],
    "bench_memory.py": ["--runs", "2", "--candles", "300"],
    "bench_peers.py": ["--candles", "300", "--runs", "1", "--kestrelon-alone"],
    "bench_performance_file.py": ["--cases", "100x1", "20x2"],
    "bench_resting_orders.py": ["--resting", "0", "20", "--open-at-end", "0", "20", "--candles", "10", "--runs", "1"],
    "bench_trader.py": ["--orders", "5"],
}


def failed_cases(figures, path=""):
    """The places in the figures where a case recorded its failure (an "error" member)."""
    if isinstance(figures, dict):
        found = [path or "(top)"] if "error" in figures else []
        for key, value in figures.items():
            found += failed_cases(value, f"{path}.{key}" if path else str(key))
        return found
    if isinstance(figures, list):
        return [place for i, value in enumerate(figures) for place in failed_cases(value, f"{path}[{i}]")]
    return []


def test_every_benchmark_has_a_tiny_run():
    scripts = sorted(os.path.basename(path) for path in glob.glob(os.path.join(BENCH, "bench_*.py")))
    assert scripts == sorted(TINY)


@pytest.mark.timeout(300)
@pytest.mark.parametrize("script", sorted(TINY))
def test_benchmark_runs_at_a_tiny_size(script, tmp_path):
    # Its working and temporary files go to the test's directory (several benchmarks make temporary directories).
    environment = {**os.environ, "TMPDIR": str(tmp_path)}
    environment.pop("KESTRELON_BENCH_PEERS_PYTHON", None)
    done = subprocess.run([sys.executable, os.path.join(BENCH, script), *TINY[script]], cwd=tmp_path,
                          env=environment, capture_output=True, text=True, timeout=280)
    assert done.returncode == 0, f"{script} ended with {done.returncode}:\n{done.stderr[-4000:]}"
    lines = done.stdout.strip().splitlines()
    assert lines, f"{script} printed no figures:\n{done.stderr[-4000:]}"
    figures = json.loads(lines[-1])
    assert isinstance(figures, dict) and figures, lines[-1]
    assert not failed_cases(figures), f"{script}: failed cases {failed_cases(figures)}:\n{done.stderr[-4000:]}"
