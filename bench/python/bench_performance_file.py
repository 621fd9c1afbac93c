#!/usr/bin/env python3
"""The memory that writing "performance.json" takes, against the size of the file.

    PYTHONPATH=build-bench/python python3 bench/python/bench_performance_file.py [--cases 300000x1 30000x10]

Each case (CANDLESxPASSES) is a backtest, in a fresh process, over generated one-minute candles (the test services:
no market-data service, no exchange) that trades on every candle: a market buy on one, its close on the next, so
one trade per candle goes into the file; `on_backtest_complete` asks for another pass until PASSES have run, each
with its record. Prints one JSON object, per case:
  file_mb          the size of the "performance.json" the run wrote
  replay_peak_mb   the process's peak resident memory by the last `on_candle_closed` of the last pass
  complete_peak_mb the same by the last `on_backtest_complete` (the pass has ended: its record holds its trades)
  end_peak_mb      the same once the run has returned (the file written)
  growth_mb        end_peak_mb less replay_peak_mb: what the end of the last pass and the writing added
  growth_to_file   growth_mb over file_mb
"""

import argparse
import asyncio
import datetime as dt
import json
import os
import sys
import tempfile

from shared import Quiet, case_in_fresh_process, status_mb

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
UTC = dt.timezone.utc


def one_case(candles, passes):
    from kestrelon import _testing, models as m, runtime

    class Trading(Quiet):
        def __init__(self):
            self.calls = 0
            self.passes = 0
            self.replay_peak = self.complete_peak = None

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.calls += 1
            if self.calls % 2:
                await trader.open(symbol, m.OrderSide.Buy, 0.001)
            else:
                await trader.close(m.OrderSide.Buy, 0.001, symbol)
            if self.calls == candles * passes:
                self.replay_peak = status_mb("VmHWM")

        async def on_backtest_complete(self, trader):
            self.passes += 1
            if self.passes < passes:
                await trader.continue_permutations(f"pass-{self.passes + 1}", {})
            else:
                self.complete_peak = status_mb("VmHWM")

    async def run():
        _testing.use_test_services(candles)
        start = dt.datetime(2024, 1, 1, tzinfo=UTC)
        config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1440,
                                 start_time=start, end_time=start + dt.timedelta(minutes=candles), data_count=5,
                                 initial_capital=1_000_000.0)
        strategy = Trading()
        rt = await runtime.Runtime.connect(config, strategy)
        await rt.start()
        return strategy

    os.chdir(tempfile.mkdtemp(prefix="kn-bench-"))
    strategy = asyncio.run(run())
    end_peak = status_mb("VmHWM")
    file_mb = os.path.getsize("performance.json") / 2**20
    growth = round(end_peak - strategy.replay_peak, 1)
    # The ratio of the unrounded size: a small run's file rounds to 0.0 MB. An empty file has none.
    return {"file_mb": round(file_mb, 3), "replay_peak_mb": strategy.replay_peak,
            "complete_peak_mb": strategy.complete_peak, "end_peak_mb": end_peak, "growth_mb": growth,
            "growth_to_file": round(growth / file_mb, 2) if file_mb else None}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", nargs="+", default=["300000x1", "30000x10"], metavar="CANDLESxPASSES")
    parser.add_argument("--case", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.case:
        candles, passes = (int(n) for n in args.case.split("x"))
        print(json.dumps(one_case(candles, passes)))
        return
    figures = {}
    for case in args.cases:
        figures[case] = case_in_fresh_process(__file__, "--case", case)
        print(f"# {case}: {figures[case]}", file=sys.stderr)
    print(json.dumps(figures))


if __name__ == "__main__":
    main()
