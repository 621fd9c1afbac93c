#!/usr/bin/env python3
"""What resting orders cost the calls that do not reach them, and the end of a pass that ends them.

    PYTHONPATH=build-bench/python python3 bench/python/bench_resting_orders.py [--resting 0 8000] \
        [--open-at-end 0 1000 8000] [--runs 3]

Backtests over generated one-minute candles (the test services: no market-data service, no exchange), each case in
a fresh process, the cases interleaved run by run and each figure the median of the runs. Prints one JSON object:
  calls_us             per number of resting orders: the median microseconds of each `StrategyTrader` call awaited
                       inside `on_candle_closed`, beside that many buy limits far under every candle, placed on the
                       first candle (active orders, which no candle reaches): `position()`, a market `open()` (it
                       fills at once), `close()` of that position, a limit `open()` far under the market and
                       `cancel()` of it
  calls_ratio          per call: its time beside the most resting orders over its time beside none
  pass_end             per number of orders still open at the end of the pass (buy limits placed on the first
                       candle that never fill): `seconds`, from the last `on_candle_closed` to
                       `on_backtest_complete` (every order ends, its Cancelled update reaching `on_order_update`
                       first), and `us_per_order` beyond the pass that ends none
"""

import argparse
import asyncio
import datetime as dt
import json
import os
import statistics
import sys
import tempfile
import time

from shared import Quiet, case_in_fresh_process

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
UTC = dt.timezone.utc
CALLS = ("position", "market_open", "close", "limit_open", "cancel")


def config(candles, interval=1440):
    from kestrelon import models as m

    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, interval,
                           start_time=start, end_time=start + dt.timedelta(minutes=candles), data_count=5,
                           initial_capital=10_000_000.0)


async def place_resting(trader, symbol, count):
    from kestrelon import models as m

    for _ in range(count):
        await trader.open(symbol, m.OrderSide.Buy, 0.001, limit=50.0)


def calls_case(resting, candles):
    """Median microseconds of each call, beside `resting` buy limits that no candle reaches."""
    from kestrelon import _testing, models as m, runtime

    timings = {name: [] for name in CALLS}
    clock = time.perf_counter

    class Calls(Quiet):
        def __init__(self):
            self.calls = 0

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.calls += 1
            if self.calls == 1:
                await place_resting(trader, symbol, resting)
                return
            began = clock()
            await trader.position(symbol)
            timings["position"].append(clock() - began)
            began = clock()
            await trader.open(symbol, m.OrderSide.Buy, 0.001)
            timings["market_open"].append(clock() - began)
            began = clock()
            await trader.close(m.OrderSide.Buy, 0.001, symbol)
            timings["close"].append(clock() - began)
            began = clock()
            placed = await trader.open(symbol, m.OrderSide.Buy, 0.001, limit=40.0)
            timings["limit_open"].append(clock() - began)
            began = clock()
            await trader.cancel(placed.client_order_id, symbol)
            timings["cancel"].append(clock() - began)

    async def run():
        _testing.use_test_services(candles + 1)
        rt = await runtime.Runtime.connect(config(candles + 1), Calls())
        await rt.start()

    asyncio.run(run())
    return {name: round(statistics.median(values) * 1e6, 2) for name, values in timings.items()}


def pass_end_case(open_at_end, candles):
    """Seconds from the last candle's handler to `on_backtest_complete` with `open_at_end` orders still open."""
    from kestrelon import _testing, models as m, runtime

    class Ending(Quiet):
        def __init__(self):
            self.calls = 0
            self.last = None
            self.cancelled = 0
            self.gap = None

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.calls += 1
            if self.calls == 1:
                await place_resting(trader, symbol, open_at_end)
            self.last = time.perf_counter()

        async def on_order_update(self, trader, update):
            if update.status == m.OrderStatus.Cancelled:
                self.cancelled += 1

        async def on_backtest_complete(self, trader):
            self.gap = time.perf_counter() - self.last

    async def run():
        _testing.use_test_services(candles)
        strategy = Ending()
        rt = await runtime.Runtime.connect(config(candles), strategy)
        await rt.start()
        if strategy.cancelled != open_at_end:
            raise SystemExit(f"{strategy.cancelled} Cancelled updates reached on_order_update, not {open_at_end}")
        return strategy.gap

    return {"seconds": round(asyncio.run(run()), 4)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resting", type=int, nargs="+", default=[0, 8000])
    parser.add_argument("--open-at-end", type=int, nargs="+", default=[0, 1000, 8000])
    parser.add_argument("--candles", type=int, default=300, help="candles timed after the placement")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--case", nargs=2, metavar=("KIND", "COUNT"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.case:
        kind, count = args.case[0], int(args.case[1])
        os.chdir(tempfile.mkdtemp(prefix="kn-bench-"))  # the backtest writes its performance.json here
        figures = calls_case(count, args.candles) if kind == "calls" else pass_end_case(count, 20)
        print(json.dumps(figures))
        return

    cases = [("calls", n) for n in args.resting] + [("pass_end", n) for n in args.open_at_end]
    samples = {case: [] for case in cases}
    for run in range(args.runs):
        for kind, count in cases:
            figures = case_in_fresh_process(__file__, "--candles", args.candles, "--case", kind, count)
            samples[(kind, count)].append(figures)
            print(f"# run {run + 1}, {kind} {count}: {figures}", file=sys.stderr)

    calls = {str(n): {name: statistics.median(r[name] for r in samples[("calls", n)]) for name in CALLS}
             for n in args.resting}
    least, most = str(min(args.resting)), str(max(args.resting))
    ratio = {name: round(calls[most][name] / calls[least][name], 2) for name in CALLS}
    pass_end = {str(n): {"seconds": statistics.median(r["seconds"] for r in samples[("pass_end", n)])}
                for n in args.open_at_end}
    base = pass_end[str(min(args.open_at_end))]["seconds"]
    for n in args.open_at_end:
        if n > 0:
            pass_end[str(n)]["us_per_order"] = round((pass_end[str(n)]["seconds"] - base) / n * 1e6, 2)
    print(json.dumps({"runs": args.runs, "calls_us": calls, "calls_ratio": ratio, "pass_end": pass_end}))


if __name__ == "__main__":
    main()
