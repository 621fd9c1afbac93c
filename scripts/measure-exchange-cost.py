#!/usr/bin/env python3
"""What adding a market or an exchange's files rebuilds, measured on a built tree (docs/exchanges.md, "What adding a
market rebuilds"). Each change is made in the source tree, the build is configured again and run with ccache off,
and the change is undone and the tree built back (with ccache on) before the next one. Prints one Markdown table row
per change: the steps run, the units compiled, the programs linked (executables and the Python module), wall time
and the CPU seconds (user + sys) of the build's processes.

    scripts/measure-exchange-cost.py [--build-dir build] [--jobs N] [--show-units] [change...]

Changes (all by default):
    new-value       a new exchange's value: its values header, gathered in exchange_list.h
    existing-value  a value of an existing exchange (exchanges/gmex.h)
    exchange-files  a made-up exchange's factory unit, stand-ins and factory test (new files named after it in the
                    targets that hold every exchange's: the factory library, test_support, the factory tests)

The steps counted leave out ninja's check of the globbed directories, which every build runs. The made-up exchange is "acme",
a name that sorts before every exchange's. The tree must be built, and the files the changes write unchanged (git),
first: the script refuses otherwise, and restores every file it touched even when interrupted.
"""

import argparse
import os
import re
import resource
import signal
import subprocess
import sys
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
EXCHANGES = os.path.join(ROOT, "src", "zq_core", "domain", "exchanges")
EXCHANGE_LIST = os.path.join(ROOT, "src", "zq_core", "domain", "exchange_list.h")
STEP = re.compile(r"^\[\d+/\d+\] (.*)$")


def next_position():
    """The next free Exchange position: one past the highest of the values headers."""
    positions = []
    for name in os.listdir(EXCHANGES):
        with open(os.path.join(EXCHANGES, name)) as f:
            positions += [int(p) for p in re.findall(r"inline constexpr Exchange \w+\{(\d+)\}", f.read())]
    return max(positions) + 1


class Edits:
    """Files written or added by a change, and how to undo it."""

    def __init__(self):
        self.saved = {}  # path: its text before, or None for a file added
        self.dirs = []  # directories added

    def write(self, path, text):
        if path not in self.saved:
            self.saved[path] = open(path).read() if os.path.exists(path) else None
        directory = os.path.dirname(path)
        missing = []
        while not os.path.isdir(directory):
            missing.append(directory)
            directory = os.path.dirname(directory)
        for d in reversed(missing):
            os.mkdir(d)
            self.dirs.append(d)
        with open(path, "w") as f:
            f.write(text)

    def edit(self, path, old, new):
        text = open(path).read()
        if old not in text:
            raise SystemExit(f"measure-exchange-cost: {os.path.relpath(path, ROOT)} no longer holds {old!r}")
        self.write(path, text.replace(old, new, 1))

    def undo(self):
        for path, text in self.saved.items():
            if text is None:
                os.remove(path)
            else:
                with open(path, "w") as f:
                    f.write(text)
        for d in reversed(self.dirs):
            os.rmdir(d)
        self.saved, self.dirs = {}, []


def new_value(edits):
    with open(os.path.join(EXCHANGES, "gmex.h")) as f:
        model = f.read()
    header = re.sub(r"GmexSpot\{\d+\}", f"GmexSpot{{{next_position()}}}", model)
    for old, new in (("Gmex", "Acme"), ("gmex", "acme"), ("GMEX", "ACME")):
        header = header.replace(old, new)
    edits.write(os.path.join(EXCHANGES, "acme.h"), header)
    edits.edit(EXCHANGE_LIST, '#include "zq_core/domain/exchange_row.h"\n',
               '#include "zq_core/domain/exchange_row.h"\n#include "zq_core/domain/exchanges/acme.h"\n')
    edits.edit(EXCHANGE_LIST, "exchanges::gmex_rows);", "exchanges::gmex_rows, exchanges::acme_rows);")


def existing_value(edits):
    path = os.path.join(EXCHANGES, "gmex.h")
    position = next_position()
    edits.edit(path, "inline constexpr ExchangeRow gmex_rows[] = {\n",
               f"inline constexpr Exchange GmexMeasured{{{position}}};\n\n"
               "inline constexpr ExchangeRow gmex_rows[] = {\n"
               '    {platform::json::variant(GmexMeasured, "GmexMeasured")\n'
               '         .reads("GMEX_MEASURED", "GmexMeasured", "gmex_measured")\n'
               '         .displays("gmex_measured"),\n'
               "     MarketKind::Spot,\n     SymbolForm::Slashed,\n     {},\n"
               '     "not implemented: GmexMeasured has no order book"},\n')


# The made-up exchange's files: each one new, named after the exchange, and including what its model includes.
ACME_FILES = {
    "src/ri_vevizidav/acme/endpoints.h": "#pragma once\n\n// A made-up exchange's module (measure-exchange-cost.py).\n",
    "src/ri_vevizidav/client/acme.cpp":
        '#include "ri_vevizidav/client/exchange_arms.h"\n#include "ri_vevizidav/client/market_arm.h"\n\n'
        "namespace ri_vevizidav::client::acme_measured {\nint unit() { return 0; }\n}\n",
    "tests/cpp/support/acme_stand_in.cpp":
        '#include "support/rest_stand_in.h"\n\nnamespace support::acme_measured {\nint stand_in() { return 0; }\n}\n',
    "tests/cpp/support/acme_ws_stand_in.cpp":
        '#include "support/ws_exchange_stand_in.h"\n\nnamespace support::acme_measured {\nint stream() { return 0; }\n}\n',
    "tests/cpp/ri_vevizidav/client/acme_factory_test.cpp":
        '#include "market_table.h"\n\nnamespace acme_factory_test {\nnamespace {\n\n'
        "TEST(AcmeMeasured, Builds) { SUCCEED(); }\n\n}  // namespace\n}  // namespace acme_factory_test\n",
}


def exchange_files(edits):
    for path, text in ACME_FILES.items():
        edits.write(os.path.join(ROOT, path), text)


CHANGES = {
    "new-value": ("a new exchange's value (its header, gathered in `exchange_list.h`)", new_value),
    "existing-value": ("a value of an existing exchange (`exchanges/gmex.h`)", existing_value),
    "exchange-files": ("a made-up exchange's factory unit, stand-ins (REST and stream) and factory test, "
                       "named to sort first", exchange_files),
}


def configure(build_dir):
    subprocess.run(["cmake", build_dir], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)


def ninja(build_dir, jobs, ccache=True):
    """The step descriptions of a ninja run, its wall seconds and the CPU seconds of its processes."""
    environment = dict(os.environ)
    if not ccache:
        environment["CCACHE_DISABLE"] = "1"
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run(["ninja", "-C", build_dir, f"-j{jobs}"], env=environment, capture_output=True, text=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        raise RuntimeError(f"the build failed:\n{done.stdout[-4000:]}{done.stderr[-2000:]}")
    steps = [m.group(1) for m in map(STEP.match, done.stdout.splitlines())
             if m and not m.group(1).startswith("Re-checking globbed directories")]
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return steps, wall, cpu


def counts(steps):
    compiled = sum(1 for s in steps if s.startswith(("Building CXX object", "Building C object")))
    linked = sum(1 for s in steps if re.match(r"Linking CXX (executable|shared module|shared library)", s))
    return compiled, linked


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("changes", nargs="*", help=f"any of {', '.join(CHANGES)} (default: all)")
    parser.add_argument("--build-dir", default="build")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", "3")))
    parser.add_argument("--show-units", action="store_true", help="list the units each change compiles")
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    changes = args.changes or list(CHANGES)
    for name in changes:
        if name not in CHANGES:
            parser.error(f"no change {name!r}: the changes are {', '.join(CHANGES)}")

    touched = [EXCHANGE_LIST, os.path.join(EXCHANGES, "gmex.h"), os.path.join(EXCHANGES, "acme.h"),
               *(os.path.join(ROOT, path) for path in ACME_FILES)]
    if subprocess.run(["git", "status", "--porcelain", "--", *touched], cwd=ROOT, capture_output=True,
                      text=True).stdout.strip():
        raise SystemExit("measure-exchange-cost: a file the changes write has changes of its own; commit them first")
    configure(build_dir)
    pending = subprocess.run(["ninja", "-C", build_dir, "-n"], capture_output=True, text=True).stdout
    if re.search(r"^\[\d+/\d+\] (Building|Linking)", pending, re.M):
        raise SystemExit(f"measure-exchange-cost: {args.build_dir} is not built; build it first (make build)")
    # The steps of a whole build: every command ninja runs for the default targets.
    total = len(subprocess.run(["ninja", "-C", build_dir, "-t", "commands"], capture_output=True,
                               text=True).stdout.splitlines())

    edits = Edits()

    def interrupted(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, interrupted)
    rows = []
    try:
        for name in changes:
            described, apply = CHANGES[name]
            print(f"measure-exchange-cost: {name}", file=sys.stderr)
            apply(edits)
            configure(build_dir)
            steps, wall, cpu = ninja(build_dir, args.jobs, ccache=False)
            compiled, linked = counts(steps)
            if args.show_units:
                for step in steps:
                    print(f"    {step}", file=sys.stderr)
            rows.append([described, str(len(steps)), str(compiled), str(linked), f"{wall:.0f} s", f"{cpu:,.0f} s"])
            edits.undo()
            configure(build_dir)
            ninja(build_dir, args.jobs)  # back to the built tree (ccache has the units it compiles again)
    finally:
        if edits.saved:
            edits.undo()
            configure(build_dir)
    print(f"Measured on a built tree of {total} steps with {args.jobs} jobs, ccache off; load average at the end: "
          f"{os.getloadavg()[0]:.0f}")
    print()
    print("| change | steps run | compiled | linked | wall | CPU (user + sys) |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
