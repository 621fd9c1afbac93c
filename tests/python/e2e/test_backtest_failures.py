"""End-to-end failures of a backtest: configurations the run refuses, a working directory that cannot take the
records, the market-data service down, failing or stalling (a clear error or a prompt stop, never a hang), and Ctrl-C
in the middle of a run."""

import asyncio
import datetime as dt
import logging
import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

from kestrelon import models as m, runtime

from e2e_support import T0, TOPIC, Quiet, backtest_config, run_backtest
from interruptible import interruptible


def config_of(**overrides):
    return backtest_config(30, **overrides)


class Initialised(Quiet):
    def __init__(self):
        self.initialised = False

    async def on_init(self, trader):
        self.initialised = True


# /sys takes no new file from anybody; a removed working directory takes none either.
@pytest.mark.parametrize("where", ["/sys", "removed"])
async def test_a_directory_that_cannot_take_the_records_fails_the_run_before_the_download(stand_ins, run_dir,
                                                                                         monkeypatch, where):
    if where == "removed":
        (run_dir / where).mkdir()
        monkeypatch.chdir(run_dir / where)
        (run_dir / where).rmdir()
        named = f"{run_dir / where} (deleted)"
    else:
        monkeypatch.chdir(where)
        named = where
    strategy = Initialised()
    requests_before = len(stand_ins.market_data.stats.history_requests)
    with pytest.raises(Exception) as error:
        await run_backtest(config_of(), strategy)
    text = str(error.value)
    assert text.startswith("An error occurred while executing the runtime: The working directory " + named +
                           " cannot take the backtest's records: "), text
    assert text.endswith(")") and "(os error " in text, text
    assert not strategy.initialised
    assert len(stand_ins.market_data.stats.history_requests) == requests_before  # nothing was downloaded


# What keeps performance.json from being replaced is no failure of a run whose records are whole in its own file: a
# directory of that name, or a descriptor the copy cannot have (the process's limit met by then, as `ulimit -n 15`
# meets it with the stand-ins' connections open).
async def test_a_performance_json_that_cannot_be_replaced_leaves_the_run_a_success(stand_ins, run_dir, caplog):
    (run_dir / "performance.json").mkdir()
    caplog.set_level(logging.WARNING, logger="kestrelon")
    await run_backtest(config_of(), Quiet())
    own = [p.name for p in run_dir.glob("performance-*.json")]
    assert len(own) == 1, own
    said = [r.getMessage() for r in caplog.records if r.levelno == logging.WARNING]
    assert (f"[Runtime] Wrote the backtest's records to {own[0]}; performance.json was left as it was: it cannot be "
            "replaced by a copy of the records: Is a directory (os error 21)") in said, said
    assert (run_dir / "performance.json").is_dir()


@pytest.mark.parametrize("build, raised_at, message", [
    (lambda: config_of(start_time=None), "connect",
     "Failed to parse config: `start_time` is required when `mode` is RuntimeMode.Backtest"),
    (lambda: config_of(data_count=None), "connect", "Failed to parse config: `data_count` is required"),
    (lambda: config_of(end_time=T0), "connect", "Failed to parse config: `end_time` must be after `start_time`"),
    (lambda: m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-NOSUCH/USDT-bybit_linear"],
                             False, 1, start_time=T0, end_time=T0 + dt.timedelta(minutes=5), data_count=5),
     "connect", "Failed to create a runtime: Unable to find symbol info for NOSUCHUSDT"),
    (lambda: m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1, data_count=5),
     "connect", "Failed to create a runtime: The run has no exchange credentials: give `exchange_keys` (the path of a "
                "keys file) or `secret_id` and `access_token` (the account's secret in the management service)"),
])
async def test_refused_configurations_raise_a_clear_exception(stand_ins, run_dir, build, raised_at, message):
    config = build()
    with pytest.raises(Exception) as error:
        rt = await asyncio.wait_for(runtime.Runtime.connect(config, Quiet()), 30)
        assert raised_at == "start", "connect should have failed"
        await asyncio.wait_for(rt.start(), 30)
    assert type(error.value) is Exception
    assert str(error.value).startswith(message), str(error.value)
    assert not (run_dir / "performance.json").exists()


@pytest.mark.parametrize("text", ["candles-1m-BTCUSDT-bybit_linear", "candles-1m-BTC/USDT", "trades-1m-BTC/USDT-x"])
def test_malformed_topics_are_refused_when_configuring(text):
    with pytest.raises(Exception, match="topic passed in for candle topic: "):
        m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [text], False, 1)


@pytest.mark.parametrize("fault, expected", [
    ({"http_error": [503, '{"_error":"Service unavailable"}']}, "Service unavailable"),
    ({"http_error": [500, "oops"]}, "500"),
    ({"http_drop": True}, ""),
])
async def test_market_data_errors_end_the_run_with_the_reason(stand_ins, run_dir, fault, expected):
    stand_ins.market_data.faults = type(stand_ins.market_data.faults).from_json(fault)
    try:
        with pytest.raises(Exception) as error:
            await run_backtest(config_of(), Quiet(), limit=60)
    finally:
        stand_ins.market_data.faults = type(stand_ins.market_data.faults)()
    assert type(error.value) is Exception
    assert str(error.value).startswith("An error occurred while executing the runtime: ")
    assert expected in str(error.value)


async def test_market_data_service_down_is_a_clear_error(stand_ins, run_dir, monkeypatch):
    with socket_closed_port() as port:
        monkeypatch.setenv("DATASOURCE_RESTFUL_HOST", f"http://127.0.0.1:{port}")
        with pytest.raises(Exception) as error:
            await run_backtest(config_of(), Quiet(), limit=60)
    assert str(error.value).startswith("An error occurred while executing the runtime: ")


async def test_a_stalled_market_data_answer_does_not_hold_the_run(stand_ins, run_dir):
    """The history answer stalls: cancelling `start()` (what Ctrl-C does) ends the run at once."""
    stand_ins.market_data.faults = type(stand_ins.market_data.faults).from_json({"http_stall": True})
    try:
        rt = await runtime.Runtime.connect(config_of(), Quiet())
        task = asyncio.ensure_future(rt.start())
        await asyncio.sleep(0.5)
        assert not task.done()
        task.cancel()
        began = time.monotonic()
        with pytest.raises(asyncio.CancelledError):
            await asyncio.wait_for(task, 10)
        assert time.monotonic() - began < 5
    finally:
        stand_ins.market_data.faults = type(stand_ins.market_data.faults)()


class socket_closed_port:
    """A loopback port nothing listens on."""

    def __enter__(self):
        import socket
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        return self.socket.getsockname()[1]  # bound, never listening: connections are refused

    def __exit__(self, *exc):
        self.socket.close()


CTRL_C_RUN = textwrap.dedent("""
    import asyncio, datetime as dt, sys
    from kestrelon import models as m, runtime

    class Slow:
        async def on_candle_closed(self, trader, topic, symbol, data):
            print("candle", flush=True)
            await asyncio.sleep(0.05)
        async def on_init(self, trader): pass
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass

    async def main():
        utc = dt.timezone.utc
        config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [sys.argv[1]], False, 1,
                                 start_time=dt.datetime(2024, 1, 1, tzinfo=utc),
                                 end_time=dt.datetime(2024, 1, 2, tzinfo=utc), data_count=5)
        rt = await runtime.Runtime.connect(config, Slow())
        await rt.start()
        print("finished", flush=True)

    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(130)
""")


def test_ctrl_c_during_a_backtest_stops_it_promptly(stand_ins, tmp_path):
    environment = {**os.environ, **stand_ins.environment}
    process = subprocess.Popen(interruptible([sys.executable, "-c", CTRL_C_RUN, TOPIC]), cwd=tmp_path, env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        assert process.stdout.readline().strip() == "candle"  # the replay is under way (1440 candles, ~70 s)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=20)
    finally:
        if process.poll() is None:
            process.kill()
            process.communicate()
    assert process.returncode == 130, err
    assert "interrupted" in out and "finished" not in out
    assert not (tmp_path / "performance.json").exists()


class RaisesOnEveryCandle(Quiet):
    async def on_candle_closed(self, trader, topic, symbol, data):
        raise ZeroDivisionError("division by zero")


async def test_a_strategy_that_raises_on_every_candle_is_said_at_the_runs_end(stand_ins, run_dir, caplog):
    # The run goes on past each failed call (each logged at ERROR with its traceback) and ends, but not as a clean one.
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run_backtest(config_of(), RaisesOnEveryCandle())
    failed = [r for r in caplog.records if r.levelno == logging.ERROR and "ZeroDivisionError" in r.getMessage()]
    assert len(failed) == 30
    assert [r.getMessage() for r in caplog.records if "calls of on_candle_closed" in r.getMessage()] == [
        "[Runtime] 30 of the 30 calls of on_candle_closed raised (each is logged at ERROR): the backtest went on "
        "without what they would have done"]
