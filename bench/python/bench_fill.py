#!/usr/bin/env python3
"""A fill pushed on the Bybit stand-in's private stream (loopback TLS) to the strategy's `on_order_update` in a
LiveTestnet run, and to `listen_order_update` of a `Trader`: p50 and p99 over fills pushed one at a time, each
carrying the wall-clock time of its push as its client order id (the stand-ins' "fills" command). The run reads its candles
from the market-data stand-in and its credentials from a keys file; the `Trader` its credentials from the
management stand-in. The difference between the two is the run's own share: its order-update loop and the
HandleOrderUpdate request the strategy gets first.

    PYTHONPATH=build/python python3 bench/python/bench_fill.py [--fills 1000]

Needs the stand-ins launcher of a build with the test support (build*/tests/cpp/bybit_stand_ins beside the module,
or the one KESTRELON_BYBIT_STAND_INS names) and grpcio-tools for the management stand-in. Prints one JSON object:
fill_to_on_order_update_us {p50, p99}, fill_to_listen_order_update_us {p50, p99}, fills.
"""

import argparse
import json
import os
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

KEY, SECRET, TOKEN = "bench-key", "bench-secret", "bench-token"
LIMIT = 120  # seconds for each wait

RUN = textwrap.dedent("""
    import asyncio, contextlib, sys, time
    from kestrelon import models as m, runtime

    class Strategy:
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data): pass
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update):
            if update.client_order_id.isdigit():
                print((time.time_ns() - int(update.client_order_id)) / 1000, flush=True)
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass

""") + LIVE_RUN_END


TRADER = textwrap.dedent("""
    import asyncio, contextlib, sys, time
    from kestrelon import models as m
    from kestrelon.trader import Trader

    async def listen():
        trader = await Trader.connect("s", sys.argv[1], m.Exchange.BybitLinear, m.Environment.Testnet, False)
        await trader.subscribe_order_update()
        print("connected", flush=True)
        while True:
            update = await trader.listen_order_update()
            if update.client_order_id.isdigit():
                print((time.time_ns() - int(update.client_order_id)) / 1000, flush=True)
    with contextlib.suppress(KeyboardInterrupt):
        asyncio.run(listen())
""")


def percentiles(samples):
    samples = sorted(samples)
    return {"p50": round(samples[len(samples) // 2], 1), "p99": round(samples[int(len(samples) * 0.99)], 1)}


def latencies(bybit, folder, script, args, env, fills):
    """Runs `script` with `args` until it prints "connected", then pushes fills until one reaches it (those pushed
    before it listened went to nobody), then `fills` more, each once the one before has arrived: the latency it
    printed of each."""
    path = os.path.join(folder, "child.py")
    with open(path, "w") as f:
        f.write(script)
    process = subprocess.Popen([sys.executable, path, *args], env=env, text=True, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(line.strip() for line in process.stdout), daemon=True)
    reader.start()
    try:
        live_stand_ins.wait_for(lambda: "connected" in lines, "the session to connect", LIMIT)
        for _ in range(LIMIT * 10):
            bybit["fills"](KEY, 1)
            if len(lines) > 1:
                break
        live_stand_ins.wait_for(lambda: len(lines) > 1, "the session to listen", LIMIT)
        start = len(lines)
        for i in range(1, fills + 1):  # one at a time: the time each takes, not a queue behind the one before
            bybit["fills"](KEY, 1)
            live_stand_ins.wait_for(lambda: len(lines) >= start + i, "the fill to arrive", LIMIT)
        return [float(line) for line in lines[start:start + fills]]
    finally:
        interrupt(process, LIMIT)


def measure(fills):
    with stand_ins.running() as market, \
            live_stand_ins.bybit_stand_ins(KEY, SECRET, fill_price="27000.5") as bybit, \
            tempfile.TemporaryDirectory() as folder:
        keys, env = live_run_environment(market, bybit, folder, KEY, SECRET)
        secrets = os.path.join(folder, "secrets.json")
        with open(secrets, "w") as f:
            json.dump([{"id": "s", "values": {"type": "exchange", "data": {
                "exchange": "bybit_linear", "api_key": KEY, "api_secret": SECRET, "environment": "testnet"}}}], f)
        run = latencies(bybit, folder, RUN, [keys], env, fills)
        with live_stand_ins.management_stand_in(secrets, TOKEN) as url:
            session = latencies(bybit, folder, TRADER, [TOKEN], {**env, "MANAGEMENT_API_URL": url}, fills)
    return {"fill_to_on_order_update_us": percentiles(run), "fill_to_listen_order_update_us": percentiles(session),
            "fills": fills}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fills", type=int, default=1000)
    args = parser.parse_args()
    print(json.dumps(measure(args.fills)))


if __name__ == "__main__":
    main()
