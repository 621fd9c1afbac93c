#!/usr/bin/env python3
"""kestrelon's replay cases of two module builds side by side: the candles per second and the load seconds (from
the connection to the first candle: the history's download, reading and check) of the four cases of
bench_peers.py, each build's run of a case right after the other's (old, new, old, new, ...), so that the machine's
load falls on both alike; the median of the runs is reported with the ratio new / old.

    python3 bench/python/compare_builds.py OLD_BUILD_DIR NEW_BUILD_DIR [--candles 1000000] [--runs 4]

Each build dir holds the module in python/ (`make bench`'s build-bench, or any Release build). The script and the
stand-in are this checkout's, so an older build is measured on the same candles and strategies as the new one.
Prints the table on stderr and one JSON object on stdout.
"""

import argparse
import collections
import json
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PEERS = os.path.join(HERE, "bench_peers.py")
CASES = ("noop_interval_1", "noop", "sma_interval_1", "sma")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--candles", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=4)
    parser.add_argument("--timeout", type=float, default=1800)
    options = parser.parse_args()
    sys.path.insert(0, os.path.join(ROOT, "tests", "fakes"))
    sys.path.insert(0, HERE)
    import bench_peers
    import stand_ins

    builds = {"old": os.path.abspath(options.old), "new": os.path.abspath(options.new)}
    samples = collections.defaultdict(list)
    with tempfile.TemporaryDirectory(prefix="kestrelon-compare-") as workdir, stand_ins.running() as running:
        def run_case(build, case):
            environment = {**os.environ, **running.environment, "PYTHONPATH": os.path.join(build, "python")}
            return bench_peers.run_child(
                [sys.executable, PEERS, "--child", "kestrelon", case, "--candles", str(options.candles), "--workdir",
                 workdir], environment, options.timeout)

        # The stand-in makes its candles at the first request: a run before the timed ones, so that no build's first
        # load carries them.
        run_case(builds["new"], CASES[0])
        for run in range(options.runs):
            for case in CASES:
                for label, build in builds.items():
                    figures = run_case(build, case)
                    if "error" in figures:
                        sys.exit(f"compare_builds: {label} {case} failed: {figures['error']}")
                    samples[(case, label)].append(figures)
                    print(f"compare_builds: run {run + 1} {case} {label}: {figures}", file=sys.stderr)

    results = {}
    lines = [f"compare_builds: {options.candles:,} one-minute candles, median of {options.runs}, old {builds['old']}, "
             f"new {builds['new']}",
             "| case | old candles/s | new candles/s | new / old | old load s | new load s |", "|---|---:|---:|---:|---:|---:|"]
    for case in CASES:
        row = {}
        for label in builds:
            runs = samples[(case, label)]
            row[label] = {"candles_per_second": round(statistics.median(r["candles_per_second"] for r in runs)),
                          "load_seconds": round(statistics.median(r["load_seconds"] for r in runs), 3),
                          "candles": runs[0]["candles"]}
        if row["old"]["candles"] != row["new"]["candles"]:
            print(f"compare_builds: {case}: the builds replayed different candles: {row}", file=sys.stderr)
        row["ratio"] = round(row["new"]["candles_per_second"] / row["old"]["candles_per_second"], 3)
        results[case] = row
        lines.append(f"| {case} | {row['old']['candles_per_second']:,} | {row['new']['candles_per_second']:,} | "
                     f"{row['ratio']:.3f} | {row['old']['load_seconds']:.3f} | {row['new']['load_seconds']:.3f} |")
    print("\n".join(lines), file=sys.stderr)
    print(json.dumps({"candles": options.candles, "runs": options.runs, "cases": results}))


if __name__ == "__main__":
    main()
