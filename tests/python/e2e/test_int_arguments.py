"""An int is taken wherever a float is, as Python takes it: every float parameter of the record constructors and of
the strategy trader's calls."""

import pytest

from kestrelon import models as m

from e2e_support import T0, Quiet, backtest_config, candle_index, read_performance, run_backtest

BTC = m.Symbol("BTC", "USDT")
Buy, Sell = m.OrderSide.Buy, m.OrderSide.Sell


@pytest.mark.parametrize("make, read", [
    (lambda: backtest_config(1, initial_capital=10_000), lambda c: c.initial_capital),
    (lambda: m.OrderParams(Buy, 2, BTC), lambda o: o.quantity),
    (lambda: m.OrderParams(Buy, 1.0, BTC, limit=2), lambda o: o.limit),
    (lambda: m.OrderParams(Buy, 1.0, BTC, market_price=2), lambda o: o.market_price),
    (lambda: m.StopParams(2, m.Direction.Up), lambda s: s.trigger_price),
    (lambda: m.OrderSize(m.OrderSizeUnit.Base, 2), lambda s: s.value),
    (lambda: m.OpenedTrade(2, Buy, 1.0, T0), lambda t: t.quantity),
    (lambda: m.OpenedTrade(1.0, Buy, 2, T0), lambda t: t.entry_price),
])
def test_constructors_take_an_int_for_a_float(make, read):
    value = read(make())
    assert type(value) is float and value in (2.0, 10_000.0)


# Each call with ints for its float parameters, on a flat market at 100.
CALLS = [
    ("open: quantity", lambda trader, symbol: trader.open(symbol, Buy, 1)),
    ("open: limit, take_profit, stop_loss",
     lambda trader, symbol: trader.open(symbol, Buy, 1, limit=95, take_profit=110, stop_loss=90)),
    ("order: an OrderParams of ints", lambda trader, symbol: trader.order(
        m.OrderParams(Sell, 1, symbol, stop=m.StopParams(80, m.Direction.Down)))),
    ("close: quantity", lambda trader, symbol: trader.close(Buy, 1, symbol)),
]


class IntArguments(Quiet):
    def __init__(self):
        self.failures = {}

    async def on_candle_closed(self, trader, topic, symbol, data):
        if candle_index(data) != 0:
            return
        for name, call in CALLS:
            try:
                await call(trader, symbol)
            except Exception as error:  # collected: every call is tried
                self.failures[name] = str(error)


async def test_the_strategy_traders_calls_take_an_int_for_a_float(stand_ins, scripted_market, run_dir):
    scripted_market([])
    strategy = IntArguments()
    await run_backtest(backtest_config(3, initial_capital=10_000), strategy)
    assert strategy.failures == {}
    [record] = read_performance(run_dir)
    assert [(t["side"], t["quantity"], t["price"]) for t in record["trades"]["BTC/USDT"]] == [
        ("Buy", 1.0, 100.0), ("Sell", 1.0, 100.0)]  # the market open, and the close
