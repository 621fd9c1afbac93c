#!/usr/bin/env python3
"""Active-order lists in a backtest: candles per second and memory with many limit orders resting and an
`on_active_order_interval` call on every candle.

    PYTHONPATH=build-bench/python python3 bench/python/bench_active_orders.py [--resting 2000 5000] [--candles 2000]

The strategy places `resting` far-away buy limits (they never fill) on the first candle and then only reads
`len(active_orders)`. Each case runs over generated one-minute candles (the test services: no market-data
service, no exchange) in a fresh process, with `active_order_interval` 1 (a list per candle) and, for
comparison, a day (no list after the first). Prints one JSON object, per case:
  candles_per_second   over the `candles` candles after the placement (first to last `on_candle_closed`)
  rss_start_mb         resident memory at the first of them
  rss_end_mb           at the last of them
  rss_after_mb         after the run, garbage collected, the runtime still referenced
  peak_mb              the process's peak resident memory
"""

import argparse
import asyncio
import datetime as dt
import gc
import json
import os
import sys
import tempfile
import time

from shared import Quiet, case_in_fresh_process, status_mb

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
UTC = dt.timezone.utc


def one_case(resting, candles, interval):
    from kestrelon import _testing, models as m, runtime

    class Resting(Quiet):
        def __init__(self):
            self.calls = 0
            self.first = self.last = None
            self.rss_start = self.rss_end = None
            self.listed = 0

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.calls += 1
            if self.calls == 1:
                for _ in range(resting):
                    await trader.open(symbol, m.OrderSide.Buy, 0.001, limit=50.0)
                return
            now = time.perf_counter()
            if self.calls == 2:
                self.first = now
                self.rss_start = status_mb("VmRSS")
            self.last = now
            if self.calls == candles + 1:
                self.rss_end = status_mb("VmRSS")

        async def on_active_order_interval(self, trader, active_orders):
            self.listed = len(active_orders)

    async def run():
        _testing.use_test_services(candles + 1)
        start = dt.datetime(2024, 1, 1, tzinfo=UTC)
        config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, interval,
                                 start_time=start, end_time=start + dt.timedelta(minutes=candles + 1),
                                 data_count=5, initial_capital=1_000_000.0)
        strategy = Resting()
        rt = await runtime.Runtime.connect(config, strategy)
        await rt.start()
        gc.collect()
        after = status_mb("VmRSS")
        if interval == 1 and strategy.listed != resting:
            raise SystemExit(f"the last list held {strategy.listed} orders, not {resting}")
        return {
            "candles_per_second": round((strategy.calls - 2) / (strategy.last - strategy.first)),
            "rss_start_mb": strategy.rss_start,
            "rss_end_mb": strategy.rss_end,
            "rss_after_mb": after,
            "peak_mb": status_mb("VmHWM"),
        }

    os.chdir(tempfile.mkdtemp(prefix="kn-bench-"))  # the backtest writes its performance.json here
    return asyncio.run(run())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resting", type=int, nargs="+", default=[2000, 5000])
    parser.add_argument("--candles", type=int, default=2000)
    parser.add_argument("--case", type=int, nargs=2, metavar=("RESTING", "INTERVAL"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.case:
        print(json.dumps(one_case(args.case[0], args.candles, args.case[1])))
        return

    figures = {}
    for resting in args.resting:
        for interval, name in ((1, "interval_1"), (1440, "interval_1440")):
            case = case_in_fresh_process(__file__, "--candles", args.candles, "--case", resting, interval)
            figures[f"{resting}_resting_{name}"] = case
            print(f"# {resting} resting, {name}: {case}", file=sys.stderr)
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
