#!/usr/bin/env python3
"""The README's first strategy (a 0.01 BTC buy with a take-profit 1% above the close on every up candle) over 30
days of one-minute candles from the market-data stand-in, beside a no-op over the same candles: what the
take-profits left resting cost each candle.

    PYTHONPATH=build-bench/python python3 bench/python/bench_first_strategy.py [--days 30] [--runs 3]

Both run with the README's configuration (`active_order_interval` 1, so every candle also gets the list of active
orders); the first strategy runs once more with an interval of a day, which leaves the pass over the resting orders
as the main difference from the no-op. Each run is a fresh process; the cases are interleaved and each figure is
the median of `--runs`. Per case: candles, candles per second through the replay (download excluded), microseconds
per candle, the lines logged, and for the first strategy the fills and the orders resting at a candle (mean and
peak, counted from the order updates). The cases run at WARNING; `--cases first_info first_snippet` runs the first
strategy at INFO and with the Logging snippet of docs/configuration.md (docs/backtests.md's figures for a notebook's
cell). Prints one JSON object on stdout and the runs on stderr.
"""

import argparse
import asyncio
import datetime as dt
import json
import logging
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path[:0] = [os.path.join(ROOT, "tests", "fakes")]

TOPIC = "candles-1m-BTC/USDT-bybit_linear"
END = dt.datetime(2024, 6, 1, tzinfo=dt.timezone.utc)
DAY = 1440
# Each case: the strategy, its active-order interval and the logging it runs under: "warning"
# (`logging.basicConfig(level=logging.WARNING)`, no line of the run's), "info" (`basicConfig(level=logging.INFO)`) or
# "snippet" (INFO with the Logging snippet of docs/configuration.md: `zq_core`, `ri_vevizidav` and `kestrelon.runtime`
# at WARNING).
CASES = {"first": ("first", 1, "warning"), "first_daily": ("first", DAY, "warning"), "noop": ("noop", 1, "warning"),
         "first_info": ("first", 1, "info"), "first_snippet": ("first", 1, "snippet")}
DEFAULT_CASES = ["first", "first_daily", "noop"]


class CountedLines:
    """A stream that counts the lines written to it and keeps none of them."""

    def __init__(self):
        self.lines = 0

    def write(self, text):
        self.lines += text.count("\n")

    def flush(self):
        pass


def set_up_logging(level):
    """The case's logging; the stream that counts what it writes."""
    stream = CountedLines()
    logging.basicConfig(level=logging.WARNING if level == "warning" else logging.INFO, stream=stream)
    if level == "snippet":
        for name in ("zq_core", "ri_vevizidav", "kestrelon.runtime"):
            logging.getLogger(name).setLevel(logging.WARNING)
    return stream


class Strategy:
    """The README's first strategy when `trading`, else a no-op; both count candles and resting orders."""

    def __init__(self, trading, buy, cancelled):
        self.trading = trading
        self.buy = buy
        self.cancelled = cancelled
        self.first = self.last = None
        self.candles = 0
        self.fills = 0
        self.open_ids = set()  # the orders booked and neither filled nor cancelled, from their updates
        self.resting = []      # their number at each candle

    async def on_candle_closed(self, trader, topic, symbol, data):
        now = time.perf_counter()
        if self.first is None:
            self.first = now
        self.last = now
        self.candles += 1
        if not self.trading:
            return
        self.resting.append(len(self.open_ids))
        candle = data[topic][-1]
        if float(candle["close"]) > float(candle["open"]):
            await trader.open(symbol, self.buy, 0.01, take_profit=float(candle["close"]) * 1.01)

    async def on_init(self, trader): pass
    async def on_datasource_interval(self, trader, topic, data): pass
    async def on_order_update(self, trader, update):
        if update.status == self.cancelled or update.remain_size == 0:
            self.open_ids.discard(update.client_order_id)
        else:
            self.open_ids.add(update.client_order_id)

    async def on_trade(self, trader, trade):
        self.fills += 1

    async def on_market_update(self, trader, equity, available_balance): pass

    async def on_active_order_interval(self, trader, active_orders): pass

    async def on_backtest_complete(self, trader): pass


async def child_run(name, interval, days, workdir, logged):
    from kestrelon import models as m, runtime

    strategy = Strategy(name == "first", m.OrderSide.Buy, m.OrderStatus.Cancelled)
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, interval,
                             start_time=END - dt.timedelta(days=days), end_time=END, data_count=50,
                             initial_capital=10_000.0)
    os.chdir(workdir)
    rt = await runtime.Runtime.connect(config, strategy)
    await rt.start()
    replay = strategy.last - strategy.first
    figures = {"candles": strategy.candles, "replay_candles_per_second": round((strategy.candles - 1) / replay),
               "us_per_candle": round(replay / (strategy.candles - 1) * 1e6, 1)}
    figures["log_lines"] = logged.lines
    if strategy.trading:
        figures["fills"] = strategy.fills
        if strategy.resting:
            figures["resting_mean"] = round(statistics.fmean(strategy.resting))
            figures["resting_peak"] = max(strategy.resting)
    return figures


def median_figures(runs):
    """The median of each figure over the runs (the counts are the same in every run)."""
    return {key: statistics.median(run[key] for run in runs) for key in runs[0]}


def parent(options):
    import stand_ins

    runs = {key: [] for key in options.cases}
    with tempfile.TemporaryDirectory(prefix="kestrelon-bench-") as workdir, stand_ins.running() as running:
        environment = {**os.environ, **running.environment}
        for index in range(options.runs):
            for key in options.cases:
                name, interval, level = CASES[key]
                command = [sys.executable, os.path.abspath(__file__), "--child", name, "--child-interval",
                           str(interval), "--child-logging", level, "--days", str(options.days), "--workdir", workdir]
                done = subprocess.run(command, env=environment, capture_output=True, text=True,
                                      timeout=options.timeout)
                if done.returncode != 0:
                    print(f"bench_first_strategy: {key} failed:\n{done.stderr}", file=sys.stderr)
                    continue
                figures = json.loads(done.stdout.strip().splitlines()[-1])
                runs[key].append(figures)
                print(f"bench_first_strategy: {key} run {index + 1}: {figures}", file=sys.stderr)
    results = {key: median_figures(values) if values else {"error": "failed"} for key, values in runs.items()}
    results["days"] = options.days
    print(json.dumps(results))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--days", type=int, default=30)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cases", nargs="+", choices=list(CASES), default=DEFAULT_CASES)
    parser.add_argument("--timeout", type=float, default=1800)
    parser.add_argument("--workdir", help="(child) where the backtest writes performance.json")
    parser.add_argument("--child", choices=["first", "noop"])
    parser.add_argument("--child-interval", type=int)
    parser.add_argument("--child-logging", choices=["warning", "info", "snippet"], default="warning")
    options = parser.parse_args()
    if options.child:
        logged = set_up_logging(options.child_logging)
        print(json.dumps(asyncio.run(child_run(options.child, options.child_interval, options.days,
                                               options.workdir, logged))))
    else:
        parent(options)


if __name__ == "__main__":
    main()
