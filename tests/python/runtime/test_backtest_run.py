"""Backtests through the real path: trading rules from the Bybit stand-in, history from the market-data
stand-in, candles replayed through the strategy's handlers, performance.json written at the end."""

import asyncio
import datetime as dt
import json
import logging

import pytest

from kestrelon import models as m, runtime

UTC = dt.timezone.utc
TOPIC = "candles-1m-BTC/USDT-bybit_linear"
KEY = TOPIC  # the buffer key: the topic without the "|Normalized" suffix the config appends
BTC = m.Symbol("BTC", "USDT")
MINUTES = 12
WARM_UP = 4


def config(minutes=MINUTES, **kwargs):
    values = dict(start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                  end_time=dt.datetime(2024, 1, 1, tzinfo=UTC) + dt.timedelta(minutes=minutes),
                  data_count=WARM_UP, initial_capital=1000.0, api_key="key", api_secret="secret")
    values.update(kwargs)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1, **values)


class Recorder:
    """Records every handler call with its arguments; `act` hooks let a test add behaviour."""

    def __init__(self, **act):
        self.calls = []
        self.act = act

    async def _record(self, name, trader, *args):
        self.calls.append((name, trader, args))
        if name in self.act:
            await self.act[name](trader, *args)

    async def on_init(self, trader):
        await self._record("on_init", trader)

    async def on_candle_closed(self, trader, key, symbol, history):
        await self._record("on_candle_closed", trader, key, symbol, history)

    async def on_datasource_interval(self, trader, key, history):
        await self._record("on_datasource_interval", trader, key, history)

    async def on_order_update(self, trader, update):
        await self._record("on_order_update", trader, update)

    async def on_trade(self, trader, trade):
        await self._record("on_trade", trader, trade)

    async def on_market_update(self, trader, equity, available_balance):
        await self._record("on_market_update", trader, equity, available_balance)

    async def on_active_order_interval(self, trader, orders):
        await self._record("on_active_order_interval", trader, orders)

    async def on_backtest_complete(self, trader):
        await self._record("on_backtest_complete", trader)

    async def on_copy_trade_update(self, trader, update):
        await self._record("on_copy_trade_update", trader, update)

    def named(self, name):
        return [args for called, _, args in self.calls if called == name]


async def run(strategy, cfg=None, limit=30):
    rt = await runtime.Runtime.connect(cfg or config(), strategy)
    await asyncio.wait_for(rt.start(), limit)
    return rt


async def test_backtest_replays_history_through_every_handler(stand_ins, run_dir):
    async def buy_on_third_candle(trader, key, symbol, history):
        if len([c for c in strategy.calls if c[0] == "on_candle_closed"]) == 3:
            response = await trader.open(symbol, m.OrderSide.Buy, 0.01)
            assert type(response) is m.OrderResponse

    strategy = Recorder(on_candle_closed=buy_on_third_candle)
    requests_before = len(stand_ins.bybit.stats.requests)
    await run(strategy)

    names = [name for name, _, _ in strategy.calls]
    assert names[0] == "on_init" and names[-1] == "on_backtest_complete" and names.count("on_backtest_complete") == 1
    assert all(type(trader) is runtime.StrategyTrader for _, trader, _ in strategy.calls)

    closed = strategy.named("on_candle_closed")
    assert len(closed) == MINUTES
    starts = []
    for key, symbol, history in closed:
        assert key == KEY and type(symbol) is m.Symbol and (symbol.base, symbol.quote) == ("BTC", "USDT")
        assert list(history) == [KEY] and len(history[KEY]) == WARM_UP  # the buffer keeps data_count rows
        row = history[KEY][-1]
        assert all(type(k) is str and type(v) is str for k, v in row.items())
        starts.append(int(row["start"]))
    # The newest row is the replayed candle: one a minute, across the configured span.
    assert starts == [1_704_067_200_000 + 60_000 * i for i in range(MINUTES)]

    [(update,)] = strategy.named("on_order_update")[:1]
    assert type(update) is m.OrderUpdate
    assert [type(t) for (t,) in strategy.named("on_trade")] and all(
        type(t) is m.OpenedTrade for (t,) in strategy.named("on_trade"))
    # The simulated trader publishes no market updates; its active-order list comes with every candle (an
    # interval of one minute over one-minute candles).
    assert not strategy.named("on_market_update") and not strategy.named("on_copy_trade_update")
    assert len(strategy.named("on_active_order_interval")) == MINUTES

    performance = json.loads((run_dir / "performance.json").read_text())
    assert isinstance(performance, list) and len(performance) == 1

    # The trading rules came from the exchange stand-in's instrument list (linear category).
    seen = stand_ins.bybit.stats.requests[requests_before:]
    assert seen and all(path == "/v5/market/instruments-info" and "category=linear" in query for path, query in seen)


async def test_data_topics_replay_the_rows_of_the_span_in_time_order_with_the_candles(stand_ins, run_dir, monkeypatch,
                                                                                     caplog):
    # The service answers a data topic with its latest 100 hourly rows, up to the hour before "now": here
    # 2023-12-28 20:00 to 2024-01-01 23:00, around a backtest of six hourly candles from 12:00 to 18:00.
    day = dt.datetime(2024, 1, 1, tzinfo=UTC)
    monkeypatch.setattr(stand_ins.market_data, "_now_ms", lambda: int((day + dt.timedelta(days=1)).timestamp() * 1000))
    hourly = "candles-1h-BTC/USDT-bybit_linear"
    strategy = Recorder()
    cfg = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, ["funding|BTCUSDT|bybit"], [hourly], False,
                          1, start_time=day + dt.timedelta(hours=12), end_time=day + dt.timedelta(hours=18),
                          data_count=WARM_UP, initial_capital=1000.0, api_key="key", api_secret="secret")
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run(strategy, cfg)

    def hour(row):
        return (int(row["start"]) - int(day.timestamp() * 1000)) // 3_600_000

    calls = [(name, hour(args[-1][args[0]][-1])) for name, _, args in strategy.calls
             if name in ("on_candle_closed", "on_datasource_interval")]
    # The rows before the start are the topic's history, not events: no call of their own, the latest of them in
    # the window of the first call; the rows after the end never come (the one at the end does, as the candle
    # closing then); the rest at their start, each candle an hour after its start (before the data row of that
    # moment).
    data, candle = "on_datasource_interval", "on_candle_closed"
    assert calls == [call for h in range(12, 18) for call in ((data, h), (candle, h))] + [(data, 18)]
    [first_call, *_] = strategy.named(data)
    assert [hour(row) for row in first_call[-1][first_call[0]]] == list(range(12 - WARM_UP + 1, 13))
    assert all(set(args[-1][args[0]][-1]) == {"start", "value", "volume"} for args in strategy.named(data))
    assert '[Runtime] Dropped 5 rows of "funding|BTCUSDT|bybit|Normalized" that start after the end of the ' \
        'backtest: they lie in its future' in caplog.messages


async def test_strategy_trader_operations_and_their_failures(stand_ins, run_dir):
    results = {}

    async def on_init(trader):
        calls = {
            "price": trader.get_current_price(BTC),
            "position": trader.position(symbol=BTC),
            "balance": trader.get_current_available_balance(BTC),
            "open": trader.open(BTC, m.OrderSide.Buy, 1.0),  # no price before the first candle
            "cancel": trader.cancel("unknown", BTC),
            "unlisted": trader.open(m.Symbol("NOPE", "USDT"), m.OrderSide.Buy, 1.0),
            "untraded price": trader.get_current_price(m.Symbol("NOPE", "USDT")),
            "untraded position": trader.position(m.Symbol("NOPE", "USDT")),
            "untraded balance": trader.get_current_available_balance(m.Symbol("NOPE", "USDT")),
        }
        for name, call in calls.items():
            try:
                results[name] = await call
            except Exception as error:
                results[name] = (type(error), str(error))
        with pytest.raises(TypeError, match="symbol"):
            trader.get_current_price("BTC/USDT")

    kept = []

    async def on_backtest_complete(trader):
        # A trader kept from an earlier call still works while the run lives.
        results["kept_balance"] = await kept[0].get_current_available_balance(BTC)

    async def keep(trader, *args):
        if not kept:
            kept.append(trader)

    await run(Recorder(on_init=on_init, on_candle_closed=keep, on_backtest_complete=on_backtest_complete))
    # No price is known before the first candle (never 0.0, which an order could use).
    assert results["price"] == (Exception, "Failed getting current price: No price of BTC/USDT is known yet: none "
                                "of its candles has closed")
    assert results["balance"] == 1000.0
    assert (results["position"].long.quantity, results["position"].short.quantity) == (0.0, 0.0)
    for name, prefix in (("open", "Failed strategy order: "), ("unlisted", "Failed strategy order: "),
                         ("cancel", "Failed cancel order: ")):
        kind, text = results[name]
        assert kind is Exception and text.startswith(prefix), (name, text)
    # A symbol the run does not trade has no price (never 0.0, which an order could use).
    assert results["untraded price"] == (Exception, "Failed getting current price: [Runtime: CurrentPrice] Failed "
                                         "to retreve market data due to unrecgonized symbol (NOPE/USDT)")
    # Nor a position: a flat one would read as nothing held.
    assert results["untraded position"] == (Exception, "Failed getting position: [Runtime: Update] Failed to "
                                            "retrieve trades from state due to unrecognized symbol. (NOPE/USDT)")
    # Nor a balance, as in a live run: the mistake shows before real money is at stake.
    assert results["untraded balance"] == (Exception, "Failed to retrieve current available balance: Balance "
                                           "refused: NOPE/USDT is not a symbol this trader was built with")
    assert results["kept_balance"] == 1000.0


class StrategyFault(ValueError):
    """A strategy's own exception type."""


async def boom(*_):
    raise StrategyFault("boom")


# Which handler raises, and whether that ends the run (the run's own loops end on a failed event handler;
# data handlers are only waited for).
HANDLER_FAILURES = [
    ("on_init", True),
    ("on_backtest_complete", True),
    ("on_order_update", True),
    ("on_trade", True),
    ("on_candle_closed", False),
]


@pytest.mark.parametrize("handler, ends_run", HANDLER_FAILURES)
async def test_exceptions_raised_in_handlers(stand_ins, run_dir, caplog, handler, ends_run):
    caplog.set_level(logging.ERROR)

    async def buy_once(trader, key, symbol, history):
        if len(strategy.named("on_candle_closed")) == 2:
            await trader.open(symbol, m.OrderSide.Buy, 0.01)
        if handler == "on_candle_closed":
            await boom()

    act = {handler: boom, "on_candle_closed": buy_once}
    strategy = Recorder(**act)
    text = f"An error occurred while calling Python's `{handler}` handler: StrategyFault: boom"
    if ends_run:
        with pytest.raises(Exception) as error:
            await run(strategy)
        assert type(error.value) is Exception
        assert str(error.value) == "An error occurred while executing the runtime: " + text
        # Raised from the strategy's own exception, which `except StrategyFault` takes from `__cause__`.
        cause = error.value.__cause__
        assert type(cause) is StrategyFault and str(cause) == "boom" and error.value.__suppress_context__
        assert cause.__traceback__ is not None
        # `on_backtest_complete` fails once its pass has ended: the file keeps that pass.
        assert (run_dir / "performance.json").exists() == (handler == "on_backtest_complete")
    else:
        await run(strategy)
        assert len(strategy.named("on_candle_closed")) == MINUTES  # every candle still arrives
        assert (run_dir / "performance.json").exists()
    logged = [r.getMessage() for r in caplog.records if r.name == "kestrelon.utils"]
    assert text in logged


def plain_def_said(handler):
    return (f"An error occurred while calling Python's `{handler}` handler: TypeError: {handler} returned None, which "
            f"cannot be awaited: a strategy's handler is a coroutine function, written `async def {handler}(self, ...)`")


async def test_missing_and_non_coroutine_handlers(stand_ins, run_dir, caplog):
    # A handler written with a plain `def` returns None, which cannot be awaited: the failure names the handler and
    # says how it is written, on the road of the run's handler calls and on the replay's.
    class PlainOnInit(Recorder):
        def on_init(self, trader):
            return None

    with pytest.raises(Exception) as error:
        await run(PlainOnInit())
    assert str(error.value) == "An error occurred while executing the runtime: " + plain_def_said("on_init")

    class PlainOnCandleClosed(Recorder):
        def on_candle_closed(self, trader, topic, symbol, history):
            return None

    caplog.clear()
    caplog.set_level(logging.ERROR)
    await run(PlainOnCandleClosed(), config(minutes=2))
    logged = [r.getMessage() for r in caplog.records if r.name == "kestrelon.utils"]
    assert logged == [plain_def_said("on_candle_closed")] * 2

    class OnlyInit:
        async def on_init(self, trader):
            pass

    # Without on_candle_closed every candle call fails with the AttributeError, which a data handler's failure
    # does not turn into the end of the run; an event handler's absence does end it: the active-order list
    # comes with the first candle, and on_backtest_complete at the end.
    with pytest.raises(Exception) as error:
        await run(OnlyInit(), config(minutes=2))
    assert str(error.value) == ("An error occurred while executing the runtime: AttributeError: "
                                "'OnlyInit' object has no attribute 'on_active_order_interval'")

    class NoCompletion(OnlyInit):
        async def on_active_order_interval(self, trader, orders):
            pass

    with pytest.raises(Exception) as error:
        await run(NoCompletion(), config(minutes=2))
    assert str(error.value) == ("An error occurred while executing the runtime: AttributeError: "
                                "'NoCompletion' object has no attribute 'on_backtest_complete'")


async def test_a_symbol_the_exchange_does_not_list_fails_the_connect(stand_ins, run_dir, caplog):
    cfg = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-NOPE/USDT-bybit_linear"],
                          False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                          end_time=dt.datetime(2024, 1, 1, 0, 3, tzinfo=UTC), data_count=WARM_UP,
                          initial_capital=1000.0, api_key="key", api_secret="secret")
    with pytest.raises(Exception) as error:
        await runtime.Runtime.connect(cfg, Recorder())
    text = "Failed to create a runtime: Unable to find symbol info for NOPEUSDT"  # the exchange client's error
    assert type(error.value) is Exception and str(error.value) == text
    assert not [r.getMessage() for r in caplog.records if text in r.getMessage()]  # raised, not logged as well
