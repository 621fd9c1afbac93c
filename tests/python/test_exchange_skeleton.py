"""scripts/check-exchange-skeleton.sh on a copy of the model exchange of docs/exchanges.md (docs/model-exchange/: a
made-up "newex" with a REST market, an order stream and a position stream), with the lines of the shared files the
script reads written beside it: it passes whole, and names each piece taken away."""

import pathlib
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
