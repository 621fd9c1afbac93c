#!/usr/bin/env python3
"""Copies the model exchange (docs/model-exchange/, "newex") into the tree as a new exchange, the steps of
docs/exchanges.md ("The steps, in order") that copy files: each file to the path it takes in the repository, "newex",
"Newex" and "NEWEX" renamed in its path and text to the exchange's three spellings (its header names, hosts, log
targets and texts with them), its market's value at the next free position; then formats what it wrote as
scripts/format.sh does (clang-format, then the comment lines the name made longer than the width wrapped by
scripts/comment_width.py, the API mark below kept on one line). It writes
no file that exists and edits no shared file: it prints the lines of the shared files that the steps copied ask for,
which the page's steps name.

    scripts/copy-model-exchange.py NAME [--step N ...] [--root DIR]
    scripts/copy-model-exchange.py --staged DIR [--root DIR]

NAME is the exchange's name as its Exchange values begin, in their letter case ("Acme" for AcmeLinear, "GateIo"
for GateIoLinear): the folder and file names are it in lower case ("acme", "gateio"), the macros and upper-case texts
in upper case. --step takes the steps whose files are copied, any of 1 (the values header), 4 (the module), 5 (the
fixtures), 6 (the stand-ins and the module's tests) and 7 (the factory unit, its arms, stand-ins and tests); all of
them by default. Copy a step's files into a tree no build is running on: sources are globbed. --root is the tree to
write into (the repository by default).

--staged copies an exchange tried in a tree of its own (a work tree or clone of the repository, built apart) into
the tree: every file the staged tree changed, added or removed since the commit the two trees share (uncommitted or
not). A file whose bytes differ from the tree's is written anew, so that its time is that of the copy and the next
build compiles every unit that uses it (a copy that keeps the files' times, as `tar` or `cp -p` do, can leave them
older than the objects the tree built last, which the build then takes for current); a file the tree holds already,
byte for byte, is left untouched with its time, so that the build compiles nothing for it. It copies again as often
as the staged tree changes; a file that the tree's own commits changed too is not written over: the script names
them and writes nothing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

from comment_width import wrap_comments

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
MODEL = os.path.join(ROOT, "docs", "model-exchange")
MODEL_NAME = "Newex"
# The model's market value, whose position becomes the next free one of the tree.
MODEL_VALUE = re.compile(r"(inline constexpr Exchange \w+)\{\d+\}")

# Each step's files, by the start of their path in the model.
STEPS = {
    1: ["src/zq_core/domain/exchanges/"],
    4: ["src/ri_vevizidav/newex/"],
    5: ["tests/fixtures/newex/"],
    6: ["tests/cpp/support/newex_", "tests/cpp/ri_vevizidav/newex/"],
    7: ["src/ri_vevizidav/client/newex", "tests/cpp/ri_vevizidav/client/newex"],
}

# What each step asks of the shared files, as docs/exchanges.md words it ({lower}: the folder name).
SHARED = {
    1: ["src/zq_core/domain/exchange_list.h: #include \"zq_core/domain/exchanges/{lower}.h\" and "
        "exchanges::{lower}_rows in the gathering",
        "the tests that list every market (step 3): tests/cpp/zq_core/domain/exchange_test.cpp, "
        "tests/cpp/zq_core/domain/currency_pair_test.cpp"],
    4: ["src/CMakeLists.txt: kn_library(ri_vevizidav_{lower} DIR ri_vevizidav/{lower} DEPS zq_core zq_core_rest "
        "zq_core_ws), and ri_vevizidav_{lower} in ri_vevizidav_client's DEPS"],
    6: ["tests/cpp/CMakeLists.txt: kn_tests(ri_vevizidav_{lower}_tests DIR ri_vevizidav/{lower} DEPS "
        "ri_vevizidav_{lower} test_support CONNECTS)"],
    7: ["src/ri_vevizidav/client/rest_client_factory.cpp: a RestBuild and the market's case in rest_arm",
        "src/ri_vevizidav/client/listener_factory.cpp: its cases in order_arm and position_arm",
        "docs/markets.md: the market's row in the table of markets, at its position (step 10)"],
}


def spellings(name):
    """The model's three spellings and the exchange's, longest match first where one holds another."""
    return [(MODEL_NAME, name), (MODEL_NAME.lower(), name.lower()), (MODEL_NAME.upper(), name.upper())]


def renamed(text, name):
    for old, new in spellings(name):
        text = text.replace(old, new)
    return text


# What the model's comments that tell its own made-up API (hosts, paths, header names, bodies, codes) are marked with:
# copied as they are, they say what the new exchange does not, and are to be rewritten as the exchange's.
API_MARK = "(the model's API: rewrite)"


# The mark found whole where a comment wraps it over two lines: between two of its words a space, or a line break and
# the next line's comment leader.
MARK_PATTERN = re.compile(r"(?:[ \t]+|[ \t]*\n[ \t]*(?://+|#)?[ \t]*)".join(map(re.escape, API_MARK.split(" "))))


def mark_lines(text):
    """The numbers of the lines each API mark of `text` begins on."""
    return [text.count("\n", 0, found.start()) + 1 for found in MARK_PATTERN.finditer(text)]


def next_position(root):
    """One past the highest Exchange position of the tree's values headers."""
    positions = []
    directory = os.path.join(root, "src", "zq_core", "domain", "exchanges")
    for entry in sorted(os.listdir(directory)):
        with open(os.path.join(directory, entry)) as f:
            positions += [int(p) for p in re.findall(r"inline constexpr Exchange \w+\{(\d+)\}", f.read())]
    return max(positions) + 1


def model_files(steps):
    """The model's files of `steps`, as paths relative to the model."""
    out = []
    for directory, _, names in os.walk(MODEL):
        for file_name in names:
            relative = os.path.relpath(os.path.join(directory, file_name), MODEL)
            if any(relative.startswith(start) for step in steps for start in STEPS[step]):
                out.append(relative)
    return sorted(out)


def git(tree, *arguments, check=True):
    done = subprocess.run(["git", "-C", tree, *arguments], capture_output=True, check=False)
    if check and done.returncode != 0:
        raise SystemExit(f"copy-model-exchange: git {' '.join(arguments)} in {tree} failed: "
                         f"{done.stderr.decode(errors='replace').strip()}")
    return done


def staged_changes(staged, root):
    """What the staged tree changed since the commit it shares with the tree: the shared commit, and each path with its
    staged content (None: removed)."""
    head = git(root, "rev-parse", "HEAD").stdout.decode().strip()
    shared = git(staged, "merge-base", "HEAD", head, check=False)
    base = shared.stdout.decode().strip() if shared.returncode == 0 else git(staged, "rev-parse", "HEAD").stdout.decode().strip()
    listed = git(staged, "diff", "--name-status", "--no-renames", "-z", base).stdout.decode().split("\0")
    changes = {}
    for status, path in zip(listed[0::2], listed[1::2]):
        changes[path] = None if status == "D" else open(os.path.join(staged, path), "rb").read()
    for path in git(staged, "ls-files", "--others", "--exclude-standard", "-z").stdout.decode().split("\0"):
        if path:
            changes[path] = open(os.path.join(staged, path), "rb").read()
    return base, changes


def copy_staged(staged, root):
    """Writes into `root` what the staged tree changed (see --staged)."""
    base, changes = staged_changes(staged, root)

    def version(tree, commit, path):
        shown = git(tree, "show", f"{commit}:{path}", check=False)
        return shown.stdout if shown.returncode == 0 else None

    # A file the tree's commits changed since the shared one is not written over (what the tree holds uncommitted,
    # an earlier copy of the staged tree's, is).
    both = [path for path, content in sorted(changes.items())
            if version(root, "HEAD", path) != version(staged, base, path) and version(root, "HEAD", path) != content]
    if both:
        raise SystemExit("copy-model-exchange: the tree's commits changed these files too, and nothing was written: " +
                         ", ".join(both) + " (merge them: commit the staged tree and merge it)")
    written, removed, unchanged = [], [], 0
    for path, content in sorted(changes.items()):
        target = os.path.join(root, path)
        if content is None:
            if os.path.exists(target):
                os.remove(target)
                removed.append(path)
            continue
        os.makedirs(os.path.dirname(target) or root, exist_ok=True)
        source_mode = os.stat(os.path.join(staged, path)).st_mode & 0o7777
        if os.path.isfile(target) and open(target, "rb").read() == content:
            # The tree holds these bytes already: its time is left, so that the build compiles nothing for it.
            if os.stat(target).st_mode & 0o7777 != source_mode:
                os.chmod(target, source_mode)
            unchanged += 1
            continue
        # Written anew: the file's time is now.
        with open(target, "wb") as f:
            f.write(content)
        os.chmod(target, source_mode)
        written.append(path)
    print(f"copy-model-exchange: {len(written)} files of {staged} written into {root}, their times now"
          + (f"; {len(removed)} removed" if removed else "")
          + (f"; {unchanged} the tree holds already left untouched" if unchanged else "")
          + f" (what it changed since {base[:12]})")
    for path in written:
        print(f"  {path}")
    for path in removed:
        print(f"  {path} (removed)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("name", nargs="?", help="the exchange's name as its values begin (Acme, GateIo)")
    parser.add_argument("--step", type=int, nargs="+", choices=sorted(STEPS), default=sorted(STEPS))
    parser.add_argument("--root", default=ROOT, help="the tree written into (the repository by default)")
    parser.add_argument("--staged", metavar="DIR", help="copy what the tree DIR changed instead (a work tree of its own)")
    args = parser.parse_args()
    if args.staged:
        if args.name:
            parser.error("--staged copies a staged tree's files: give no exchange name with it")
        copy_staged(os.path.realpath(args.staged), os.path.realpath(args.root))
        return
    if not args.name:
        parser.error("the exchange's name is needed (or --staged DIR)")
    name, root = args.name, os.path.realpath(args.root)
    if not re.fullmatch(r"[A-Z][A-Za-z0-9]*", name) or name.lower() == MODEL_NAME.lower():
        parser.error(f"{name!r} is no exchange name: a capital letter, then letters and digits (Acme, GateIo)")
    lower = name.lower()
    if os.path.exists(os.path.join(root, "src", "ri_vevizidav", lower)) and 4 in args.step:
        raise SystemExit(f"copy-model-exchange: src/ri_vevizidav/{lower} exists ({lower} is an exchange of the tree): "
                         "nothing was written")

    files = [(relative, renamed(relative, name)) for relative in model_files(args.step)]
    taken = [target for _, target in files if os.path.exists(os.path.join(root, target))]
    if taken:
        raise SystemExit("copy-model-exchange: these files exist, and nothing was written: " + ", ".join(taken))
    position = next_position(root) if 1 in args.step else None
    written = []
    for relative, target in files:
        source, destination = os.path.join(MODEL, relative), os.path.join(root, target)
        os.makedirs(os.path.dirname(destination), exist_ok=True)
        with open(source, encoding="utf-8") as f:
            text = renamed(f.read(), name)
        if relative.startswith(tuple(STEPS[1])):
            text = MODEL_VALUE.sub(lambda m: f"{m.group(1)}{{{position}}}", text)
        with open(destination, "w", encoding="utf-8") as f:
            f.write(text)
        shutil.copymode(source, destination)
        written.append(target)
    sources = [os.path.join(root, path) for path in written if path.endswith((".h", ".cpp"))]
    if sources:
        # The tree's .clang-format, wherever the tree written into is.
        subprocess.run(["clang-format", "-i", f"--style=file:{os.path.join(ROOT, '.clang-format')}", *sources],
                       check=True)
        # Then the comment lines the name made longer than the width, as scripts/format.sh wraps them.
        for source in sources:
            with open(source, encoding="utf-8") as f:
                text = f.read()
            with open(source, "w", encoding="utf-8") as f:
                f.write(wrap_comments(text, keep_whole=(API_MARK,)))

    print(f"copy-model-exchange: {len(written)} files of {name} written (steps "
          f"{', '.join(map(str, sorted(args.step)))})" + (f", its market at position {position}" if position else ""))
    print("What each step still asks of the shared files (docs/exchanges.md):")
    for step in sorted(args.step):
        for line in SHARED.get(step, []):
            print(f"  step {step}: {line.format(lower=lower)}")
    marked = []
    for path in written:
        with open(os.path.join(root, path), encoding="utf-8") as f:
            marked += [f"{path}:{number}" for number in mark_lines(f.read())]
    if marked:
        print(f"The comments that tell the model's API, marked {API_MARK!r}, to rewrite as the exchange's:")
        for place in marked:
            print(f"  {place}")
    print("Then make each file the exchange's own: each says what in it is.")


if __name__ == "__main__":
    sys.exit(main())
