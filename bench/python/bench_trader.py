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
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fakes"))
import live_stand_ins  # noqa: E402

KEY, SECRET, TOKEN = "bench-key", "bench-secret", "bench-token"


def percentiles(samples):
    samples = sorted(samples)
    return {"p50": round(samples[len(samples) // 2], 1), "p99": round(samples[int(len(samples) * 0.99)], 1)}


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
    await trader.subscribe_order_update()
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
        # The stand-ins print a line per order published; theirs is read all along, so they never block on it.
        with live_stand_ins.bybit_stand_ins(KEY, SECRET) as bybit, \
                live_stand_ins.management_stand_in(secrets, TOKEN) as url:
            os.environ.update({
                "KESTRELON_ENDPOINT_OVERRIDES": f"https://api-testnet.bybit.com={bybit['rest']},"
                                                f"wss://stream-testnet.bybit.com={bybit['stream'].split('/v5/')[0]}",
                "SSL_CERT_FILE": bybit["ca"], "MANAGEMENT_API_URL": url})
            print(json.dumps(asyncio.run(measure(args.orders))))


if __name__ == "__main__":
    main()
