#!/usr/bin/env python3
"""A LiveTestnet run's cost per order update against its age, on the Bybit stand-ins (loopback TLS): the strategy
places market orders one after another (each filled at once, booked as a trade) and, once it has placed the first
`--early` and again the first `--late`, stops placing while fills are pushed one at a time on the account's private
stream (each carrying the wall-clock time of its push as its client order id). The p50 and p99 of a push to the
strategy's `on_order_update`, and the run's memory (RSS), at both ages; their ratios (late over early) are what must
stay near 1: what the run keeps of its orders and fills must not make each update dearer or the run bigger as it goes.

    PYTHONPATH=build/python python3 bench/python/bench_live_age.py [--early 100] [--late 10000] [--fills 300]

Needs the stand-ins launcher of a build with the test support (build*/tests/cpp/bybit_stand_ins beside the module,
or the one KESTRELON_BYBIT_STAND_INS names). Prints one JSON object: early and late {orders, push_to_on_order_update_us
{p50, p99}, rss_mb}, p50_ratio, rss_ratio.
"""

import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fakes"))
import live_stand_ins  # noqa: E402
import stand_ins  # noqa: E402
from shared import LIVE_RUN_END, interrupt, live_run_environment  # noqa: E402

KEY, SECRET = "bench-key", "bench-secret"
LIMIT = 600  # seconds for the longest wait (placing the late orders)

RUN = textwrap.dedent("""
    import asyncio, contextlib, pathlib, sys, time
    from kestrelon import models as m, runtime

    BTC = m.Symbol("BTC", "USDT")
    CHECKPOINTS = [int(n) for n in sys.argv[2].split(",")]
    FOLDER = pathlib.Path(sys.argv[3])

    def rss_mb():
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0

    class Strategy:
        placing = None
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.placing is None:
                Strategy.placing = asyncio.create_task(self.place(trader))
        async def place(self, trader):
            placed = 0
            for checkpoint in CHECKPOINTS:
                while placed < checkpoint:
                    side = m.OrderSide.Buy if placed % 2 == 0 else m.OrderSide.Sell
                    await trader.order(m.OrderParams(side, 0.001, BTC))
                    placed += 1
                print("placed", placed, rss_mb(), flush=True)
                while not (FOLDER / f"go-{checkpoint}").exists():  # the fills are pushed meanwhile
                    await asyncio.sleep(0.05)
                print("rss", rss_mb(), flush=True)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update):
            if update.client_order_id.isdigit():
                print("lat", (time.time_ns() - int(update.client_order_id)) / 1000, flush=True)
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass

""") + LIVE_RUN_END


def percentiles(samples):
    samples = sorted(samples)
    return {"p50": round(samples[len(samples) // 2], 1), "p99": round(samples[int(len(samples) * 0.99)], 1)}


def measure(early, late, fills):
    with stand_ins.running() as market, \
            live_stand_ins.bybit_stand_ins(KEY, SECRET, fill_price="27000.5") as bybit, \
            tempfile.TemporaryDirectory() as folder:
        keys, env = live_run_environment(market, bybit, folder, KEY, SECRET)
        script = os.path.join(folder, "run.py")
        with open(script, "w") as f:
            f.write(RUN)
        process = subprocess.Popen([sys.executable, script, keys, f"{early},{late}", folder], env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(line.strip() for line in process.stdout), daemon=True)
        reader.start()

        def latencies_now():
            return [float(line.split()[1]) for line in list(lines) if line.startswith("lat ")]

        try:
            figures = {}
            for name, checkpoint in (("early", early), ("late", late)):
                live_stand_ins.wait_for(lambda: any(line.startswith(f"placed {checkpoint} ") for line in lines),
                                        f"{checkpoint} orders to be placed", LIMIT)
                start = len(latencies_now())
                for i in range(1, fills + 1):  # one at a time: the time each takes, not a queue behind the one before
                    bybit["fills"](KEY, 1)
                    # Each fill is two updates of its order (its execution's, then its order's push).
                    live_stand_ins.wait_for(lambda: len(latencies_now()) >= start + 2 * i, "the fill to arrive", 120)
                rss_lines = len([line for line in lines if line.startswith("rss ")])
                pathlib.Path(folder, f"go-{checkpoint}").write_text("")
                live_stand_ins.wait_for(
                    lambda: len([line for line in lines if line.startswith("rss ")]) > rss_lines, "the run's memory")
                rss = float([line for line in lines if line.startswith("rss ")][rss_lines].split()[1])
                figures[name] = {"orders": checkpoint, "push_to_on_order_update_us": percentiles(
                    latencies_now()[start:start + 2 * fills]), "rss_mb": round(rss, 1)}
        finally:
            interrupt(process)
    figures["p50_ratio"] = round(figures["late"]["push_to_on_order_update_us"]["p50"] /
                                 figures["early"]["push_to_on_order_update_us"]["p50"], 2)
    figures["rss_ratio"] = round(figures["late"]["rss_mb"] / figures["early"]["rss_mb"], 3)
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--early", type=int, default=100)
    parser.add_argument("--late", type=int, default=10000)
    parser.add_argument("--fills", type=int, default=300)
    args = parser.parse_args()
    print(json.dumps(measure(args.early, args.late, args.fills)))


if __name__ == "__main__":
    main()
