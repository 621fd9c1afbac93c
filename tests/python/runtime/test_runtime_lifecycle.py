"""The life of a run seen from Python: overlapping and repeated start(), start() under every asyncio form,
cancelling start() (with the handler call in flight), Ctrl-C, and the interpreter exiting while a run is going on."""

import asyncio
import datetime as dt
import gc
import logging
import os
import types
import signal
import subprocess
import sys
import textwrap

import held_resources
import pytest

from kestrelon import models as m, runtime
from interruptible import interruptible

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
    # The first start's first step (it runs first) takes the guard; the second's fails there.
    first = asyncio.ensure_future(rt.start())
    with pytest.raises(Exception) as error:
        await asyncio.wait_for(rt.start(), 10)
    text = "This Runtime's run is already in progress: await the start() that runs it before starting it again"
    assert type(error.value) is Exception and str(error.value) == text
    assert not [r.getMessage() for r in caplog.records if text in r.getMessage()]  # raised, not logged as well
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

    # The guard is free again: a new start runs, and cancelling it before its first step, or after it but before
    # its run got going, stops it too.
    for steps in (0, 1):
        before = strategy.candles
        again = asyncio.ensure_future(rt.start())
        for _ in range(steps):
            await asyncio.sleep(0)
        again.cancel()
        with pytest.raises(asyncio.CancelledError):
            await asyncio.wait_for(again, 10)
        assert strategy.candles - before < 100


async def test_start_is_taken_by_every_asyncio_form(stand_ins, run_dir):
    strategy = Slow(0)
    rt = await runtime.Runtime.connect(config(5), strategy)
    start = rt.start()
    assert type(start) is types.CoroutineType and asyncio.iscoroutine(start)
    await asyncio.wait_for(start, 30)

    async def other():
        return "other"

    async def task_group():
        async with asyncio.TaskGroup() as group:
            group.create_task(rt.start())

    async def wait_beside_another_task():
        done, pending = await asyncio.wait([asyncio.ensure_future(rt.start()), asyncio.create_task(other())])
        assert not pending and sorted(map(str, (t.result() for t in done))) == ["None", "other"]

    async def as_completed():
        return [await each for each in asyncio.as_completed([rt.start()])]

    forms = {
        "create_task": lambda: asyncio.create_task(rt.start()),
        "TaskGroup": task_group,
        "ensure_future": lambda: asyncio.ensure_future(rt.start()),
        "wait": wait_beside_another_task,
        "gather": lambda: asyncio.gather(rt.start()),
        "shield": lambda: asyncio.shield(rt.start()),
        "as_completed": as_completed,
    }
    for name, form in forms.items():
        before = strategy.completed
        await asyncio.wait_for(form(), 30)
        assert strategy.completed == before + 1, name
    assert strategy.candles == 5 * (len(forms) + 1)

    # Of two starts as tasks the first one created runs; the other fails without disturbing it.
    first, second = asyncio.create_task(rt.start()), asyncio.create_task(rt.start())
    with pytest.raises(Exception, match="^This Runtime's run is already in progress"):
        await asyncio.wait_for(second, 10)
    await asyncio.wait_for(first, 30)
    assert strategy.completed == len(forms) + 2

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
    first, second = asyncio.ensure_future(rt.start()), asyncio.ensure_future(rt.start())
    await asyncio.sleep(0)  # both took their first step: the second has failed
    second.cancel()
    await asyncio.wait_for(first, 30)
    assert strategy.candles == 200 and strategy.completed == 1
    with pytest.raises(Exception, match="^This Runtime's run is already in progress"):
        second.result()


def test_a_start_never_awaited_holds_nothing(stand_ins, run_dir):
    """A forgotten `await`: Python's warning, and the loop closes with nothing of a run left: nothing in the directory
    until a run writes its records."""
    strategy = Slow(0)

    async def forgotten():
        rt = await runtime.Runtime.connect(config(5), strategy)
        with pytest.warns(RuntimeWarning, match="coroutine 'Runtime.start' was never awaited"):
            rt.start()
            gc.collect()
        return rt

    kept = asyncio.run(forgotten())
    assert strategy.candles == 0 and os.listdir(".") == []

    async def run_again():
        await asyncio.wait_for(kept.start(), 30)
        rt = await runtime.Runtime.connect(config(5), strategy)
        await asyncio.wait_for(rt.start(), 30)

    asyncio.run(run_again())
    names = sorted(os.listdir("."))
    assert strategy.completed == 2 and len(names) == 4, names  # the writers' lock, two runs' own files, the shared
    assert names[0] == ".performance.json.lock" and names[-1] == "performance.json", names


class Sleeping(Slow):
    """Its first candle's call sleeps until cancelled; one that swallows the cancellation goes on a while and
    then acts on its run, as a handler that tidies up does."""

    def __init__(self, swallow):
        super().__init__(0)
        self.swallow = swallow
        self.call = None
        self.ended = []  # what happened in the call, in order

    async def on_candle_closed(self, trader, key, symbol, history):
        if self.call is not None:
            return
        self.call = asyncio.current_task()
        self.first_candle.set()
        try:
            await asyncio.sleep(120)
        except asyncio.CancelledError:
            self.ended.append("cancelled")
            if not self.swallow:
                raise
            await asyncio.sleep(0.2)
            try:
                await trader.position(symbol)
            except Exception as error:
                self.ended.append(str(error))
        finally:
            self.ended.append("finally")


@pytest.mark.parametrize("swallow", [False, True], ids=["cancelled", "swallowed"])
@pytest.mark.parametrize("how", ["wait_for", "task.cancel"])
async def test_a_cancelled_start_ends_the_handler_call_first(stand_ins, run_dir, caplog, swallow, how):
    caplog.set_level(logging.DEBUG)
    strategy = Sleeping(swallow)
    rt = await runtime.Runtime.connect(config(30), strategy)
    if how == "wait_for":
        with pytest.raises(TimeoutError):  # long after the first candle's call began
            await asyncio.wait_for(rt.start(), 5.0)
    else:
        task = asyncio.create_task(rt.start())
        await asyncio.wait_for(strategy.first_candle.wait(), 20)
        task.cancel()
        with pytest.raises(asyncio.CancelledError):
            await asyncio.wait_for(task, 20)
    # The call was cancelled and had ended, its `finally` run, by the time start() raised.
    assert strategy.call.done()
    expected = ["cancelled", "Failed getting position: the run has ended", "finally"] if swallow else \
        ["cancelled", "finally"]
    assert strategy.ended == expected
    messages = [r.getMessage() for r in caplog.records]
    assert "The run was cancelled, shutting down..." in messages
    assert not [m for m in messages if "the run has ended" in m or "An error occurred while calling" in m], messages
    assert not [r for r in caplog.records if r.levelno >= logging.ERROR], messages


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
    # Ctrl-C while a handler awaits: its call is cancelled and has ended before KeyboardInterrupt comes out.
    "ctrl_c_in_a_handler": """
        class Waiting(Strategy):
            async def on_candle_closed(self, trader, key, symbol, history):
                print("first candle", flush=True)
                try:
                    await asyncio.sleep(120)
                finally:
                    print("handler ended", flush=True)
        async def run_waiting():
            rt = await runtime.Runtime.connect(CONFIG, Waiting())
            await rt.start()
        try:
            asyncio.run(run_waiting())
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

EXPECTED = {"ctrl_c": (3, "KeyboardInterrupt"), "ctrl_c_in_a_handler": (3, "handler ended\nKeyboardInterrupt"),
            "loop_closes": (0, "exiting"), "interpreter_exits": (0, "exiting"),
            "sys_exit_in_handler": (4, "first candle")}


@pytest.mark.parametrize("case", sorted(SCRIPTS))
def test_runs_end_cleanly_when_the_process_stops(stand_ins, tmp_path, case):
    script = tmp_path / f"{case}.py"
    script.write_text(PRELUDE + textwrap.dedent(SCRIPTS[case]))
    process = subprocess.Popen(interruptible([sys.executable, str(script)]), cwd=tmp_path, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, env=os.environ.copy())
    try:
        if case.startswith("ctrl_c"):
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


# However a run is stopped, nothing of it is left going once start() is over: no task of the module's (the calls the
# strategy's handlers started as tasks while they were being cancelled are refused at once, none answered after
# start()), and no outcome of a handler nobody retrieves (asyncio would report "HandlerTask exception was never
# retrieved" for the handler that raised the run's end). The loop's mailbox holds one item, so that every answer that
# travels it waits its turn into the loop and one left behind would show.
STOPPED_RUN_LEFTOVERS = textwrap.dedent("""
    import os
    os.environ["KESTRELON_LOOP_MAILBOX_CAPACITY"] = "1"
    import asyncio, datetime as dt, signal, sys
    from kestrelon import _testing, models as m, runtime
    UTC = dt.timezone.utc
    CONFIG = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                             False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                             end_time=dt.datetime(2024, 1, 2, tzinfo=UTC), data_count=3, initial_capital=1000.0,
                             api_key="key", api_secret="secret")
    STOPS = {"SIGINT": lambda main: os.kill(os.getpid(), signal.SIGINT),
             "SIGTERM": lambda main: os.kill(os.getpid(), signal.SIGTERM), "cancel": lambda main: main.cancel()}
    started = []

    class Tidying:
        # Its first candle's call waits until the run's end cancels it, then tidies up on the run: calls it starts
        # as tasks, and one it awaits, which raises out of the handler.
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, key, symbol, history):
            if started:
                return
            asyncio.get_running_loop().call_later(0.05, STOPS[sys.argv[1]], MAIN)
            try:
                await asyncio.sleep(120)
            finally:
                started.extend(asyncio.ensure_future(trader.position(symbol)) for _ in range(50))
                await trader.position(symbol)
        async def on_backtest_complete(self, trader): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, balance): pass
        async def on_active_order_interval(self, trader, orders): pass

    async def main():
        global MAIN
        MAIN = asyncio.current_task()
        rt = await runtime.Runtime.connect(CONFIG, Tidying())
        try:
            await rt.start()
        finally:
            print("left", _testing.live_tasks(), flush=True)
            ended = await asyncio.shield(asyncio.gather(*started, return_exceptions=True))
            print("calls", sorted({str(outcome) for outcome in ended}), flush=True)

    asyncio.run(main())
""")


@pytest.mark.parametrize("stop", ["SIGINT", "SIGTERM", "cancel"])
def test_a_stopped_run_leaves_no_task_and_no_unretrieved_failure(stand_ins, tmp_path, stop):
    script = tmp_path / "leftovers.py"
    script.write_text(STOPPED_RUN_LEFTOVERS)
    done = subprocess.run(interruptible([sys.executable, str(script), stop]), cwd=tmp_path, env=os.environ.copy(),
                          capture_output=True, text=True, timeout=120)
    assert "left []" in done.stdout, (done.stdout, done.stderr[-3000:])
    assert "calls ['Failed getting position: the run has ended']" in done.stdout, (done.stdout, done.stderr[-3000:])
    assert "never retrieved" not in done.stderr, done.stderr[-3000:]
    assert done.returncode == {"SIGINT": -signal.SIGINT, "SIGTERM": 143, "cancel": 1}[stop], done.stderr[-3000:]


# What a finished run leaves: ten runs whose Runtime is kept (as a notebook's Out[] keeps it) hold no more file
# descriptors or threads than the first, and each run's closing line is logged by the time start() returns; the
# client that looked the trading rules up while the run connected is closed, its thread joined, when connect()
# returns. In a process of its own, so that the count sees only its runs (the stand-ins' sockets stay in the test's
# process).
KEPT_RUNS = PRELUDE + held_resources.SOURCE + textwrap.dedent("""
    import logging

    class Quick(Strategy):
        async def on_candle_closed(self, trader, key, symbol, history): pass

    records = []
    logging.getLogger("kestrelon").addHandler(type("Keep", (logging.Handler,), {"emit": lambda self, r: records.append(r)})())
    logging.getLogger("kestrelon.runtime").setLevel(logging.INFO)
    QUICK = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                            False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                            end_time=dt.datetime(2024, 1, 1, 1, tzinfo=UTC), data_count=3, initial_capital=1000.0,
                            api_key="key", api_secret="secret")
    CLOSED = (logging.INFO, "Strategy request channel closed, shutting down...")  # a run that reached its end

    async def kept_runs():
        kept, levels = [], []
        for _ in range(10):
            rt = await runtime.Runtime.connect(QUICK, Quick())
            assert when(transport_threads, 0) == 0, transport_threads()
            records.clear()
            await rt.start()
            assert CLOSED in [(r.levelno, r.getMessage()) for r in records], [r.getMessage() for r in records]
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
