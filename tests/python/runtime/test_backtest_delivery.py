"""How a backtest calls the strategy: the same inputs give the same calls in the same order, every event a row
causes reaches its handler before the next row, every handler runs as a task of its own, and a failing or
missing handler is logged with its traceback."""

import asyncio
import contextvars
import json
import logging

import pytest

from kestrelon import models as m

from test_backtest_run import BTC, MINUTES, Recorder, config, run

VAR = contextvars.ContextVar("probe", default="unset")


def trading_strategy():
    """Buys at market on odd candles, places a limit under the market on even ones, sells what fills."""
    strategy = None

    async def on_candle(trader, key, symbol, history):
        n = len(strategy.named("on_candle_closed"))
        close = float(history[key][-1]["close"])
        if n % 2:
            await trader.open(symbol, m.OrderSide.Buy, 0.01)
        else:
            await trader.open(symbol, m.OrderSide.Buy, 0.01, limit=close * 0.999)

    async def on_trade(trader, trade):
        if trade.side == m.OrderSide.Buy and len(strategy.named("on_trade")) % 3 == 0:
            await trader.close(m.OrderSide.Buy, trade.quantity, BTC)

    strategy = Recorder(on_candle_closed=on_candle, on_trade=on_trade)
    return strategy


def transcript(strategy):
    out = []
    for name, _, args in strategy.calls:
        if name == "on_candle_closed":
            out.append((name, args[2][args[0]][-1]["start"]))
        elif name == "on_trade":
            (trade,) = args
            out.append((name, str(trade.side), trade.quantity, trade.entry_price, str(trade.entry_time)))
        elif name == "on_order_update":
            (update,) = args
            out.append((name, str(update.status), update.filled_size, update.price))
        elif name == "on_active_order_interval":
            (orders,) = args
            # Client order ids are made afresh each run.
            out.append((name, tuple((o.params.quantity, str(o.params.side), o.params.take_profit) for o in orders)))
        else:
            out.append((name,))
    return out


async def test_the_same_strategy_gives_the_same_calls_in_the_same_order(stand_ins, run_dir):
    runs = []
    for _ in range(3):
        strategy = trading_strategy()
        await run(strategy)
        runs.append(transcript(strategy))
    assert runs[0] == runs[1] == runs[2]
    names = [call[0] for call in runs[0]]
    assert names.count("on_candle_closed") == MINUTES and names.count("on_trade") >= MINUTES // 2


def orders_of_every_kind_strategy():
    """In each handler: a limit entry on either side, each with a take-profit and a stop-loss, a stop entry and a
    reduce-only limit order, all within a few ticks of the close, so that the next candle reaches several orders
    of one handler at once (which of them comes first then decides the trades)."""
    async def on_candle(trader, key, symbol, history):
        close = float(history[key][-1]["close"])
        await trader.open(symbol, m.OrderSide.Buy, 0.01, limit=close - 10, take_profit=close + 10,
                          stop_loss=close - 40)
        await trader.open(symbol, m.OrderSide.Sell, 0.01, limit=close + 10, take_profit=close - 10,
                          stop_loss=close + 40)
        await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol, stop=m.StopParams(close + 25, m.Direction.Up)))
        await trader.order(m.OrderParams(m.OrderSide.Sell, 0.01, symbol, limit=close + 15, reduce=True))

    strategy = Recorder(on_candle_closed=on_candle)
    return strategy


async def test_orders_of_every_kind_placed_together_give_the_same_performance_every_run(stand_ins, run_dir):
    outcomes = []
    for _ in range(5):
        strategy = orders_of_every_kind_strategy()
        await run(strategy, config(minutes=30))
        outcomes.append(((run_dir / "performance.json").read_text(), transcript(strategy)))
    assert all(outcome == outcomes[0] for outcome in outcomes[1:])
    [record] = json.loads(outcomes[0][0])
    assert len(record["trades"]["BTC/USDT"]) > 30


class Strays(list):
    """The tasks a strategy leaves running, each held until a later handler call has begun (so that the call it was
    made in has surely ended, however slow the machine) or the run has ended (`release`)."""

    def __init__(self):
        super().__init__()
        self.gates = []

    def gate(self):
        gate = asyncio.Event()
        self.gates.append(gate)
        return gate

    def release(self):
        for gate in self.gates:
            gate.set()


def fire_and_forget_strategy(outcomes, strays):
    """On each candle: a task left running that buys once a later call has begun (fire and forget), and a buy
    awaited within the handler through a task of its own and `gather`, which lets the loop run the tasks left
    earlier."""
    async def later(trader, symbol, gate):
        await gate.wait()
        try:
            await trader.open(symbol, m.OrderSide.Buy, 0.01)
            outcomes.append("placed")
        except Exception as error:
            outcomes.append(str(error))

    async def on_candle(trader, key, symbol, history):
        strays.release()
        strays.append(asyncio.create_task(later(trader, symbol, strays.gate())))
        await asyncio.gather(asyncio.create_task(trader.open(symbol, m.OrderSide.Buy, 0.02)))

    return Recorder(on_candle_closed=on_candle)


class LeavingTasks(Recorder):
    """On each candle: a task left running that buys once a later call has begun, and a buy of the handler's own made
    within the call, which finishes without waiting. Here `on_candle_closed` is a plain function that makes the call
    and returns its coroutine; `CoroutineLeavingTasks` has a coroutine function."""

    def __init__(self, outcomes, strays):
        super().__init__()
        self.outcomes, self.strays = outcomes, strays

    async def later(self, trader, symbol, gate):
        await gate.wait()
        try:
            await trader.open(symbol, m.OrderSide.Buy, 0.01)
            self.outcomes.append("placed")
        except Exception as error:
            self.outcomes.append(str(error))

    def on_candle_closed(self, trader, key, symbol, history):
        self.strays.release()
        self.strays.append(asyncio.ensure_future(self.later(trader, symbol, self.strays.gate())))
        return trader.open(symbol, m.OrderSide.Buy, 0.02)


class CoroutineLeavingTasks(LeavingTasks):
    async def on_candle_closed(self, trader, key, symbol, history):
        self.strays.release()
        self.strays.append(asyncio.create_task(self.later(trader, symbol, self.strays.gate())))
        await trader.open(symbol, m.OrderSide.Buy, 0.02)


@pytest.mark.parametrize("make", [
    fire_and_forget_strategy,
    CoroutineLeavingTasks,
    LeavingTasks,
], ids=["waits", "coroutine-function", "plain-function"])
async def test_a_trader_call_from_a_task_that_outlived_its_handler_call_is_refused(stand_ins, run_dir, make):
    files, refused = [], []
    for _ in range(2):
        outcomes, strays = [], Strays()
        await run(make(outcomes, strays))
        strays.release()
        await asyncio.gather(*strays)
        files.append((run_dir / "performance.json").read_text())
        refused.append(outcomes)
    assert files[0] == files[1]
    [record] = json.loads(files[0])
    assert [t["quantity"] for t in record["trades"]["BTC/USDT"]] == [0.02] * MINUTES  # the handlers' own
    ended = ("Failed strategy order: the handler call this was made in has ended: a backtest takes trader calls "
             "only from within a running handler call, at the moment it handles, and this one came from a task that "
             "outlived the call that started it (await such work within the handler, e.g. with asyncio.gather)")
    for outcomes in refused:
        assert len(outcomes) == MINUTES and "placed" not in outcomes
        # Those still waiting when the run ended meet the ended run instead.
        assert set(outcomes) <= {ended, "Failed strategy order: the run has ended"} and ended in outcomes, outcomes


async def test_active_order_lists_come_at_the_same_candles_every_run(stand_ins, run_dir):
    """An interval of one minute over one-minute candles: one list per candle, taken as the candle's time is
    reached (before its on_candle_closed), holding the limit order resting far under the market."""

    def resting_strategy():
        async def on_candle(trader, key, symbol, history):
            if len(strategy.named("on_candle_closed")) == 2:
                await trader.open(symbol, m.OrderSide.Buy, 0.01, limit=float(history[key][-1]["close"]) * 0.5)

        strategy = Recorder(on_candle_closed=on_candle)
        return strategy

    runs = []
    for _ in range(3):
        strategy = resting_strategy()
        await run(strategy)
        runs.append(transcript(strategy))
    assert runs[0] == runs[1] == runs[2]
    calls = [call for call in runs[0] if call[0] in ("on_active_order_interval", "on_candle_closed")]
    assert [c[0] for c in calls] == ["on_active_order_interval", "on_candle_closed"] * MINUTES
    lists = [c[1] for c in calls if c[0] == "on_active_order_interval"]
    assert lists[:2] == [(), ()]
    assert lists[2] == ((0.01, str(m.OrderSide.Buy), None),)
    assert lists[2:] == [lists[2]] * (MINUTES - 2)


async def test_each_fill_reaches_on_trade_before_the_next_candle(stand_ins, run_dir):
    placed_at = []

    async def buy(trader, key, symbol, history):
        placed_at.append(len(strategy.named("on_candle_closed")))
        await trader.open(symbol, m.OrderSide.Buy, 0.01)

    strategy = Recorder(on_candle_closed=buy)
    await run(strategy)
    names = [name for name, _, _ in strategy.calls]
    candles = [i for i, name in enumerate(names) if name == "on_candle_closed"]
    # A market order fills at once: its order update and trade come right after the candle that placed it.
    for this, following in zip(candles, candles[1:] + [names.index("on_backtest_complete")]):
        between = names[this + 1:following]
        assert between.count("on_trade") == 1 and between.count("on_order_update") >= 1, names


async def test_orders_open_at_the_end_of_a_pass_end_each_announced_before_on_backtest_complete(stand_ins, run_dir):
    """Every order still open when a pass ends leaves with one Cancelled update, in booking order, between the last
    candle and `on_backtest_complete`; its active order goes with it, so the next pass starts with none."""
    placed = []
    passes = []

    async def place(trader, key, symbol, history):
        if len(strategy.named("on_candle_closed")) != 2:
            return
        close = float(history[key][-1]["close"])
        for i in range(5):  # limit orders under the market (active orders) and one stop far above it
            resting = await trader.open(symbol, m.OrderSide.Buy, 0.01, limit=close * (0.5 - i * 0.01))
            placed.append(resting.client_order_id)
        stop = m.OrderParams(m.OrderSide.Buy, 0.01, symbol, stop=m.StopParams(close * 2, m.Direction.Up))
        placed.append((await trader.order(stop)).client_order_id)

    async def complete(trader):
        passes.append(len(strategy.calls))
        if len(passes) == 1:
            await trader.continue_permutations("second", {})

    strategy = Recorder(on_candle_closed=place, on_backtest_complete=complete)
    await run(strategy)
    names = [name for name, _, _ in strategy.calls]
    first_end = names.index("on_backtest_complete")
    last_candle = max(i for i, name in enumerate(names[:first_end]) if name == "on_candle_closed")
    ended = [(i, args[0].client_order_id) for i, (name, _, args) in enumerate(strategy.calls)
             if name == "on_order_update" and args[0].status == m.OrderStatus.Cancelled]
    assert [order_id for _, order_id in ended] == placed  # the second pass places nothing: it is past candle 2
    assert all(last_candle < i < first_end for i, _ in ended)
    lists = [args[0] for i, (name, _, args) in enumerate(strategy.calls)
             if name == "on_active_order_interval" and i > first_end]
    assert lists and all(len(orders) == 0 for orders in lists)


async def test_handlers_run_as_tasks_of_their_own(stand_ins, run_dir):
    seen = []

    async def probe(trader, key, symbol, history):
        task = asyncio.current_task()
        seen.append((VAR.get(), task is not None and not task.done()))
        VAR.set("set by an earlier call")
        # A timeout inside the handler concerns the handler alone.
        with pytest.raises(TimeoutError):
            async with asyncio.timeout(0.001):
                await asyncio.sleep(1)
        assert asyncio.current_task() is task

    async def cancelled(trader, trade):
        asyncio.current_task().cancel()
        await asyncio.sleep(0)  # the handler is cancelled here, not the run

    async def buy_once(trader, key, symbol, history):
        await probe(trader, key, symbol, history)
        if len(strategy.named("on_candle_closed")) == 2:
            await trader.open(symbol, m.OrderSide.Buy, 0.01)

    strategy = Recorder(on_candle_closed=buy_once)
    await run(strategy, config(minutes=4))
    assert seen == [("unset", True)] * 4
    assert (run_dir / "performance.json").exists()

    # A handler cancelled from inside fails alone: an event handler's failure ends the run with its error.
    strategy = Recorder(on_candle_closed=buy_once, on_trade=cancelled)
    with pytest.raises(Exception, match="`on_trade` handler: CancelledError"):
        await run(strategy, config(minutes=4))


async def test_missing_and_raising_handlers_are_logged_with_their_traceback(stand_ins, run_dir, caplog):
    caplog.set_level(logging.ERROR)

    class NoCandles(Recorder):
        on_candle_closed = property(lambda self: self.missing)  # raises AttributeError on every call

    def failures(text):
        return [r for r in caplog.records if r.name == "kestrelon.utils" and r.getMessage().startswith(text)]

    await run(NoCandles(), config(minutes=3))
    missing = failures("An error occurred while calling Python's `on_candle_closed` handler: AttributeError: ")
    assert len(missing) == 3
    assert all("Traceback (most recent call last)" in r.exc_text for r in missing)

    caplog.clear()

    async def fail(*_):
        raise ValueError("boom")

    await run(Recorder(on_candle_closed=fail), config(minutes=3))
    raised = failures("An error occurred while calling Python's `on_candle_closed` handler: ValueError: boom")
    assert len(raised) == 3
    assert all("in fail" in r.exc_text and 'raise ValueError("boom")' in r.exc_text for r in raised)
