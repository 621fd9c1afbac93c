#!/usr/bin/env python3
"""What adding a market or an exchange's files rebuilds (docs/exchanges.md, "What adding a market rebuilds"),
measured on a copy of the tree as it stands: its files, committed or not (an exchange being added included), are
copied to a scratch tree (build-measure-cost/, its build in build-measure-cost/build) and built there; then
each change is made in the copy, the copy's build is configured again and run with ccache off, and the change is
undone and the copy built back (with ccache on) before the next one. The repository's own files and build are left
alone. Prints one Markdown table row per change: the steps run, the units compiled, the programs linked (executables
and the Python module), wall time and the CPU seconds (user + sys) of the build's processes.

    scripts/measure-exchange-cost.py [--scratch DIR] [--build-type Develop] [--jobs N] [--show-units] [change...]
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
record of each unit's headers in a built tree, the repository's build by default), with the count: the headers to
measure with header:PATH.

The first run starts from the tree's own build (--build-dir, build/ by default, as `make build` left it): it is copied
with the sources, their times kept, and made the copy's (every path of the tree in its files, its record of the
headers each unit read and its record of the commands it ran, rewritten for the copy), so that the copy's first build
compiles only what changed since the tree's, as later runs do. Without a built tree the copy is built whole.

The steps counted leave out ninja's check of the globbed directories, which every build runs. The made-up exchange is
"aameasured" ("Aameasured"), a name no exchange takes and that sorts before every exchange's; a tree that has one
of that name is refused. The copy is kept between runs, so that the next run builds only what changed.
"""

import argparse
import filecmp
import json
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
STEP = re.compile(r"^\[\d+/\d+\] (.*)$")
# The tree measured: the scratch copy, set once it is made.
TREE = ROOT
# The made-up exchange: its three spellings.
MADE_UP, MADE_UP_NAME, MADE_UP_UPPER = "aameasured", "Aameasured", "AAMEASURED"


def tree_path(*parts):
    return os.path.join(TREE, *parts)


def exchanges_dir():
    return tree_path("src", "zq_core", "domain", "exchanges")


def exchange_list():
    return tree_path("src", "zq_core", "domain", "exchange_list.h")


def next_position():
    """The next free Exchange position: one past the highest of the values headers gathered in exchange_list.h (a
    values header of an exchange being added that is not gathered yet holds no position of the list)."""
    with open(exchange_list()) as f:
        gathered = re.findall(r'#include "zq_core/domain/exchanges/(\w+\.h)"', f.read())
    positions = []
    for name in gathered:
        with open(os.path.join(exchanges_dir(), name)) as f:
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
            raise SystemExit(f"measure-exchange-cost: {os.path.relpath(path, TREE)} no longer holds {old!r}")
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
    with open(os.path.join(exchanges_dir(), "gmex.h")) as f:
        model = f.read()
    header = re.sub(r"GmexSpot\{\d+\}", f"GmexSpot{{{next_position()}}}", model)
    for old, new in (("Gmex", MADE_UP_NAME), ("gmex", MADE_UP), ("GMEX", MADE_UP_UPPER)):
        header = header.replace(old, new)
    edits.write(os.path.join(exchanges_dir(), f"{MADE_UP}.h"), header)
    edits.edit(exchange_list(), '#include "zq_core/domain/exchange_row.h"\n',
               f'#include "zq_core/domain/exchange_row.h"\n#include "zq_core/domain/exchanges/{MADE_UP}.h"\n')
    edits.edit(exchange_list(), "detail::gather_exchange_rows(",
               f"detail::gather_exchange_rows(exchanges::{MADE_UP}_rows, ")


def existing_value(edits):
    path = os.path.join(exchanges_dir(), "gmex.h")
    position = next_position()
    edits.edit(path, "inline constexpr ExchangeRow gmex_rows[] = {\n",
               f"inline constexpr Exchange GmexMeasured{{{position}}};\n\n"
               "inline constexpr ExchangeRow gmex_rows[] = {\n"
               '    {platform::json::variant(GmexMeasured, "GmexMeasured")\n'
               '         .reads("GMEX_MEASURED", "GmexMeasured", "gmex_measured")\n'
               '         .displays("gmex_measured"),\n'
               "     MarketKind::Spot,\n     SymbolForm::Slashed,\n     {},\n"
               '     "not implemented: GmexMeasured has no order book"},\n')


# The made-up exchange's stand-ins (step 6 of the page), in the tree before its factory step is measured; written
# with Aameasured's names, which () replaces.
MADE_UP_STAND_INS = {
    "tests/cpp/support/aameasured_stand_in.h":
        "#pragma once\n\n#include \"support/rest_stand_in.h\"\n\nnamespace support {\n\n"
        "class AameasuredStandIn : public RestStandIn {\npublic:\n    explicit AameasuredStandIn(const TestCa& ca);\n"
        "    ~AameasuredStandIn();\n};\n\n}  // namespace support\n",
    "tests/cpp/support/aameasured_stand_in.cpp":
        '#include "support/aameasured_stand_in.h"\n\nnamespace support {\n\n'
        "AameasuredStandIn::AameasuredStandIn(const TestCa& ca) : RestStandIn(ca) {}\n"
        "AameasuredStandIn::~AameasuredStandIn() = default;\n\n"
        "}  // namespace support\n",
    "tests/cpp/support/aameasured_ws_stand_in.h":
        "#pragma once\n\n#include \"support/scripted_stream.h\"\n\nnamespace support {\n\n"
        "class AameasuredPrivateStandIn : public ScriptedStandIn<AameasuredPrivateStandIn> {\npublic:\n"
        "    explicit AameasuredPrivateStandIn(const TestCa& ca);\n    ~AameasuredPrivateStandIn();\n};\n\n"
        "}  // namespace support\n",
    "tests/cpp/support/aameasured_ws_stand_in.cpp":
        '#include "support/aameasured_ws_stand_in.h"\n\nnamespace support {\n\n'
        "AameasuredPrivateStandIn::AameasuredPrivateStandIn(const TestCa& ca) {\n"
        "    serve_with(ca, [](WsServerSession&) -> boost::asio::awaitable<void> { co_return; });\n}\n"
        "AameasuredPrivateStandIn::~AameasuredPrivateStandIn() { stop_serving(); }\n\n}  // namespace support\n",
}


def factory_base(edits):
    """Steps 1, 4 and 6 of the page, built before step 7 is measured: the values header, the module's folder (which
    makes the exchange's files batch apart) and the stand-ins."""
    new_value(edits)
    edits.write(tree_path(f"src/ri_vevizidav/{MADE_UP}/endpoints.h"),
                "#pragma once\n\n// A made-up exchange's module (measure-exchange-cost.py).\n")
    for path, text in MADE_UP_STAND_INS.items():
        edits.write(tree_path((path)), (text))

# Step 7 of the page: the made-up exchange's factory unit with a REST arm and an order-stream arm, the header that
# declares them, their cases in the factories, its stand-ins of the factory tests and its factory test.
MADE_UP_FACTORY_FILES = {
    "src/ri_vevizidav/client/aameasured_arms.h":
        '#pragma once\n\n#include "ri_vevizidav/client/arm_signatures.h"\n\nnamespace ri_vevizidav::client {\n\n'
        "RestResult create_aameasured_rest_client(zq_core::domain::ExchangeCredentials credentials,\n"
        "                                   zq_core::domain::SharedCache cache,\n"
        "                                   zq_core::client::rest::MarketClientSettings settings);\n"
        "ListenerResult<UnifiedOrderUpdateListener> create_aameasured_order_update_listener(ListenerArgs args);\n\n"
        "}  // namespace ri_vevizidav::client\n",
    "src/ri_vevizidav/client/aameasured.cpp":
        '#include "ri_vevizidav/client/aameasured_arms.h"\n#include "ri_vevizidav/client/listener_arm.h"\n'
        '#include "ri_vevizidav/client/market_arm.h"\n#include "zq_core/domain/exchanges/aameasured.h"\n\n'
        "namespace ri_vevizidav::client {\n\n"
        "RestResult create_aameasured_rest_client(zq_core::domain::ExchangeCredentials, zq_core::domain::SharedCache,\n"
        "                                   zq_core::client::rest::MarketClientSettings) {\n"
        '    co_return std::unexpected(GeneralError("Aameasured is made up"));\n}\n\n'
        "ListenerResult<UnifiedOrderUpdateListener> create_aameasured_order_update_listener(ListenerArgs) {\n"
        '    co_return std::unexpected(WsError(GeneralError("Aameasured is made up")));\n}\n\n'
        "}  // namespace ri_vevizidav::client\n",
    "tests/cpp/ri_vevizidav/client/aameasured_stand_ins.h":
        '#pragma once\n\n#include "ri_vevizidav/client/stand_ins.h"\n#include "support/aameasured_stand_in.h"\n'
        '#include "support/aameasured_ws_stand_in.h"\n\n'
        "struct AameasuredStandIns {\n"
        "    explicit AameasuredStandIns(const support::TestCa& ca) : aameasured(ca), aameasured_stream(ca) {}\n"
        "    factory_stand_ins::Redirects redirects() const {\n"
        '        return {{"https://api.aameasured.example", aameasured.origin()},\n'
        '                {"wss://stream.aameasured.example", aameasured_stream.origin()}};\n'
        "    }\n"
        "    support::AameasuredStandIn aameasured;\n    support::AameasuredPrivateStandIn aameasured_stream;\n};\n\n"
        "inline AameasuredStandIns& aameasured_stand_ins() { return factory_stand_ins::set<AameasuredStandIns>(); }\n",
    "tests/cpp/ri_vevizidav/client/aameasured_factory_test.cpp":
        '#include "ri_vevizidav/client/aameasured_stand_ins.h"\n#include "ri_vevizidav/client/market_table.h"\n'
        '#include "zq_core/domain/exchanges/aameasured.h"\n\n'
        "namespace aameasured_factory_test {\nnamespace {\n\n"
        "TEST(AameasuredFactory, IsMadeUp) {\n"
        "    auto client = factory_test::run([] {\n"
        "        return ri_vevizidav::client::create_rest_client(\n"
        "            zq_core::domain::ExchangeCredentials::make(zq_core::domain::exchanges::AameasuredSpot,\n"
        "                                                       zq_core::domain::Environment::Mainnet),\n"
        "            zq_core::domain::new_string_cache(1));\n    });\n"
        "    EXPECT_FALSE(client);\n    EXPECT_FALSE(aameasured_stand_ins().aameasured.origin().empty());\n}\n\n"
        "}  // namespace\n}  // namespace aameasured_factory_test\n",
}


def factory_step(edits):
    for path, text in MADE_UP_FACTORY_FILES.items():
        edits.write(tree_path(path), text)
    client = tree_path("src", "ri_vevizidav", "client")
    arms = f'#include "ri_vevizidav/client/{MADE_UP}_arms.h"\n'
    values = f'#include "zq_core/domain/exchanges/{MADE_UP}.h"\n'
    for factory in ("rest_client_factory.cpp", "listener_factory.cpp"):
        path = os.path.join(client, factory)
        edits.edit(path, '#include "ri_vevizidav/client/binance_arms.h"\n',
                   arms + '#include "ri_vevizidav/client/binance_arms.h"\n')
        edits.edit(path, '#include "zq_core/domain/exchanges/binance.h"\n',
                   values + '#include "zq_core/domain/exchanges/binance.h"\n')
    rest = os.path.join(client, "rest_client_factory.cpp")
    edits.edit(rest, "constexpr RestBuild bybit{",
               f"constexpr RestBuild {MADE_UP}{{&create_{MADE_UP}_rest_client}};\nconstexpr RestBuild bybit{{")
    edits.edit(rest, "        case exchanges::GmexSpot: return gmex;\n",
               f"        case exchanges::GmexSpot: return gmex;\n        case exchanges::{MADE_UP_NAME}Spot: "
               f"return {MADE_UP};\n")
    edits.edit(os.path.join(client, "listener_factory.cpp"),
               "        case exchanges::BybitOption: return &create_bybit_order_update_listener;\n",
               "        case exchanges::BybitOption: return &create_bybit_order_update_listener;\n"
               f"        case exchanges::{MADE_UP_NAME}Spot: return &create_{MADE_UP}_order_update_listener;\n")


def header_edit(path):
    """The change of one header: a comment line appended, which every unit that includes it recompiles for."""
    if not path.startswith("src/") or not path.endswith(".h") or not os.path.isfile(os.path.join(ROOT, path)):
        raise SystemExit(f"measure-exchange-cost: no header {path!r} under src/")

    def edit(edits):
        full = tree_path(path)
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
    subprocess.run(["cmake", build_dir], cwd=TREE, check=True, stdout=subprocess.DEVNULL)


def tree_files():
    """The files of the repository as it stands, relative to it: committed or not, but not those git ignores."""
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            capture_output=True, text=True, check=True).stdout
    return sorted(path for path in set(listed.split("\0")) if path and os.path.isfile(os.path.join(ROOT, path)))


# The file that marks a scratch tree as this script's copy, which it may empty.
MARK = ".measure-exchange-cost"


def copy_tree(scratch, keep_times=False):
    """The repository as it stands copied to `scratch` (its build directory left alone): a file changed is copied
    again (and so is newer than what the copy built of it), one gone removed; the rest keep their times. With
    `keep_times` (a copy whose build is the tree's own, made from these files) each file copied keeps its time."""
    if scratch == ROOT or ROOT.startswith(scratch + os.sep):
        raise SystemExit(f"measure-exchange-cost: {scratch} holds the repository; the copy goes elsewhere")
    if os.path.isdir(scratch) and os.listdir(scratch) and not os.path.exists(os.path.join(scratch, MARK)):
        raise SystemExit(f"measure-exchange-cost: {scratch} is no copy of this script's; give another --scratch")
    os.makedirs(scratch, exist_ok=True)
    open(os.path.join(scratch, MARK), "a").close()
    wanted = tree_files()
    for path in wanted:
        source, target = os.path.join(ROOT, path), os.path.join(scratch, path)
        if os.path.isfile(target) and filecmp.cmp(source, target, shallow=False):
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if keep_times:
            shutil.copy2(source, target)
        else:
            shutil.copyfile(source, target)
            shutil.copymode(source, target)
    keep = {*wanted, MARK}
    build = os.path.join(scratch, "build")
    for directory, subdirectories, names in os.walk(scratch, topdown=True):
        if directory == scratch and "build" in subdirectories:
            subdirectories.remove("build")
        for name in names:
            path = os.path.join(directory, name)
            if os.path.relpath(path, scratch) not in keep:
                os.remove(path)
    # A folder left empty would still count (an exchange's folder is read as an exchange).
    for directory, subdirectories, names in os.walk(scratch, topdown=False):
        if directory != scratch and not directory.startswith(build) and not os.listdir(directory):
            os.rmdir(directory)
    return build


# --- The tree's build made the copy's -------------------------------------------------------------------------------
#
# A build names its tree by absolute paths: in its files (the CMake cache, the generated rules and headers), in
# ninja's record of the headers each unit read (.ninja_deps) and in the commands of its record of what it ran
# (.ninja_log, by a hash of each command). A copy of the build whose paths are all made the copy's, with every
# file's time kept, is as up to date as the build it was copied from.

def rapidhash(data):
    """The 64-bit hash ninja's log (version 7) keeps of each command (rapidhash, its default seed and secrets)."""
    mask = (1 << 64) - 1
    secret = (0x2d358dccaa6c78a5, 0x8bb84b93962eacc9, 0x4b33a62ed433d4a3)

    def mix(a, b):
        product = a * b
        return (product & mask) ^ (product >> 64)

    def mum(a, b):
        product = a * b
        return product & mask, product >> 64

    def r64(at):
        return struct.unpack_from("<Q", data, at)[0]

    def r32(at):
        return struct.unpack_from("<I", data, at)[0]

    length = len(data)
    seed = 0xbdd89aa982704029
    seed ^= mix(seed ^ secret[0], secret[1]) ^ length
    if length <= 16:
        if length >= 4:
            last = length - 4
            delta = (length & 24) >> (length >> 3)
            a = (r32(0) << 32) | r32(last)
            b = (r32(delta) << 32) | r32(last - delta)
        elif length > 0:
            a, b = (data[0] << 56) | (data[length >> 1] << 32) | data[length - 1], 0
        else:
            a = b = 0
    else:
        left, at = length, 0
        if left > 48:
            see1 = see2 = seed
            while left >= 48:
                seed = mix(r64(at) ^ secret[0], r64(at + 8) ^ seed)
                see1 = mix(r64(at + 16) ^ secret[1], r64(at + 24) ^ see1)
                see2 = mix(r64(at + 32) ^ secret[2], r64(at + 40) ^ see2)
                at, left = at + 48, left - 48
            seed ^= see1 ^ see2
        if left > 16:
            seed = mix(r64(at) ^ secret[2], r64(at + 8) ^ seed ^ secret[1])
            if left > 32:
                seed = mix(r64(at + 16) ^ secret[2], r64(at + 24) ^ seed)
        a, b = r64(at + left - 16), r64(at + left - 8)
    a, b = mum(a ^ secret[1], b ^ seed)
    return mix(a ^ secret[0] ^ length, b ^ secret[1])


def path_rewriter(moves):
    """A function that makes every path under one of `moves`' old directories (bytes) the same path under its new one,
    in one pass (a new directory may lie under an old one)."""
    olds = sorted(moves, key=len, reverse=True)
    pattern = re.compile(b"(" + b"|".join(re.escape(old) for old in olds) + rb")(?![\w.-])")
    return lambda data: pattern.sub(lambda m: moves[m.group(1)], data)


def rewrite_files(build_dir, rewrite):
    """Every text file of the build that names a moved path, rewritten, its time kept."""
    for directory, _, names in os.walk(build_dir):
        for name in names:
            path = os.path.join(directory, name)
            if os.path.islink(path) or name in (".ninja_log", ".ninja_deps"):
                continue
            info = os.stat(path)
            if info.st_size > 64 << 20:
                continue
            with open(path, "rb") as f:
                data = f.read()
            if b"\0" in data[:65536]:
                continue  # an object, a library, a program, a precompiled header: nothing of it is read as a path
            changed = rewrite(data)
            if changed != data:
                with open(path, "wb") as f:
                    f.write(changed)
                os.utime(path, ns=(info.st_atime_ns, info.st_mtime_ns))


def rewrite_deps_log(build_dir, rewrite):
    """ninja's record of the headers each unit read, its paths rewritten: records of paths (the path padded to four
    bytes, then the complement of its number) and of dependencies (numbers alone, left as they are)."""
    path = os.path.join(build_dir, ".ninja_deps")
    if not os.path.exists(path):
        return
    with open(path, "rb") as f:
        data = f.read()
    head = b"# ninjadeps\n"
    if not data.startswith(head) or struct.unpack_from("<I", data, len(head))[0] != 4:
        raise SystemExit("measure-exchange-cost: the tree's .ninja_deps is of a version this script does not read")
    out, at = bytearray(data[:len(head) + 4]), len(head) + 4
    while at + 4 <= len(data):
        (size,) = struct.unpack_from("<I", data, at)
        record = data[at + 4:at + 4 + (size & 0x7FFFFFFF)]
        at += 4 + (size & 0x7FFFFFFF)
        if size & 0x80000000:
            out += struct.pack("<I", size) + record
            continue
        name, checksum = record[:-4].rstrip(b"\0"), record[-4:]
        name = rewrite(name)
        padded = name + b"\0" * ((4 - len(name) % 4) % 4)
        out += struct.pack("<I", len(padded) + 4) + padded + checksum
    with open(path, "wb") as f:
        f.write(out)


def rewrite_build_log(build_dir, rewrite):
    """ninja's record of what it ran, each output's path and the hash of its command made the copy's: the commands
    are those of the copy's build (configured already), as ninja lists them."""
    path = os.path.join(build_dir, ".ninja_log")
    if not os.path.exists(path):
        return
    listed = subprocess.run(["ninja", "-C", build_dir, "-t", "compdb"], capture_output=True, text=True, check=True)
    commands = {entry["output"]: entry["command"] for entry in json.loads(listed.stdout) if "output" in entry}
    with open(path, "rb") as f:
        lines = f.read().decode().splitlines()
    if not lines or lines[0] != "# ninja log v7":
        raise SystemExit("measure-exchange-cost: the tree's .ninja_log is of a version this script does not read")
    entries = [line.split("\t") for line in lines[1:] if line]
    # An edge of several outputs has one line each, its command's hash on every one: each takes the new hash of the
    # output the commands name.
    hashes = {}
    for entry in entries:
        entry[3] = rewrite(entry[3].encode()).decode()
        if entry[3] in commands:
            hashes[(entry[0], entry[1], entry[4])] = f"{rapidhash(commands[entry[3]].encode()):016x}"
    with open(path, "w") as f:
        f.write(lines[0] + "\n")
        for entry in entries:
            entry[4] = hashes.get((entry[0], entry[1], entry[4]), entry[4])
            f.write("\t".join(entry) + "\n")


def copy_build(built, build_dir, scratch):
    """The tree's build `built` copied to the copy's `build_dir` (see the module's text); configures the copy."""
    subprocess.run(["cp", "-a", "--reflink=auto", built, build_dir], check=True)
    rewrite = path_rewriter({os.fsencode(built): os.fsencode(build_dir), os.fsencode(ROOT): os.fsencode(scratch)})
    rewrite_files(build_dir, rewrite)
    rewrite_deps_log(build_dir, rewrite)
    return rewrite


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
    global TREE
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("changes", nargs="*", help=f"any of {', '.join(CHANGES)} (default: all)")
    parser.add_argument("--scratch", default=os.path.join(ROOT, "build-measure-cost"),
                        help="where the tree is copied to and built (build-measure-cost/ by default)")
    parser.add_argument("--build-type", default="Develop", help="the copy's CMAKE_BUILD_TYPE (make build's)")
    parser.add_argument("--build-dir", default="build",
                        help="the built tree --heaviest reads and the first copy's build starts from")
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS", "3")))
    parser.add_argument("--show-units", action="store_true", help="list the units each change compiles")
    parser.add_argument("--heaviest", type=int, metavar="N", help="list the N headers the most units include")
    args = parser.parse_args()
    if args.heaviest:
        heaviest(os.path.realpath(args.build_dir), args.heaviest)
        return
    changes = args.changes or list(CHANGES)
    for name in changes:
        if name.startswith("header:"):
            CHANGES[name] = header_edit(name[len("header:"):])
        elif name not in CHANGES:
            parser.error(f"no change {name!r}: the changes are {', '.join(CHANGES)}, or header:PATH")

    scratch = os.path.realpath(args.scratch)
    for taken in (f"src/ri_vevizidav/{MADE_UP}", f"src/zq_core/domain/exchanges/{MADE_UP}.h"):
        if os.path.exists(os.path.join(ROOT, taken)):
            raise SystemExit(f"measure-exchange-cost: the tree has {taken}, the made-up exchange's name")
    built = os.path.realpath(args.build_dir)
    first = not os.path.isdir(os.path.join(scratch, "build"))
    from_built = first and os.path.exists(os.path.join(built, ".ninja_log"))
    print(f"measure-exchange-cost: the tree as it stands copied to {scratch}"
          + (f" with its build ({built})" if from_built else "") + " and built there", file=sys.stderr)
    build_dir = copy_tree(scratch, keep_times=from_built)
    rewrite = copy_build(built, build_dir, scratch) if from_built else None
    TREE = scratch
    subprocess.run(["cmake", "-S", scratch, "-B", build_dir, "-G", "Ninja", f"-DCMAKE_BUILD_TYPE={args.build_type}",
                    "-DKESTRELON_BUILD_BENCH=ON", f"-DPython_EXECUTABLE={sys.executable}"], check=True,
                   stdout=subprocess.DEVNULL)
    if rewrite is not None:
        rewrite_build_log(build_dir, rewrite)
    try:
        ninja(build_dir, args.jobs)
    except RuntimeError as failed:
        raise SystemExit(f"measure-exchange-cost: the tree as it stands does not build: {failed}")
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
    print(f"Measured on a built copy of the tree of {total} steps with {args.jobs} jobs, ccache off; load average "
          f"at the end: {os.getloadavg()[0]:.0f}")
    print()
    print("| change | steps run | compiled | linked | wall | CPU (user + sys) |")
    print("|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
