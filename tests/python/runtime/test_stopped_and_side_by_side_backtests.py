"""A backtest stopped by a signal is never a success and keeps its finished passes, and a SIGTERM raises SystemExit(143)
once the run has ended (a second one at once, as one during `connect`); backtests side by side in one
working directory keep each other's records. Each case runs in a fresh interpreter on generated candles, with a
time limit that fails the test instead of hanging it."""

import fcntl
import glob
import json
import os
import re
import signal
import subprocess
import sys
import textwrap
import time

import pytest
from interruptible import interruptible

PRELUDE = textwrap.dedent("""
    import asyncio, datetime as dt, logging, multiprocessing, sys
    from kestrelon import _testing, models as m, runtime

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr, format="%(levelname)s %(name)s %(message)s")
    _testing.use_test_services(200)
    UTC = dt.timezone.utc

    def config(capital=1000.0, name="default_permutation"):
        return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [],
                               ["candles-1m-BTC/USDT-bybit_linear"], False, 1,
                               start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                               end_time=dt.datetime(2024, 1, 1, tzinfo=UTC) + dt.timedelta(hours=3, minutes=20),
                               data_count=3, initial_capital=capital, permutation_id=name)

    class Strategy:
        # Buys on every twentieth candle; `complete` is awaited at the end of each pass.
        def __init__(self, pause_in=None, complete=None):
            self.passes, self.candles, self.pause_in, self.complete = 0, 0, pause_in, complete
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            self.candles += 1
            if self.candles % 20 == 0: await trader.open(symbol, m.OrderSide.Buy, 0.01)
            if self.passes + 1 == self.pause_in:
                if self.candles == 1: print("stop me", flush=True)
                await asyncio.sleep(0.05)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader):
            self.passes, self.candles = self.passes + 1, 0
            if self.complete: await self.complete(self, trader)

    async def backtest(strategy, capital=1000.0, name="default_permutation"):
        rt = await runtime.Runtime.connect(config(capital, name), strategy)
        await rt.start()
    """)

# Sets one after another, each in a directory of its own, skipping those that fail (`except Exception`) as a sweep
# does. The second goes on pass after pass; the signal comes in its pass `sys.argv[1]`, which is slowed down.
SWEEP = PRELUDE + textwrap.dedent("""
    import atexit, os
    atexit.register(lambda: print("atexit ran", flush=True))
    async def next_pass(strategy, trader):
        await trader.continue_permutations(f"pass-{strategy.passes + 1}", {"n": strategy.passes})
    async def sweep():
        try:
            for number in (1, 2, 3):
                os.makedirs(f"set-{number}")
                os.chdir(f"set-{number}")
                try:
                    if number == 2:
                        await backtest(Strategy(pause_in=int(sys.argv[1]), complete=next_pass))
                    else:
                        await backtest(Strategy())
                    print(f"set {number} done", flush=True)
                except Exception as error:
                    print(f"set {number} failed: {error}", flush=True)
                os.chdir("..")
        finally:
            print("finally ran", flush=True)
    asyncio.run(sweep())
    print("sweep returned", flush=True)
    """)

STOPS = {
    "SIGTERM in the first pass": (signal.SIGTERM, 1),
    "SIGTERM after three finished passes": (signal.SIGTERM, 4),
    "Ctrl-C after three finished passes": (signal.SIGINT, 4),
}


def run_script(tmp_path, text, *args, until_line=None, then=None, when=None, prefix=()):
    """Runs the script (behind the command `prefix`, when given); with `until_line`, `then(process)` once it has
    printed that line; with `when`, once `when(process)` has returned. The exit status, what it printed and what it
    logged (less what `when` read of it)."""
    script = tmp_path / "script.py"
    script.write_text(text)
    # A session of its own, so that a hung run and its children all go at the time limit.
    process = subprocess.Popen(interruptible([*prefix, sys.executable, str(script), *map(str, args)]), cwd=tmp_path,
                               env=dict(os.environ), text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    printed = []
    try:
        if until_line is not None:
            while not printed or printed[-1] != until_line:
                line = process.stdout.readline()
                assert line, f"the script ended before printing {until_line!r}: {printed}"
                printed.append(line.strip())
            then(process)
        if when is not None:
            when(process)
            then(process)
        stdout, stderr = process.communicate(timeout=180)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        stdout, stderr = process.communicate()
        pytest.fail(f"no end after 180 s\n{stdout}\n{stderr[-3000:]}")
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
    return process.returncode, "\n".join(printed + [stdout]), stderr


@pytest.mark.parametrize("case", STOPS)
def test_a_stopped_backtest_keeps_its_finished_passes_and_no_code_around_it_goes_on(tmp_path, case):
    signum, pass_stopped = STOPS[case]
    returncode, stdout, stderr = run_script(tmp_path, SWEEP, pass_stopped, until_line="stop me",
                                            then=lambda process: process.send_signal(signum))
    assert "set 1 done" in stdout
    # Neither a SIGTERM nor a Ctrl-C is a set that failed: the sweep does not go on.
    assert "set 2" not in stdout and "set 3" not in stdout and "sweep returned" not in stdout, stdout
    assert "Fatal Python error" not in stderr
    # The script's own code unwinds: its `finally:` and its `atexit` handler run.
    assert "finally ran" in stdout and "atexit ran" in stdout, stdout
    if signum == signal.SIGTERM:
        # start() raised SystemExit(143), which `except Exception` does not take.
        assert returncode == 128 + signal.SIGTERM, (returncode, stderr[-3000:])
        assert "WARNING kestrelon.runtime Received SIGTERM, shutting down..." in stderr, stderr[-3000:]
        assert "Traceback" not in stderr, stderr[-3000:]
    else:
        assert returncode != 0 and "KeyboardInterrupt" in stderr, stderr[-3000:]
    finished = pass_stopped - 1
    performance = tmp_path / "set-2" / "performance.json"
    if not finished:
        assert not performance.exists()
        assert "finished pass(es)" not in stderr
        return
    records = json.loads(performance.read_text())
    assert [r["id"] for r in records] == ["default_permutation", "pass-2", "pass-3"]
    assert all(r["trades"]["BTC/USDT"] for r in records)
    # Named by the run's own file, which holds them whatever other runs do to performance.json.
    own = re.search(rf"WARNING kestrelon.runtime \[Runtime\] The backtest failed after {finished} finished pass\(es\): "
                    r"(performance-[^ ]+\.json) holds their records", stderr)
    assert own, stderr[-3000:]
    assert json.loads((tmp_path / "set-2" / own.group(1)).read_text()) == records


def pid_namespace_prefix():
    """A command that runs the one after it as PID 1 of a PID namespace of its own (as a container without an init
    runs its process), as this machine allows it: as root, or as the root of a user namespace of its own."""
    for prefix in (["unshare", "--pid", "--fork"], ["unshare", "--user", "--map-root-user", "--pid", "--fork"]):
        try:
            tried = subprocess.run([*prefix, sys.executable, "-c", "import os; print(os.getpid())"],
                                   capture_output=True, text=True, timeout=30)
        except FileNotFoundError:
            break
        if tried.returncode == 0 and tried.stdout.strip() == "1":
            return prefix
    pytest.skip("this machine makes no PID namespace (unshare is missing or not permitted)")


def child_of(process):
    """The process id, as this namespace sees it, of the one child of `process` (the namespace's PID 1)."""
    path = f"/proc/{process.pid}/task/{process.pid}/children"
    children = []

    def started():
        with open(path) as file:
            children[:] = file.read().split()
        return children

    wait_for(started, f"child of {process.pid}", limit=30)
    return int(children[0])


def test_a_sweep_running_as_pid_1_ends_with_status_143_on_sigterm_and_runs_no_further_set(tmp_path):
    # The kernel drops a signal whose action is the default for PID 1 of a namespace: the process must end itself.
    prefix = pid_namespace_prefix()
    returncode, stdout, stderr = run_script(tmp_path, SWEEP, 4, until_line="stop me", prefix=prefix,
                                            then=lambda process: os.kill(child_of(process), signal.SIGTERM))
    assert "set 1 done" in stdout
    assert "set 2" not in stdout and "set 3" not in stdout and "sweep returned" not in stdout, stdout
    assert returncode == 128 + signal.SIGTERM, (returncode, stderr[-3000:])
    assert "finally ran" in stdout and "atexit ran" in stdout, stdout
    assert "WARNING kestrelon.runtime Received SIGTERM, shutting down..." in stderr, stderr[-3000:]
    records = json.loads((tmp_path / "set-2" / "performance.json").read_text())
    assert [r["id"] for r in records] == ["default_permutation", "pass-2", "pass-3"]


# A handler that does not let go (a blocking sleep): the first SIGTERM stops the run, which waits for the handler; a
# second one raises SystemExit(143) where the handler stands, as a second Ctrl-C raises KeyboardInterrupt.
# What a script's own code does as it unwinds: `unwinding(awaitable)` prints "failed <error>" for an Exception, then
# "finally ran"; "atexit ran" is printed as the process exits.
UNWINDING = textwrap.dedent("""
    import atexit
    atexit.register(lambda: print("atexit ran", flush=True))
    async def unwinding(awaitable):
        try:
            await awaitable
        except Exception as error:
            print("failed", error, flush=True)
        finally:
            print("finally ran", flush=True)
    """)

BLOCKED_HANDLER = PRELUDE + UNWINDING + textwrap.dedent("""
    import time
    class Blocking(Strategy):
        async def on_candle_closed(self, trader, topic, symbol, data):
            print("blocking", flush=True)
            time.sleep(120)
            print("slept", flush=True)
    asyncio.run(unwinding(backtest(Blocking())))
    """)


def sigterm_until_it_ends(process, target):
    """Sends SIGTERM to `target` again and again until `process` ends, for at most a minute: where nothing tells
    when the first was taken, each one after it is a second SIGTERM."""
    deadline = time.monotonic() + 60
    while process.poll() is None and time.monotonic() < deadline:
        try:
            os.kill(target, signal.SIGTERM)
        except ProcessLookupError:
            break
        try:
            process.wait(timeout=0.2)
        except subprocess.TimeoutExpired:
            pass


@pytest.mark.parametrize("pid_1", [False, True], ids=["a process", "PID 1"])
def test_a_second_sigterm_ends_a_handler_that_does_not_let_go(tmp_path, pid_1):
    prefix = pid_namespace_prefix() if pid_1 else ()

    def signalled(process):
        return child_of(process) if pid_1 else process.pid

    def again_until_it_ends(process):
        # The blocked handler holds back the run's lines, so nothing tells when the first SIGTERM was taken.
        sigterm_until_it_ends(process, signalled(process))

    returncode, stdout, stderr = run_script(tmp_path, BLOCKED_HANDLER, until_line="blocking", prefix=prefix,
                                            then=again_until_it_ends)
    assert returncode == 128 + signal.SIGTERM, (returncode, stdout, stderr[-3000:])
    assert "slept" not in stdout and "failed" not in stdout, stdout
    assert "finally ran" in stdout and "atexit ran" in stdout, stdout
    assert "Fatal Python error" not in stderr
    # The SystemExit the handler's task ended with went on to the process: nothing says it was never retrieved.
    assert "never retrieved" not in stderr and "Traceback" not in stderr, stderr[-3000:]


# A handler printing a line per candle, and the module logging at INFO, into one pipe that nobody reads: once it is
# full every write blocks. The first candle's handler leaves a file to say the run is going.
FULL_PIPE = PRELUDE + textwrap.dedent("""
    import pathlib
    logging.getLogger("kestrelon").setLevel(logging.INFO)
    _testing.use_test_services(100000)
    class Printing(Strategy):
        async def on_candle_closed(self, trader, topic, symbol, data):
            pathlib.Path("going").touch()
            print("candle", data[topic][-1]["start"], "-" * 200, flush=True)
    async def long_backtest():
        config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [],
                                 ["candles-1m-BTC/USDT-bybit_linear"], False, 1,
                                 start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                                 end_time=dt.datetime(2024, 3, 1, tzinfo=UTC), data_count=3, initial_capital=1000.0)
        rt = await runtime.Runtime.connect(config, Printing())
        await rt.start()
    asyncio.run(long_backtest())
    """)


def test_two_sigterms_end_a_run_that_writes_into_a_full_pipe(tmp_path):
    script = tmp_path / "script.py"
    script.write_text(FULL_PIPE)
    read_end, write_end = os.pipe()  # never read
    try:
        process = subprocess.Popen(interruptible([sys.executable, str(script)]), cwd=tmp_path,
                                   env=dict(os.environ), stdout=write_end, stderr=write_end, start_new_session=True)
        try:
            wait_for(lambda: (tmp_path / "going").exists() or process.poll() is not None, "the run's first candle",
                     limit=60)
            # Nothing the run says can be read.
            sigterm_until_it_ends(process, process.pid)
            returncode = process.wait(timeout=5)
        finally:
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
    finally:
        os.close(read_end)
        os.close(write_end)
    # Ended with SIGTERM's status: by the module, or by the signal itself where the run had ended before the second
    # one came (Python's default is back between runs).
    assert returncode in (128 + signal.SIGTERM, -signal.SIGTERM), returncode


# A call of the module that waits (here Runtime.connect, its exchange taking the connection and never answering):
# a SIGTERM ends the wait with SystemExit(143), PID 1 included, for which the kernel would drop a signal left to its
# default action (the wait would run to its time limit and the script exit 0).
HANGING_CONNECT = PRELUDE + UNWINDING + textwrap.dedent("""
    live = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [],
                           ["candles-1m-BTC/USDT-bybit_linear"], False, 1, api_key="key", api_secret="secret",
                           exchange_keys=sys.argv[1], data_count=3)
    async def connected():
        await runtime.Runtime.connect(live, Strategy())
        print("connected", flush=True)
    asyncio.run(unwinding(connected()))
    """)


@pytest.mark.parametrize("pid_1", [False, True], ids=["a process", "PID 1"])
def test_a_sigterm_while_connect_waits_ends_the_wait(tmp_path, pid_1, monkeypatch):
    import socket
    import threading

    prefix = pid_namespace_prefix() if pid_1 else ()
    keys = tmp_path / "keys.json"
    keys.write_text(json.dumps([{"exchange": "bybit_linear", "api_key": "k", "api_secret": "s",
                                 "environment": "testnet"}]))
    keys.chmod(0o600)
    listener = socket.create_server(("127.0.0.1", 0))
    held, accepted = [], threading.Event()

    def hold():  # takes every connection and never answers
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            held.append(connection)
            accepted.set()

    threading.Thread(target=hold, daemon=True).start()
    port = listener.getsockname()[1]
    monkeypatch.setenv("KESTRELON_ENDPOINT_OVERRIDES", f"https://api-testnet.bybit.com=https://127.0.0.1:{port}")
    try:
        returncode, stdout, stderr = run_script(
            tmp_path, HANGING_CONNECT, str(keys), prefix=prefix,
            when=lambda process: wait_for(accepted.is_set, "the connection of connect's request", limit=30),
            then=lambda process: os.kill(child_of(process) if pid_1 else process.pid, signal.SIGTERM))
    finally:
        listener.close()
        for connection in held:
            connection.close()
    assert returncode == 128 + signal.SIGTERM, (returncode, stdout, stderr[-3000:])
    assert "connected" not in stdout and "failed" not in stdout, stdout
    assert "finally ran" in stdout and "atexit ran" in stdout, stdout
    assert "Fatal Python error" not in stderr


# A SIGTERM handler of the process's own keeps the signal: the run goes on to its end, and so does the process.
OWN_SIGTERM_HANDLER = PRELUDE + textwrap.dedent("""
    import os, signal
    signal.signal(signal.SIGTERM, lambda *_: print("own handler", flush=True))
    async def told(strategy, trader):
        if strategy.passes == 1:
            os.kill(os.getpid(), signal.SIGTERM)
            await asyncio.sleep(0.1)
    asyncio.run(backtest(Strategy(complete=told)))
    print("start returned", flush=True)
    """)


def test_a_sigterm_handler_of_the_process_keeps_the_signal(tmp_path):
    returncode, stdout, stderr = run_script(tmp_path, OWN_SIGTERM_HANDLER)
    assert returncode == 0, stderr[-3000:]
    assert stdout.split() == ["own", "handler", "start", "returned"], stdout
    assert "Received SIGTERM" not in stderr
    assert json.loads((tmp_path / "performance.json").read_text())[0]["trades"]["BTC/USDT"]


# A replay of many candles, its handlers either finishing at once or each waiting a moment; Ctrl-C twice in quick
# succession once it is under way.
LONG_REPLAY = textwrap.dedent("""
    import asyncio, datetime as dt, sys
    from kestrelon import _testing, models as m, runtime
    MINUTES = 300_000
    _testing.use_test_services(MINUTES)
    UTC = dt.timezone.utc
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                             False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                             end_time=dt.datetime(2024, 1, 1, tzinfo=UTC) + dt.timedelta(minutes=MINUTES),
                             data_count=3, initial_capital=1000.0)
    waits = sys.argv[1] == "waiting"
    class Strategy:
        candles = 0
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            Strategy.candles += 1
            if Strategy.candles == 1000: print("under way", flush=True)
            if waits: await asyncio.sleep(0)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass
    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        await rt.start()
    asyncio.run(main())
    """)


@pytest.mark.parametrize("handlers", ["finishing at once", "waiting"])
def test_a_second_ctrl_c_ends_a_replay_at_once(tmp_path, handlers):
    sent = []

    def press_twice(process):
        sent.append(time.monotonic())
        process.send_signal(signal.SIGINT)
        time.sleep(0.01)
        process.send_signal(signal.SIGINT)

    returncode, stdout, stderr = run_script(tmp_path, LONG_REPLAY, handlers.split()[0], until_line="under way",
                                            then=press_twice)
    took = time.monotonic() - sent[0]
    assert returncode != 0 and "KeyboardInterrupt" in stderr, stderr[-3000:]
    assert "Fatal Python error" not in stderr
    # What waited for the handler time limit (60 s) there must not: a generous bound for a busy machine.
    assert took < 20, (took, stderr[-3000:])


# A handler that does not let go (a blocking sleep), in its first step or a later one; Ctrl-C twice once it is stuck.
HUNG_HANDLER = PRELUDE + textwrap.dedent("""
    import time
    class Hung(Strategy):
        async def on_candle_closed(self, trader, topic, symbol, data):
            self.candles += 1
            if self.candles == 5:
                if sys.argv[1] == "later": await asyncio.sleep(0)
                print("stuck", flush=True)
                time.sleep(600)
    asyncio.run(backtest(Hung()))
    """)


@pytest.mark.parametrize("step", ["first", "later"])
def test_a_second_ctrl_c_against_a_hung_handler_ends_the_run_with_its_interrupt_alone(tmp_path, step):
    def press_twice(process):
        process.send_signal(signal.SIGINT)
        time.sleep(0.3)
        process.send_signal(signal.SIGINT)

    returncode, stdout, stderr = run_script(tmp_path, HUNG_HANDLER, step, until_line="stuck", then=press_twice)
    assert returncode != 0 and stderr.rstrip().endswith("KeyboardInterrupt"), stderr[-3000:]
    # The interrupt ends the handler's task and goes on from the loop: no task left with it unretrieved, no handler
    # failure said beside it.
    assert "never retrieved" not in stderr, stderr[-3000:]
    assert not [line for line in stderr.splitlines() if line.startswith("ERROR")], stderr[-3000:]


SIDE_BY_SIDE = {
    "one run alone": """
        asyncio.run(backtest(Strategy()))
    """,
    # As in a notebook: two backtests awaited together in one loop, each waiting at its end for the other.
    "two runs in one loop": """
        async def both():
            arrived, met = [], asyncio.Event()
            async def meet(strategy, trader):
                arrived.append(strategy)
                if len(arrived) == 2: met.set()
                await asyncio.wait_for(met.wait(), 60)
            await asyncio.gather(backtest(Strategy(complete=meet), 1000.0), backtest(Strategy(complete=meet), 2000.0))
        asyncio.run(both())
    """,
    # A Pool's workers in one directory, each waiting at its end until the other has got there too.
    "two Pool workers": """
        def work(capital):
            async def meet(strategy, trader):
                BARRIER.wait(60)
            asyncio.run(backtest(Strategy(complete=meet), capital))
            return capital
        if __name__ == "__main__":
            context = multiprocessing.get_context("fork")
            BARRIER = context.Barrier(2)
            with context.Pool(2) as pool:
                assert sorted(pool.map(work, [1000.0, 2000.0])) == [1000.0, 2000.0]
    """,
}


def records_files(directory):
    """The records files of a directory by name, each file's records, and the names of the run's own files."""
    files = {p.name: json.loads(p.read_text()) for p in directory.glob("performance*.json")}
    return files, sorted(name for name in files if name != "performance.json")


def assert_no_hidden_file_left(directory):
    """No temporary outlives its writer (the writers' lock stays)."""
    assert not [p.name for p in directory.iterdir()
                if p.name.startswith(".performance") and p.name != ".performance.json.lock"]


@pytest.mark.parametrize("case", SIDE_BY_SIDE)
def test_backtests_side_by_side_keep_each_others_records(tmp_path, case):
    returncode, stdout, stderr = run_script(tmp_path, PRELUDE + textwrap.dedent(SIDE_BY_SIDE[case]))
    assert returncode == 0, stderr[-3000:]
    files, own_files = records_files(tmp_path)
    # Every run has its records in a file of its own; performance.json is a copy of the last one's.
    capitals = sorted(files[name][0]["initial_capital"] for name in own_files)
    assert capitals == ([1000.0] if case == "one run alone" else [1000.0, 2000.0]), (files, stderr[-3000:])
    assert all(name.startswith("performance-") and len(files[name]) == 1 for name in own_files), own_files
    shared = (tmp_path / "performance.json").read_bytes()
    assert [name for name in own_files if (tmp_path / name).read_bytes() == shared], own_files
    assert "WARNING" not in stderr, stderr
    assert_no_hidden_file_left(tmp_path)


# Rounds of a Pool of 8 in one directory, as a sweep runs them; in each round the workers end together (a barrier at
# their end). After each round performance.json is that round's record (the last of its runs to end), never an
# earlier round's.
POOL_ROUNDS = PRELUDE + textwrap.dedent("""
    import json
    def work(capital):
        async def meet(strategy, trader):
            BARRIER.wait(60)
        asyncio.run(backtest(Strategy(complete=meet), capital))
        return capital
    if __name__ == "__main__":
        context = multiprocessing.get_context("fork")
        BARRIER = context.Barrier(8)
        with context.Pool(8) as pool:
            for round in range(5):
                capitals = [1000.0 * (round + 1) + worker for worker in range(8)]
                assert sorted(pool.map(work, capitals)) == capitals
                with open("performance.json") as file:
                    print("round", round, json.load(file)[0]["initial_capital"] in capitals, flush=True)
    """)


def test_after_rounds_of_a_pool_performance_json_is_the_last_rounds(tmp_path):
    returncode, stdout, stderr = run_script(tmp_path, POOL_ROUNDS)
    assert returncode == 0, stderr[-3000:]
    assert [line for line in stdout.splitlines() if line.startswith("round")] == [
        f"round {round} True" for round in range(5)], (stdout, stderr[-3000:])
    # Every run kept its records in its own file: 40 runs, 40 capitals.
    files, own_files = records_files(tmp_path)
    assert sorted(files[name][0]["initial_capital"] for name in own_files) == sorted(
        1000.0 * (round + 1) + worker for round in range(5) for worker in range(8))
    assert_no_hidden_file_left(tmp_path)


# A sweep of 24 sets through a Pool of 4 in one directory, round after round, as researchers run it: the sets end
# in whatever order the workers take them, alone or beside others. After each round, every set of it has its record
# in a file of the folder.
POOL_SWEEP = PRELUDE + textwrap.dedent("""
    import glob, json
    def work(name):
        asyncio.run(backtest(Strategy(), name=name))
        return name
    if __name__ == "__main__":
        context = multiprocessing.get_context(sys.argv[1])
        with context.Pool(4) as pool:
            for round in range(3):
                names = [f"round{round}-set{i}" for i in range(24)]
                assert sorted(pool.map(work, names)) == sorted(names)
                kept = {record["id"] for file in glob.glob("performance*.json") for record in json.load(open(file))}
                print("round", round, "missing", sorted(set(names) - kept), flush=True)
    """)


@pytest.mark.parametrize("start_method", ["spawn", "fork"])
def test_a_pool_sweep_in_one_folder_keeps_every_sets_records(tmp_path, start_method):
    returncode, stdout, stderr = run_script(tmp_path, POOL_SWEEP, start_method)
    assert returncode == 0, stderr[-3000:]
    assert [line for line in stdout.splitlines() if line.startswith("round")] == [
        f"round {round} missing []" for round in range(3)], (stdout, stderr[-3000:])
    files, own_files = records_files(tmp_path)
    # Each set once among the runs' own files; performance.json is a copy of one of them.
    assert sorted(files[name][0]["id"] for name in own_files) == sorted(
        f"round{round}-set{i}" for round in range(3) for i in range(24))
    assert files["performance.json"][0]["id"].startswith("round2-")
    assert_no_hidden_file_left(tmp_path)


# One run of a three-process sequence: `name` is its record's id; with "wait", it prints "waiting" at the end of its
# pass and goes on once a line comes on its standard input.
ONE_OF_THREE = PRELUDE + textwrap.dedent("""
    async def hold(strategy, trader):
        print("waiting", flush=True)
        await asyncio.get_running_loop().run_in_executor(None, sys.stdin.readline)
    asyncio.run(backtest(Strategy(complete=hold if sys.argv[2:] == ["wait"] else None), name=sys.argv[1]))
    print("done", flush=True)
    """)


def test_a_run_that_ended_alone_keeps_its_records_when_later_runs_overlap(tmp_path):
    """A ends while no other run goes; then B and C go together, and B ends while C still goes."""
    script = tmp_path / "one_of_three.py"
    script.write_text(ONE_OF_THREE)

    def start(*args):
        return subprocess.Popen(interruptible([sys.executable, str(script), *args]), cwd=tmp_path, text=True,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def finish(process):
        stdout, stderr = process.communicate(timeout=180)
        assert process.returncode == 0 and stdout.splitlines()[-1] == "done", stderr[-3000:]

    finish(start("A"))
    c = start("C", "wait")
    try:
        assert c.stdout.readline() == "waiting\n"  # C's pass has ended; its records are not written yet
        finish(start("B"))
        c.stdin.write("go\n")
        c.stdin.flush()
        finish(c)
    finally:
        if c.poll() is None:
            c.kill()
            c.communicate()
    files, own_files = records_files(tmp_path)
    assert sorted(files[name][0]["id"] for name in own_files) == ["A", "B", "C"], files
    assert files["performance.json"][0]["id"] == "C"
    assert_no_hidden_file_left(tmp_path)


# Backtests in threads of one process, each with an asyncio.run of its own (a thread pool's sweep): each writes its
# records, and none leaves a task behind when its loop ends (asyncio reports a task destroyed while pending, or
# fails reporting it, as "Exception ignored in: ... Task.__del__").
THREADS = PRELUDE + textwrap.dedent("""
    import threading
    ran = []
    def one(capital):
        asyncio.run(backtest(Strategy(), capital))
        ran.append(capital)
    threads = [threading.Thread(target=one, args=(1000.0 * (i + 1),)) for i in range(8)]
    for thread in threads: thread.start()
    for thread in threads: thread.join()
    print("ran", len(ran), flush=True)
    """)


def test_backtests_in_threads_leave_no_task_behind(tmp_path):
    returncode, stdout, stderr = run_script(tmp_path, THREADS)
    assert returncode == 0 and "ran 8" in stdout, stderr[-3000:]
    files, own_files = records_files(tmp_path)
    assert sorted(files[name][0]["initial_capital"] for name in own_files) == [1000.0 * (i + 1) for i in range(8)]
    assert all(len(r) == 1 and r[0]["trades"]["BTC/USDT"] for r in files.values()), files
    assert "Exception ignored" not in stderr and "Task was destroyed" not in stderr, stderr[-3000:]
    assert "Traceback" not in stderr, stderr[-3000:]


def wait_for(condition, what, limit=120):
    """Looks until `condition()` holds, failing after `limit` seconds."""
    deadline = time.monotonic() + limit
    while not condition():
        assert time.monotonic() < deadline, f"no {what} after {limit} s"
        time.sleep(0.01)


def temporaries(directory):
    return [name for name in os.listdir(directory)
            if name.startswith(".performance") and name != ".performance.json.lock"]


def held_turn(directory):
    """The writers' turn at performance.json in `directory`, taken by this process: its descriptor."""
    fd = os.open(directory / ".performance.json.lock", os.O_RDWR | os.O_CREAT, 0o644)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    return fd


def ids_by_glob(directory):
    """The records' ids of the runs' own files, as a sweep reads them."""
    return sorted(record["id"] for name in glob.glob(str(directory / "performance-*.json"))
                  for record in json.load(open(name)))


# A three-pass run, its start() awaited as a task; with "cancel" the task is cancelled once the run's temporary is
# there (its own file named, its copy for performance.json being written or waiting for the turn).
THREE_PASSES = PRELUDE + textwrap.dedent("""
    import os
    async def next_pass(strategy, trader):
        if strategy.passes < 3:
            await trader.continue_permutations(f"pass-{strategy.passes + 1}", {"n": strategy.passes})
    def writing():
        names = os.listdir()
        return (any(n.startswith("performance-") for n in names) and
                any(n.startswith(".performance.json.") and n != ".performance.json.lock" for n in names))
    async def main(how):
        rt = await runtime.Runtime.connect(config(), Strategy(complete=next_pass))
        if how != "cancel":
            await rt.start()
            print("start returned", flush=True)
            return
        task = asyncio.ensure_future(rt.start())
        while not writing() and not task.done():
            await asyncio.sleep(0.01)
        task.cancel()
        try:
            await task
        except asyncio.CancelledError:
            print("start cancelled", flush=True)
    asyncio.run(main(sys.argv[1]))
    """)

STOPS_IN_THE_WRITE = {
    "SIGTERM": signal.SIGTERM,
    "Ctrl-C": signal.SIGINT,
    "a cancelled start() task": None,
}


@pytest.mark.parametrize("case", STOPS_IN_THE_WRITE)
def test_a_stop_while_the_records_are_written_writes_them_once(tmp_path, case):
    """The turn at performance.json is held here, so the run's write stops there with its temporary in the folder:
    the stop writes nothing again, ends the wait, and leaves the records in the run's own file alone."""
    signum = STOPS_IN_THE_WRITE[case]
    turn = held_turn(tmp_path)
    try:
        def writing(process):
            wait_for(lambda: temporaries(tmp_path) and glob.glob(str(tmp_path / "performance-*.json")),
                     "temporary beside the run's own file")

        if signum is None:
            returncode, stdout, stderr = run_script(tmp_path, THREE_PASSES, "cancel")
        else:
            returncode, stdout, stderr = run_script(tmp_path, THREE_PASSES, "wait", when=writing,
                                                    then=lambda process: process.send_signal(signum))
    finally:
        os.close(turn)
    if signum == signal.SIGTERM:
        assert returncode == 128 + signal.SIGTERM and "start" not in stdout, (returncode, stdout, stderr[-3000:])
    elif signum == signal.SIGINT:
        assert returncode != 0 and "KeyboardInterrupt" in stderr, stderr[-3000:]
    else:
        assert returncode == 0 and stdout.split() == ["start", "cancelled"], (stdout, stderr[-3000:])
    [own] = [p.name for p in tmp_path.glob("performance-*.json")]
    assert ids_by_glob(tmp_path) == ["default_permutation", "pass-2", "pass-3"], stderr[-3000:]
    assert not (tmp_path / "performance.json").exists()
    assert (f"WARNING kestrelon.runtime [Runtime] Wrote the backtest's records to {own}; performance.json was left as "
            f"it was: the run was stopped while process {os.getpid()} (") in stderr, stderr[-3000:]
    assert f") held the turn at {tmp_path}/.performance.json.lock" in stderr
    assert "finished pass(es)" not in stderr  # every pass had ended: the run's records are all written
    assert_no_hidden_file_left(tmp_path)


HOLDER = textwrap.dedent("""
    import fcntl, os, signal, sys
    fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o644)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    print("held", flush=True)
    os.kill(os.getpid(), signal.SIGSTOP)
    """)

WAITING_LINE = "WARNING kestrelon.runtime [Runtime] Waiting for the turn at "


def test_a_run_waiting_for_a_turn_a_stopped_process_holds_says_so_once_and_sigterm_ends_it(tmp_path):
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, str(tmp_path / ".performance.json.lock")], text=True,
                              stdout=subprocess.PIPE)
    read, sent = [], []
    try:
        assert holder.stdout.readline() == "held\n"

        def waiting(process):
            while not read or not read[-1].startswith(WAITING_LINE):
                line = process.stderr.readline()
                assert line, f"the run ended without waiting: {read}"
                read.append(line.rstrip("\n"))

        def terminate(process):
            sent.append(time.monotonic())
            process.send_signal(signal.SIGTERM)

        returncode, stdout, stderr = run_script(tmp_path, THREE_PASSES, "wait", when=waiting, then=terminate)
        took = time.monotonic() - sent[0]
    finally:
        holder.kill()
        holder.communicate()
    logged = "\n".join(read) + "\n" + stderr
    [own] = [p.name for p in tmp_path.glob("performance-*.json")]
    assert read[-1] == (f"{WAITING_LINE}{tmp_path}/.performance.json.lock to make performance.json hold the "
                        f"backtest's records: process {holder.pid} ({read[-1].split(' (')[1].split(')')[0]}) holds "
                        f"it (for 3 s now). The records are in {own} already; a stop ends the wait"), read[-1]
    assert logged.count(WAITING_LINE) == 1
    assert returncode == 128 + signal.SIGTERM, (returncode, logged[-3000:])
    assert took < 30, took  # what waited without limit there must not: a generous bound for a busy machine
    assert ids_by_glob(tmp_path) == ["default_permutation", "pass-2", "pass-3"]
    assert not (tmp_path / "performance.json").exists()
    assert_no_hidden_file_left(tmp_path)
