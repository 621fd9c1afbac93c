#!/usr/bin/env python3
"""Memory across runs: the resident set size of this process after each of several backtests run one after the
other, so that anything a run leaves behind shows as growth.

    PYTHONPATH=build/python python3 bench/python/bench_memory.py [--runs 20] [--candles 100000]

Each run is a backtest over generated one-minute candles (the test services: no market-data service, no
exchange) with a strategy that trades now and then. Prints one JSON object:
  rss_mb          resident set size after each run (garbage collected), in MB
  first_mb        after the first run
  last_mb         after the last run
  growth_mb       last minus first: what the later runs added
"""

import argparse
import asyncio
import datetime as dt
import gc
import json
import os
import tempfile
import time

from kestrelon import _testing, models as m, runtime
from shared import Quiet, status_mb

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
UTC = dt.timezone.utc


def backtest_config(candles):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                           start_time=start, end_time=start + dt.timedelta(minutes=candles), data_count=50,
                           initial_capital=1000.0)


class Trading(Quiet):
    """Buys on every 1000th candle and sells on the 500th after it."""

    def __init__(self):
        self.calls = 0

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.calls += 1
        if self.calls % 1000 == 0:
            await trader.open(symbol, m.OrderSide.Buy, 0.01)
        elif self.calls % 1000 == 500 and self.calls > 1000:
            await trader.close(m.OrderSide.Buy, 0.01, symbol)


async def one_run(candles):
    rt = await runtime.Runtime.connect(backtest_config(candles), Trading())
    await rt.start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--candles", type=int, default=100_000)
    args = parser.parse_args()

    _testing.use_test_services(args.candles)
    sizes = []
    with tempfile.TemporaryDirectory() as directory:
        os.chdir(directory)  # each run writes performance.json here
        for _ in range(args.runs):
            asyncio.run(one_run(args.candles))
            gc.collect()
            time.sleep(0.2)  # a run's last task ends on the runtime's threads just after the run is dropped
            sizes.append(status_mb("VmRSS"))
    print(json.dumps({"rss_mb": sizes, "first_mb": sizes[0], "last_mb": sizes[-1],
                      "growth_mb": round(sizes[-1] - sizes[0], 1)}))


if __name__ == "__main__":
    main()
