#!/usr/bin/env python3
"""The benchmarks that reported an error in Google Benchmark's JSON figures ("error_occurred"): such a benchmark
measured nothing, yet its program ends with status 0. Each is named on stderr and the status is 1.

    scripts/benchmark_errors.py <figures.json>...
        checks figures already written (scripts/bench.sh, after each benchmark program);
    scripts/benchmark_errors.py --run <benchmark program> [its arguments...]
        runs the program with its figures written to a temporary file, then checks them; the status is 1 as well
        when the program fails or writes no figures (the C++ benchmarks' test entries).
"""

import json
import os
import subprocess
import sys
import tempfile


def reported_errors(figures):
    """(benchmark name, message) of each run in the figures that reported an error."""
    return [(run.get("name", "?"), run.get("error_message", "")) for run in figures.get("benchmarks", [])
            if run.get("error_occurred")]


def check(path, shown):
    """Names on stderr each benchmark of the figures file that reported an error; true when there is none."""
    try:
        with open(path) as f:
            figures = json.load(f)
    except (OSError, ValueError) as error:
        print(f"bench: {shown}: no figures could be read: {error}", file=sys.stderr)
        return False
    errors = reported_errors(figures)
    for name, message in errors:
        print(f"bench: {shown}: {name} reported an error: {message}", file=sys.stderr)
    return not errors


def run_and_check(program, arguments):
    with tempfile.TemporaryDirectory() as directory:
        out = os.path.join(directory, "figures.json")
        done = subprocess.run([program, *arguments, f"--benchmark_out={out}", "--benchmark_out_format=json"])
        if done.returncode != 0:
            print(f"bench: {program} ended with status {done.returncode}", file=sys.stderr)
            return False
        return check(out, os.path.basename(program))


def main(argv):
    if len(argv) >= 2 and argv[0] == "--run":
        return 0 if run_and_check(argv[1], argv[2:]) else 1
    if not argv or argv[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    results = [check(path, path) for path in argv]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
