"""Backtests in child processes: after a run in the parent, a forked child (os.fork(), a multiprocessing Pool with
any start method) runs its own backtest as the parent did, and what the parent held refuses to work there. Each
case runs in a fresh interpreter, with a time limit that fails the test instead of hanging the run."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest

PRELUDE = textwrap.dedent("""
    import asyncio, datetime as dt, json, multiprocessing, os, sys, threading
    from kestrelon import _testing, models as m, runtime

    UTC = dt.timezone.utc
    _testing.use_test_services(300)

    def config(hours=5):
        return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [],
                               ["candles-1m-BTC/USDT-bybit_linear"], False, 1,
                               start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                               end_time=dt.datetime(2024, 1, 1, tzinfo=UTC) + dt.timedelta(hours=hours),
                               data_count=3, initial_capital=1000.0)

    class Trend:
        # Buys on every tenth candle and sells on every fifteenth: the fills make the result.
        def __init__(self, started=None, pause=0.0):
            self.candles, self.fills, self.trader, self.started, self.pause = 0, [], None, started, pause
        async def on_init(self, trader): self.trader = trader
        async def on_candle_closed(self, trader, topic, symbol, data):
            self.candles += 1
            if self.started is not None: self.started.set()
            if self.pause: await asyncio.sleep(self.pause)
            if self.candles % 10 == 0: await trader.open(symbol, m.OrderSide.Buy, 0.01)
            if self.candles % 15 == 0: await trader.close(m.OrderSide.Buy, 0.01, symbol)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): self.fills.append((str(trade.side), trade.entry_price, trade.quantity, str(trade.entry_time)))
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass

    KEPT = {}

    async def backtest(hours=5, started=None, pause=0.0):
        strategy = Trend(started, pause)
        rt = await runtime.Runtime.connect(config(hours), strategy)
        await rt.start()
        KEPT.update(runtime=rt, trader=strategy.trader)
        return strategy.candles, strategy.fills

    def run_backtest(_=None):
        return asyncio.run(backtest())

    expected = run_backtest()
    assert expected[0] == 300 and expected[1], expected

    def assert_equal(got, wanted):
        assert got == wanted, (got, wanted)

    def in_forked_child(body):
        # Runs `body` in a forked child, which says "child ran" once it has run through.
        pid = os.fork()
        if pid == 0:
            try:
                body()
                print("child ran", flush=True)
            finally:
                sys.stdout.flush()
                os._exit(0)
        _, status = os.waitpid(pid, 0)
        assert os.waitstatus_to_exitcode(status) == 0

    def sweep(method, passes):
        with multiprocessing.get_context(method).Pool(2) as pool:
            assert pool.map(run_backtest, range(passes)) == [expected] * passes
        print("child ran", flush=True)
""")

SCRIPTS = {
    # The child runs its own backtest, after the Runtime and StrategyTrader of the parent's run refused at once.
    "os.fork": """
        async def parents_objects():
            for name, use in (("runtime", lambda: KEPT["runtime"].start()),
                              ("trader", lambda: KEPT["trader"].get_current_price(m.Symbol("BTC", "USDT")))):
                try:
                    await use()
                except Exception as error:
                    print(f"{name}:", error, flush=True)
        def child():
            asyncio.run(parents_objects())
            assert run_backtest() == expected
        in_forked_child(child)
    """,
    # A sweep over a Pool of forked workers; the parent runs again afterwards.
    "Pool, fork": """
        sweep("fork", 4)
        assert run_backtest() == expected
    """,
    # As in a notebook: the sweep starts inside the event loop that ran a backtest just before.
    "Pool, fork, inside a running loop": """
        async def notebook_cell():
            assert await backtest() == expected
            sweep("fork", 2)
        asyncio.run(notebook_cell())
    """,
    "Pool, spawn": """
        if __name__ == "__main__":
            sweep("spawn", 2)
    """,
    "Pool, forkserver": """
        if __name__ == "__main__":
            sweep("forkserver", 2)
    """,
    # Pool.terminate() ends its workers with SIGTERM, one of them in the middle of a backtest: the worker goes at
    # once, as it would without kestrelon, so the terminate does not wait for it forever.
    "Pool terminated during a run": """
        STARTED = multiprocessing.get_context("fork").Event()
        def run_until_terminated(_):
            return asyncio.run(backtest(started=STARTED, pause=0.05))
        with multiprocessing.get_context("fork").Pool(1) as pool:
            pool.map_async(run_until_terminated, [0])
            assert STARTED.wait(60)
        print("child ran", flush=True)
    """,
    # The fork comes while another thread's backtest is in the middle of its replay.
    "fork during a run": """
        started = threading.Event()
        running = threading.Thread(target=lambda: asyncio.run(backtest(started=started, pause=0.05)), daemon=True)
        running.start()
        assert started.wait(60)
        in_forked_child(lambda: assert_equal(run_backtest(), expected))
    """,
}


@pytest.mark.parametrize("case", SCRIPTS)
def test_a_child_process_runs_its_backtest(tmp_path, case):
    script = tmp_path / "child_processes.py"
    script.write_text(PRELUDE + textwrap.dedent(SCRIPTS[case]))
    # A session of its own, so that a hung child and its own children all go at the time limit.
    process = subprocess.Popen([sys.executable, str(script)], cwd=tmp_path, env=dict(os.environ), text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=180)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        stdout, stderr = process.communicate()
        pytest.fail(f"{case}: no end after 180 s\n{stdout}\n{stderr[-3000:]}")
    assert process.returncode == 0, stderr[-3000:]
    assert "child ran" in stdout, (stdout, stderr[-3000:])
    assert "Fatal Python error" not in stderr and "Segmentation" not in stderr
    if case == "os.fork":
        assert ("runtime: This Runtime was connected before the process was forked and cannot run in the forked "
                "child; connect a new Runtime there") in stdout
        assert "trader: Failed getting current price: its run belongs to the process this one was forked from" in stdout
