#!/usr/bin/env python3
"""A Live run's leader beside its copy-trading followers, on the Bybit stand-ins (loopback TLS), the candles every
`--period` seconds: the leader's strategy makes `--followers` followers through the run's server (POST /followers, each
user with a token of its own and an account of its own), then `--rounds` times places `--orders` market orders at once
(asyncio.gather) and waits until every follower's copy of each has come back to `on_copy_trade_update`. Per round, the
time the leader's orders take to be answered and the largest gap between two calls of its `on_candle_closed` while the
copies are made; their medians with no follower and with `--followers`. What the leader's own orders and handlers take
must not grow with its followers: the followers' requests and log lines are their own work, not the leader's.

    PYTHONPATH=build/python python3 bench/python/bench_copy_trading_leader.py [--followers 50] [--orders 20] \
        [--rounds 5] [--period 0.1]

Needs the stand-ins launcher of a build with the test support (build*/tests/cpp/bybit_stand_ins beside the module, or
the one KESTRELON_BYBIT_STAND_INS names). The run logs at INFO into a file, as an operator's would. Prints one JSON
object: per case ("alone", "with_followers") {followers, leader_orders_s, largest_candle_gap_s, copies_s} (medians of
the rounds), and the ratios of the leader's figures with followers over those alone.
"""

import argparse
import json
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import textwrap
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fakes"))
import identity  # noqa: E402
import live_stand_ins  # noqa: E402
import stand_ins  # noqa: E402
from shared import interrupt  # noqa: E402

LEADER_KEY, LEADER_SECRET = "bench-leader-key", "bench-leader-secret"
DOMAIN, AUDIENCE = "tenant.example.com", "https://api.kestrelon.test"
LIMIT = 600  # seconds for the whole run of a case

RUN = textwrap.dedent("""
    import asyncio, contextlib, json, logging, os, sys, time
    import aiohttp
    from kestrelon import models as m, runtime
    sys.path.insert(0, BENCH_DIR)
    from shared import Quiet

    logging.basicConfig(level=logging.INFO, filename=sys.argv[3], format="%(levelname)s %(name)s %(message)s")
    BTC = m.Symbol("BTC", "USDT")
    SETTINGS = json.loads(open(sys.argv[2]).read())
    BASE = "http://" + os.environ["KESTRELON_SERVER_ADDRESS"]
    candles = []  # when on_candle_closed was called
    copies = 0    # the followers' trades told to on_copy_trade_update

    async def follow(session, i, token):
        body = json.dumps({"secretId": f"s-{i}", "copyTradeId": "ct",
                           "parameters": {"exchange": "bybit_linear", "symbol": {"base": "BTC", "quote": "USDT"},
                                          "initialCapital": 1000, "copyStopLoss": 0.9, "inverse": False,
                                          "activeOrderInterval": 5}})
        headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
        async with session.post(BASE + "/followers", headers=headers, data=body) as response:
            assert response.status == 200, await response.text()

    def largest_gap(began, ended):
        gaps = [later - earlier for earlier, later in zip(candles, candles[1:]) if later > began and earlier < ended]
        return max(gaps) if gaps else 0.0

    async def drive(trader):
        async with aiohttp.ClientSession(timeout=aiohttp.ClientTimeout(total=120)) as session:
            for i, token in enumerate(SETTINGS["tokens"]):
                await follow(session, i, token)
        rounds = []
        for n in range(SETTINGS["rounds"]):
            await asyncio.sleep(1)  # the last round's ends settled
            expected = copies + len(SETTINGS["tokens"]) * SETTINGS["orders"]
            side = m.OrderSide.Buy if n % 2 == 0 else m.OrderSide.Sell
            began = time.monotonic()
            await asyncio.gather(*(trader.order(m.OrderParams(side, 0.01, BTC)) for _ in range(SETTINGS["orders"])))
            placed = time.monotonic()
            while copies < expected:
                assert time.monotonic() - began < 120, f"{expected - copies} copies did not come back"
                await asyncio.sleep(0.01)
            copied = time.monotonic()
            while candles[-1] <= copied:  # the candle after the last copy closes the gap it fell in
                await asyncio.sleep(0.01)
            rounds.append({"leader_orders_s": placed - began, "copies_s": copied - began,
                           "largest_candle_gap_s": largest_gap(began, copied)})
        print("figures", json.dumps(rounds), flush=True)

    class Strategy(Quiet):
        driving = None
        async def on_candle_closed(self, trader, topic, symbol, data):
            candles.append(time.monotonic())
            if Strategy.driving is None:
                Strategy.driving = asyncio.create_task(drive(trader))
                Strategy.driving.add_done_callback(
                    lambda task: task.exception() and print("failed", repr(task.exception()), flush=True))
        async def on_copy_trade_update(self, trader, update):
            global copies
            if update.trade_update is not None:
                copies += 1
        async def on_datasource_interval(self, trader, topic, data): pass

    config = m.RuntimeConfig(m.RuntimeMode.Live, m.Exchange.BybitLinear, [], ["candles-1m-BTC/USDT-bybit_linear"],
                             False, 1, api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def run():
        connected = await runtime.Runtime.connect(config, Strategy())
        await connected.start()
    with contextlib.suppress(KeyboardInterrupt):
        asyncio.run(run())
""").replace("BENCH_DIR", repr(HERE))


def measure(followers, orders, rounds, period):
    """The medians of the rounds' figures of a run with `followers` followers."""
    accounts = [(f"bench-follower-key-{i}", f"bench-follower-secret-{i}") for i in range(followers)]
    users = identity.IdentityStandIn(DOMAIN, AUDIENCE)
    tokens = [users.token(f"auth0|bench-{i}", f"bench-{i}@example.com") for i in range(followers)]
    with tempfile.TemporaryDirectory() as folder, \
            stand_ins.running(market_data_options={"live_period": period}) as market, \
            live_stand_ins.bybit_stand_ins(LEADER_KEY, LEADER_SECRET, accounts, fill_price="27000.5") as bybit:
        secrets = [{"id": f"s-{i}", "values": {"type": "exchange", "data": {
            "exchange": "bybit_linear", "api_key": key, "api_secret": secret, "environment": "mainnet"}}}
                   for i, (key, secret) in enumerate(accounts)]
        secrets_path = os.path.join(folder, "secrets.json")
        with open(secrets_path, "w") as f:
            json.dump(secrets, f)
        keys = os.path.join(folder, "keys.json")
        with open(keys, "w") as f:
            json.dump([{"exchange": "bybit_linear", "api_key": LEADER_KEY, "api_secret": LEADER_SECRET,
                        "environment": "mainnet"}], f)
        os.chmod(keys, 0o600)
        settings = os.path.join(folder, "settings.json")
        with open(settings, "w") as f:
            json.dump({"tokens": tokens, "orders": orders, "rounds": rounds}, f)
        script = os.path.join(folder, "run.py")
        with open(script, "w") as f:
            f.write(RUN)
        with live_stand_ins.management_stand_in(secrets_path, tokens or ["unused"]) as management:
            stream_origin = bybit["stream"].split("/v5/")[0]
            env = {**os.environ, **market.environment, "SSL_CERT_FILE": bybit["ca"],
                   "KESTRELON_ENDPOINT_OVERRIDES": f"https://api.bybit.com={bybit['rest']},"
                                                   f"wss://stream.bybit.com={stream_origin}",
                   "MANAGEMENT_API_URL": management, "KESTRELON_SERVER_ADDRESS": f"127.0.0.1:{free_port()}",
                   "AUTH0_PUBLIC_KEY": users.public_pem, "AUTH0_DOMAIN": DOMAIN, "AUTH0_AUDIENCE": AUDIENCE}
            process = subprocess.Popen([sys.executable, script, keys, settings, os.path.join(folder, "run.log")],
                                       env=env, text=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            lines = []
            reader = threading.Thread(target=lambda: lines.extend(line.strip() for line in process.stdout),
                                      daemon=True)
            reader.start()
            try:
                live_stand_ins.wait_for(lambda: any(line.startswith(("figures ", "failed ")) for line in lines),
                                        "the rounds", LIMIT)
                assert not any(line.startswith("failed ") for line in lines), lines
            finally:
                interrupt(process)
    measured = json.loads([line for line in lines if line.startswith("figures ")][0].split(" ", 1)[1])
    figures = {"followers": followers}
    for name in ("leader_orders_s", "largest_candle_gap_s", "copies_s"):
        figures[name] = round(statistics.median(r[name] for r in measured), 3)
    return figures


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--followers", type=int, default=50)
    parser.add_argument("--orders", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--period", type=float, default=0.1)
    args = parser.parse_args()
    alone = measure(0, args.orders, args.rounds, args.period)
    with_followers = measure(args.followers, args.orders, args.rounds, args.period)
    print(json.dumps({"alone": alone, "with_followers": with_followers,
                      "leader_orders_ratio": round(with_followers["leader_orders_s"] / alone["leader_orders_s"], 2),
                      "candle_gap_ratio": round(with_followers["largest_candle_gap_s"] /
                                                alone["largest_candle_gap_s"], 2)}))


if __name__ == "__main__":
    main()
