import asyncio
import datetime as dt
import logging

import pytest

from kestrelon import _testing, models as m, runtime

UTC = dt.timezone.utc
CANDLES = "candles-1m-BTC/USDT-bybit_linear"


def config(**kwargs):
    values = dict(start_time=dt.datetime(2024, 1, 1, tzinfo=UTC), end_time=dt.datetime(2024, 1, 1, 0, 20, tzinfo=UTC),
                  data_count=5, initial_capital=1000.0)
    values.update(kwargs)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [CANDLES], False, 1, **values)


@pytest.fixture
def generated_candles(run_dir):
    _testing.use_test_services(20)
    yield
    _testing.use_test_services(None)


def test_classes_of_the_runtime_module():
    assert runtime.__all__ == ["Runtime", "DataSourceResult", "StrategyTrader"]
    for cls in (runtime.Runtime, runtime.DataSourceResult, runtime.StrategyTrader):
        assert cls.__module__ == "builtins"
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})


def test_runtime_cannot_be_constructed():
    with pytest.raises(Exception) as error:
        runtime.Runtime()
    assert type(error.value) is Exception
    assert str(error.value) == (
        "call the 'connect' static method to initialise this class, the constructor is not meant to be used.")
    with pytest.raises(TypeError):
        runtime.Runtime(1)
    with pytest.raises(TypeError, match="No constructor defined"):
        runtime.StrategyTrader()


def test_datasource_result_is_always_empty():
    first, second = runtime.DataSourceResult.new(), runtime.DataSourceResult.new()
    assert first is not second
    with pytest.raises(Exception, match="^No candles found$") as error:
        first.candles()
    assert type(error.value) is Exception
    with pytest.raises(TypeError):
        first.candles(1)
    with pytest.raises(TypeError, match="No constructor defined"):
        runtime.DataSourceResult()


async def test_connect_checks_its_arguments_at_the_call(caplog):
    caplog.set_level(logging.INFO)
    with pytest.raises(TypeError, match="_config"):
        runtime.Runtime.connect("not a config", object())
    with pytest.raises(TypeError, match="py_strategy"):
        runtime.Runtime.connect(config())
    with pytest.raises(Exception) as error:
        runtime.Runtime.connect(config(start_time=None), object())  # raised before any awaitable exists
    text = "Failed to parse config: `start_time` is required when `mode` is RuntimeMode.Backtest"
    assert type(error.value) is Exception and str(error.value) == text
    # The runtime's own records: an earlier test's trader may still log its end from the pool meanwhile. What is
    # raised is not logged as well.
    own = ("kestrelon.runtime", "kestrelon.utils")
    assert [(r.name, r.levelno, r.getMessage()) for r in caplog.records if r.levelno >= logging.INFO and r.name in own] == [
        ("kestrelon.runtime", 20, "Connecting to runtime with mode Backtest on BybitLinear..."),
    ]


async def test_on_init_receives_a_strategy_trader_and_its_failure_ends_the_run(generated_candles, caplog):
    caplog.set_level(logging.INFO)
    seen = []

    class Strategy:
        async def on_init(self, trader):
            seen.append(trader)
            raise ValueError("boom")

    rt = await runtime.Runtime.connect(config(), Strategy())
    assert type(rt) is runtime.Runtime
    with pytest.raises(Exception) as error:
        await asyncio.wait_for(rt.start(), 20)
    handler_text = "An error occurred while calling Python's `on_init` handler: ValueError: boom"
    assert str(error.value) == "An error occurred while executing the runtime: " + handler_text
    [trader] = seen
    assert type(trader) is runtime.StrategyTrader
    assert trader.config is not trader.config and repr(trader.config) == repr(config())
    assert [r.getMessage() for r in caplog.records if r.name == "kestrelon.utils"] == [handler_text]


async def test_missing_handler_is_the_attribute_error_unchanged(generated_candles):
    rt = await runtime.Runtime.connect(config(), object())
    with pytest.raises(Exception) as error:
        await asyncio.wait_for(rt.start(), 20)
    assert str(error.value) == (
        "An error occurred while executing the runtime: AttributeError: 'object' object has no attribute 'on_init'")


async def test_on_init_awaits_its_requests_and_candles_follow(generated_candles):
    results = {}
    symbol = m.Symbol("BTC", "USDT")

    class Strategy:
        async def on_init(self, trader):
            calls = {
                "price": trader.get_current_price(symbol),
                "position": trader.position(symbol=symbol),
                "balance": trader.get_current_available_balance(symbol),
                "open": trader.open(symbol, m.OrderSide.Buy, 1.0),
                "cancel": trader.cancel("unknown", symbol),
            }
            for name, call in calls.items():
                try:
                    results[name] = await call
                except Exception as error:
                    results[name] = (type(error), str(error))
            with pytest.raises(TypeError, match="symbol"):
                trader.get_current_price("BTC/USDT")

        async def on_candle_closed(self, trader, key, symbol, history):
            candles.append(history[key][-1]["start"])

        async def on_active_order_interval(self, trader, active_orders):
            pass

        async def on_backtest_complete(self, trader):
            results["complete"] = len(candles)

    candles = []
    rt = await runtime.Runtime.connect(config(), Strategy())
    await asyncio.wait_for(rt.start(), 20)
    # Every generated candle inside the span reaches the strategy, after on_init has finished.
    assert results["complete"] == 20 and len(set(candles)) == 20
    # No price is known before the first candle (never 0.0, which an order could use).
    assert results["price"] == (Exception, "Failed getting current price: No price of BTC/USDT is known yet: none "
                                "of its candles has closed")
    assert results["balance"] == 1000.0
    assert (results["position"].long.quantity, results["position"].short.quantity) == (0.0, 0.0)
    assert results["open"][0] is Exception and results["open"][1].startswith("Failed strategy order: ")
    assert results["cancel"][0] is Exception and results["cancel"][1].startswith("Failed cancel order: ")
