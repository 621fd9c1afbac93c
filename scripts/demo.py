#!/usr/bin/env python3
"""The offline demo: a 30-day backtest of the SMA-crossover example against the local stand-ins.

    PYTHONPATH=<build dir>/python python3 scripts/demo.py [--days 30] [--workdir build/demo]

Starts the market-data stand-in (generated one-minute BTC/USDT candles) and the Bybit instruments stand-in
(TLS, trusted through a generated test CA), points kestrelon at them, runs examples/sma_crossover.py, prints a
summary of the "performance.json" it wrote and stops the stand-ins. Nothing leaves the machine.
"""

import argparse
import asyncio
import datetime as dt
import logging
import os
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path[:0] = [os.path.join(ROOT, "tests", "fakes"), os.path.join(ROOT, "examples")]

import performance_summary  # noqa: E402
import sma_crossover  # noqa: E402
import stand_ins  # noqa: E402

END = dt.datetime(2024, 2, 1, tzinfo=dt.timezone.utc)
RUN_LIMIT_SECONDS = 900  # the demo fails rather than hangs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--days", type=float, default=30)
    parser.add_argument("--workdir", default=os.path.join(ROOT, "build", "demo"))
    options = parser.parse_args()
    logging.basicConfig(level=logging.WARNING, format="%(levelname)s %(name)s: %(message)s")

    os.makedirs(options.workdir, exist_ok=True)
    os.chdir(options.workdir)  # the backtest writes performance.json here
    if os.path.exists("performance.json"):
        os.remove("performance.json")

    config = sma_crossover.make_config(END, options.days)
    candles = int(options.days * 24 * 60)
    print(f"demo: backtest of {config.candle_topics[0]} from {config.start_time:%Y-%m-%d} to "
          f"{config.end_time:%Y-%m-%d} ({candles:,} one-minute candles), SMA crossover 10/30")
    with stand_ins.running() as running:
        print(f"demo: market-data stand-in at {running.market_data.http_url}, "
              f"Bybit stand-in at {running.bybit.origin} (test CA {running.ca_file})")
        os.environ.update(running.environment)
        began = time.perf_counter()
        asyncio.run(asyncio.wait_for(sma_crossover.run(config, sma_crossover.SmaCrossover()), RUN_LIMIT_SECONDS))
        elapsed = time.perf_counter() - began
    print(f"demo: backtest finished in {elapsed:.1f}s ({candles / elapsed:,.0f} candles/s including the download); "
          f"stand-ins stopped")
    path = os.path.join(options.workdir, "performance.json")
    print(f"demo: summary of {path}")
    performance_summary.main(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
