"""Orders and settings that cannot be right are refused with their text, and nothing is booked; a
StrategyTrader kept beyond its run refuses every call."""

import asyncio
import datetime as dt
import threading

import pytest

from kestrelon import _testing, models as m, runtime

UTC = dt.timezone.utc
CANDLES = "candles-1m-BTC/USDT-bybit_linear"
BTC = m.Symbol("BTC", "USDT")
NAN, INF = float("nan"), float("inf")


def config(**kwargs):
    values = dict(start_time=dt.datetime(2024, 1, 1, tzinfo=UTC), end_time=dt.datetime(2024, 1, 1, 0, 5, tzinfo=UTC),
                  data_count=5, initial_capital=1000.0)
    values.update(kwargs)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [CANDLES], False, 1, **values)


@pytest.fixture
def generated_candles(run_dir):
    _testing.use_test_services(20)  # symbols trade in steps of 0.001 (quantity) and 0.01 (price)
    yield
    _testing.use_test_services(None)


def order(quantity=0.01, **kwargs):
    return m.OrderParams(m.OrderSide.Buy, quantity, BTC, **kwargs)


ORDER = "Failed strategy order: "
CLOSE = "Failed close order: "
ABOVE_ZERO = "must be a finite number above zero, got "

INVALID_ORDERS = [
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.0), ORDER + "quantity " + ABOVE_ZERO + "0"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, -1.0), ORDER + "quantity " + ABOVE_ZERO + "-1"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, NAN), ORDER + "quantity " + ABOVE_ZERO + "nan"),
    (lambda t: t.open(BTC, m.OrderSide.Sell, INF), ORDER + "quantity " + ABOVE_ZERO + "inf"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01, 0.0), ORDER + "limit price " + ABOVE_ZERO + "0"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01, -1.0), ORDER + "limit price " + ABOVE_ZERO + "-1"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01, take_profit=NAN), ORDER + "take-profit price " + ABOVE_ZERO + "nan"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01, stop_loss=-5.0), ORDER + "stop-loss price " + ABOVE_ZERO + "-5"),
    (lambda t: t.order(order(0.0)), ORDER + "quantity " + ABOVE_ZERO + "0"),
    (lambda t: t.order(order(limit=-INF)), ORDER + "limit price " + ABOVE_ZERO + "-inf"),
    (lambda t: t.order(order(stop=m.StopParams(NAN, m.Direction.Up))), ORDER + "stop trigger price " + ABOVE_ZERO + "nan"),
    (lambda t: t.order(order(market_price=0.0)), ORDER + "market price " + ABOVE_ZERO + "0"),
    (lambda t: t.close(m.OrderSide.Buy, NAN, BTC), CLOSE + "quantity " + ABOVE_ZERO + "nan"),
    (lambda t: t.close(m.OrderSide.Buy, -1.0, BTC), CLOSE + "quantity " + ABOVE_ZERO + "-1"),
    # What the symbol's rounding leaves of these is nothing: refused, not booked as an order of nothing.
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.0004),
     ORDER + "Order quantity 0.0004 is below the quantity step of BTC/USDT (3 decimals)"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01, 0.004),
     ORDER + "Order price 0.004 is below the price step of BTC/USDT (0.01)"),
]


class OnFirstCandle:
    """Runs `act(trader)` in the first candle's handler and keeps every order update and trade of the run."""

    def __init__(self, act):
        self.act, self.acted, self.events = act, False, []

    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, key, symbol, history):
        if not self.acted:
            self.acted = True
            await self.act(trader)

    async def on_order_update(self, trader, update):
        self.events.append(update)

    async def on_trade(self, trader, trade):
        self.events.append(trade)

    async def on_active_order_interval(self, trader, active_orders):
        pass

    async def on_backtest_complete(self, trader):
        pass


async def test_invalid_orders_are_refused_and_nothing_is_booked(generated_candles):
    outcomes = []

    async def act(trader):
        balance = await trader.get_current_available_balance(BTC)
        for call, _ in INVALID_ORDERS:
            try:
                outcomes.append(("returned", await call(trader)))
            except Exception as error:
                outcomes.append((type(error), str(error)))
        position = await trader.position(BTC)
        outcomes.append((balance, await trader.get_current_available_balance(BTC),
                         position.long.quantity, position.short.quantity))

    strategy = OnFirstCandle(act)
    rt = await runtime.Runtime.connect(config(), strategy)
    await asyncio.wait_for(rt.start(), 60)

    assert len(outcomes) == len(INVALID_ORDERS) + 1
    for (_, text), outcome in zip(INVALID_ORDERS, outcomes):
        assert outcome == (Exception, text)
    assert outcomes[-1] == (1000.0, 1000.0, 0.0, 0.0)
    assert strategy.events == []


NOT_SYMBOL = "object cannot be converted to 'Symbol'"
# A StrategyTrader call given an argument its parameter does not take, and what it raises at the call.
WRONG_ARGUMENTS = [
    (lambda t: t.open(None, m.OrderSide.Buy, 0.01), f"argument 'symbol': 'NoneType' {NOT_SYMBOL}"),
    (lambda t: t.open(BTC, None, 0.01), "argument 'side': 'NoneType' object cannot be converted to 'OrderSide'"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, None), "argument 'quantity': must be real number, not NoneType"),
    (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01, take_profit="110"),
     "argument 'take_profit': must be real number, not str"),
    (lambda t: t.order(None), "argument 'params': 'NoneType' object cannot be converted to 'OrderParams'"),
    (lambda t: t.cancel(None, BTC), "argument 'id': 'NoneType' object cannot be converted to 'PyString'"),
    (lambda t: t.cancel("x", None), f"argument 'symbol': 'NoneType' {NOT_SYMBOL}"),
    (lambda t: t.close(m.OrderSide.Buy, 0.01, None), f"argument 'symbol': 'NoneType' {NOT_SYMBOL}"),
    (lambda t: t.get_current_available_balance(None), f"argument 'symbol': 'NoneType' {NOT_SYMBOL}"),
    (lambda t: t.get_current_price(None), f"argument 'symbol': 'NoneType' {NOT_SYMBOL}"),
    (lambda t: t.position(symbol=None), f"argument 'symbol': 'NoneType' {NOT_SYMBOL}"),
    (lambda t: t.continue_permutations(7), "argument 'permutation_id': 'int' object cannot be converted to "
                                           "'PyString': a permutation id is a str (str(n) for a number), or None for "
                                           "a random UUID"),
    (lambda t: t.position("BTC/USDT"), f"argument 'symbol': 'str' {NOT_SYMBOL}"),
    (lambda t: t.close(m.Exchange.BybitLinear, 0.01, BTC),
     "argument 'side': 'Exchange' object cannot be converted to 'OrderSide'"),
]


async def test_an_argument_a_call_does_not_take_raises_type_error_at_the_call(generated_candles):
    outcomes = []

    async def act(trader):
        for call, _ in WRONG_ARGUMENTS:
            try:
                call(trader)  # raises at the call: there is nothing to await
                outcomes.append("called")
            except Exception as error:
                outcomes.append((type(error), str(error)))
        outcomes.append((await trader.open(BTC, m.OrderSide.Buy, 0.01)).client_order_id)

    strategy = OnFirstCandle(act)
    rt = await runtime.Runtime.connect(config(), strategy)
    await asyncio.wait_for(rt.start(), 60)
    assert outcomes[:-1] == [(TypeError, text) for _, text in WRONG_ARGUMENTS]
    # Nothing was booked of them, and the next call is taken.
    updates = [event for event in strategy.events if isinstance(event, m.OrderUpdate)]
    assert {update.client_order_id for update in updates} == {outcomes[-1]}


@pytest.mark.parametrize("change, error", [
    (dict(initial_capital=NAN), "`initial_capital` must be a finite number above zero, got nan"),
    (dict(initial_capital=INF), "`initial_capital` must be a finite number above zero, got inf"),
    (dict(initial_capital=0.0), "`initial_capital` must be a finite number above zero, got 0"),
    (dict(initial_capital=-5.0), "`initial_capital` must be a finite number above zero, got -5"),
    (dict(candle_topics=["candles-1m-BTC/USDT-bybit\x00linear"]),
     'Topics may not hold control characters: "candles-1m-BTC/USDT-bybit\\0linear"'),
    (dict(datasource_topics=["a|b|c\n"]), 'Topics may not hold control characters: "a|b|c\\n"'),
    # An interval beyond 100 years is an OverflowError when built, as one below 1 is.
    (dict(active_order_interval=160_000_000),
     "`active_order_interval` must be from 1 to 52596000 minutes (100 years), got 160000000"),
    (dict(active_order_interval=2 ** 63),
     "`active_order_interval` must be from 1 to 52596000 minutes (100 years), got 9223372036854775808"),
    # Named twice, every row would come twice (every candle fed to the simulator twice, each fill doubled).
    (dict(candle_topics=[CANDLES, "candles-5m-BTC/USDT-bybit_linear", CANDLES]),
     "The candle topic candles-1m-BTC/USDT-bybit_linear is named twice: name each topic once"),
    (dict(datasource_topics=["funding|BTCUSDT|bybit", "funding|BTCUSDT|bybit"]),
     "The data topic funding|BTCUSDT|bybit is named twice: name each topic once"),
    # So is one series in two of its interval's spellings.
    (dict(candle_topics=["candles-1d-BTC/USDT-bybit_linear", "candles-D-BTC/USDT-bybit_linear"]),
     "The candle topic candles-D-BTC/USDT-bybit_linear is named twice (as candles-1d-BTC/USDT-bybit_linear): name "
     "each topic once"),
])
async def test_invalid_settings_are_refused_when_built_and_when_set(change, error):
    # At construction.
    arguments = dict(mode=m.RuntimeMode.Backtest, exchange=m.Exchange.BybitLinear, datasource_topics=[],
                     candle_topics=[CANDLES], hedge_mode=False, active_order_interval=1,
                     start_time=dt.datetime(2024, 1, 1, tzinfo=UTC), end_time=dt.datetime(2024, 1, 2, tzinfo=UTC),
                     data_count=5, initial_capital=1000.0)
    arguments.update(change)
    with pytest.raises(Exception) as built:
        m.RuntimeConfig(**arguments)
    assert type(built.value) is (OverflowError if "active_order_interval" in change else Exception)
    assert str(built.value) == error

    # Set on a configuration after it was built: refused alike, and the configuration keeps what it held.
    cfg = config()
    for name, value in change.items():
        before = getattr(cfg, name)
        with pytest.raises(Exception) as set_after:
            setattr(cfg, name, value)
        assert type(set_after.value) is type(built.value) and str(set_after.value) == error
        assert getattr(cfg, name) == before


async def test_a_backtest_without_candle_topics_is_refused_when_connected(stand_ins):
    asked_before = len(stand_ins.bybit.stats.requests)
    built = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, ["funding|BTCUSDT|bybit"], [], False, 1,
                            start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                            end_time=dt.datetime(2024, 1, 2, tzinfo=UTC), data_count=5)
    emptied = config()
    emptied.candle_topics = []
    for cfg in (built, emptied):
        with pytest.raises(Exception) as connected:
            await runtime.Runtime.connect(cfg, object())
        assert str(connected.value) == \
            "Failed to parse config: A backtest needs at least one candle topic: `candle_topics` is empty"
    assert len(stand_ins.bybit.stats.requests) == asked_before  # nothing was asked for


# `open` with an exit on the wrong side of its entry, refused as the exchange refuses it, and the same entries with
# their exits on the right side. The first candle closes at 100: the entry of a market `open`.
BUY, SELL = m.OrderSide.Buy, m.OrderSide.Sell
EXITS = [  # side, limit, take-profit, stop-loss, the refusal (none: taken)
    (BUY, None, 1.0, None, "take-profit 1 of a Buy must be above its entry price 100 (the current price)"),
    (BUY, None, 100.0, None, "take-profit 100 of a Buy must be above its entry price 100 (the current price)"),
    (BUY, None, 110.0, 100.5, "stop-loss 100.5 of a Buy must be below its entry price 100 (the current price)"),
    (SELL, None, 101.0, None, "take-profit 101 of a Sell must be below its entry price 100 (the current price)"),
    (SELL, None, None, 99.0, "stop-loss 99 of a Sell must be above its entry price 100 (the current price)"),
    (BUY, 90.0, None, 95.0, "stop-loss 95 of a Buy must be below its entry price 90 (its limit price)"),
    (SELL, 110.0, 112.0, None, "take-profit 112 of a Sell must be below its entry price 110 (its limit price)"),
    # Compared as they go out, cut to the price step of 0.01: the cut puts these exits on their entry.
    (BUY, 100.0, 100.004, 99.996,
     "take-profit 100 (100.004 cut to the tick) of a Buy must be above its entry price 100 (its limit price)"),
    (SELL, None, None, 100.004,
     "stop-loss 100 (100.004 cut to the tick) of a Sell must be above its entry price 100 (the current price)"),
    (BUY, None, 101.0, 99.0, None),
    (SELL, None, 99.0, 101.0, None),
    (BUY, 90.0, 95.0, 85.0, None),  # a take-profit below the market, above the limit entry's price
    (SELL, 110.0, 105.0, 115.0, None),
]


async def test_exits_on_the_wrong_side_of_their_entry_are_refused(generated_candles):
    outcomes = []

    async def act(trader):
        outcomes.append(await trader.get_current_price(BTC))
        for side, limit, take_profit, stop_loss, _ in EXITS:
            try:
                opened = await trader.open(BTC, side, 0.01, limit, take_profit=take_profit, stop_loss=stop_loss)
                outcomes.append(opened.client_order_id)
            except Exception as error:
                outcomes.append(str(error))

    strategy = OnFirstCandle(act)
    rt = await runtime.Runtime.connect(config(), strategy)
    await asyncio.wait_for(rt.start(), 60)
    assert outcomes[0] == 100.0
    refused = [ORDER + refusal for *_, refusal in EXITS if refusal]
    assert [outcome for outcome in outcomes[1:] if outcome.startswith(ORDER)] == refused
    # A refused entry books nothing: the entries of the run are the accepted ones.
    accepted = [outcome for outcome in outcomes[1:] if not outcome.startswith(ORDER)]
    assert len(accepted) == 4
    updates = [event for event in strategy.events if isinstance(event, m.OrderUpdate)]
    assert {u.client_order_id for u in updates if not u.is_reduce_only} == set(accepted)


async def test_the_longest_interval_runs_to_its_end(generated_candles):
    cfg = config()
    cfg.active_order_interval = 52_596_000

    class Strategy:
        async def on_init(self, trader):
            pass

        async def on_candle_closed(self, trader, key, symbol, history):
            pass

        async def on_active_order_interval(self, trader, active_orders):
            pass

        async def on_backtest_complete(self, trader):
            pass

    rt = await runtime.Runtime.connect(cfg, Strategy())
    await asyncio.wait_for(rt.start(), 60)
    with pytest.raises(OverflowError):
        cfg.active_order_interval = 2 ** 64


async def test_a_strategy_trader_kept_beyond_its_run_refuses_every_call(generated_candles):
    kept = []

    class Strategy:
        async def on_init(self, trader):
            kept.append(trader)

        async def on_candle_closed(self, trader, key, symbol, history):
            kept.append(trader)

        async def on_active_order_interval(self, trader, active_orders):
            pass

        async def on_backtest_complete(self, trader):
            pass

    rt = await runtime.Runtime.connect(config(), Strategy())
    await asyncio.wait_for(rt.start(), 60)
    assert len(kept) > 1

    calls = [
        (lambda t: t.open(BTC, m.OrderSide.Buy, 0.01), "Failed strategy order: "),
        (lambda t: t.order(order()), "Failed strategy order: "),
        (lambda t: t.cancel("x", BTC), "Failed cancel order: "),
        (lambda t: t.close(m.OrderSide.Buy, 0.01, BTC), "Failed close order: "),
        (lambda t: t.get_current_available_balance(BTC), "Failed getting current available balance: "),
        (lambda t: t.get_current_price(BTC), "Failed getting current price: "),
        (lambda t: t.position(BTC), "Failed getting position: "),
        (lambda t: t.continue_permutations(), "Failed getting strategy performance: "),
    ]

    async def try_all():
        seen = []
        for trader in (kept[0], kept[-1]):
            for call, prefix in calls:
                with pytest.raises(Exception) as error:
                    await asyncio.wait_for(call(trader), 5)
                seen.append(str(error.value) == prefix + "the run has ended")
        return seen

    assert all(await try_all())
    # From an event loop of its own, in another thread, as well.
    from_other_loop = []
    thread = threading.Thread(target=lambda: from_other_loop.extend(asyncio.run(try_all())))
    thread.start()
    thread.join(60)
    assert from_other_loop and all(from_other_loop)
