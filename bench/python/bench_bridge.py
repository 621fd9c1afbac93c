#!/usr/bin/env python3
"""Bridge throughput: handler calls made from the runtime's threads onto the asyncio loop (the path of live
runs; a backtest steps its replay on the loop itself, see bench_backtest_calls.py, which also reports the
StrategyTrader round trips).

    PYTHONPATH=build/python python3 bench/python/bench_bridge.py [--calls N]

Prints one JSON object: handler calls per second for a no-op `on_candle_closed` given a 100-row window.
"""

import argparse
import asyncio
import json
import time

from kestrelon import _testing, models as m, runtime

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"


class NoOp:
    async def on_candle_closed(self, trader, topic, symbol, data):
        pass


async def handler_calls_per_second(calls):
    window = {TOPIC: [{"start": str(i), "open": "1", "high": "2", "low": "0.5", "close": "1.5", "volume": "9"}
                      for i in range(100)]}
    args = (None, TOPIC, m.Symbol("BTC", "USDT"), window)
    await _testing.call_handler(NoOp(), "on_candle_closed", args, 100)  # warm-up
    began = time.perf_counter()
    await _testing.call_handler(NoOp(), "on_candle_closed", args, calls)
    return calls / (time.perf_counter() - began)


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=20000)
    options = parser.parse_args()
    figures = {
        "handler_calls_per_second": round(await handler_calls_per_second(options.calls)),
    }
    print(json.dumps(figures))


if __name__ == "__main__":
    asyncio.run(main())
