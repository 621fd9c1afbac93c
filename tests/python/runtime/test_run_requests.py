"""StrategyTrader requests under load, in every form asyncio offers, and runs in one process that keep their own
settings."""

import asyncio
import datetime as dt
import gc

import pytest

from kestrelon import _testing, models as m, runtime

UTC = dt.timezone.utc
CANDLES = "candles-1m-BTC/USDT-bybit_linear"
RUN_LIMIT = 60  # seconds; the runs here take well under a second


def config(hedge_mode=False, minutes=12):
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [CANDLES], hedge_mode, 1,
                           start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                           end_time=dt.datetime(2024, 1, 1, 0, minutes, tzinfo=UTC), data_count=3,
                           initial_capital=1000.0)


class Quiet:
    async def on_init(self, trader): pass
    async def on_candle_closed(self, trader, topic, symbol, data): pass
    async def on_datasource_interval(self, trader, topic, data): pass
    async def on_order_update(self, trader, update): pass
    async def on_trade(self, trader, trade): pass
    async def on_market_update(self, trader, equity, available_balance): pass
    async def on_active_order_interval(self, trader, active_orders): pass
    async def on_backtest_complete(self, trader): pass


@pytest.fixture
def through_the_channel(tmp_path, monkeypatch):
    """Generated candles; every candle and StrategyTrader request travels the request channel, as in a live
    run or for a strategy kept busy."""
    monkeypatch.chdir(tmp_path)
    _testing.use_test_services(12, direct_updates=False)
    yield
    _testing.use_test_services(None)


class Crowd(Quiet):
    """500 StrategyTrader calls at once from one handler: prices, balances and positions."""

    def __init__(self):
        self.outcomes = None

    async def on_candle_closed(self, trader, topic, symbol, data):
        if self.outcomes is not None:
            return
        calls = []
        for i in range(500):
            kind = i % 3
            calls.append(trader.get_current_price(symbol) if kind == 0 else
                         trader.get_current_available_balance(symbol) if kind == 1 else trader.position(symbol))
        self.outcomes = await asyncio.gather(*calls, return_exceptions=True)


async def test_concurrent_strategy_trader_calls_through_the_request_channel_all_succeed(through_the_channel):
    strategy = Crowd()
    rt = await runtime.Runtime.connect(config(), strategy)
    await asyncio.wait_for(rt.start(), RUN_LIMIT)

    assert strategy.outcomes is not None and len(strategy.outcomes) == 500
    failures = [o for o in strategy.outcomes if isinstance(o, BaseException)]
    assert failures == []
    assert all(o > 0 for o in strategy.outcomes[0::3])  # prices
    assert set(strategy.outcomes[1::3]) == {1000.0}  # balances, nothing traded


class Forms(Quiet):
    """Every form docs/backtests.md gives a StrategyTrader call, from the first candle's handler: each call goes out when it
    is made (also one never awaited), and its coroutine gives its answer or its refusal through `await`, a task of
    its own, `gather` and `wait_for` alike."""

    def __init__(self):
        self.seen = None

    async def on_candle_closed(self, trader, topic, symbol, data):
        if self.seen is not None:
            return
        opened = asyncio.create_task(trader.open(symbol, m.OrderSide.Buy, 0.01))
        trader.open(symbol, m.OrderSide.Buy, 0.02)  # never awaited: it goes out all the same
        held = asyncio.ensure_future(trader.position(symbol))
        price, balance = await asyncio.gather(trader.get_current_price(symbol),
                                              trader.get_current_available_balance(symbol))
        await asyncio.wait_for(trader.close(m.OrderSide.Buy, 0.005, symbol), RUN_LIMIT)
        refused = asyncio.create_task(trader.open(symbol, m.OrderSide.Buy, 0.0))
        trader.open(symbol, m.OrderSide.Buy, float("nan"))  # never awaited, and refused
        try:
            await refused
        except Exception as error:
            refusal = str(error)
        self.seen = [(await opened).client_order_id != "", type(await held).__name__, price > 0, balance > 0,
                     round((await trader.position(symbol)).long.quantity, 6), refusal]


@pytest.mark.parametrize("channel", [False, True], ids=["served at once", "through the channel"])
async def test_every_form_of_a_strategy_trader_call_works_as_written(tmp_path, monkeypatch, recwarn, channel):
    monkeypatch.chdir(tmp_path)
    reported = []
    asyncio.get_running_loop().set_exception_handler(lambda loop, context: reported.append(context))
    _testing.use_test_services(12, direct_updates=not channel)
    try:
        strategy = Forms()
        rt = await runtime.Runtime.connect(config(), strategy)
        await asyncio.wait_for(rt.start(), RUN_LIMIT)
    finally:
        _testing.use_test_services(None)
    assert strategy.seen == [True, "Position", True, True, 0.025,
                             "Failed strategy order: quantity must be a finite number above zero, got 0"]
    # Python names the call it warns of. The refusal nobody awaited is reported naming the call, where asyncio would
    # only say that a future's exception was never retrieved, once the coroutine is gone (a warning recorded keeps it).
    unawaited = [str(w.message) for w in recwarn if issubclass(w.category, RuntimeWarning)]
    assert unawaited == ["coroutine 'StrategyTrader.open' was never awaited"] * 2, unawaited
    recwarn.clear()
    gc.collect()
    for _ in range(500):  # the report comes at a turn of the loop
        if reported:
            break
        await asyncio.sleep(0.01)
    assert [(c["message"], type(c["exception"])) for c in reported] == [
        ("StrategyTrader.open() was never awaited, and it failed: Failed strategy order: quantity must be a finite "
         "number above zero, got nan", Exception)]


class Netting(Quiet):
    """Buys 0.5, sells 0.3, then closes 0.1 of the long: one-way nets the legs, hedge mode keeps them apart.
    Records what the strategy sees at every candle; each handler waits a little so that two runs interleave."""

    def __init__(self):
        self.seen = []
        self.trades = []
        self.calls = 0

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.calls += 1
        if self.calls == 2:
            await trader.open(symbol, m.OrderSide.Buy, 0.5)
        elif self.calls == 4:
            await trader.open(symbol, m.OrderSide.Sell, 0.3)
        elif self.calls == 6:
            await trader.close(m.OrderSide.Buy, 0.1, symbol)
        position = await trader.position(symbol)
        balance = await trader.get_current_available_balance(symbol)
        self.seen.append((self.calls, repr(position), round(balance, 6)))
        await asyncio.sleep(0.005)

    async def on_trade(self, trader, trade):
        self.trades.append((trade.side, trade.quantity, trade.entry_price))


async def observe(*hedge_modes):
    strategies = [Netting() for _ in hedge_modes]
    runs = [await runtime.Runtime.connect(config(hedge), s) for hedge, s in zip(hedge_modes, strategies)]
    await asyncio.wait_for(asyncio.gather(*(rt.start() for rt in runs)), RUN_LIMIT)
    return [(s.seen, s.trades) for s in strategies]


async def test_two_backtests_with_different_hedge_modes_at_once_each_equal_the_run_alone(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    _testing.use_test_services(12)
    try:
        [hedged_alone] = await observe(True)
        [one_way_alone] = await observe(False)
        assert hedged_alone != one_way_alone  # the mode shows in what the strategy sees
        hedged, one_way = await observe(True, False)
        one_way_first, hedged_second = await observe(False, True)
    finally:
        _testing.use_test_services(None)
    assert hedged == hedged_alone and hedged_second == hedged_alone
    assert one_way == one_way_alone and one_way_first == one_way_alone
