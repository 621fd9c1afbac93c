"""The type stubs under mypy and pyright, as a user points them at the module that is not installed (MYPYPATH, and
pyright's extraPaths): the stubs check clean, a typed strategy passes (trader calls in every asyncio form), a
strategy whose handlers do not fit the strategy's Protocol is reported where it is passed to Runtime.connect, a
trader call left unawaited is reported, and a setting's setter takes what it is documented to take (None for the
default, where the constructor does). Nothing here reaches the network: pyright
runs the program its package carries, on the Node.js of its "nodejs" extra."""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

import kestrelon

sys.path.insert(0, str(Path(__file__).parent / "e2e"))
from test_readme_first_strategy import readme_first_strategy  # noqa: E402

MODULE_DIR = Path(kestrelon.__file__).parent  # holds the module and kestrelon/*.pyi
LIMIT = 600  # seconds for one checker run over every file (a cold mypy cache on a busy machine)

GOOD = '''\
import asyncio

from kestrelon import models as m, runtime
from kestrelon.trader import Trader

Rows = dict[str, list[dict[str, str]]]


class Typed:
    async def on_init(self, trader: runtime.StrategyTrader) -> None:
        pass

    async def on_candle_closed(self, trader: runtime.StrategyTrader, topic: str, symbol: m.Symbol,
                               data: Rows) -> None:
        price = await trader.get_current_price(symbol)
        await trader.open(symbol, m.OrderSide.Buy, 1, limit=int(price))  # an int where a float is taken

    async def on_datasource_interval(self, trader: runtime.StrategyTrader, topic: str, data: Rows) -> None:
        pass

    async def on_order_update(self, trader: runtime.StrategyTrader, update: m.OrderUpdate) -> None:
        placed = asyncio.create_task(trader.open(update.symbol, m.OrderSide.Buy, 1))
        held = await asyncio.wait_for(trader.position(update.symbol), 10)
        prices: tuple[float] = await asyncio.gather(trader.get_current_price(update.symbol))
        cancelled = asyncio.ensure_future(trader.cancel("c", update.symbol))
        ids: list[str] = [(await placed).client_order_id, (await cancelled).client_order_id]

    async def on_trade(self, trader: runtime.StrategyTrader, trade: m.OpenedTrade) -> None:
        pass

    async def on_market_update(self, trader: runtime.StrategyTrader, equity: m.FloatWithTime,
                               available_balance: m.FloatWithTime) -> None:
        pass

    async def on_active_order_interval(self, trader: runtime.StrategyTrader,
                                       active_orders: "list[m.ActiveOrder]") -> None:
        quantities: list[float] = [order.params.quantity for order in active_orders]

    async def on_backtest_complete(self, trader: runtime.StrategyTrader) -> None:
        pass


async def own_orders(own: Trader, symbol: m.Symbol) -> str:
    placing = asyncio.create_task(own.place_order(symbol, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01,
                                                  26000.0, False, False, False))
    orders: list[m.Order] = await asyncio.wait_for(own.get_open_orders(symbol), 10)
    return (await placing).client_order_id


async def main(config: m.RuntimeConfig) -> None:
    rt = await runtime.Runtime.connect(config, Typed())
    await rt.start()
    await asyncio.wait_for(asyncio.create_task(rt.start()), 60)
    await asyncio.gather(rt.start())
    await asyncio.wait([asyncio.ensure_future(rt.start())])
    await asyncio.shield(rt.start())
'''
COPY_TRADING = GOOD + '''

def followed() -> None:
    strategy: runtime.CopyTradingStrategy = Typed()
'''

TOPICS_AS_STR = GOOD + '''

def one_topic() -> m.RuntimeConfig:
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [],
                           candle_topics="candles-1m-BTC/USDT-bybit_linear", hedge_mode=False, active_order_interval=1)
'''

# The settings whose None means the default: their setters take None, their getters give the text.
DEFAULTS_BY_NONE = GOOD + '''

def defaults(config: m.RuntimeConfig) -> str:
    config.api_key = None
    config.api_secret = None
    config.permutation_id = None
    return config.api_key + config.api_secret + config.permutation_id
'''

UNAWAITED = " must be used", "is not used"  # what mypy and pyright say of a trader call left unawaited

# (case, source, what mypy's and pyright's messages must say, the handler by default; None: the file checks clean)
CASES = [
    ("typed strategy", GOOD, None),
    ("readme first strategy", readme_first_strategy(), None),
    ("misspelled handler", GOOD.replace("def on_candle_closed(", "def on_candle_close("), "on_candle_closed"),
    ("wrong arity", GOOD.replace("def on_trade(self, trader: runtime.StrategyTrader, trade: m.OpenedTrade)",
                                 "def on_trade(self, trader: runtime.StrategyTrader)"), "on_trade"),
    ("def without async", GOOD.replace("async def on_init(", "def on_init("), "on_init"),
    ("copy trading without its handler", COPY_TRADING, "on_copy_trade_update"),
    ("candle topics given as one str", TOPICS_AS_STR, '"candle_topics"'),
    ("settings set to None for their defaults", DEFAULTS_BY_NONE, None),
    ("a setting set to a number", DEFAULTS_BY_NONE.replace("config.api_secret = None", "config.api_secret = 5"),
     "str | None"),
    ("a trader call left unawaited", GOOD.replace("        await trader.open(symbol", "        trader.open(symbol"),
     UNAWAITED),
    ("a Trader call left unawaited", GOOD.replace("    orders: list[m.Order] = await asyncio.wait_for(",
                                                  "    own.cancel_all_orders(symbol)\n    orders: list[m.Order] = "
                                                  "await asyncio.wait_for("), UNAWAITED),
]


def run(command, cwd):
    environment = {**os.environ, "MYPYPATH": str(MODULE_DIR), "PYRIGHT_PYTHON_IGNORE_WARNINGS": "1"}
    return subprocess.run(command, cwd=cwd, env=environment, capture_output=True, text=True, timeout=LIMIT)


def mypy(paths, cwd, *options):
    """mypy's lines per file name, and its exit code."""
    done = run([sys.executable, "-m", "mypy", "--cache-dir", str(cwd / "mypy-cache"), *options, *map(str, paths)],
               cwd)
    lines = {}
    for line in done.stdout.splitlines():
        name, _, rest = line.partition(":")
        lines.setdefault(Path(name).name, []).append(rest)
    return lines, done


def pyright(paths, cwd, mode):
    """pyright's error messages per file name."""
    (cwd / "pyrightconfig.json").write_text(json.dumps({"extraPaths": [str(MODULE_DIR)], "typeCheckingMode": mode}))
    done = run([sys.executable, "-m", "pyright", "--outputjson", *map(str, paths)], cwd)
    assert done.stdout, done.stderr
    messages = {}
    for diagnostic in json.loads(done.stdout)["generalDiagnostics"]:
        if diagnostic["severity"] == "error":
            messages.setdefault(Path(diagnostic["file"]).name, []).append(diagnostic["message"])
    return messages


def test_the_stubs_check_clean_under_both_checkers_strict(tmp_path):
    stubs = sorted((MODULE_DIR / "kestrelon").glob("*.pyi"))
    assert [p.name for p in stubs] == ["__init__.pyi", "models.pyi", "runtime.pyi", "trader.pyi"]
    lines, done = mypy([], tmp_path, "--strict", "-p", "kestrelon")
    assert done.returncode == 0 and "Success: no issues found in 4 source files" in done.stdout, done.stdout
    assert pyright(stubs, tmp_path, "strict") == {}


@pytest.fixture(scope="module")
def checked(tmp_path_factory):
    """Both checkers' findings per case, from one run of each over every case's file."""
    directory = tmp_path_factory.mktemp("strategies")
    paths = []
    for number, (_case, source, _handler) in enumerate(CASES):
        paths.append(directory / f"strategy_{number}.py")
        paths[-1].write_text(source)
    mypy_lines, _ = mypy(paths, directory)
    pyright_messages = pyright(paths, directory, "standard")
    return {case: (mypy_lines.get(path.name, []), pyright_messages.get(path.name, []))
            for (case, _source, _handler), path in zip(CASES, paths)}


@pytest.mark.parametrize("case, named", [(case, named) for case, _source, named in CASES])
def test_a_strategy_is_held_to_its_handlers_and_its_awaits(checked, case, named):
    mypy_lines, pyright_messages = checked[case]
    if named is None:
        assert (mypy_lines, pyright_messages) == ([], [])
        return
    mypy_text, pyright_text = (named, named) if isinstance(named, str) else named
    assert any(" error: " in line for line in mypy_lines), mypy_lines
    assert any(mypy_text in line for line in mypy_lines), mypy_lines
    assert any(pyright_text in message for message in pyright_messages), pyright_messages
