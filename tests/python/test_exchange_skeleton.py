"""scripts/check-exchange-skeleton.sh on a tree of one made-up exchange, "newex": its private stream carries
orders only, so its listener files are the order listener's, and it passes without position or wallet listeners."""

import pathlib
import subprocess

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-exchange-skeleton.sh"

MODULE = ["endpoints.h", "endpoints.cpp", "headers_builder.h", "headers_builder.cpp", "error_handler.h",
          "error_handler.cpp", "rest/market.h", "rest/connection.h", "rest/connection.cpp", "rest/instruments.h",
          "rest/operations.h", "rest/operations.cpp", "models/order.h", "linear/rest/client.h",
          "ws/private/market.h", "ws/private/market.cpp", "ws/private/message_builder.h",
          "ws/private/message_builder.cpp", "ws/private/client.h", "ws/private/client.cpp",
          "ws/private/order_listener.h", "ws/private/order_listener.cpp"]
SUPPORT = ["tests/cpp/ri_vevizidav/newex/client_fixture.h", "tests/cpp/support/newex_stand_in.h",
           "tests/cpp/support/newex_stand_in.cpp", "tests/fixtures/newex/README.md",
           "tests/cpp/ri_vevizidav/client/newex_stand_ins.h", "tests/cpp/ri_vevizidav/client/newex_factory_test.cpp",
           "tests/cpp/support/newex_ws_stand_in.h",
           "tests/cpp/support/newex_ws_stand_in.cpp"]
ARMS = ("RestResult create_newex_rest_client(ListenerArgs args);\n"
        "ListenerResult<UnifiedOrderUpdateListener> create_newex_order_update_listener(ListenerArgs args);\n")


def order_only_exchange(root):
    files = {
        "src/zq_core/domain/exchanges/newex.h": "inline constexpr Exchange NewexLinear{36};\n",
        "src/zq_core/domain/exchange_list.h": "exchanges::newex_rows\n",
        "src/CMakeLists.txt": "kn_library(ri_vevizidav_newex DIR ri_vevizidav/newex)\n",
        "tests/cpp/CMakeLists.txt": "kn_tests(ri_vevizidav_newex_tests DIR ri_vevizidav/newex)\n",
        "src/ri_vevizidav/client/newex.cpp": "{exchanges::NewexLinear, &create_with_key<Client>},\n",
        "src/ri_vevizidav/client/newex_arms.h": ARMS,
    }
    files.update({f"src/ri_vevizidav/newex/{path}": "" for path in MODULE})
    files.update({path: "" for path in SUPPORT})
    for path, text in files.items():
        (root / path).parent.mkdir(parents=True, exist_ok=True)
        (root / path).write_text(text)


def check(root):
    done = subprocess.run([str(SCRIPT), str(root)], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout.strip().splitlines()


def test_an_order_only_stream_passes(tmp_path):
    order_only_exchange(tmp_path)
    assert check(tmp_path) == (0, ["exchange skeleton: ok (1 exchanges)"])


@pytest.mark.parametrize("change, line", [
    # The order stream's listener is what its arm asks for.
    (lambda root: (root / "src/ri_vevizidav/newex/ws/private/order_listener.cpp").unlink(),
     "exchange skeleton: newex: missing src/ri_vevizidav/newex/ws/private/order_listener.cpp"),
    # A stream without any listener arm.
    (lambda root: (root / "src/ri_vevizidav/client/newex_arms.h").write_text(ARMS.splitlines()[0] + "\n"),
     "exchange skeleton: newex: missing its listener arm create_newex_order_update_listener (or _position_, "
     "_wallet_) in src/ri_vevizidav/client/newex_arms.h"),
    # A position arm asks for the topic listeners, which the order stream's files do not stand for.
    (lambda root: (root / "src/ri_vevizidav/client/newex_arms.h").write_text(
        ARMS + "ListenerResult<UnifiedPositionListener> create_newex_position_listener(ListenerArgs args);\n"),
     "exchange skeleton: newex: missing src/ri_vevizidav/newex/ws/private/topic_listener.h"),
    # The factory test and the stand-in set it includes, as the page asks for them.
    (lambda root: (root / "tests/cpp/ri_vevizidav/client/newex_factory_test.cpp").unlink(),
     "exchange skeleton: newex: missing tests/cpp/ri_vevizidav/client/newex_factory_test.cpp"),
    (lambda root: (root / "tests/cpp/ri_vevizidav/client/newex_stand_ins.h").unlink(),
     "exchange skeleton: newex: missing tests/cpp/ri_vevizidav/client/newex_stand_ins.h"),
    # The arms' declarations in a header of the exchange's own.
    (lambda root: (root / "src/ri_vevizidav/client/newex_arms.h").unlink(),
     "exchange skeleton: newex: missing src/ri_vevizidav/client/newex_arms.h (the declarations of its arms)"),
])
def test_a_missing_piece_is_named(tmp_path, change, line):
    order_only_exchange(tmp_path)
    change(tmp_path)
    status, lines = check(tmp_path)
    assert status == 1
    assert line in lines, lines
