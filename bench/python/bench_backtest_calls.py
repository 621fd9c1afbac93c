#!/usr/bin/env python3
"""Backtest hot path: `on_candle_closed` calls per second through a whole backtest, and StrategyTrader round trips.

    PYTHONPATH=build/python python3 bench/python/bench_backtest_calls.py [--candles N] [--window 100]

Runs backtests over generated one-minute candles (the test services: no market-data service, no exchange)
and prints one JSON object:
  candle_calls_per_second          no-op `on_candle_closed` calls per second (between the first and the last
                                   call of the replay) with a window of `--window` rows and an
                                   `active_order_interval` of a day
  candle_calls_per_second_interval_1  the same with `active_order_interval` 1: one `on_active_order_interval`
                                   call per one-minute candle besides
  window_rows                      rows in the window of the last call
  call_us_by_window                microseconds per no-op call with windows of 1, 100 and 1,000 rows (median
                                   of 3 interleaved runs), and `ratio_1000_to_100`
  in_replay_us                     microseconds per `position()`, `open()` and `close()` awaited inside
                                   `on_candle_closed` during a replay (market orders of 0.001 BTC)
  strategy_request_round_trip_us   mean round trip of `StrategyTrader.get_current_price` in the first candle's
                                   handler, served at once by the backtest strategy on the loop's thread
  channel_round_trip_us            the same through the request channel and the runtime's threads (a busy
                                   strategy, or any strategy whose operations may wait)
"""

import argparse
import asyncio
import datetime as dt
import json
import os
import statistics
import tempfile
import time

from kestrelon import _testing, models as m, runtime
from shared import Quiet

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
UTC = dt.timezone.utc


def backtest_config(window, candles, interval=1440):
    """A backtest over the first `candles` minutes of the generated candles: the span holds all of them."""
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, interval,
                           start_time=start, end_time=start + dt.timedelta(minutes=candles), data_count=window,
                           initial_capital=1000.0)


class NoOp(Quiet):
    def __init__(self):
        self.calls = 0
        self.first = self.last = None
        self.rows = 0

    async def on_candle_closed(self, trader, topic, symbol, data):
        now = time.perf_counter()
        if self.first is None:
            self.first = now
        self.last = now
        self.calls += 1
        self.rows = len(data[topic])


async def candle_calls_per_second(candles, window, interval=1440):
    _testing.use_test_services(candles)
    strategy = NoOp()
    rt = await runtime.Runtime.connect(backtest_config(window, candles, interval), strategy)
    try:
        await rt.start()
    except Exception as error:  # the run's own end (e.g. writing its result) does not matter here
        print(f"# run ended with: {error}")
    if strategy.calls < 2:
        return None, strategy.rows
    return (strategy.calls - 1) / (strategy.last - strategy.first), strategy.rows


async def strategy_request_round_trip_us(calls, direct=True):
    _testing.use_test_services(20, direct_updates=direct)
    timings = []

    class Strategy(NoOp):
        # Timed in the first candle's handler: a price is known only once a candle has closed.
        async def on_candle_closed(self, trader, topic, symbol, data):
            if timings:
                return
            await trader.get_current_price(symbol)
            began = time.perf_counter()
            for _ in range(calls):
                await trader.get_current_price(symbol)
            timings.append((time.perf_counter() - began) / calls * 1e6)

    rt = await runtime.Runtime.connect(backtest_config(5, 20), Strategy())
    try:
        await rt.start()
    except Exception:
        pass
    return timings[0] if timings else None


async def call_us_by_window(candles):
    """Microseconds per no-op call by window length, the lengths interleaved, median of 3."""
    samples = {1: [], 100: [], 1000: []}
    for _ in range(3):
        for window in samples:
            rate, _ = await candle_calls_per_second(candles, window)
            samples[window].append(1e6 / rate)
    figures = {str(window): round(statistics.median(values), 2) for window, values in samples.items()}
    figures["ratio_1000_to_100"] = round(figures["1000"] / figures["100"], 2)
    return figures


async def in_replay_us(candles, per_candle):
    """position(), open() and close() timed inside on_candle_closed, while the replay runs."""
    _testing.use_test_services(candles)
    timings = {"position": [], "open": [], "close": []}
    clock = time.perf_counter

    class Trading(NoOp):
        async def on_candle_closed(self, trader, topic, symbol, data):
            for _ in range(per_candle):
                began = clock()
                await trader.position(symbol)
                timings["position"].append(clock() - began)
            began = clock()
            await trader.open(symbol, m.OrderSide.Buy, 0.001)
            timings["open"].append(clock() - began)
            began = clock()
            await trader.close(m.OrderSide.Buy, 0.001, symbol)
            timings["close"].append(clock() - began)

    rt = await runtime.Runtime.connect(backtest_config(5, candles), Trading())
    try:
        await rt.start()
    except Exception as error:
        print(f"# run ended with: {error}")
    return {name: round(statistics.median(values) * 1e6, 2) for name, values in timings.items() if values}


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--candles", type=int, default=20000)
    parser.add_argument("--window", type=int, default=100)
    parser.add_argument("--requests", type=int, default=2000)
    options = parser.parse_args()
    os.chdir(tempfile.mkdtemp(prefix="kn-bench-"))  # the backtests write their performance.json here
    rate, rows = await candle_calls_per_second(options.candles, options.window)
    rate_1, _ = await candle_calls_per_second(options.candles, options.window, interval=1)
    figures = {
        "candle_calls_per_second": round(rate) if rate else None,
        "candle_calls_per_second_interval_1": round(rate_1) if rate_1 else None,
        "window_rows": rows,
        "call_us_by_window": await call_us_by_window(options.candles),
        "in_replay_us": await in_replay_us(2000, 20),
        "strategy_request_round_trip_us": await strategy_request_round_trip_us(options.requests),
        "channel_round_trip_us": await strategy_request_round_trip_us(options.requests, direct=False),
    }
    print(json.dumps(figures))


if __name__ == "__main__":
    asyncio.run(main())
