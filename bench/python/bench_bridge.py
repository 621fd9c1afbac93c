#!/usr/bin/env python3
"""Bridge throughput: handler calls made from C++ onto the asyncio loop, and StrategyTrader round trips.

    PYTHONPATH=build/python python3 bench/python/bench_bridge.py [--calls N]

Prints one JSON object: handler calls per second for a no-op `on_candle_closed` given a 100-row window, and
the mean round trip of `StrategyTrader.get_current_price` in microseconds.
"""

import argparse
import asyncio
import datetime as dt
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


async def strategy_request_round_trip_us(calls):
    _testing.use_test_services(20)
    timings = []

    class Strategy:
        async def on_init(self, trader):
            symbol = m.Symbol("BTC", "USDT")
            await trader.get_current_price(symbol)
            began = time.perf_counter()
            for _ in range(calls):
                await trader.get_current_price(symbol)
            timings.append((time.perf_counter() - began) / calls * 1e6)

    utc = dt.timezone.utc
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                             False, 1, start_time=dt.datetime(2024, 1, 1, tzinfo=utc),
                             end_time=dt.datetime(2024, 1, 1, 1, tzinfo=utc), data_count=5, initial_capital=1000.0)
    rt = await runtime.Runtime.connect(config, Strategy())
    try:
        await rt.start()
    except Exception:
        pass
    return timings[0] if timings else None


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=20000)
    options = parser.parse_args()
    figures = {
        "handler_calls_per_second": round(await handler_calls_per_second(options.calls)),
        "strategy_request_round_trip_us": await strategy_request_round_trip_us(min(options.calls, 2000)),
    }
    print(json.dumps(figures))


if __name__ == "__main__":
    asyncio.run(main())
