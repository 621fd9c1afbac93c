"""Every Python benchmark of bench/python, run once at a tiny size: it must end with status 0 and print its figures
(one JSON object, the last line of its output) with no case failed in them. No figure is judged: a benchmark that no
longer runs fails here rather than at the next `make bench`. The C++ benchmarks run once each as ctest entries,
through the check of their figures tested here (scripts/benchmark_errors.py)."""

import glob
import json
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
BENCH = os.path.join(ROOT, "bench", "python")
ERRORS = os.path.join(ROOT, "scripts", "benchmark_errors.py")

# The arguments of each benchmark's tiny run: a few candles, orders or fills, one run of each case.
TINY = {
    "bench_active_orders.py": ["--resting", "20", "--candles", "20"],
    "bench_backtest.py": ["--candles", "300"],
    "bench_backtest_calls.py": ["--candles", "200", "--window", "10", "--requests", "20"],
    "bench_bridge.py": ["--calls", "100"],
    "bench_copy_trading_leader.py": ["--followers", "2", "--orders", "2", "--rounds", "1"],
    "bench_fill.py": ["--fills", "3"],
    "bench_live_age.py": ["--early", "3", "--late", "10", "--fills", "3"],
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


def quoted_numbers(pattern, page, what):
    """The numbers that the sentence of docs/`page` matching `pattern` quotes (its groups), read as integers."""
    quoted = re.search(pattern, (pathlib.Path(ROOT) / "docs" / page).read_text(encoding="utf-8"))
    assert quoted, f"docs/{page}'s sentence on {what}"
    return tuple(int(number.replace(",", "")) for number in quoted.groups())


@pytest.mark.timeout(300)
def test_the_first_strategys_figures_are_those_the_docs_quote(tmp_path):
    """The first strategy's counts over its 30 days (its candles, fills and resting orders, and the lines it logs at
    INFO and with the Logging section's snippet, which the build's behaviour fixes whatever the machine) are what
    docs/benchmarks.md says of `bench_first_strategy.py` and docs/backtests.md of a notebook's cell: a change that
    moves them changes those sentences too."""
    counts = quoted_numbers(r"\(([\d,]+) candles, the same fills before and after; as this build runs it, ([\d,]+) "
                            r"fills, ([\d,]+) orders resting on average\s+and ([\d,]+) at most", "benchmarks.md",
                            "bench_first_strategy.py's figures")
    (info,) = quoted_numbers(r"([\d,]+) lines with\s+`logging\.basicConfig\(level=logging\.INFO\)`", "backtests.md",
                             "the lines a month logs at INFO")
    (snippet,) = quoted_numbers(r"([\d,]+) lines with the\s+\[Logging\]\(configuration\.md#logging\) section's snippet",
                                "backtests.md", "the lines a month logs with the Logging section's snippet")
    environment = {**os.environ, "TMPDIR": str(tmp_path)}
    environment.pop("KESTRELON_BENCH_PEERS_PYTHON", None)
    done = subprocess.run([sys.executable, os.path.join(BENCH, "bench_first_strategy.py"), "--days", "30", "--runs",
                           "1", "--cases", "first", "first_info", "first_snippet"], cwd=tmp_path, env=environment,
                          capture_output=True, text=True, timeout=280)
    assert done.returncode == 0, done.stderr[-4000:]
    figures = json.loads(done.stdout.strip().splitlines()[-1])
    first = figures["first"]
    assert (first["candles"], first["fills"], first["resting_mean"], first["resting_peak"]) == counts, \
        f"update docs/benchmarks.md's figures of bench_first_strategy.py: {first}"
    lines = (first["log_lines"], figures["first_info"]["log_lines"], figures["first_snippet"]["log_lines"])
    assert lines == (0, info, snippet), \
        f"update docs/backtests.md's line counts of a month through the first strategy: {lines}"


# Google Benchmark's JSON figures: a run that called SkipWithError is written with "error_occurred" and its message.
MEASURED = {"name": "BM_MirroredOrder/1/iterations:2000/real_time", "run_type": "iteration", "iterations": 2000,
            "real_time": 12.5, "cpu_time": 3.1, "time_unit": "us"}
REFUSED = {"name": "BM_MirroredOrder/10/iterations:2000/real_time", "run_type": "iteration", "iterations": 0,
           "real_time": 0, "cpu_time": 0, "time_unit": "us", "error_occurred": True,
           "error_message": "Invalid parameters: activeOrderInterval must be from 1 to 52596000 minutes (100 years)"}


@pytest.mark.parametrize("runs, status, named", [
    ([MEASURED], 0, []),
    ([MEASURED, REFUSED], 1, [REFUSED["name"]]),
    ([], 0, []),
])
def test_figures_with_an_error_fail_naming_the_benchmark(tmp_path, runs, status, named):
    figures = tmp_path / "bench_copy_trading_hub.json"
    figures.write_text(json.dumps({"context": {"library_build_type": "release"}, "benchmarks": runs}))
    done = subprocess.run([sys.executable, ERRORS, str(figures)], capture_output=True, text=True, timeout=60)
    assert done.returncode == status, done.stderr
    for name in named:
        assert f"{name} reported an error: Invalid parameters: activeOrderInterval" in done.stderr
    if not named:
        assert "reported an error" not in done.stderr


# A stand-in for a benchmark program: writes the figures given in its environment where --benchmark_out says (none
# when unset) and ends with the status given.
PROGRAM = """import json, os, sys
out = next(a.split("=", 1)[1] for a in sys.argv if a.startswith("--benchmark_out="))
if "FIGURES" in os.environ:
    open(out, "w").write(os.environ["FIGURES"])
sys.exit(int(os.environ["STATUS"]))
"""


@pytest.mark.parametrize("runs, program_status, status, shown", [
    ([MEASURED], 0, 0, None),
    ([MEASURED, REFUSED], 0, 1, f"{REFUSED['name']} reported an error"),
    ([MEASURED], 3, 1, "ended with status 3"),
    (None, 0, 1, "no figures could be read"),
])
def test_a_benchmark_run_fails_on_an_error_a_failure_or_no_figures(tmp_path, runs, program_status, status, shown):
    program = tmp_path / "bench_fixture"
    program.write_text(f"#!{sys.executable}\n" + PROGRAM)
    program.chmod(0o755)
    environment = {**os.environ, "STATUS": str(program_status)}
    if runs is not None:
        environment["FIGURES"] = json.dumps({"benchmarks": runs})
    done = subprocess.run([sys.executable, ERRORS, "--run", str(program), "--benchmark_min_time=0.001"],
                          env=environment, capture_output=True, text=True, timeout=60)
    assert done.returncode == status, done.stderr
    if shown:
        assert shown in done.stderr
