#!/usr/bin/env python3
"""Backtests of 100,000 and 1,000,000 one-minute candles through a no-op strategy and the SMA-crossover example,
against the local stand-ins, with a 100-row window.

    PYTHONPATH=build-bench/python python3 bench/python/bench_backtest.py [--candles 100000 1000000] [--strategies noop sma]

Each case runs in a fresh process so that its peak memory is its own. Per case: candles per second through the
replay (download excluded), candles per second including the history download, history rows per second
downloaded and parsed (the stand-in generates them on the fly, so this is bounded by the stand-in), peak resident
memory and its growth per candle held. Prints one JSON object on stdout and a table on stderr.
"""

import argparse
import asyncio
import datetime as dt
import json
import logging
import os
import resource
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:0] = [os.path.join(ROOT, "tests", "fakes"), os.path.join(ROOT, "examples")]

TOPIC = "candles-1m-BTC/USDT-bybit_linear"
END = dt.datetime(2024, 6, 1, tzinfo=dt.timezone.utc)
WINDOW = 100


def resident_kb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class NoOp:
    async def on_init(self, trader): pass
    async def on_candle_closed(self, trader, topic, symbol, data): pass
    async def on_datasource_interval(self, trader, topic, data): pass
    async def on_order_update(self, trader, update): pass
    async def on_trade(self, trader, trade): pass
    async def on_market_update(self, trader, equity, available_balance): pass
    async def on_active_order_interval(self, trader, active_orders): pass
    async def on_backtest_complete(self, trader): pass


def peak_resident_kb():
    """Peak resident memory of this process (VmHWM: ru_maxrss would carry over the parent's peak across fork and
    exec, and the parent holds the stand-in's generated candles)."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


def timed(strategy, marks):
    """Wraps the strategy's candle handler to stamp the first and the last candle."""
    handler = strategy.on_candle_closed

    async def on_candle_closed(trader, topic, symbol, data):
        now = time.perf_counter()
        marks.setdefault("first", now)
        marks["last"] = now
        marks["count"] = marks.get("count", 0) + 1
        await handler(trader, topic, symbol, data)

    strategy.on_candle_closed = on_candle_closed
    return strategy


async def child_run(candles, name, workdir):
    from kestrelon import models as m, runtime
    import sma_crossover

    strategy = NoOp() if name == "noop" else sma_crossover.SmaCrossover()
    marks = {}
    timed(strategy, marks)
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             start_time=END - dt.timedelta(minutes=candles), end_time=END, data_count=WINDOW,
                             initial_capital=1_000_000.0)
    os.chdir(workdir)
    baseline_kb = resident_kb()
    began = time.perf_counter()
    rt = await runtime.Runtime.connect(config, strategy)
    await rt.start()
    ended = time.perf_counter()
    peak_kb = peak_resident_kb()
    replay = ended - marks["first"]
    download = marks["first"] - began
    return {
        "candles": marks["count"],
        "replay_candles_per_second": round(marks["count"] / replay),
        "candles_per_second_including_download": round(marks["count"] / (ended - began)),
        "download_seconds": round(download, 3),
        "history_rows_per_second": round(candles / download),
        "peak_rss_mb": round(peak_kb / 1024, 1),
        "bytes_per_candle_held": round((peak_kb - baseline_kb) * 1024 / candles),
    }


def child(options):
    logging.basicConfig(level=logging.WARNING)
    figures = asyncio.run(child_run(options.child_candles, options.child_strategy, options.workdir))
    print(json.dumps(figures))


def parent(options):
    import stand_ins
    import tempfile

    results = {}
    with tempfile.TemporaryDirectory(prefix="kestrelon-bench-") as workdir, stand_ins.running() as running:
        environment = {**os.environ, **running.environment}
        for candles in options.candles:
            for name in options.strategies:
                command = [sys.executable, os.path.abspath(__file__), "--child-candles", str(candles),
                           "--child-strategy", name, "--workdir", workdir]
                done = subprocess.run(command, env=environment, capture_output=True, text=True,
                                      timeout=options.timeout)
                key = f"{name}_{candles}"
                if done.returncode != 0:
                    results[key] = {"error": done.stderr.strip().splitlines()[-1:] or ["failed"]}
                    print(f"bench_backtest: {key} failed:\n{done.stderr}", file=sys.stderr)
                    continue
                results[key] = json.loads(done.stdout.strip().splitlines()[-1])
                print(f"bench_backtest: {key}: {results[key]}", file=sys.stderr)
    print(json.dumps(results))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--candles", type=int, nargs="+", default=[100_000, 1_000_000])
    parser.add_argument("--workdir", help="(child) where the backtest writes performance.json")
    parser.add_argument("--strategies", nargs="+", choices=["noop", "sma"], default=["noop", "sma"])
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--child-candles", type=int)
    parser.add_argument("--child-strategy")
    options = parser.parse_args()
    if options.child_candles:
        child(options)
    else:
        parent(options)


if __name__ == "__main__":
    main()
