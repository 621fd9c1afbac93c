"""Each run's handlers, and the ERROR lines of their failures, see the context variables of the task that started the
run, whatever ran before in the process: backtests one after another and side by side in one process, and live runs
one after another (a notebook's kernel routes a cell's output by such a variable)."""

import asyncio
import contextvars
import json
import logging
import textwrap

import pytest
from e2e_support import Quiet, backtest_config, run_backtest
from kestrelon import models as m
from test_live_session import KEY, PRELUDE, SECRET, keys_file, run_live

RUN = contextvars.ContextVar("run")
FAILURE = "An error occurred while calling Python's"


class NotingStrategy(Quiet):
    """Notes each handler call with the run variable it sees; the run named `failing` raises in every candle
    handler. Buys once, so that order updates and trades are delivered too."""

    def __init__(self, name, seen, failing):
        self.name, self.seen, self.failing, self.bought = name, seen, failing, False

    def note(self, handler):
        self.seen.append((self.name, handler, RUN.get(None)))

    async def on_init(self, trader):
        self.note("on_init")

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.note("on_candle_closed")
        if not self.bought:
            self.bought = True
            await trader.open(symbol, m.OrderSide.Buy, 0.01)
        if self.name == self.failing:
            raise ValueError("planted")

    async def on_order_update(self, trader, update):
        self.note("on_order_update")

    async def on_trade(self, trader, trade):
        self.note("on_trade")

    async def on_market_update(self, trader, equity, available_balance):
        self.note("on_market_update")

    async def on_backtest_complete(self, trader):
        self.note("on_backtest_complete")


# Lines the module's own threads write, which belong to no run: their records see no run's variable.
NO_RUNS_LINES = ("Connected to runtime successfully", "[HEARTBEAT] Runtime is alive")


class ContextOfRecords(logging.Handler):
    """The run variable each failure's ERROR line was logged with, and those of the lines of no run."""

    def __init__(self):
        super().__init__(logging.INFO)
        self.seen = []
        self.of_no_run = []

    def emit(self, record):
        if record.getMessage().startswith(FAILURE):
            self.seen.append(RUN.get(None))
        if record.getMessage() in NO_RUNS_LINES:
            self.of_no_run.append((record.getMessage(), RUN.get(None)))


async def sequential(runs):
    for run in runs:
        await asyncio.get_running_loop().create_task(run())


async def side_by_side(runs):
    await asyncio.gather(*(run() for run in runs))


@pytest.mark.parametrize("order", [sequential, side_by_side], ids=["one after another", "side by side"])
def test_each_backtest_runs_its_handlers_and_logs_its_failures_in_the_context_that_started_it(
        stand_ins, run_dir, order):
    seen, records = [], ContextOfRecords()
    names = ["run-1", "run-2", "run-3"]

    def started_in_context_of(name):
        async def run():
            RUN.set(name)
            await run_backtest(backtest_config(20), NotingStrategy(name, seen, failing="run-2"))
        return run

    logger = logging.getLogger("kestrelon")
    logger.addHandler(records)
    level = logger.level
    logger.setLevel(logging.INFO)
    try:
        asyncio.run(order([started_in_context_of(name) for name in names]))
    finally:
        logger.setLevel(level)
        logger.removeHandler(records)
    for name in names:
        handlers = {handler for run, handler, _ in seen if run == name}
        assert {"on_init", "on_candle_closed", "on_order_update", "on_trade", "on_backtest_complete"} <= handlers
    assert [call for call in seen if call[0] != call[2]] == []
    assert records.seen and set(records.seen) == {"run-2"}, records.seen
    assert sorted(records.of_no_run) == sorted([(line, None) for line in NO_RUNS_LINES] * len(names))


# Two live runs one after another in one process, each from a task that sets its own variable; the second's candle
# handler raises. Each run ends (its start() cancelled) once its trade has been delivered.
TWO_LIVE_RUNS = PRELUDE + textwrap.dedent("""
    import contextvars, json
    RUN = contextvars.ContextVar("run")
    seen, failures = [], []

    class Records(logging.Handler):
        def emit(self, record):
            if record.levelno >= logging.ERROR and record.getMessage().startswith("An error occurred while calling Py"):
                failures.append(RUN.get(None))
    logging.getLogger("kestrelon").addHandler(Records())

    class Strategy(Quiet):
        def __init__(self, name):
            self.name, self.placed, self.traded = name, False, asyncio.Event()
        def note(self, handler):
            seen.append((self.name, handler, RUN.get(None)))
        async def on_init(self, trader):
            self.note("on_init")
        async def on_candle_closed(self, trader, topic, symbol, data):
            self.note("on_candle_closed")
            if not self.placed:
                self.placed = True
                await trader.open(symbol, m.OrderSide.Buy, 0.01)
            if self.name == "run-2":
                raise ValueError("planted")
        async def on_order_update(self, trader, update):
            self.note("on_order_update")
        async def on_trade(self, trader, trade):
            self.note("on_trade")
            self.traded.set()

    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def one(name):
        RUN.set(name)
        strategy = Strategy(name)
        rt = await runtime.Runtime.connect(config, strategy)
        run = asyncio.ensure_future(rt.start())
        await asyncio.wait_for(strategy.traded.wait(), 60)
        run.cancel()
        try:
            await run
        except asyncio.CancelledError:
            pass

    async def main():
        for name in ("run-1", "run-2"):
            await asyncio.get_running_loop().create_task(one(name))
        print("RESULT", json.dumps({"seen": seen, "failures": failures}), flush=True)
    asyncio.run(main())
""")


def test_each_live_run_runs_its_handlers_and_logs_its_failures_in_the_context_that_started_it(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    code, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, script_text=TWO_LIVE_RUNS,
                                trading=lambda lines: any(line.startswith("RESULT ") for line in lines))
    result = json.loads(next(line for line in lines if line.startswith("RESULT ")).split(" ", 1)[1])
    for name in ("run-1", "run-2"):
        handlers = {handler for run, handler, _ in result["seen"] if run == name}
        assert {"on_init", "on_candle_closed", "on_order_update", "on_trade"} <= handlers, (result, err[-4000:])
    assert [call for call in result["seen"] if call[0] != call[2]] == [], result
    assert result["failures"] and set(result["failures"]) == {"run-2"}, (result, err[-4000:])
