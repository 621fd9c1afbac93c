"""The life of a run seen from Python: overlapping and repeated start(), cancelling start(), Ctrl-C, and the
interpreter exiting while a run is going on."""

import asyncio
import datetime as dt
import logging
import os
import signal
import subprocess
import sys
import textwrap

import held_resources
import pytest

from kestrelon import models as m, runtime

UTC = dt.timezone.utc
TOPIC = "candles-1m-BTC/USDT-bybit_linear"


def config(minutes):
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                           start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                           end_time=dt.datetime(2024, 1, 1, tzinfo=UTC) + dt.timedelta(minutes=minutes),
                           data_count=3, initial_capital=1000.0, api_key="key", api_secret="secret")


class Slow:
    """A strategy that takes `pause` seconds per candle, so a run lasts long enough to be interrupted."""

    def __init__(self, pause):
        self.pause = pause
        self.candles = 0
        self.completed = 0
        self.first_candle = asyncio.Event()

    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, key, symbol, history):
        self.candles += 1
        self.first_candle.set()
        await asyncio.sleep(self.pause)

    async def on_backtest_complete(self, trader):
        self.completed += 1

    async def on_order_update(self, trader, update):
        pass

    async def on_trade(self, trader, trade):
        pass

    async def on_market_update(self, trader, equity, available_balance):
        pass

    async def on_active_order_interval(self, trader, orders):
        pass


async def test_second_start_while_running_fails_and_the_guard_is_free_afterwards(stand_ins, run_dir, caplog):
    caplog.set_level(logging.ERROR)
    strategy = Slow(0.01)
    rt = await runtime.Runtime.connect(config(30), strategy)
    first, second = rt.start(), rt.start()
    with pytest.raises(Exception) as error:
        await asyncio.wait_for(second, 10)
    text = "This Runtime's run is already in progress: await the start() that runs it before starting it again"
    assert type(error.value) is Exception and str(error.value) == text
    assert "Exception: " + text in [r.getMessage() for r in caplog.records if r.name == "kestrelon.utils"]
    await asyncio.wait_for(first, 30)  # the running start was not disturbed
    assert strategy.candles == 30 and strategy.completed == 1

    # After the run ended, a further start takes the guard and runs again.
    os.remove("performance.json")
    await asyncio.wait_for(rt.start(), 30)
    assert strategy.completed == 2 and os.path.exists("performance.json")


async def test_cancelling_start_stops_the_run(stand_ins, run_dir, caplog):
    caplog.set_level(logging.INFO)
    strategy = Slow(0.05)
    rt = await runtime.Runtime.connect(config(600), strategy)
    running = asyncio.ensure_future(rt.start())
    await asyncio.wait_for(strategy.first_candle.wait(), 20)
    running.cancel()
    with pytest.raises(asyncio.CancelledError):
        await asyncio.wait_for(running, 10)
    assert running.cancelled()
    seen = strategy.candles
    assert seen < 600 and strategy.completed == 0 and not os.path.exists("performance.json")
    # No signal came: the line says the run was cancelled.
    lines = [(r.name, r.levelno, r.getMessage()) for r in caplog.records]
    assert ("kestrelon.runtime", logging.WARNING, "The run was cancelled, shutting down...") in lines
    assert not [line for line in lines if line[2] == "Received SIGINT, shutting down..."]
    await asyncio.sleep(0.3)
    assert strategy.candles <= seen + 1  # nothing more is replayed once the run has ended

    # The guard is free again: a new start runs, and cancelling it before its run got going stops it too.
    before = strategy.candles
    again = rt.start()
    again.cancel()
    with pytest.raises(asyncio.CancelledError):
        await asyncio.wait_for(again, 10)
    assert strategy.candles - before < 100


async def test_start_is_taken_by_create_task_gather_and_wait_for(stand_ins, run_dir):
    strategy = Slow(0)
    rt = await runtime.Runtime.connect(config(5), strategy)
    assert await asyncio.wait_for(asyncio.create_task(rt.start()), 30) is None
    async with asyncio.TaskGroup() as group:
        group.create_task(rt.start())
    assert await asyncio.wait_for(asyncio.gather(rt.start()), 30) == [None]
    first, second = asyncio.create_task(rt.start()), asyncio.create_task(rt.start())
    with pytest.raises(Exception, match="^This Runtime's run is already in progress"):
        await asyncio.wait_for(second, 10)
    await asyncio.wait_for(first, 30)
    assert strategy.candles == 20 and strategy.completed == 4

    # Cancelling the task stops the run, whether the task had begun waiting or not; it ends once the run has.
    slow = Slow(0.05)
    rt = await runtime.Runtime.connect(config(600), slow)
    for waited in (True, False):
        task = asyncio.create_task(rt.start())
        if waited:
            await asyncio.wait_for(slow.first_candle.wait(), 20)
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await asyncio.wait_for(task, 10)
        assert task.cancelled()
    assert slow.candles < 600 and slow.completed == 0


async def test_cancelling_a_start_that_failed_leaves_the_run_alone(stand_ins, run_dir):
    strategy = Slow(0.001)
    rt = await runtime.Runtime.connect(config(200), strategy)
    first, second = rt.start(), rt.start()
    second.cancel()
    await asyncio.wait_for(first, 30)
    assert strategy.candles == 200 and strategy.completed == 1


# --- in a separate interpreter --------------------------------------------------------------------------

PRELUDE = textwrap.dedent("""
    import asyncio, datetime as dt, sys, threading
    from kestrelon import models as m, runtime
    UTC = dt.timezone.utc
    CONFIG = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                             False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                             end_time=dt.datetime(2024, 1, 2, tzinfo=UTC), data_count=3, initial_capital=1000.0,
                             api_key="key", api_secret="secret")
    first_candle = threading.Event()

    class Strategy:
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, key, symbol, history):
            if not first_candle.is_set():
                first_candle.set()
                print("first candle", flush=True)
            await asyncio.sleep(0.02)
        async def on_backtest_complete(self, trader): print("completed", flush=True)
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, balance): pass
        async def on_active_order_interval(self, trader, orders): pass

    async def run():
        rt = await runtime.Runtime.connect(CONFIG, Strategy())
        await rt.start()
""")

SCRIPTS = {
    # Ctrl-C: asyncio.run cancels the main task, whose start() stops the run; KeyboardInterrupt comes out.
    "ctrl_c": """
        try:
            asyncio.run(run())
        except KeyboardInterrupt:
            print("KeyboardInterrupt", flush=True)
            sys.exit(3)
    """,
    # The main coroutine returns while start() runs as a task: asyncio.run cancels it on the way out.
    "loop_closes": """
        async def main():
            task = asyncio.ensure_future(run())
            while not first_candle.is_set():
                await asyncio.sleep(0.01)
        asyncio.run(main())
        print("exiting", flush=True)
    """,
    # The run's loop lives in a daemon thread; the main thread ends and the interpreter finalises mid-run.
    "interpreter_exits": """
        threading.Thread(target=lambda: asyncio.run(run()), daemon=True).start()
        first_candle.wait(30)
        print("exiting", flush=True)
    """,
    # sys.exit inside a handler: SystemExit ends the loop's run; the interpreter exits with its code.
    "sys_exit_in_handler": """
        class Exiting(Strategy):
            async def on_candle_closed(self, trader, key, symbol, history):
                print("first candle", flush=True)
                sys.exit(4)
        async def run_exiting():
            rt = await runtime.Runtime.connect(CONFIG, Exiting())
            await rt.start()
        asyncio.run(run_exiting())
    """,
}

EXPECTED = {"ctrl_c": (3, "KeyboardInterrupt"), "loop_closes": (0, "exiting"), "interpreter_exits": (0, "exiting"),
            "sys_exit_in_handler": (4, "first candle")}


@pytest.mark.parametrize("case", sorted(SCRIPTS))
def test_runs_end_cleanly_when_the_process_stops(stand_ins, tmp_path, case):
    script = tmp_path / f"{case}.py"
    script.write_text(PRELUDE + textwrap.dedent(SCRIPTS[case]))
    process = subprocess.Popen([sys.executable, str(script)], cwd=tmp_path, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=os.environ.copy())
    try:
        if case == "ctrl_c":
            line = process.stdout.readline()
            assert line == "first candle\n", process.stderr.read() if not line else line
            process.send_signal(signal.SIGINT)
        stdout, stderr = process.communicate(timeout=30)
    except BaseException:
        process.kill()
        process.communicate()
        raise
    code, last_line = EXPECTED[case]
    assert process.returncode == code, stderr
    assert last_line in stdout, (stdout, stderr)
    assert "completed" not in stdout
    assert "Fatal Python error" not in stderr and "Segmentation" not in stderr


# What a finished run leaves: ten runs whose Runtime is kept (as a notebook's Out[] keeps it) hold no more file
# descriptors or threads than the first, and each run's closing WARNING is logged by the time start() returns; the
# client that looked the trading rules up while the run connected is closed, its thread joined, when connect()
# returns. In a process of its own, so that the count sees only its runs (the stand-ins' sockets stay in the test's
# process).
KEPT_RUNS = PRELUDE + held_resources.SOURCE + textwrap.dedent("""
    import logging

    class Quick(Strategy):
        async def on_candle_closed(self, trader, key, symbol, history): pass

    records = []
    logging.getLogger("kestrelon").addHandler(type("Keep", (logging.Handler,), {"emit": lambda self, r: records.append(r)})())
    QUICK = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                            False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                            end_time=dt.datetime(2024, 1, 1, 1, tzinfo=UTC), data_count=3, initial_capital=1000.0,
                            api_key="key", api_secret="secret")
    WARNING = (logging.WARNING, "Strategy request channel closed, shutting down...")

    async def kept_runs():
        kept, levels = [], []
        for _ in range(10):
            rt = await runtime.Runtime.connect(QUICK, Quick())
            assert when(transport_threads, 0) == 0, transport_threads()
            records.clear()
            await rt.start()
            assert WARNING in [(r.levelno, r.getMessage()) for r in records], [r.getMessage() for r in records]
            kept.append(rt)
            when(transport_threads, 0)
            levels.append(when(held, levels[0]) if levels else held())
        print("levels", levels, flush=True)
        assert levels == levels[:1] * 10, levels

    asyncio.run(kept_runs())
    print("kept", flush=True)
""")


def test_a_kept_runtime_holds_no_thread_or_descriptor(stand_ins, tmp_path):
    script = tmp_path / "kept_runs.py"
    script.write_text(KEPT_RUNS)
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=os.environ.copy(), capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0 and "kept" in done.stdout, (done.stdout, done.stderr[-3000:])
