"""The backtest's candle calls: each row is converted to Python once and every call gets its own copy of the
window; handlers that finish without waiting, handlers that wait and handlers that outlive their time limit all
run in replay order, and the replay leaves the event loop free for other work."""

import asyncio
import datetime as dt

import pytest

from kestrelon import _testing, models as m, runtime

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
KEY = "candles-1m-BTC/USDT-bybit_linear"
UTC = dt.timezone.utc
FIRST_START = 1_704_067_200_000  # the generated candles start at 2024-01-01T00:00:00Z, one a minute


def config(window, minutes=60):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1, start_time=start,
                           end_time=start + dt.timedelta(minutes=minutes), data_count=window, initial_capital=1000.0)


class Recorder:
    def __init__(self, mode):
        self.mode = mode
        self.windows = []
        self.kept = []
        self.answers = []

    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, topic, symbol, data):
        assert topic.startswith(KEY) and list(data) == [topic]
        assert (symbol.base, symbol.quote) == ("BTC", "USDT")
        rows = data[topic]
        self.windows.append([row["start"] for row in rows])
        if self.mode == "keep":
            # Rows kept from earlier calls are the strategy's own: changing them later reaches no other call.
            for row in self.kept:
                row["start"] = "changed"
            self.kept = rows
        elif self.mode == "keep-map":
            # So are data maps kept from earlier calls.
            for kept in self.kept:
                kept[topic] = []
            self.kept.append(data)
        elif self.mode == "mutate":
            for row in rows:
                row["start"] = "changed"
                row["extra"] = "x"
            rows.clear()
            data.clear()
            symbol.base = "changed"
        elif self.mode == "reorder":
            # Only the list changes (its dicts stay as they were): the next call's list is in order all the same.
            rows.reverse()
            rows.append(rows[0])
        elif self.mode == "wait":
            await asyncio.sleep(0)
            await asyncio.sleep(0.001)
        elif self.mode == "raise" and len(self.windows) % 2:
            raise ValueError("odd call")
        elif self.mode == "ask" and len(self.windows) in (2, 7):
            # StrategyTrader operations in the middle of the replay see the candle being handled.
            price = await trader.get_current_price(symbol)
            balance = await trader.get_current_available_balance(symbol)
            try:
                await trader.cancel("unknown", symbol)
                refused = None
            except Exception as error:
                refused = str(error)
            self.answers.append((price == float(rows[-1]["close"]), balance, refused.startswith("Failed cancel order: ")))
        elif self.mode == "log":
            # A record emitted on another thread while the replay holds the loop still arrives, in order.
            _testing.log("warn", "kestrelon::replay_probe", f"row {len(self.windows)}", True)
        elif self.mode == "outlive" and len(self.windows) == 3:
            await asyncio.sleep(0.5)  # beyond the handler time limit: the replay goes on without it

    async def on_order_update(self, trader, update):
        pass

    async def on_trade(self, trader, trade):
        pass

    async def on_market_update(self, trader, equity, available_balance):
        pass

    async def on_active_order_interval(self, trader, orders):
        pass

    async def on_backtest_complete(self, trader):
        pass


@pytest.fixture(params=[True, False], ids=["direct", "channel"])
def generated_candles(request, tmp_path, monkeypatch):
    """Candles and StrategyTrader requests served by the strategy right away, or each through the request
    channel (as for a strategy kept busy)."""
    monkeypatch.chdir(tmp_path)
    _testing.use_test_services(12, handler_timeout=0.1, direct_updates=request.param)
    yield
    _testing.use_test_services(None)


@pytest.mark.parametrize("mode", ["plain", "keep", "keep-map", "mutate", "reorder", "wait", "raise", "outlive", "log", "ask"])
async def test_each_call_gets_the_sliding_window_untouched_by_earlier_calls(generated_candles, mode, caplog):
    strategy = Recorder(mode)
    rt = await runtime.Runtime.connect(config(4), strategy)
    try:
        await asyncio.wait_for(rt.start(), 30)
    except Exception as error:  # how the run ends is the runtime's business; the calls are checked here
        assert "on_candle_closed" not in str(error)

    starts = [str(FIRST_START + i * 60_000) for i in range(12)]
    # The warm-up fills the window with the four minutes before the start; the replay then pushes every row in time
    # order.
    assert len(strategy.windows) == 12
    window = [str(FIRST_START + i * 60_000) for i in range(-4, 0)]
    expected = []
    for start in starts:
        window = (window + [start])[-4:]
        expected.append(window)
    assert strategy.windows == expected
    timed_out = [r for r in caplog.records if r.getMessage() == "datasource interval callback timed out! (on_candle_closed)"]
    assert len(timed_out) == (1 if mode == "outlive" else 0)
    failures = [r for r in caplog.records if "`on_candle_closed` handler: ValueError: odd call" in r.getMessage()]
    assert len(failures) == (6 if mode == "raise" else 0)
    assert strategy.answers == ([(True, 1000.0, True)] * 2 if mode == "ask" else [])
    probes = [r.getMessage() for r in caplog.records if r.name == "kestrelon.replay_probe"]
    assert probes == ([f"row {n}" for n in range(1, 13)] if mode == "log" else [])


class Counting(Recorder):
    def __init__(self):
        super().__init__("plain")
        self.calls = 0

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.calls += 1


@pytest.fixture
def many_candles(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    _testing.use_test_services(100_000)
    yield
    _testing.use_test_services(None)


async def test_a_long_replay_leaves_the_loop_free_and_stops_when_the_run_is_cancelled(many_candles):
    strategy = Counting()
    rt = await runtime.Runtime.connect(config(5, minutes=100_000), strategy)
    start = asyncio.ensure_future(rt.start())
    ticks_during_replay = 0
    while strategy.calls < 30_000 and not start.done():
        if strategy.calls:
            ticks_during_replay += 1
        await asyncio.sleep(0)
    assert not start.done() and ticks_during_replay >= 2  # other work ran between stretches of candles
    start.cancel()
    with pytest.raises(asyncio.CancelledError):
        await start
    stopped_at = strategy.calls
    await asyncio.sleep(0.05)
    assert strategy.calls == stopped_at < 100_000  # no candle reaches the strategy after the run ended


class NotACoroutine(Recorder):
    """An `on_candle_closed` that is a plain function returning `awaitable()`: an awaitable that is not a
    coroutine is awaited as a task; anything else fails each call, and the replay goes on."""

    def __init__(self, awaitable):
        super().__init__("plain")
        self.awaitable = awaitable

    def on_candle_closed(self, trader, topic, symbol, data):
        self.windows.append([row["start"] for row in data[topic]])
        return self.awaitable()


def done_future():
    future = asyncio.get_running_loop().create_future()
    future.set_result(None)
    return future


@pytest.mark.parametrize("awaitable, failures", [(done_future, 0), (lambda: None, 12)], ids=["future", "none"])
async def test_handlers_that_are_not_coroutine_functions(generated_candles, caplog, awaitable, failures):
    strategy = NotACoroutine(awaitable)
    rt = await runtime.Runtime.connect(config(4), strategy)
    await asyncio.wait_for(rt.start(), 30)
    assert len(strategy.windows) == 12
    errors = [r for r in caplog.records
              if r.getMessage().startswith("An error occurred while calling Python's `on_candle_closed` handler: "
                                           "TypeError: ")]
    assert len(errors) == failures
