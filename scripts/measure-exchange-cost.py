#!/usr/bin/env python3
"""What adding a market or an exchange's files rebuilds, measured on a built tree (docs/exchanges.md, "What adding a
market rebuilds"). Each change is made in the source tree, the build is configured again and run with ccache off,
and the change is undone and the tree built back (with ccache on) before the next one. Prints one Markdown table row
per change: the steps run, the units compiled, the programs linked (executables and the Python module), wall time
and the CPU seconds (user + sys) of the build's processes.

    scripts/measure-exchange-cost.py [--build-dir build] [--jobs N] [--show-units] [change...]
    scripts/measure-exchange-cost.py [--build-dir build] --heaviest N

Changes (the first three by default):
    new-value       a new exchange's value: its values header, gathered in exchange_list.h
    existing-value  a value of an existing exchange (exchanges/gmex.h)
    factory-step    step 7 of the page for a made-up exchange with a REST market and an order stream: its factory
                    unit, the header of its arms, its cases in the factories, its stand-ins of the factory tests
                    and its factory test; measured on the tree with steps 1, 4 and 6 (its values header, its
                    module's folder and its stand-ins) built first, as the page measures each step on the tree of
                    the one before.
    header:PATH     an edit of one header (a comment appended to PATH, a path under src/): what every unit that
                    includes it costs again, as the page's table of the heaviest headers gives it.

--heaviest N lists, without building, the N headers under src/ that the most compiled units include (from ninja's
record of each unit's headers on the built tree), with the count: the headers to measure with header:PATH.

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


# The made-up exchange's stand-ins (step 6 of the page), in the tree before its factory step is measured.
ACME_STAND_INS = {
    "tests/cpp/support/acme_stand_in.h":
        "#pragma once\n\n#include \"support/rest_stand_in.h\"\n\nnamespace support {\n\n"
        "class AcmeStandIn : public RestStandIn {\npublic:\n    explicit AcmeStandIn(const TestCa& ca);\n"
        "    ~AcmeStandIn();\n};\n\n}  // namespace support\n",
    "tests/cpp/support/acme_stand_in.cpp":
        '#include "support/acme_stand_in.h"\n\nnamespace support {\n\n'
        "AcmeStandIn::AcmeStandIn(const TestCa& ca) : RestStandIn(ca) {}\nAcmeStandIn::~AcmeStandIn() = default;\n\n"
        "}  // namespace support\n",
    "tests/cpp/support/acme_ws_stand_in.h":
        "#pragma once\n\n#include \"support/scripted_stream.h\"\n\nnamespace support {\n\n"
        "class AcmePrivateStandIn : public ScriptedStandIn<AcmePrivateStandIn> {\npublic:\n"
        "    explicit AcmePrivateStandIn(const TestCa& ca);\n    ~AcmePrivateStandIn();\n};\n\n"
        "}  // namespace support\n",
    "tests/cpp/support/acme_ws_stand_in.cpp":
        '#include "support/acme_ws_stand_in.h"\n\nnamespace support {\n\n'
        "AcmePrivateStandIn::AcmePrivateStandIn(const TestCa& ca) {\n"
        "    serve_with(ca, [](WsServerSession&) -> boost::asio::awaitable<void> { co_return; });\n}\n"
        "AcmePrivateStandIn::~AcmePrivateStandIn() { stop_serving(); }\n\n}  // namespace support\n",
}


def factory_base(edits):
    """Steps 1, 4 and 6 of the page, built before step 7 is measured: the values header, the module's folder (which
    makes the exchange's files batch apart) and the stand-ins."""
    new_value(edits)
    edits.write(os.path.join(ROOT, "src/ri_vevizidav/acme/endpoints.h"),
                "#pragma once\n\n// A made-up exchange's module (measure-exchange-cost.py).\n")
    for path, text in ACME_STAND_INS.items():
        edits.write(os.path.join(ROOT, path), text)


CLIENT = os.path.join(ROOT, "src", "ri_vevizidav", "client")
# The files of the tree that step 7 edits: the factories that dispatch to the exchange's arms.
FACTORY_EDITED = [os.path.join(CLIENT, name) for name in ("rest_client_factory.cpp", "listener_factory.cpp")]

# Step 7 of the page: the made-up exchange's factory unit with a REST arm and an order-stream arm, the header that
# declares them, their cases in the factories, its stand-ins of the factory tests and its factory test.
ACME_FACTORY_FILES = {
    "src/ri_vevizidav/client/acme_arms.h":
        '#pragma once\n\n#include "ri_vevizidav/client/arm_signatures.h"\n\nnamespace ri_vevizidav::client {\n\n'
        "RestResult create_acme_rest_client(zq_core::domain::ExchangeCredentials credentials,\n"
        "                                   zq_core::domain::SharedCache cache,\n"
        "                                   zq_core::client::rest::MarketClientSettings settings);\n"
        "ListenerResult<UnifiedOrderUpdateListener> create_acme_order_update_listener(ListenerArgs args);\n\n"
        "}  // namespace ri_vevizidav::client\n",
    "src/ri_vevizidav/client/acme.cpp":
        '#include "ri_vevizidav/client/acme_arms.h"\n#include "ri_vevizidav/client/listener_arm.h"\n'
        '#include "ri_vevizidav/client/market_arm.h"\n#include "zq_core/domain/exchanges/acme.h"\n\n'
        "namespace ri_vevizidav::client {\n\n"
        "RestResult create_acme_rest_client(zq_core::domain::ExchangeCredentials, zq_core::domain::SharedCache,\n"
        "                                   zq_core::client::rest::MarketClientSettings) {\n"
        '    co_return std::unexpected(GeneralError("Acme is made up"));\n}\n\n'
        "ListenerResult<UnifiedOrderUpdateListener> create_acme_order_update_listener(ListenerArgs) {\n"
        '    co_return std::unexpected(WsError(GeneralError("Acme is made up")));\n}\n\n'
        "}  // namespace ri_vevizidav::client\n",
    "tests/cpp/ri_vevizidav/client/acme_stand_ins.h":
        '#pragma once\n\n#include "ri_vevizidav/client/stand_ins.h"\n#include "support/acme_stand_in.h"\n'
        '#include "support/acme_ws_stand_in.h"\n\n'
        "struct AcmeStandIns {\n"
        "    explicit AcmeStandIns(const support::TestCa& ca) : acme(ca), acme_stream(ca) {}\n"
        "    factory_stand_ins::Redirects redirects() const {\n"
        '        return {{"https://api.acme.example", acme.origin()},\n'
        '                {"wss://stream.acme.example", acme_stream.origin()}};\n'
        "    }\n"
        "    support::AcmeStandIn acme;\n    support::AcmePrivateStandIn acme_stream;\n};\n\n"
        "inline AcmeStandIns& acme_stand_ins() { return factory_stand_ins::set<AcmeStandIns>(); }\n",
    "tests/cpp/ri_vevizidav/client/acme_factory_test.cpp":
        '#include "ri_vevizidav/client/acme_stand_ins.h"\n#include "ri_vevizidav/client/market_table.h"\n'
        '#include "zq_core/domain/exchanges/acme.h"\n\n'
        "namespace acme_factory_test {\nnamespace {\n\n"
        "TEST(AcmeFactory, IsMadeUp) {\n"
        "    auto client = factory_test::run([] {\n"
        "        return ri_vevizidav::client::create_rest_client(\n"
        "            zq_core::domain::ExchangeCredentials::make(zq_core::domain::exchanges::AcmeSpot,\n"
        "                                                       zq_core::domain::Environment::Mainnet),\n"
        "            zq_core::domain::new_string_cache(1));\n    });\n"
        "    EXPECT_FALSE(client);\n    EXPECT_FALSE(acme_stand_ins().acme.origin().empty());\n}\n\n"
        "}  // namespace\n}  // namespace acme_factory_test\n",
}


def factory_step(edits):
    for path, text in ACME_FACTORY_FILES.items():
        edits.write(os.path.join(ROOT, path), text)
    rest = os.path.join(CLIENT, "rest_client_factory.cpp")
    edits.edit(rest, '#include "ri_vevizidav/client/binance_arms.h"\n',
               '#include "ri_vevizidav/client/acme_arms.h"\n#include "ri_vevizidav/client/binance_arms.h"\n')
    edits.edit(rest, '#include "zq_core/domain/exchanges/binance.h"\n',
               '#include "zq_core/domain/exchanges/acme.h"\n#include "zq_core/domain/exchanges/binance.h"\n')
    edits.edit(rest, "constexpr RestBuild bybit{", "constexpr RestBuild acme{&create_acme_rest_client};\n"
               "constexpr RestBuild bybit{")
    edits.edit(rest, "        case exchanges::GmexSpot: return gmex;\n",
               "        case exchanges::GmexSpot: return gmex;\n        case exchanges::AcmeSpot: return acme;\n")
    listeners = os.path.join(CLIENT, "listener_factory.cpp")
    edits.edit(listeners, '#include "ri_vevizidav/client/binance_arms.h"\n',
               '#include "ri_vevizidav/client/acme_arms.h"\n#include "ri_vevizidav/client/binance_arms.h"\n')
    edits.edit(listeners, '#include "zq_core/domain/exchanges/binance.h"\n',
               '#include "zq_core/domain/exchanges/acme.h"\n#include "zq_core/domain/exchanges/binance.h"\n')
    edits.edit(listeners, "        case exchanges::BybitOption: return &create_bybit_order_update_listener;\n",
               "        case exchanges::BybitOption: return &create_bybit_order_update_listener;\n"
               "        case exchanges::AcmeSpot: return &create_acme_order_update_listener;\n")


def header_edit(path):
    """The change of one header: a comment line appended, which every unit that includes it recompiles for."""
    full = os.path.join(ROOT, path)
    if not path.startswith("src/") or not path.endswith(".h") or not os.path.isfile(full):
        raise SystemExit(f"measure-exchange-cost: no header {path!r} under src/")

    def edit(edits):
        with open(full) as f:
            edits.write(full, f.read() + "// measured by measure-exchange-cost.py\n")

    return (f"an edit of `{path}`", edit, None)


def heaviest(build_dir, count):
    """The `count` headers under src/ included by the most compiled units of the built tree, most first."""
    listed = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True, check=True)
    units, includes, unit = 0, {}, None
    source = os.path.join(ROOT, "src") + os.sep
    for line in listed.stdout.splitlines():
        if line and not line.startswith(" "):
            target = line.split(":")[0]
            unit = target if target.endswith(".o") else None
            units += unit is not None
        elif unit is not None:
            path = os.path.realpath(os.path.join(build_dir, line.strip()))
            if path.startswith(source) and path.endswith(".h"):
                includes[path] = includes.get(path, 0) + 1
    ranked = sorted(includes.items(), key=lambda item: (-item[1], item[0]))[:count]
    print(f"Of the {units} compiled units of {os.path.relpath(build_dir, ROOT)}, the units that include each header:")
    for path, included in ranked:
        print(f"{included:5d}  {os.path.relpath(path, ROOT)}")


# Each change: its description in the table, what it edits, and what it needs built first (not measured).
CHANGES = {
    "new-value": ("a new exchange's value (its header, gathered in `exchange_list.h`)", new_value, None),
    "existing-value": ("a value of an existing exchange (`exchanges/gmex.h`)", existing_value, None),
    "factory-step": ("step 7 of a made-up exchange: its factory unit, arms, cases, stand-ins of the factory tests "
                     "and factory test, on the tree with its values, module and stand-ins", factory_step, factory_base),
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
    parser.add_argument("--heaviest", type=int, metavar="N", help="list the N headers the most units include")
    args = parser.parse_args()
    build_dir = os.path.realpath(args.build_dir)
    if args.heaviest:
        heaviest(build_dir, args.heaviest)
        return
    changes = args.changes or list(CHANGES)
    for name in changes:
        if name.startswith("header:"):
            CHANGES[name] = header_edit(name[len("header:"):])
        elif name not in CHANGES:
            parser.error(f"no change {name!r}: the changes are {', '.join(CHANGES)}, or header:PATH")

    touched = [EXCHANGE_LIST, os.path.join(EXCHANGES, "gmex.h"), os.path.join(EXCHANGES, "acme.h"), *FACTORY_EDITED,
               os.path.join(ROOT, "src/ri_vevizidav/acme"),
               *(os.path.join(ROOT, path) for path in [*ACME_STAND_INS, *ACME_FACTORY_FILES]),
               *(os.path.join(ROOT, name[len("header:"):]) for name in changes if name.startswith("header:"))]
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
            described, apply, base = CHANGES[name]
            print(f"measure-exchange-cost: {name}", file=sys.stderr)
            if base is not None:
                base(edits)
                configure(build_dir)
                ninja(build_dir, args.jobs)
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
