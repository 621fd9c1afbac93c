"""Python exits while a backtest is still running: the process ends as Python would end it (exit code 0, no
crash, no hang), whichever thread runs the backtest and whatever its handlers are doing at that moment."""

import os
import subprocess
import sys
import textwrap

import pytest

SCRIPT_HEAD = textwrap.dedent("""
    import asyncio, datetime as dt, sys, threading
    from kestrelon import _testing, models as m, runtime

    UTC = dt.timezone.utc
    _testing.use_test_services(300_000)
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [],
                             ["candles-1m-BTC/USDT-bybit_linear"], False, 1,
                             start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                             end_time=dt.datetime(2025, 1, 1, tzinfo=UTC), data_count=5, initial_capital=1000.0)
    running = threading.Event()

    class Strategy:
        calls = 0

        async def on_init(self, trader):
            pass

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.calls += 1
            if self.calls % 7 == 0:
                await asyncio.sleep(0)  # some calls wait, so the exit finds handlers in every state
            sum(i * i for i in range(200))  # Python work that lets other threads take the interpreter lock
            if self.calls == 300:
                running.set()

        async def on_active_order_interval(self, trader, active_orders):
            pass

    async def backtest():
        rt = await runtime.Runtime.connect(config, Strategy())
        await rt.start()
""")

SCENARIOS = {
    # The run's thread is a daemon thread: Python does not wait for it.
    "daemon thread": """
        threading.Thread(target=lambda: asyncio.run(backtest()), daemon=True).start()
        assert running.wait(120)
    """,
    # The run is a pending task of the main thread's loop, which is left behind unfinished.
    "main thread, pending tasks": """
        async def main():
            asyncio.ensure_future(backtest())
            while not running.is_set():
                await asyncio.sleep(0.01)
        loop = asyncio.new_event_loop()
        loop.run_until_complete(main())
    """,
}


@pytest.mark.parametrize("scenario", SCENARIOS)
def test_exit_during_a_backtest_is_clean(scenario, tmp_path):
    script = SCRIPT_HEAD + textwrap.dedent(SCENARIOS[scenario])
    for _ in range(4):
        done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=dict(os.environ),
                              capture_output=True, text=True, timeout=240)
        assert "already executing" not in done.stderr
        assert "Segmentation fault" not in done.stderr and "Fatal Python error" not in done.stderr
        assert done.returncode == 0, done.stderr[-3000:]
