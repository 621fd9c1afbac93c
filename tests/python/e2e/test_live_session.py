"""Live sessions end to end on loopback: a LiveTestnet run (credentials from a keys file, then from the management
service) and a `Trader` session, against the C++ Bybit stand-ins (signed REST API and private stream, joined so that
each order placed comes back as order messages) and the market-data stand-in. Each session runs in a child
interpreter of its own: the endpoint overrides are read once per process. Planted secrets must reach no log line."""

import contextlib
import json
import os
import re
import signal
import subprocess
import sys
import textwrap

import kestrelon
import pytest

KEY = "live-api-key"
SECRET = "planted-live-secret-6d1f"
PASSPHRASE = "planted-passphrase-0b7e"
TOKEN = "planted-access-token-92aa"
SECRET_ID = "s-live"
BUILD_DIR = os.path.dirname(os.path.dirname(os.path.abspath(kestrelon.__file__)))
STAND_INS = os.path.join(BUILD_DIR, "tests", "cpp", "bybit_stand_ins")
MANAGEMENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "fakes", "management.py")
LIMIT = 90  # seconds for a whole session; each takes a few


@contextlib.contextmanager
def bybit_stand_ins():
    process = subprocess.Popen([STAND_INS, "--api-key", KEY, "--api-secret", SECRET, "--fill-price", "27000.5"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        line = process.stdout.readline()
        assert line, "the Bybit stand-ins did not start"
        yield json.loads(line)
    finally:
        process.stdin.close()
        process.wait(timeout=30)


@contextlib.contextmanager
def management_stand_in(tmp_path):
    # A stored secret carrying a passphrase too: neither may be logged.
    secrets = [{"id": SECRET_ID, "values": {"type": "exchange", "data": {
        "exchange": "bybit_linear", "api_key": KEY, "api_secret": SECRET, "environment": "testnet"}}},
               {"id": "other", "values": {"type": "exchange", "data": {
                   "exchange": "okx_linear", "api_key": "k2", "api_secret": SECRET, "api_passphrase": PASSPHRASE,
                   "environment": "demo"}}}]
    path = tmp_path / "secrets.json"
    path.write_text(json.dumps(secrets))
    process = subprocess.Popen([sys.executable, MANAGEMENT, "--port", "0", "--token", TOKEN, "--secrets", str(path)],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        match = re.search(r"listening: (\S+)", process.stdout.readline())
        assert match, "the management stand-in did not start"
        yield match.group(1)
    finally:
        process.terminate()
        process.wait(timeout=60)


def session_environment(stand_ins, bybit):
    stream_origin = bybit["stream"].split("/v5/")[0]
    return {**os.environ, **stand_ins.environment,
            "KESTRELON_ENDPOINT_OVERRIDES": f"https://api-testnet.bybit.com={bybit['rest']},"
                                            f"wss://stream-testnet.bybit.com={stream_origin}",
            "SSL_CERT_FILE": bybit["ca"]}


PRELUDE = textwrap.dedent("""
    import asyncio, logging, os, sys
    from kestrelon import models as m, runtime
    from kestrelon.trader import Trader
    logging.basicConfig(level=logging.DEBUG, stream=sys.stderr, format="%(levelname)s %(name)s %(message)s")
    TOPIC = "candles-1m-BTC/USDT-bybit_linear"
""")

LIVE_RUN = PRELUDE + textwrap.dedent("""
    class Strategy:
        placed = False
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            if not Strategy.placed:
                Strategy.placed = True
                print("candle", flush=True)
                await trader.open(symbol, m.OrderSide.Buy, 0.01)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update):
            print("order update", update.status, update.price, update.size, flush=True)
        async def on_trade(self, trader, trade):
            print("trade", trade.quantity, trade.entry_price, flush=True)
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass

    keys = sys.argv[1] if sys.argv[1] != "-" else None
    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=keys, data_count=3,
                             secret_id=os.environ.get("SECRET_ID"), access_token=os.environ.get("ACCESS_TOKEN"))

    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        print("connected", flush=True)
        await rt.start()
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(3)
""")


def run_live(stand_ins, tmp_path, keys, extra_env):
    with bybit_stand_ins() as bybit:
        env = {**session_environment(stand_ins, bybit), **extra_env}
        script = tmp_path / "live_run.py"
        script.write_text(LIVE_RUN)
        process = subprocess.Popen([sys.executable, str(script), keys], cwd=tmp_path, env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = []
        try:
            # The market order's fill reaches the trade and the order-update handlers (a live run delivers the
            # two kinds on separate loops, in either order); then Ctrl-C ends the run.
            while not (any(line.startswith("trade ") for line in lines) and
                       any(line.startswith('order update "filled"') for line in lines)):
                line = process.stdout.readline()
                assert line, f"the run ended early: {lines} {process.stderr.read()[-4000:]}"
                lines.append(line.strip())
            process.send_signal(signal.SIGINT)
            out, err = process.communicate(timeout=LIMIT)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
        lines += out.splitlines()
        return process.returncode, lines, err


def check_live_run(returncode, lines, err):
    assert returncode == 3, err[-4000:]
    assert "connected" in lines and "candle" in lines
    # The market order as the private stream reports it: New, then filled at the stand-in's price.
    assert 'order update "created" 0.0 0.01' in lines, lines
    assert 'order update "filled" 27000.5 0.01' in lines, lines
    assert "trade 0.01 27000.5" in lines, lines
    assert len([line for line in lines if line.startswith("trade ")]) == 1, lines  # booked once
    assert "Subscribed to bybit_linear(testnet)'s private order updates" in err
    assert "Received SIGINT, shutting down..." in err
    for planted in (SECRET, PASSPHRASE, TOKEN):
        assert planted not in err
    assert "Fatal Python error" not in err and "Segmentation" not in err


def test_live_testnet_run_from_a_keys_file(stand_ins, tmp_path):
    keys = tmp_path / "keys.json"
    keys.write_text(json.dumps([{"exchange": "bybit_linear", "api_key": KEY, "api_secret": SECRET,
                                 "environment": "testnet"}]))
    keys.chmod(0o600)
    check_live_run(*run_live(stand_ins, tmp_path, str(keys), {}))


def test_live_testnet_run_through_the_management_service(stand_ins, tmp_path):
    with management_stand_in(tmp_path) as url:
        extra = {"MANAGEMENT_API_URL": url, "SECRET_ID": SECRET_ID, "ACCESS_TOKEN": TOKEN}
        check_live_run(*run_live(stand_ins, tmp_path, "-", extra))


TRADER_SESSION = PRELUDE + textwrap.dedent("""
    BTC = m.Symbol("BTC", "USDT")
    async def main():
        try:
            Trader()
        except Exception as error:
            print("direct:", error, flush=True)
        trader = await Trader.connect(os.environ["SECRET_ID"], os.environ["ACCESS_TOKEN"], m.Exchange.BybitLinear,
                                      m.Environment.Testnet, False)
        for kind in ("order", "position", "wallet"):
            try:
                getattr(trader, f"listen_{kind}_update")()
            except Exception as error:
                print("early:", error, flush=True)
        try:
            trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01, 26000.0, False, False,
                               False, extra_params={"leverage": 5})
        except TypeError as error:
            print("typed:", error, flush=True)
        trader.subscribe_order_update()
        placed = await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01, 26000.0,
                                          False, False, False)
        print("placed", placed.client_order_id != "", placed.exchange_order_id, flush=True)
        update = await asyncio.wait_for(trader.listen_order_update(), 30)
        print("update", update.status, update.client_order_id == placed.client_order_id, flush=True)
        orders = await trader.get_open_orders(BTC)
        print("open", len(orders), orders[0].exchange_order_id == placed.exchange_order_id, flush=True)
        positions = await trader.get_open_positions(BTC)
        print("positions", len(positions), positions[0].symbol.base, flush=True)
        try:
            await trader.cancel_order(BTC)
        except Exception as error:
            print("cancel:", error, flush=True)
        cancelled = await trader.cancel_order(BTC, client_order_id=placed.client_order_id)
        update = await asyncio.wait_for(trader.listen_order_update(), 30)
        print("cancelled", cancelled.exchange_order_id == placed.exchange_order_id, update.status, flush=True)
        trader.subscribe_position_update()
        trader.subscribe_wallet_update()
        market = await trader.place_order(BTC, m.OrderSide.Sell, m.OrderType.Market, m.TimeInForce.IOC, 0.02, 0.0,
                                          False, False, False, client_order_id="mine-1")
        statuses = [str((await asyncio.wait_for(trader.listen_order_update(), 30)).status) for _ in range(2)]
        print("market", market.client_order_id, statuses, flush=True)
        positions = await asyncio.wait_for(trader.listen_position_update(), 30)
        print("position update", [type(p).__name__ for p in positions], flush=True)
        balances = await asyncio.wait_for(trader.listen_wallet_update(), 30)
        print("wallet update", sorted({b.coin for b in balances}), flush=True)
        await trader.cancel_all_orders(BTC)
        print("done", flush=True)
    asyncio.run(main())
""")


def test_trader_session(stand_ins, tmp_path):
    with bybit_stand_ins() as bybit, management_stand_in(tmp_path) as url:
        env = {**session_environment(stand_ins, bybit), "MANAGEMENT_API_URL": url, "SECRET_ID": SECRET_ID,
               "ACCESS_TOKEN": TOKEN}
        script = tmp_path / "trader_session.py"
        script.write_text(TRADER_SESSION)
        done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=env, capture_output=True, text=True,
                              timeout=LIMIT)
    out, err = done.stdout.splitlines(), done.stderr
    assert done.returncode == 0, err[-4000:]
    assert out[0] == ("direct: call the 'connect' static method to initialise this class, the constructor is not "
                      "meant to be used.")
    assert out[1:4] == [f"early: Have not subscribed to {kind} update yet, make sure to call `subscribe_{kind}_update` "
                        "first" for kind in ("order", "position", "wallet")], out
    assert out[4].startswith("typed: argument 'extra_params': "), out
    session = out[5:]
    assert session[0].startswith("placed True order-"), out
    assert session[1] == 'update "created" True', out
    assert session[2] == "open 1 True", out
    assert session[3] == "positions 1 BTC", out
    assert session[4] == "cancel: either one of exchange_order_id or client_order_id must be specified"
    assert session[5] == 'cancelled True "cancelled"', out
    assert session[6] == """market mine-1 ['"created"', '"filled"']""", out
    # The fill is followed by the account's position and wallet pushes (the recorded ones).
    assert session[7].startswith("position update ['ExchangePosition'"), out
    assert session[8].startswith("wallet update ['BTC'"), out
    assert "Subscribed to bybit_linear(testnet)'s private position updates" in err
    assert "Subscribed to bybit_linear(testnet)'s private wallet updates" in err
    assert out[-1] == "done"
    for planted in (SECRET, PASSPHRASE, TOKEN):
        assert planted not in err
    assert "Fatal Python error" not in err
