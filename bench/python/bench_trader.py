#!/usr/bin/env python3
"""`kestrelon.trader.Trader` against the loopback Bybit stand-ins (signed REST API and private stream, TLS) and the
management stand-in: p50 and p99 of an awaited `place_order` (market orders), and of a placement to its first
order update returned by `listen_order_update`.

    PYTHONPATH=build/python python3 bench/python/bench_trader.py [--orders 1000]

Needs the stand-ins launcher of a build with the test support (build*/tests/cpp/bybit_stand_ins) and grpcio-tools
for the management stand-in. Prints one JSON object: place_order_us {p50, p99}, placement_to_update_us {p50, p99}.
"""

import argparse
import asyncio
import json
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
KEY, SECRET, TOKEN = "bench-key", "bench-secret", "bench-token"


def percentiles(samples):
    samples = sorted(samples)
    return {"p50": round(samples[len(samples) // 2], 1), "p99": round(samples[int(len(samples) * 0.99)], 1)}


def launcher():
    for build in sys.path:
        candidate = os.path.join(os.path.dirname(os.path.abspath(build)), "tests", "cpp", "bybit_stand_ins")
        if os.path.exists(candidate):
            return candidate
    raise SystemExit("bench_trader: no bybit_stand_ins beside the module's build")


async def measure(orders):
    from kestrelon import models as m
    from kestrelon.trader import Trader

    btc = m.Symbol("BTC", "USDT")
    trader = await Trader.connect("s", TOKEN, m.Exchange.BybitLinear, m.Environment.Testnet, False)

    def market():
        return trader.place_order(btc, m.OrderSide.Buy, m.OrderType.Market, m.TimeInForce.IOC, 0.001, 27000.0,
                                  False, False, False)

    placing = []
    for _ in range(orders):  # no subscription yet: the stream is not open
        started = time.perf_counter()
        await market()
        placing.append((time.perf_counter() - started) * 1e6)
    trader.subscribe_order_update()
    updating = []
    for _ in range(orders):
        started = time.perf_counter()
        await market()
        await trader.listen_order_update()
        updating.append((time.perf_counter() - started) * 1e6)
        await trader.listen_order_update()  # its fill
    return {"place_order_us": percentiles(placing), "placement_to_update_us": percentiles(updating)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orders", type=int, default=1000)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as directory:
        secrets = os.path.join(directory, "secrets.json")
        with open(secrets, "w") as out:
            json.dump([{"id": "s", "values": {"type": "exchange", "data": {
                "exchange": "bybit_linear", "api_key": KEY, "api_secret": SECRET, "environment": "testnet"}}}], out)
        bybit = subprocess.Popen([launcher(), "--api-key", KEY, "--api-secret", SECRET], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, text=True)
        management = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "fakes", "management.py"),
                                       "--port", "0", "--token", TOKEN, "--secrets", secrets],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            stand_ins = json.loads(bybit.stdout.readline())
            url = re.search(r"listening: (\S+)", management.stdout.readline()).group(1)
            os.environ.update({
                "KESTRELON_ENDPOINT_OVERRIDES": f"https://api-testnet.bybit.com={stand_ins['rest']},"
                                                f"wss://stream-testnet.bybit.com={stand_ins['stream'].split('/v5/')[0]}",
                "SSL_CERT_FILE": stand_ins["ca"], "MANAGEMENT_API_URL": url})
            print(json.dumps(asyncio.run(measure(args.orders))))
        finally:
            management.terminate()
            management.wait(timeout=60)
            bybit.stdin.close()
            bybit.wait(timeout=30)


if __name__ == "__main__":
    main()
