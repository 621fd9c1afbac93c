#!/usr/bin/env python3
"""Starts and ends the C++ test programs that open connections many times over, to catch a process that does not
end clean (a crash at exit shows only now and then).

Each program (the ones whose tests carry the ctest label "connects") is run `--runs` times, `--parallel` at once,
beside `--load` processes that keep a CPU busy each. A run is one test in a process of its own, as ctest runs them:
the runs of a program cycle through its tests (a program with more tests than `--runs` runs each once). Any run
that exits non-zero or on a signal is reported with its program, test, exit status and the end of its output;
the exit status is 1 when there was any.

    scripts/stress_exit.py <build dir> [--runs 300] [--parallel 8] [--load N] [--programs a,b]
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from pathlib import Path

RUN_TIMEOUT_SECONDS = 600
EXCERPT_LINES = 25
FAILURE_LINES = 6


@dataclass
class Program:
    path: Path
    tests: list[str]
    runs: int
    failures: list = field(default_factory=list)


def connecting_programs(build_dir: Path) -> list[Path]:
    listing = subprocess.run(
        ["ctest", "--test-dir", str(build_dir), "-N", "-L", "^connects$", "--show-only=json-v1"],
        check=True, capture_output=True, text=True).stdout
    paths = {Path(test["command"][0]) for test in json.loads(listing)["tests"] if test.get("command")}
    return sorted(paths)


def test_names(path: Path) -> list[str]:
    """Suite.Test for every test of the program, from its listing ("Suite." lines, then "  Test" lines)."""
    listing = subprocess.run([str(path), "--gtest_list_tests"], check=True, capture_output=True, text=True).stdout
    names = []
    suite = ""
    for line in listing.splitlines():
        if not line.strip():
            continue
        if line.startswith("  "):
            names.append(suite + line.split()[0])
        else:
            suite = line.split()[0]
    return names


def exit_text(code: int) -> str:
    if code < 0:
        try:
            return f"signal {signal.Signals(-code).name}"
        except ValueError:
            return f"signal {-code}"
    return f"exit code {code}"


def run_once(program: Program, index: int, lock: threading.Lock) -> None:
    test = program.tests[index % len(program.tests)]
    with tempfile.TemporaryFile() as output:
        try:
            code = subprocess.run([str(program.path), f"--gtest_filter={test}"], stdout=output,
                                  stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT_SECONDS).returncode
            status = exit_text(code)
        except subprocess.TimeoutExpired:
            code, status = -1, f"still running after {RUN_TIMEOUT_SECONDS}s (killed)"
        if code == 0:
            return
        output.seek(0)
        lines = output.read().decode(errors="replace").splitlines()
    # The first assertion that failed, if any (a test's later output can push it out of the tail), then the tail.
    first_failure = next((i for i, line in enumerate(lines) if line.endswith(": Failure")), None)
    shown = lines[-EXCERPT_LINES:]
    if first_failure is not None and first_failure < len(lines) - EXCERPT_LINES:
        shown = lines[first_failure:first_failure + FAILURE_LINES] + ["..."] + shown
    excerpt = "\n".join("    " + line for line in shown)
    with lock:
        program.failures.append(test)
        print(f"FAILED {program.path.name} {test} (run {index + 1}): {status}\n{excerpt}", flush=True)


def burn() -> subprocess.Popen:
    return subprocess.Popen([sys.executable, "-c", "while True: pass"])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", type=Path)
    parser.add_argument("--runs", type=int, default=300, help="runs of each program")
    parser.add_argument("--parallel", type=int, default=8, help="runs at once")
    parser.add_argument("--load", type=int, default=max(1, (os.cpu_count() or 2) // 2),
                        help="processes that keep a CPU busy meanwhile")
    parser.add_argument("--programs", default="", help="comma-separated program names (default: every one)")
    args = parser.parse_args()

    paths = connecting_programs(args.build_dir)
    if args.programs:
        wanted = set(args.programs.split(","))
        paths = [p for p in paths if p.name in wanted]
    if not paths:
        print("stress-exit: no test program carries the label \"connects\"", file=sys.stderr)
        return 2
    programs = []
    for path in paths:
        tests = test_names(path)
        programs.append(Program(path, tests, max(args.runs, len(tests))))
    # Programs interleaved, so that every moment mixes them.
    jobs = [(program, index) for index in range(max(p.runs for p in programs)) for program in programs
            if index < program.runs]
    print(f"stress-exit: {len(programs)} programs, at least {args.runs} runs each, {args.parallel} at once, "
          f"{args.load} CPU burners", flush=True)

    lock = threading.Lock()
    burners = [burn() for _ in range(args.load)]
    started = time.monotonic()
    try:
        with ThreadPoolExecutor(max_workers=args.parallel) as pool:
            for future in [pool.submit(run_once, program, index, lock) for program, index in jobs]:
                future.result()
    finally:
        for burner in burners:
            burner.kill()
            burner.wait()

    print(f"\nstress-exit: {len(jobs)} runs in {time.monotonic() - started:.0f}s")
    print(f"{'program':34} {'tests':>6} {'runs':>6} {'failed':>7}")
    for program in programs:
        print(f"{program.path.name:34} {len(program.tests):>6} {program.runs:>6} {len(program.failures):>7}")
    failed = sum(len(program.failures) for program in programs)
    print(f"{'total':34} {'':>6} {len(jobs):>6} {failed:>7}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
