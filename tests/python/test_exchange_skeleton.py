"""scripts/check-exchange-skeleton.sh on a copy of the model exchange of docs/exchanges.md (docs/model-exchange/: a
made-up "newex" with a REST market, an order stream and a position stream), with the lines of the shared files the
script reads written beside it: it passes whole, and names each piece taken away."""

import os
import pathlib
import re
import shutil
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "check-exchange-skeleton.sh"
MODEL = ROOT / "docs" / "model-exchange"
ARMS = "src/ri_vevizidav/client/newex_arms.h"
STREAM = "src/ri_vevizidav/newex/ws/private"

# The shared files' lines the model's exchange adds (docs/exchanges.md, the steps).
SHARED = {
    "src/zq_core/domain/exchange_list.h": "    exchanges::gmex_rows, exchanges::newex_rows);\n",
    "src/CMakeLists.txt": "kn_library(ri_vevizidav_newex DIR ri_vevizidav/newex DEPS zq_core zq_core_rest zq_core_ws)\n",
    "tests/cpp/CMakeLists.txt":
        "kn_tests(ri_vevizidav_newex_tests DIR ri_vevizidav/newex DEPS ri_vevizidav_newex test_support CONNECTS)\n",
}


def model_exchange(root):
    shutil.copytree(MODEL, root, dirs_exist_ok=True)
    for path, text in SHARED.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)


def without_lines(root, path, word):
    """The file without its lines that hold `word`."""
    file = root / path
    file.write_text("".join(line for line in file.read_text().splitlines(True) if word not in line))


def order_only(root):
    """The model with its order stream alone: no position arm, no topic or unified listener."""
    without_lines(root, ARMS, "position_listener")
    for name in ("topic_listener", "unified_listener"):
        for suffix in (".h", ".cpp"):
            (root / STREAM / (name + suffix)).unlink()


def check(root):
    done = subprocess.run([str(SCRIPT), str(root)], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.strip().splitlines()


def test_the_model_passes(tmp_path):
    model_exchange(tmp_path)
    assert check(tmp_path) == (0, ["exchange skeleton: ok (1 exchanges)"])


def test_an_order_only_stream_passes(tmp_path):
    model_exchange(tmp_path)
    order_only(tmp_path)
    assert check(tmp_path) == (0, ["exchange skeleton: ok (1 exchanges)"])


def missing(path):
    return f"exchange skeleton: newex: missing {path}"


@pytest.mark.parametrize("change, line", [
    # Each listener arm asks for its kind's files: the order stream's listener, the position stream's topic and
    # unified listeners.
    (lambda root: (root / STREAM / "order_listener.cpp").unlink(), missing(f"{STREAM}/order_listener.cpp")),
    (lambda root: (root / STREAM / "topic_listener.h").unlink(), missing(f"{STREAM}/topic_listener.h")),
    (lambda root: (root / STREAM / "unified_listener.cpp").unlink(), missing(f"{STREAM}/unified_listener.cpp")),
    # The order stream's files do not stand for the position stream's.
    (lambda root: (order_only(root), (root / ARMS).write_text((root / ARMS).read_text() +
                                                               "create_newex_position_listener\n")),
     missing(f"{STREAM}/topic_listener.h")),
    # A stream without any listener arm.
    (lambda root: without_lines(root, ARMS, "_listener"),
     "exchange skeleton: newex: missing its listener arm create_newex_order_update_listener (or _position_, "
     "_wallet_) in src/ri_vevizidav/client/newex_arms.h"),
    # The stream's rows, builder and client, and its stand-in.
    (lambda root: (root / STREAM / "message_builder.h").unlink(), missing(f"{STREAM}/message_builder.h")),
    (lambda root: (root / "tests/cpp/support/newex_ws_stand_in.cpp").unlink(),
     missing("tests/cpp/support/newex_ws_stand_in.cpp")),
    # The market the factory unit hands out has its client.
    (lambda root: (root / "src/ri_vevizidav/newex/linear/rest/client.h").unlink(),
     missing("src/ri_vevizidav/newex/linear/rest/client.h")),
    # The factory test and the stand-in set it includes, as the page asks for them.
    (lambda root: (root / "tests/cpp/ri_vevizidav/client/newex_factory_test.cpp").unlink(),
     missing("tests/cpp/ri_vevizidav/client/newex_factory_test.cpp")),
    (lambda root: (root / "tests/cpp/ri_vevizidav/client/newex_stand_ins.h").unlink(),
     missing("tests/cpp/ri_vevizidav/client/newex_stand_ins.h")),
    # The arms' declarations in a header of the exchange's own.
    (lambda root: (root / ARMS).unlink(), missing(f"{ARMS} (the declarations of its arms)")),
    # Its rows gathered in the list of every market.
    (lambda root: (root / "src/zq_core/domain/exchange_list.h").write_text(""),
     "exchange skeleton: newex: missing its rows exchanges::newex_rows gathered in src/zq_core/domain/exchange_list.h"),
])
def test_a_missing_piece_is_named(tmp_path, change, line):
    model_exchange(tmp_path)
    change(tmp_path)
    status, lines = check(tmp_path)
    assert status == 1
    assert line in lines, lines


def test_the_model_copied_under_a_name_of_its_own_is_whole_and_formatted(tmp_path):
    """scripts/copy-model-exchange.py writes the model into a tree as "GateIoTwo": nothing of the model's spellings
    is left (its header names included), the market takes the tree's next free position, what it wrote is formatted
    and within the width, and the skeleton check passes once the shared lines are written; it writes over nothing."""
    (tmp_path / "src/zq_core/domain").mkdir(parents=True)
    shutil.copytree(ROOT / "src/zq_core/domain/exchanges", tmp_path / "src/zq_core/domain/exchanges")
    copy = [str(ROOT / "scripts" / "copy-model-exchange.py"), "GateIoTwo", "--root", str(tmp_path)]
    done = subprocess.run(copy, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    written = [path for path in tmp_path.rglob("*") if path.is_file() and "exchanges" not in path.parent.name]
    written.append(tmp_path / "src/zq_core/domain/exchanges/gateiotwo.h")
    assert len(written) == len([path for path in MODEL.rglob("*") if path.is_file()])
    for path in written:
        text = path.read_text()
        assert not any(word in text for word in ("newex", "Newex", "NEWEX", "NX-")), path
        assert path.suffix not in (".h", ".cpp") or all(len(line) <= 120 for line in text.splitlines()), path
    assert "GATEIOTWO-SIGNATURE" in (tmp_path / "src/ri_vevizidav/gateiotwo/headers_builder.cpp").read_text()
    # Every comment that tells the model's API is named, to be rewritten: each mark where it begins, one that a comment
    # wraps over two lines too.
    mark = re.compile(r"\(the model's\s+(?://\s*)?API:\s+(?://\s*)?rewrite\)")
    marked = [f"{path.relative_to(tmp_path)}:{path.read_text().count(chr(10), 0, found.start()) + 1}"
              for path in written for found in mark.finditer(path.read_text())]
    named = [line.strip() for line in done.stdout.split("to rewrite as the exchange's:\n", 1)[1].splitlines()
             if line.startswith("  ")]
    assert sorted(named) == sorted(marked), done.stdout
    model_marks = sum(len(mark.findall(path.read_text())) for path in MODEL.rglob("*") if path.is_file())
    assert len(marked) == model_marks
    positions = [int(p) for header in (ROOT / "src/zq_core/domain/exchanges").iterdir()
                 for p in re.findall(r"Exchange \w+\{(\d+)\}", header.read_text())]
    assert f"GateIoTwoLinear{{{max(positions) + 1}}}" in written[-1].read_text()
    sources = [str(path) for path in written if path.suffix in (".h", ".cpp")]
    formatted = subprocess.run(["clang-format", "--dry-run", "-Werror", f"--style=file:{ROOT / '.clang-format'}",
                                *sources], capture_output=True, text=True, timeout=60)
    assert formatted.returncode == 0, formatted.stderr

    for path, text in SHARED.items():
        (tmp_path / path).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / path).write_text(text.replace("newex", "gateiotwo"))
    assert check(tmp_path) == (0, ["exchange skeleton: ok (1 exchanges)"])

    again = subprocess.run(copy, capture_output=True, text=True, timeout=60)
    assert again.returncode != 0 and "nothing was written" in again.stderr


def git(tree, *arguments):
    subprocess.run(["git", "-C", str(tree), *arguments], check=True, capture_output=True)


def test_a_staged_exchange_is_copied_with_fresh_times_and_nothing_the_tree_changed_is_written_over(tmp_path):
    """scripts/copy-model-exchange.py --staged copies what a work tree of its own changed, added or removed since the
    commit it shares with the tree, each file newer than anything the tree built before the copy (a copy keeping the
    staged files' times left them older than the objects, and the build took those for current) but for those the
    tree holds already, which keep their times; a file the tree changed too stops the copy before anything is
    written."""
    tree, staged = tmp_path / "tree", tmp_path / "try-acme"
    tree.mkdir()
    git(tree, "init", "-q")
    for path, text in {"src/list.h": "a\n", "src/kept.h": "k\n", "src/gone.h": "g\n"}.items():
        (tree / path).parent.mkdir(parents=True, exist_ok=True)
        (tree / path).write_text(text)
    git(tree, "add", ".")
    git(tree, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "base")
    git(tree, "worktree", "add", "-q", str(staged))
    (staged / "src/list.h").write_text("a\nacme\n")
    (staged / "src/acme").mkdir()
    (staged / "src/acme/client.cpp").write_text("acme\n")
    (staged / "src/gone.h").unlink()
    # The staged edits are older than what the tree built after them.
    for path in ("src/list.h", "src/acme/client.cpp"):
        os.utime(staged / path, (1_000_000_000, 1_000_000_000))
    built = tree / "build/list.o"
    built.parent.mkdir()
    built.write_text("")
    kept_time = (tree / "src/kept.h").stat().st_mtime_ns

    copy = [str(ROOT / "scripts" / "copy-model-exchange.py"), "--staged", str(staged), "--root", str(tree)]
    done = subprocess.run(copy, capture_output=True, text=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert (tree / "src/list.h").read_text() == "a\nacme\n"
    assert (tree / "src/acme/client.cpp").read_text() == "acme\n"
    assert not (tree / "src/gone.h").exists()
    for path in ("src/list.h", "src/acme/client.cpp"):
        assert (tree / path).stat().st_mtime_ns > built.stat().st_mtime_ns, path
    assert (tree / "src/kept.h").stat().st_mtime_ns == kept_time

    # Copied again as the staged tree changes: only what changed since the last copy is written, a file the tree
    # holds byte for byte keeps its time (the build compiles nothing for it). Once the tree's commits change a file it
    # changed, nothing is written.
    for path in ("src/list.h", "src/acme/client.cpp"):
        os.utime(tree / path, ns=(1_000_000_000_000_000_000, 1_000_000_000_000_000_000))
    (staged / "src/acme/client.cpp").write_text("acme 2\n")
    assert subprocess.run(copy, capture_output=True, text=True, timeout=60).returncode == 0
    assert (tree / "src/acme/client.cpp").read_text() == "acme 2\n"
    assert (tree / "src/acme/client.cpp").stat().st_mtime_ns > 1_000_000_000_000_000_000
    assert (tree / "src/list.h").stat().st_mtime_ns == 1_000_000_000_000_000_000
    (staged / "src/acme/client.cpp").write_text("acme 3\n")
    git(tree, "checkout", "-q", "--", "src/list.h")
    (tree / "src/list.h").write_text("a\nother\n")
    git(tree, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qam", "another exchange")
    again = subprocess.run(copy, capture_output=True, text=True, timeout=60)
    assert again.returncode != 0 and "src/list.h" in again.stderr and "nothing was written" in again.stderr
    assert (tree / "src/acme/client.cpp").read_text() == "acme 2\n"
