"""A run under a limit on the process's address space (`ulimit -v`): what cannot be had, a thread the system will not
start or memory it will not give, is a Python exception naming what failed, never an abort of the interpreter."""

import os
import resource
import subprocess
import sys
import textwrap

import pytest

BACKTEST = textwrap.dedent("""
    import asyncio, datetime as dt, sys
    from kestrelon import _testing, models as m, runtime
    sys.path.insert(0, E2E_DIR)
    from e2e_support import Quiet
    _testing.use_test_services(30000)
    UTC = dt.timezone.utc
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                             False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=UTC),
                             end_time=dt.datetime(2024, 1, 20, tzinfo=UTC), data_count=3, initial_capital=1000.0)
    async def main():
        try:
            rt = await runtime.Runtime.connect(config, Quiet())
            await rt.start()
            print("ran", flush=True)
        except Exception as error:
            print("raised", type(error).__name__, error, flush=True)
    asyncio.run(main())
    """).replace("E2E_DIR", repr(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e")))


@pytest.mark.parametrize("megabytes", [300, 400, 600, 800])
def test_a_run_short_of_address_space_raises_instead_of_aborting(tmp_path, megabytes):
    limit = megabytes << 20

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    # Where the limit is met depends on how the system lays the process out: a few tries each.
    for _ in range(4):
        done = subprocess.run([sys.executable, "-c", BACKTEST], cwd=tmp_path, env=dict(os.environ),
                              capture_output=True, text=True, timeout=120, preexec_fn=limited)
        assert done.returncode == 0, (done.returncode, done.stdout, done.stderr[-3000:])
        assert "terminate called" not in done.stderr and "Fatal Python error" not in done.stderr, done.stderr[-3000:]
        [said] = done.stdout.splitlines()
        # Either the run goes through, or what failed is named, with the limit that was met.
        assert said == "ran" or said.startswith((
            "raised RuntimeError Failed to start the asynchronous runtime's thread ",
            "raised MemoryError Out of memory in the runtime start (std::bad_alloc)",
            "raised MemoryError Out of memory in the connect runtime (std::bad_alloc)")) or (
            said.startswith("raised Exception ") and "Failed to start the HTTP transport thread: " in said), said
        assert said == "ran" or "limit" in said, said
