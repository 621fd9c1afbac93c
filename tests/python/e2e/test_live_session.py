"""Live sessions end to end on loopback: a LiveTestnet run (credentials from a keys file, then from the management
service) and a `Trader` session, against the C++ Bybit stand-ins (signed REST API and private stream, joined so that
each order placed comes back as order messages) and the market-data stand-in. Each session runs in a child
interpreter of its own: the endpoint overrides are read once per process. Planted secrets must reach no log line."""

import contextlib
import json
import os
import pathlib
import re
import signal
import socket
import subprocess
import sys
import textwrap
import time

import held_resources
import identity
import live_stand_ins
import pytest
from live_stand_ins import wait_for
from interruptible import interruptible

KEY = "live-api-key"
SECRET = "planted-live-secret-6d1f"
PASSPHRASE = "planted-passphrase-0b7e"
TOKEN = "planted-access-token-92aa"
SECRET_ID = "s-live"
LIMIT = 90  # seconds for a whole session; each takes a few
FIXTURES = pathlib.Path(__file__).resolve().parents[2] / "fixtures"


def published_orders(lines):
    """(API key, order message) of each order message the stand-ins printed among `lines`."""
    return [(key, json.loads(message)) for key, message in
            (line.split(" ", 2)[1:] for line in list(lines) if line.startswith("order "))]


def keys_file(tmp_path, key, secret, environment, exchange="bybit_linear"):
    """An exchange-keys file of one Bybit key (of the linear market by default), readable by its owner alone."""
    keys = tmp_path / "keys.json"
    keys.write_text(json.dumps([{"exchange": exchange, "api_key": key, "api_secret": secret,
                                 "environment": environment}]))
    keys.chmod(0o600)
    return keys


def bybit_stand_ins(key=KEY, secret=SECRET, accounts=(), stream_faults=()):
    return live_stand_ins.bybit_stand_ins(key, secret, accounts, fill_price="27000.5", stream_faults=stream_faults)


@contextlib.contextmanager
def management_stand_in(tmp_path, token=TOKEN, path=None):
    """The management stand-in serving the secrets in `path` to `token`; by default the leader's."""
    if path is None:
        # A stored secret carrying a passphrase too: neither may be logged.
        secrets = [{"id": SECRET_ID, "values": {"type": "exchange", "data": {
            "exchange": "bybit_linear", "api_key": KEY, "api_secret": SECRET, "environment": "testnet"}}},
                   {"id": "other", "values": {"type": "exchange", "data": {
                       "exchange": "okx_linear", "api_key": "k2", "api_secret": SECRET, "api_passphrase": PASSPHRASE,
                       "environment": "demo"}}}]
        path = tmp_path / "secrets.json"
        path.write_text(json.dumps(secrets))
    with live_stand_ins.management_stand_in(path, token) as url:
        yield url


def session_environment(stand_ins, bybit, network="-testnet"):
    """The run's environment with Bybit's testnet origins (or mainnet's, `network=""`) pointed at the stand-ins."""
    stream_origin = bybit["stream"].split("/v5/")[0]
    return {**os.environ, **stand_ins.environment,
            "KESTRELON_ENDPOINT_OVERRIDES": f"https://api{network}.bybit.com={bybit['rest']},"
                                            f"wss://stream{network}.bybit.com={stream_origin}",
            "SSL_CERT_FILE": bybit["ca"]}


def copy_run_environment(stand_ins, bybit, management_url, token, public_key, **extra):
    """A Live run's environment: Bybit mainnet on the stand-ins, the management stand-in, the copy-trading server
    on a free loopback port accepting the test's tokens."""
    return {**session_environment(stand_ins, bybit, network=""), "MANAGEMENT_API_URL": management_url,
            "KESTRELON_SERVER_ADDRESS": f"127.0.0.1:{free_port()}", "FOLLOWER_TOKEN": token,
            "AUTH0_PUBLIC_KEY": public_key, "AUTH0_DOMAIN": DOMAIN, "AUTH0_AUDIENCE": AUDIENCE, **extra}


PRELUDE = textwrap.dedent("""
    import asyncio, logging, os, pathlib, sys
    from kestrelon import models as m, runtime
    from kestrelon.trader import Trader
    logging.basicConfig(level=logging.DEBUG, stream=sys.stderr, format="%(levelname)s %(name)s %(message)s")
    sys.path.insert(0, E2E_DIR)
    from e2e_support import BTC, TOPIC, Quiet  # Quiet does nothing: a script's strategy overrides what it needs
    async def connect_trader():
        # The leader's `Trader` on Bybit's testnet, its secret from the management stand-in.
        return await Trader.connect(os.environ["SECRET_ID"], os.environ["ACCESS_TOKEN"], m.Exchange.BybitLinear,
                                    m.Environment.Testnet, False)
    async def until(name):
        # Until the test has written the file `name`.
        while not pathlib.Path(name).exists():
            await asyncio.sleep(0.05)
""").replace("E2E_DIR", repr(os.path.dirname(os.path.abspath(__file__))))

# The end of a scripted run: the strategy above, on the keys file given as the first argument, until it is stopped.
RUN_WITH_KEYS_FILE = textwrap.dedent("""
    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        await rt.start()
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(3)
""")

LIVE_RUN = PRELUDE + textwrap.dedent("""
    class Strategy:
        placed = False
        async def on_init(self, trader):
            if os.environ.get("OWN_SIGTERM"):  # the strategy's own handler, which the run must leave in place
                import signal
                signal.signal(signal.SIGTERM, lambda *_: print("own SIGTERM handler", flush=True))
        async def on_candle_closed(self, trader, topic, symbol, data):
            if not Strategy.placed:
                Strategy.placed = True
                print("candle", flush=True)
                await trader.open(symbol, m.OrderSide.Buy, 0.01)
                if os.environ.get("ASK_PERMUTATIONS"):
                    try:
                        await trader.continue_permutations()  # a live run has one pass
                    except Exception as error:
                        print("permutations:", error, flush=True)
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
        try:
            await rt.start()
            print("start returned", flush=True)
        except Exception:
            print("start raised", flush=True)
        finally:
            print("finally ran", flush=True)
    import atexit
    atexit.register(lambda: print("atexit ran", flush=True))
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(3)
""")


def read_until(process, lines, done, log=None):
    """Appends the process's printed lines to `lines` until `done(lines)` holds; what it logs is in the file `log`
    when one is given, else on its stderr pipe."""
    while not done(lines):
        line = process.stdout.readline()
        assert line, f"the run ended early: {lines} {(log.read_text() if log else process.stderr.read())[-4000:]}"
        lines.append(line.strip())


def market_order_filled(lines):
    # The market order's fill has reached the trade and the order-update handlers (a live run delivers the two kinds
    # on separate loops, in either order).
    return (any(line.startswith("trade ") for line in lines) and
            any(line.startswith('order update "filled"') for line in lines))


def run_live(stand_ins, tmp_path, keys, extra_env, while_trading=lambda process, bybit, lines: None, stream_faults=(),
             stop=signal.SIGINT, script_text=LIVE_RUN, trading=market_order_filled, prepare=lambda bybit: None):
    """The run of `script_text` (keys file as its argument) on stand-ins handed to `prepare` first, until `trading`
    holds of its printed lines, then `while_trading`, then `stop` (Ctrl-C) ends it: its exit code, printed lines and
    log."""
    with bybit_stand_ins(stream_faults=stream_faults) as bybit:
        prepare(bybit)
        env = {**session_environment(stand_ins, bybit), **extra_env}
        script = tmp_path / "live_run.py"
        script.write_text(script_text)
        process = subprocess.Popen(interruptible([sys.executable, str(script), keys]), cwd=tmp_path, env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = []
        try:
            read_until(process, lines, trading)
            while_trading(process, bybit, lines)
            process.send_signal(stop)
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
    assert len([line for line in lines if line.startswith('order update "filled"')]) == 1, lines
    assert "Subscribed to bybit_linear(testnet)'s private order updates" in err
    assert "Received SIGINT, shutting down..." in err
    assert "ERROR kestrelon.trader.exchange_trader The private order stream has ended" not in err  # ended as asked
    for planted in (SECRET, PASSPHRASE, TOKEN):
        assert planted not in err
    assert "Fatal Python error" not in err and "Segmentation" not in err


def test_live_testnet_run_from_a_keys_file(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {"ASK_PERMUTATIONS": "1"})
    check_live_run(returncode, lines, err)
    assert "permutations: Failed getting strategy performance: Permutations are not supported in LiveTrade" in lines


def test_sigterm_ends_a_live_run_in_order_and_then_the_process(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, stop=signal.SIGTERM)
    # Once the run had ended, start() raised SystemExit(143): `except Exception` does not take it, no code after
    # start() goes on, and the script's `finally:` and `atexit` handler run.
    assert returncode == 128 + signal.SIGTERM, err[-4000:]
    assert "start returned" not in lines and "start raised" not in lines, lines
    assert lines[-2:] == ["finally ran", "atexit ran"], lines
    assert "WARNING kestrelon.runtime Received SIGTERM, shutting down..." in err
    assert "Received SIGINT" not in err
    # The orderly end: the streams and connections are let go, and said so without a warning.
    assert "INFO kestrelon.trader.exchange_trader The private order stream has ended: shutting down" in err
    assert "INFO bybit.ws.client Websocket sender task has been exited" in err
    assert "WARNING bybit.ws.client Websocket sender task has been exited" not in err
    assert "ERROR kestrelon.trader.exchange_trader The private order stream has ended" not in err
    assert "Fatal Python error" not in err


def test_a_strategy_that_handles_sigterm_itself_keeps_its_handler(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    answered = []

    def own_handler_runs(process, bybit, lines):
        # The strategy's handler answers the SIGTERM and the run goes on, until Ctrl-C.
        process.send_signal(signal.SIGTERM)
        answered.append(process.stdout.readline().strip())

    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {"OWN_SIGTERM": "1"},
                                      while_trading=own_handler_runs)
    assert answered == ["own SIGTERM handler"], (answered, err[-4000:])
    assert returncode == 3, err[-4000:]
    assert "Received SIGTERM" not in err and "Received SIGINT, shutting down..." in err


def test_live_testnet_run_subscribed_late_delivers_a_push_sent_twice_once(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    faults = ["--repeat-pushes", "--subscription-delay-ms", "1500"]
    check_live_run(*run_live(stand_ins, tmp_path, str(keys), {}, stream_faults=faults))


def test_live_testnet_run_through_the_management_service(stand_ins, tmp_path):
    with management_stand_in(tmp_path) as url:
        extra = {"MANAGEMENT_API_URL": url, "SECRET_ID": SECRET_ID, "ACCESS_TOKEN": TOKEN}
        check_live_run(*run_live(stand_ins, tmp_path, "-", extra))


# A LiveTestnet run on a scripted private stream: after the first candle the test pushes an order's life as Bybit
# may send it. The order of 0.06 fills in three parts, each an execution of its own beside the order's push, the first
# push with no "cumExecValue" (beside an unreadable record of another order in the same push), the second with it
# empty, the third with it; then an older partial arrives after the fill. The strategy prints every update and trade
# it gets and the position after each trade.
SCRIPTED_RUN = PRELUDE + textwrap.dedent("""
    class Strategy(Quiet):
        started = False
        async def on_candle_closed(self, trader, topic, symbol, data):
            if not Strategy.started:
                Strategy.started = True
                print("candle", flush=True)
        async def on_order_update(self, trader, update):
            if update.exchange_order_id == "marker-1":  # after everything the test pushed
                held = (await trader.position(BTC)).long
                print("held", round(held.quantity, 9), flush=True)
                print("held at", round(held.avg_price, 6), flush=True)
            print("order update", update.exchange_order_id, update.status, update.filled_size,
                  round(update.remain_size, 9), flush=True)
        async def on_trade(self, trader, trade):
            print("trade", trade.quantity, trade.entry_price, flush=True)

""") + RUN_WITH_KEYS_FILE


# Where the scripted records' times (in milliseconds) count from: an hour after the tests began, after the subscription
# of every run they are pushed to, as a live push's are (a record older than the subscription is a repeat of Bybit's).
RECORDS_FROM = int(time.time() * 1000) + 3_600_000


def scripted_order(order_id, status, filled, updated, value="", average="26000", **changes):
    """A linear BTCUSDT buy of 0.06 as Bybit's order push reports it (the recorded record, edited), last changed
    `updated` ms after RECORDS_FROM; `value` None leaves "cumExecValue" out."""
    recorded = json.loads((FIXTURES / "bybit/v5/ws/private/order.push.json").read_text())["data"][0]
    record = dict(recorded, symbol="BTCUSDT", category="linear", orderId=order_id, orderLinkId="", side="Buy",
                  orderType="Limit", timeInForce="GTC", price="26500", qty="0.06", orderStatus=status,
                  cumExecQty=filled, avgPrice=average, cumExecValue=value, leavesQty="",
                  updatedTime=str(RECORDS_FROM + updated), **changes)
    if value is None:
        del record["cumExecValue"]
    return record


def order_message(*records, push_id="scripted"):
    return {"id": push_id, "topic": "order.linear", "creationTime": 1672364262474, "data": list(records)}


def execution_message(order_id, exec_id, quantity, price, time, order_quantity="0.06", leaves="", link=""):
    """Bybit's execution push of one fill of the linear BTCUSDT buy `order_id` (the recorded push, edited), executed
    `time` ms after RECORDS_FROM."""
    recorded = json.loads((FIXTURES / "bybit/v5/ws/private/execution.push.json").read_text())
    value = f"{float(quantity) * float(price):.10g}"
    record = dict(recorded["data"][0], orderId=order_id, orderLinkId=link, execId=exec_id, execQty=quantity,
                  execPrice=price, execValue=value, orderQty=order_quantity, orderPrice="26500", orderType="Limit",
                  side="Buy", leavesQty=leaves, execTime=str(RECORDS_FROM + time))
    return dict(recorded, data=[record])


def test_every_fill_of_a_push_reaches_the_strategy_once_and_in_order(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")

    def push_the_orders_life(process, bybit, lines):
        unreadable = scripted_order("other-1", "PartiallyFilled", "0.01 BTC", 2000)  # its filled quantity no number
        for message in (
                order_message(scripted_order("x-1", "New", "0", 1000, average="")),
                execution_message("x-1", "e-1", "0.02", "26000", 2000, leaves="0.04"),
                order_message(scripted_order("x-1", "PartiallyFilled", "0.02", 2000, value=None), unreadable),
                order_message(scripted_order("x-1", "PartiallyFilled", "0.04", 3000, average="26100")),
                execution_message("x-1", "e-2", "0.02", "26200", 3000, leaves="0.02"),
                execution_message("x-1", "e-3", "0.02", "26100", 4000, leaves="0"),
                order_message(scripted_order("x-1", "Filled", "0.06", 4000, value="1566", average="26100")),
                order_message(scripted_order("x-1", "PartiallyFilled", "0.004", 1500, value="104")),
                order_message(scripted_order("marker-1", "New", "0", 5000, average=""))):
            bybit["push"](KEY, message)
        read_until(process, lines, lambda lines: 'order update marker-1 "created" 0.0 0.06' in lines and
                   len([line for line in lines if line.startswith("trade")]) == 3)

    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, while_trading=push_the_orders_life,
                                      script_text=SCRIPTED_RUN, trading=lambda lines: "candle" in lines)
    assert returncode == 3, err[-4000:]
    # Every update once, in order, the older partial after the fill left out (updates and trades reach the strategy on
    # loops of their own: each kind is in order).
    assert [line for line in lines if line.startswith("order update x-1")] == [
        'order update x-1 "created" 0.0 0.06',
        'order update x-1 "partially_filled" 0.02 0.04',
        'order update x-1 "partially_filled" 0.04 0.02',
        'order update x-1 "filled" 0.06 0.0',
    ], lines
    # Each part at the price of its execution, whichever of the execution and the order's push came first.
    assert [line for line in lines if line.startswith("trade")] == [
        "trade 0.02 26000.0", "trade 0.02 26200.0", "trade 0.02 26100.0"], lines
    assert "held 0.06" in lines, lines
    assert "order update other-1" not in "\n".join(lines)
    assert ("WARNING kestrelon.trader.exchange_trader Order update of order other-1 skipped: `cumExecQty`: error "
            "while parsing a float") in err, err[-4000:]
    assert "Failed to deserialize message" not in err


def test_a_live_run_counts_only_what_fills_after_it_started_and_sets_impossible_fills_aside(stand_ins, tmp_path):
    """An earlier run's limit buy of 0.01 is open with 0.004 filled at 26000 when this run starts; then the rest
    fills, 0.006 at 25950. Before it, pushes whose filled quantity or value cannot be the order's."""
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    earlier = json.loads((FIXTURES / "bybit/v5/order/realtime.response.json").read_text())
    earlier["result"]["list"][0].update(orderId="x-9", orderLinkId="run-a-1", symbol="BTCUSDT", price="26000",
                                        qty="0.01", positionIdx=0, orderStatus="PartiallyFilled", avgPrice="26000",
                                        cumExecQty="0.004", cumExecValue="104", leavesQty="0.006")
    earlier["result"]["nextPageCursor"] = ""

    def prepare(bybit):
        bybit["answer"]("/v5/order/realtime", 200, earlier)  # the open orders the run asks as it starts

    def rest_of(**changes):
        record = scripted_order("x-9", "Filled", "0.01", 4000, value="259.7", average="25970")
        return dict(record, qty="0.01", orderLinkId="run-a-1", **changes)

    def push_the_rest(process, bybit, lines):
        for record in (rest_of(cumExecQty="NaN"), rest_of(orderStatus="PartiallyFilled", cumExecQty="-0.001"),
                       rest_of(cumExecQty="0.02"), rest_of(cumExecValue="-1"), rest_of(avgPrice="-inf"),
                       rest_of(avgPrice="-1e400"), rest_of(avgPrice="inf"), rest_of()):
            bybit["push"](KEY, order_message(record))
        bybit["push"](KEY, execution_message("x-9", "e-9", "0.006", "25950", 4000, order_quantity="0.01", leaves="0",
                                             link="run-a-1"))
        bybit["push"](KEY, order_message(scripted_order("marker-1", "New", "0", 5000, average="")))
        read_until(process, lines, lambda lines: "held at" in " ".join(lines))

    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, while_trading=push_the_rest,
                                      script_text=SCRIPTED_RUN, trading=lambda lines: "candle" in lines,
                                      prepare=prepare)
    assert returncode == 3, err[-4000:]
    assert [line for line in lines if line.startswith("order update x-9")] == [
        'order update x-9 "filled" 0.01 0.0'], lines
    assert [line for line in lines if line.startswith("trade")] == ["trade 0.006 25950.0"], lines
    assert "held 0.006" in lines and "held at 25950.0" in lines, lines
    assert ("The order x-9 (client order id run-a-1) of BTC/USDT had filled 0.004 when the order stream opened: "
            "only what it fills after the stream's subscription is counted") in err, err[-4000:]
    for reason in ("its filled quantity is not a number (NaN)",
                   "its filled quantity -0.001 is not a number from 0 to the order's quantity 0.01",
                   "its filled quantity 0.02 is not a number from 0 to the order's quantity 0.01",
                   "its filled value -1 is not a finite number of 0 or more",
                   "its price is not a finite number (inf)"):
        assert f"WARNING kestrelon.trader.exchange_trader Order update of order x-9 skipped: {reason}" in err, reason
    # An average price below zero is not what prices the update (its limit does), and is no figure all the same.
    assert err.count("WARNING kestrelon.trader.exchange_trader Order update of order x-9 skipped: its avgPrice is not "
                     "a finite number (-inf)") == 2, err[-4000:]


# A LiveTestnet run whose strategy places an order from a task of its own through a `Trader` of its own: while the
# exchange holds that placement's answer, the run goes on delivering the account's updates. (A placement through the
# run's own trader, from whatever task, waits its turn with every other request of the run.)
PLACING_RUN = PRELUDE + textwrap.dedent("""
    class Strategy(Quiet):
        started = False
        async def place(self):
            own = await connect_trader()
            placing = asyncio.create_task(own.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC,
                                                          0.01, 26000.0, False, False, False))  # as documented
            try:
                await placing
                print("placement ended: answered", flush=True)
            except Exception as error:
                print("placement ended: may have been sent", "may have been sent" in str(error), flush=True)
        async def on_candle_closed(self, trader, topic, symbol, data):
            if not Strategy.started:
                Strategy.started = True
                self.placing = asyncio.create_task(self.place())
                print("candle", flush=True)
        async def on_order_update(self, trader, update):
            print("order update", update.exchange_order_id, flush=True)

""") + RUN_WITH_KEYS_FILE


def test_a_placement_of_a_trader_of_its_own_holds_up_no_update_of_the_run(stand_ins, tmp_path):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")

    def prepare(bybit):
        bybit["fault"]("/v5/order/create", "late")  # placed, and answered after the request's time limit

    def meanwhile(process, bybit, lines):
        wait_for(lambda: bybit["count"](KEY, "/v5/order/create") == 1, "the placement to reach the exchange")
        bybit["push"](KEY, order_message(scripted_order("marker-1", "New", "0", 5000, average="")))
        read_until(process, lines, lambda lines: "order update marker-1" in lines)
        assert not [line for line in lines if line.startswith("placement ended")], lines
        read_until(process, lines, lambda lines: any(line.startswith("placement ended") for line in lines))

    with management_stand_in(tmp_path) as url:
        extra = {"MANAGEMENT_API_URL": url, "SECRET_ID": SECRET_ID, "ACCESS_TOKEN": TOKEN}
        returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), extra, while_trading=meanwhile,
                                          script_text=PLACING_RUN, trading=lambda lines: "candle" in lines,
                                          prepare=prepare)
    assert returncode == 3, err[-4000:]
    assert "placement ended: may have been sent True" in lines, lines


# A LiveTestnet run whose strategy places orders from a task of its own through the run's trader, as docs/live-runs.md
# has it (`asyncio.create_task(trader.open(...))`), one after the other while candles flow every few milliseconds. The
# exchange holds the first two answers past the request's limit: each placement raises MaybeSent, the candles and
# order updates queued behind them wait their turn, and the run goes on; the third placement is answered, and the
# position counts all three fills.
HELD_RUN = PRELUDE + textwrap.dedent("""
    class Strategy(Quiet):
        placing = None
        placed = 0
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.placing is not None and Strategy.placing.done():
                try:
                    Strategy.placing.result()
                    print("placement", Strategy.placed, "answered", flush=True)
                except Exception as error:
                    print("placement", Strategy.placed, "may have been sent", "may have been sent" in str(error),
                          flush=True)
                Strategy.placing = None
            if Strategy.placing is None and Strategy.placed < 3:
                Strategy.placed += 1
                Strategy.placing = asyncio.create_task(trader.open(symbol, m.OrderSide.Buy, 0.01))
                print("placing", Strategy.placed, flush=True)
            elif Strategy.placing is None:
                print("held", round((await trader.position(symbol)).long.quantity, 6), flush=True)
        async def on_trade(self, trader, trade):
            print("trade", trade.quantity, trade.entry_price, flush=True)

""") + RUN_WITH_KEYS_FILE


FILLED = "trade 0.01 27000.5"


def test_placements_held_past_the_limit_one_after_another_never_end_the_run(stand_ins, tmp_path, monkeypatch):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    monkeypatch.setattr(stand_ins.market_data, "live_period", 0.005)  # a candle update every 5 ms

    def prepare(bybit):
        for _ in range(2):  # placed, and answered after the request's time limit
            bybit["fault"]("/v5/order/create", "late")

    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, script_text=HELD_RUN,
                                      trading=lambda lines: "held 0.03" in lines and lines.count(FILLED) == 3,
                                      prepare=prepare)
    assert returncode == 3, err[-4000:]
    assert [line for line in lines if line.startswith("placement ")] == [
        "placement 1 may have been sent True", "placement 2 may have been sent True", "placement 3 answered"], lines
    assert lines.count(FILLED) == 3, lines  # each fill booked once
    # (The stop may leave a row's request unserved: the loops stop waiting once it has come.)
    before_the_stop = err.split("Received SIGINT, shutting down...")[0]
    for unsaid in ("Skipped strategy request", "Timeout(10 secs)", "An error occurred while executing the runtime"):
        assert unsaid not in before_the_stop, err[-4000:]


# What a live run says when it cannot do what it was asked: a hedge-mode run on a one-way account, a second start
# while the run goes on, and a start cancelled from Python (no signal came).
MESSAGES_RUN = PRELUDE + textwrap.dedent("""
    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], sys.argv[2] == "hedge",
                             1, api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        try:
            rt = await runtime.Runtime.connect(config, Quiet())
        except Exception as error:
            print("raised:", error, flush=True)
            return
        # Tasks take their first steps in order: the first takes the run guard, the second fails at its first step.
        first, second = asyncio.ensure_future(rt.start()), asyncio.ensure_future(rt.start())
        try:
            await second
        except Exception as error:
            print("raised:", error, flush=True)
        try:
            await asyncio.wait_for(first, 1)
        except asyncio.TimeoutError:
            print("cancelled", flush=True)
    asyncio.run(main())
""")


@pytest.mark.parametrize("mode, printed, logged", [
    ("hedge", ["raised: Failed to create a runtime: The account trades BTCUSDT in one-way mode, but this run asks for "
               "hedge mode (hedge_mode=True): switch the account's position mode or the run's hedge_mode"], []),
    ("one-way", ["raised: This Runtime's run is already in progress: await the start() that runs it before starting "
                 "it again", "cancelled"], ["WARNING kestrelon.runtime The run was cancelled, shutting down..."]),
], ids=["hedge mode on a one-way account", "a second start, then a cancelled one"])
def test_what_a_live_run_says_when_it_cannot(stand_ins, tmp_path, mode, printed, logged):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    with bybit_stand_ins() as bybit:
        script = tmp_path / "messages_run.py"
        script.write_text(MESSAGES_RUN)
        done = subprocess.run([sys.executable, str(script), str(keys), mode], cwd=tmp_path,
                              env=session_environment(stand_ins, bybit), capture_output=True, text=True, timeout=LIMIT)
    assert done.returncode == 0, done.stderr[-4000:]
    assert done.stdout.splitlines() == printed, done.stderr[-4000:]
    for line in logged:
        assert line in done.stderr, done.stderr[-4000:]
    assert "Received SIGINT" not in done.stderr


# A keys file that cannot serve the run is refused by `Runtime.connect`, naming the file, before any request: a key of
# another exchange (a strategy never trades where a file points it), a directory, an empty or malformed file, an empty
# key or secret. Every exchange origin the run could reach leads to one listener, which must see no connection.
KEYS_RUN = PRELUDE + textwrap.dedent("""
    async def main():
        for keys in sys.argv[1:]:
            config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                                     api_key="key", api_secret="secret", exchange_keys=keys, data_count=3)
            try:
                await runtime.Runtime.connect(config, Quiet())
                print("connected", flush=True)
            except Exception as error:
                print("raised:", error, flush=True)
    asyncio.run(main())
""")


# A live run cancelled while its handler awaits: the call is cancelled (one that catches the cancellation is waited
# for) and has ended before start() raises, and nothing logs that it acted on the ended run.
CANCELLED_RUN = PRELUDE + textwrap.dedent("""
    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)
    swallow = sys.argv[2] == "swallow"

    class Waiting(Quiet):
        called = None
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Waiting.called.is_set():
                return
            Waiting.called.set()
            try:
                await asyncio.sleep(120)
            except asyncio.CancelledError:
                print("handler cancelled", flush=True)
                if not swallow:
                    raise
                await asyncio.sleep(0.2)
                try:
                    await trader.position(symbol)
                except Exception as error:
                    print("then:", error, flush=True)
            finally:
                print("handler ended", flush=True)

    async def main():
        Waiting.called = asyncio.Event()
        rt = await runtime.Runtime.connect(config, Waiting())
        task = asyncio.ensure_future(rt.start())
        await asyncio.wait_for(Waiting.called.wait(), 60)
        task.cancel()
        try:
            await task
        except asyncio.CancelledError:
            print("start raised", flush=True)
    asyncio.run(main())
""")


def test_a_keys_file_that_cannot_serve_the_run_is_refused_before_any_request(stand_ins, tmp_path):
    def written(name, text):
        path = tmp_path / name
        path.write_text(text)
        path.chmod(0o600)
        return str(path)

    def credential(**fields):
        return json.dumps([{"exchange": "bybit_linear", "api_key": KEY, "api_secret": SECRET, "environment": "testnet",
                            **fields}])

    directory = tmp_path / "keys.d"
    directory.mkdir()
    files = [
        (written("binance.json", credential(exchange="binance_linear")),
         "holds keys for binance_linear while the run trades bybit_linear"),
        (str(directory), "Is a directory (os error 21)"),
        (written("empty.json", ""), "EOF while parsing a value at line 1 column 0"),
        (written("cut.json", credential()[:40]), "EOF while parsing "),
        (written("no-key.json", credential(api_key="")), "holds an empty `api_key`"),
        (written("no-secret.json", credential(api_secret="")), "holds an empty `api_secret`"),
    ]
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(16)
        origin = f"https://127.0.0.1:{listener.getsockname()[1]}"
        exchanges = ("https://api-testnet.bybit.com", "wss://stream-testnet.bybit.com",
                     "https://testnet.binancefuture.com", "wss://stream.binancefuture.com")
        env = {**os.environ, **stand_ins.environment,
               "KESTRELON_ENDPOINT_OVERRIDES": ",".join(f"{exchange}={origin}" for exchange in exchanges)}
        script = tmp_path / "keys_run.py"
        script.write_text(KEYS_RUN)
        done = subprocess.run([sys.executable, str(script), *(path for path, _ in files)], cwd=tmp_path, env=env,
                              capture_output=True, text=True, timeout=LIMIT)
        listener.setblocking(False)
        with pytest.raises(BlockingIOError):
            listener.accept()  # nothing was sent anywhere
    assert done.returncode == 0, done.stderr[-4000:]
    lines = done.stdout.splitlines()
    assert len(lines) == len(files), lines
    for line, (path, reason) in zip(lines, files):
        assert line.startswith("raised: Failed to create a runtime: "), line
        assert path in line and reason in line, line
    for planted in (KEY, SECRET):
        assert planted not in done.stdout + done.stderr


@pytest.mark.parametrize("swallow", [False, True], ids=["cancelled", "swallowed"])
def test_a_cancelled_live_run_ends_its_handler_call_first(stand_ins, tmp_path, swallow):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    with bybit_stand_ins() as bybit:
        script = tmp_path / "cancelled_run.py"
        script.write_text(CANCELLED_RUN)
        done = subprocess.run([sys.executable, str(script), str(keys), "swallow" if swallow else "raise"],
                              cwd=tmp_path, env=session_environment(stand_ins, bybit), capture_output=True, text=True,
                              timeout=LIMIT)
    assert done.returncode == 0, done.stderr[-4000:]
    then = ["then: Failed getting position: the run has ended"] if swallow else []
    assert done.stdout.splitlines() == ["handler cancelled", *then, "handler ended", "start raised"], \
        done.stderr[-4000:]
    assert "WARNING kestrelon.runtime The run was cancelled, shutting down..." in done.stderr, done.stderr[-4000:]
    assert "the run has ended" not in done.stderr and "An error occurred while calling" not in done.stderr
    assert "Fatal Python error" not in done.stderr


# What a finished live run leaves. Two LiveTestnet runs one after the other in one process, each ended by Ctrl-C once
# its market order has filled; the first run's Runtime and StrategyTrader are kept. Once the second run's start()
# has returned, the process holds the file descriptors and threads it held before that run: the market-data stream,
# the private order stream and the exchange's REST connections are closed, their threads joined. The kept Runtime
# does not run again and its StrategyTrader refuses, opening nothing.
KEPT_LIVE_RUNS = LIVE_RUN.split("\nasync def main():")[0] + held_resources.SOURCE + textwrap.dedent("""
    class Keeping(Strategy):
        async def on_init(self, trader):
            self.trader = trader
            try:  # a call that raises: its failure's traceback holds the run's loop in a cycle, which must hold no
                await trader.get_current_price(m.Symbol("XRP", "USDT"))  # descriptor once the loop has closed
            except Exception as error:
                print("refused:", type(error).__name__, flush=True)

    kept = []
    ENDED = []  # what the process held after each run

    async def run():
        Strategy.placed = False
        strategy = Keeping()
        rt = await runtime.Runtime.connect(config, strategy)
        kept.append((rt, strategy))
        print("connected", flush=True)
        try:
            await rt.start()
        except asyncio.CancelledError:  # Ctrl-C
            pass
        when(transport_threads, 0)
        # A later count waits for the first's: a call's awaitable may let go of its loop's doorbell a moment after
        # its result has reached the loop.
        counts = when(held, ENDED[0]) if ENDED else held()
        ENDED.append(counts)
        print("ended", *counts, transport_threads(), flush=True)

    async def afterwards():
        rt, strategy = kept[0]
        for name, call in (("start", rt.start), ("open", lambda: strategy.trader.open(m.Symbol("BTC", "USDT"),
                                                                                     m.OrderSide.Buy, 0.01))):
            try:
                await asyncio.wait_for(call(), 30)
            except Exception as error:
                print(f"{name}:", error, flush=True)
        when(transport_threads, 0)
        print("afterwards", *when(held, ENDED[0]), transport_threads(), flush=True)

    asyncio.run(run())
    asyncio.run(run())
    asyncio.run(afterwards())
""")


@contextlib.contextmanager
def keys_run(stand_ins, tmp_path, bybit, text, log):
    """The LiveTestnet run script `text` on a keys file of the leader's account, against `bybit`, what it logs going
    into the file `log`: the process, killed when it still runs as the block ends."""
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    script = tmp_path / "keys_run.py"
    script.write_text(text)
    with open(log, "w") as errors:
        process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]), cwd=tmp_path,
                                   env=session_environment(stand_ins, bybit), text=True, stdout=subprocess.PIPE,
                                   stderr=errors)
        try:
            yield process
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()


def test_a_finished_live_run_holds_no_thread_or_descriptor(stand_ins, tmp_path):
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins() as bybit, keys_run(stand_ins, tmp_path, bybit, KEPT_LIVE_RUNS, log) as process:
        for run in (1, 2):
            # This run's fill reached both handlers; then Ctrl-C, and start() returns.
            read_until(process, lines, lambda lines: lines.count("trade 0.01 27000.5") == run and
                       lines.count('order update "filled" 27000.5 0.01') == run, log)
            process.send_signal(signal.SIGINT)
            read_until(process, lines,
                       lambda lines: len([line for line in lines if line.startswith("ended ")]) == run, log)
        # Read here, line by line: communicate() would miss what readline() has buffered.
        read_until(process, lines, lambda lines: lines[-1].startswith("afterwards "), log)
        process.communicate(timeout=LIMIT)
    err = log.read_text()
    assert process.returncode == 0, err[-4000:]
    ended = [line.split()[1:] for line in lines if line.startswith("ended ")]
    afterwards = next(line.split()[1:] for line in lines if line.startswith("afterwards "))
    # (descriptors, threads, transport threads): the second run leaves what the first left, and so does what is
    # asked of the first run's Runtime and StrategyTrader afterwards.
    assert ended[0][2] == "0" and ended[1] == ended[0] and afterwards == ended[0], (lines, err[-4000:])
    assert "start: An error occurred while executing the runtime: This Runtime's live run has ended and its " \
           "exchange connections are closed: connect a new Runtime to trade again" in lines, lines
    assert "open: Failed strategy order: the run has ended" in lines, lines
    assert "ERROR kestrelon.trader.exchange_trader The private order stream has ended" not in err
    assert SECRET not in err


TRADER_SESSION = PRELUDE + textwrap.dedent("""
    async def main():
        try:
            Trader()
        except Exception as error:
            print("direct:", error, flush=True)
        trader = await connect_trader()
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
        await trader.subscribe_order_update()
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
        await trader.subscribe_position_update()
        await trader.subscribe_wallet_update()
        market = await trader.place_order(BTC, m.OrderSide.Sell, m.OrderType.Market, m.TimeInForce.IOC, 0.02, 0.0,
                                          False, False, False, client_order_id="mine-1")
        statuses = [str((await asyncio.wait_for(trader.listen_order_update(), 30)).status) for _ in range(2)]
        print("market", market.client_order_id, statuses, flush=True)
        positions = await asyncio.wait_for(trader.listen_position_update(), 30)
        print("position update", [type(p).__name__ for p in positions], flush=True)
        balances = await asyncio.wait_for(trader.listen_wallet_update(), 30)
        print("wallet update", sorted({b.coin for b in balances}), flush=True)
        resting = await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01,
                                           26000.0, False, False, False)
        created = await asyncio.wait_for(trader.listen_order_update(), 30)
        await trader.cancel_all_orders(BTC)
        ended = await asyncio.wait_for(trader.listen_order_update(), 30)
        print("cancel all", created.status, ended.status, ended.exchange_order_id == resting.exchange_order_id,
              flush=True)
        print("done", flush=True)
    asyncio.run(main())
""")


def trader_environment(stand_ins, bybit, management_url):
    """A `Trader` session's environment: Bybit's testnet on the stand-ins, the leader's secret in the management
    stand-in."""
    return {**session_environment(stand_ins, bybit), "MANAGEMENT_API_URL": management_url, "SECRET_ID": SECRET_ID,
            "ACCESS_TOKEN": TOKEN}


def run_trader_session(stand_ins, tmp_path, text, stream_faults=(), prepare=lambda bybit: None,
                       ended=lambda bybit: None):
    """Runs the session script `text` to its end against fresh stand-ins, handed to `prepare` first and to `ended`
    once the session has ended (while they still run); its completed process."""
    with bybit_stand_ins(stream_faults=stream_faults) as bybit, management_stand_in(tmp_path) as url:
        prepare(bybit)
        script = tmp_path / "trader_session.py"
        script.write_text(text)
        env = trader_environment(stand_ins, bybit, url)
        done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=env, capture_output=True, text=True,
                              timeout=LIMIT)
        ended(bybit)
        return done


def trader_session_requests(stand_ins, tmp_path, text, *paths):
    """The session script `text` run to its end against fresh stand-ins: its completed process, and the number of
    requests the leader's key made on each of `paths`."""
    counts = []
    done = run_trader_session(stand_ins, tmp_path, text,
                              ended=lambda bybit: counts.extend(bybit["count"](KEY, path) for path in paths))
    return done, counts


def test_trader_session(stand_ins, tmp_path):
    done = run_trader_session(stand_ins, tmp_path, TRADER_SESSION)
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
    assert session[9] == 'cancel all "created" "cancelled" True', out  # the stand-in pushes what a cancel-all ends
    assert "Subscribed to bybit_linear(testnet)'s private position updates" in err
    assert "Subscribed to bybit_linear(testnet)'s private wallet updates" in err
    assert out[-1] == "done"
    # Its streams close as it goes: a clean close is no warning.
    for clean in ("Websocket stream closed successfully", "unsubscribe from"):
        assert not [line for line in err.splitlines() if line.startswith("WARNING") and clean in line], err[-3000:]
    for planted in (SECRET, PASSPHRASE, TOKEN):
        assert planted not in err
    assert "Fatal Python error" not in err


# A `Trader` whose subscription Bybit answers late or refuses. The loop goes on meanwhile; an order placed once the
# awaited subscription is done comes back as an update; so does one placed by a Trader that does not await its
# subscription (the order waits for it).
SUBSCRIBING = PRELUDE + textwrap.dedent("""
    import time
    async def ticking(ticks):
        while True:
            ticks.append(time.monotonic())
            await asyncio.sleep(0.05)
    async def place_and_listen(trader):
        placed = await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, 0.01, 26000.0,
                                          False, False, False)
        update = await asyncio.wait_for(trader.listen_order_update(), 30)
        return update.status, update.client_order_id == placed.client_order_id
    async def main():
        ticks = []
        ticker = asyncio.get_running_loop().create_task(ticking(ticks))
        trader = await connect_trader()
        begun = time.monotonic()
        try:
            await trader.subscribe_order_update()
        except Exception as error:
            print("refused:", error, flush=True)
            return
        print("subscribed after the answer", time.monotonic() - begun >= 1.4, flush=True)
        print("the loop ran meanwhile", len([t for t in ticks if t > begun]) >= 5, flush=True)
        print("awaited", *await place_and_listen(trader), flush=True)
        unawaited = await connect_trader()
        unawaited.subscribe_order_update()
        print("not awaited", *await place_and_listen(unawaited), flush=True)
        ticker.cancel()
    asyncio.run(main())
""")


@pytest.mark.parametrize("faults, expected", [
    (["--subscription-delay-ms", "1500"], ["subscribed after the answer True", "the loop ran meanwhile True",
                                           'awaited "created" True', 'not awaited "created" True']),
    (["--refuse-login"], ["refused: Failed to subscribe to order update: Login refused by Bybit: Request not "
                          "authorized (a wrong key or secret, or the machine's clock off: the login is valid for 10s "
                          "from the machine's time, by Bybit's clock)"]),
], ids=["late", "refused"])
def test_trader_subscription_is_made_once_bybit_has_confirmed_it(stand_ins, tmp_path, faults, expected):
    done = run_trader_session(stand_ins, tmp_path, SUBSCRIBING, faults)
    assert done.returncode == 0, done.stderr[-4000:]
    assert done.stdout.splitlines() == expected, done.stderr[-4000:]
    assert SECRET not in done.stderr


# A `Trader` places a stop order in the exchange's own trigger fields (Bybit's "triggerPrice" and "triggerDirection"),
# given in `extra_params`; `OrderType` is its order once triggered.
STOP_ORDER = PRELUDE + textwrap.dedent("""
    async def main():
        trader = await connect_trader()
        placed = await trader.place_order(BTC, m.OrderSide.Sell, m.OrderType.Market, m.TimeInForce.GTC, 0.01, 0.0,
                                          False, False, False, extra_params={"triggerPrice": "25000",
                                                                             "triggerDirection": "2"})
        print("placed", placed.client_order_id, flush=True)
    asyncio.run(main())
""")


def test_a_trader_places_a_stop_order_in_the_exchanges_own_fields(stand_ins, tmp_path):
    held = []
    done = run_trader_session(stand_ins, tmp_path, STOP_ORDER, prepare=held.append)
    assert done.returncode == 0, done.stderr[-4000:]
    client_order_id = done.stdout.split()[-1]
    [order, *_] = [o["data"][0] for _, o in published_orders(held[0]["lines"])
                   if o["data"][0]["orderLinkId"] == client_order_id]
    assert (order["side"], order["orderType"], float(order["triggerPrice"]), order["triggerDirection"]) == \
        ("Sell", "Market", 25000.0, 2), order


# A `Trader` whose stream is dropped, and refused for a while, when a market order fills: the fill's pushes reach
# nobody; once the stream is subscribed again the order is looked up over REST, and its fill delivered late.
LOST_FILL = PRELUDE + textwrap.dedent("""
    async def main():
        trader = await connect_trader()
        await trader.subscribe_order_update()
        print("subscribed", flush=True)
        await until("dropped")
        await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Market, m.TimeInForce.IOC, 0.01, 0.0, False, False,
                                 False, client_order_id="lost-1")
        print("placed", flush=True)
        async def listen():
            while True:
                update = await trader.listen_order_update()
                print("update", update.client_order_id, update.status, update.filled_size, update.price, flush=True)
        listening = asyncio.create_task(listen())
        await until("done")
        listening.cancel()
    asyncio.run(main())
""")


@contextlib.contextmanager
def trader_process(stand_ins, tmp_path, text, log):
    """The `Trader` session script `text` running against fresh stand-ins, what it logs going into `log`: the process
    and the Bybit stand-ins; a process still running when the block ends is killed."""
    with bybit_stand_ins() as bybit, management_stand_in(tmp_path) as url, open(log, "w") as errors:
        script = tmp_path / "trader_script.py"
        script.write_text(text)
        process = subprocess.Popen(interruptible([sys.executable, str(script)]), cwd=tmp_path,
                                   env=trader_environment(stand_ins, bybit, url), text=True, stdout=subprocess.PIPE,
                                   stderr=errors)
        try:
            yield process, bybit
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()


@pytest.mark.parametrize("exchange_forgot", [False, True], ids=["learned", "exchange-forgot"])
def test_trader_learns_a_fill_lost_while_its_stream_was_down(stand_ins, tmp_path, exchange_forgot):
    """Learned: the order's creation and fill are delivered once, with no WARN; where the exchange no longer lists the
    order (neither among its recent orders nor in their history), its execution still tells the fill, and it is
    delivered from it, after the lists had their while to agree."""
    log = tmp_path / "session.log"
    lines = []
    with trader_process(stand_ins, tmp_path, LOST_FILL, log) as (process, bybit):
        assert process.stdout.readline().strip() == "subscribed", log.read_text()[-4000:]
        bybit["drop_stream"](KEY)
        (tmp_path / "dropped").write_text("")
        assert process.stdout.readline().strip() == "placed", log.read_text()[-4000:]
        if exchange_forgot:
            bybit["forget"](True)
        bybit["accept_stream"]()
        read_until(process, lines, lambda lines: any(line.startswith('update lost-1 "filled"') for line in lines),
                   log)
        (tmp_path / "done").write_text("")
        assert process.wait(timeout=LIMIT) == 0, log.read_text()[-4000:]
        lines += process.stdout.read().splitlines()
    err = log.read_text()
    told = "ended while" if not exchange_forgot else "is known by its executions alone"
    named = [line for line in err.splitlines() if "lost-1" in line and told in line]
    assert len(named) == 1, err[-4000:]
    assert named[0].startswith("INFO kestrelon.trader.exchange_trader The order "), named
    if exchange_forgot:
        assert named[0].endswith(" (client order id lost-1) of BTC/USDT is known by its executions alone (no list of "
                                 "orders names it yet): Filled with 0.01 filled, as they tell; delivered now"), named
    else:
        assert named[0].endswith(" (client order id lost-1) of BTC/USDT ended while the order stream was down: "
                                 "Filled with 0.01 filled, as REST tells; delivered now"), named
    assert "cannot be learned" not in err, err[-4000:]
    # Its push announcing it was lost too: it is announced first, as the stream would have.
    assert [line for line in lines if line.startswith("update lost-1")] == [
        'update lost-1 "created" 0.0 0.0', 'update lost-1 "filled" 0.01 27000.5'], lines
    assert SECRET not in err


# A `Trader` listening to its orders while Bybit pushes records whose average price is not a finite number, of
# either sign: each is set aside with its WARN, and the record after them is delivered.
NOT_FINITE = PRELUDE + textwrap.dedent("""
    async def main():
        trader = await connect_trader()
        await trader.subscribe_order_update()
        print("subscribed", flush=True)
        update = await asyncio.wait_for(trader.listen_order_update(), 30)
        print("update", update.exchange_order_id, flush=True)
    asyncio.run(main())
""")


def test_a_trader_sets_aside_a_pushed_order_whose_figure_is_not_finite_of_either_sign(stand_ins, tmp_path):
    log = tmp_path / "session.log"
    with trader_process(stand_ins, tmp_path, NOT_FINITE, log) as (process, bybit):
        assert process.stdout.readline().strip() == "subscribed", log.read_text()[-4000:]
        figures = ("-inf", "-1e400", "inf")
        records = [scripted_order(f"bad-{i}", "New", "0", 1000 + i, average=figure) for i, figure in enumerate(figures)]
        bybit["push"](KEY, order_message(*records, scripted_order("good-1", "New", "0", 2000, average="")))
        assert process.wait(timeout=LIMIT) == 0, log.read_text()[-4000:]
        out = process.stdout.read().splitlines()
    assert out == ["update good-1"], out
    err = log.read_text()
    for order, reason in (("bad-0", "its avgPrice is not a finite number (-inf)"),
                          ("bad-1", "its avgPrice is not a finite number (-inf)"),
                          ("bad-2", "its price is not a finite number (inf)")):
        assert f"WARNING kestrelon.trader.exchange_trader Order update of order {order} skipped: {reason}" in err, \
            err[-4000:]


# A `Trader` subscribed to its orders, positions and wallet whose private streams are dropped and refused for a
# while: every stream reconnects by the same schedule, one line for each failed attempt.
THREE_STREAMS = PRELUDE + textwrap.dedent("""
    async def main():
        trader = await connect_trader()
        for kind in ("order", "position", "wallet"):
            await getattr(trader, f"subscribe_{kind}_update")()
        print("subscribed", flush=True)
        await until("done")
    asyncio.run(main())
""")


def test_every_private_stream_of_a_trader_reconnects_alike(stand_ins, tmp_path):
    log = tmp_path / "session.log"
    attempt = re.compile(r"(?:Failed to reconnect \(attempt (\d+)\): |\[(\S+)\] Reconnection attempt (\d+) failed: )"
                         r".*; trying again in (\S+)$")

    def attempts():
        """(stream, attempt number, wait) of each failed attempt logged so far; the order stream is "order"."""
        found = []
        for line in log.read_text().splitlines():
            match = attempt.search(line)
            if match:
                found.append((match[2] or "order", int(match[1] or match[3]), match[4]))
        return found

    with trader_process(stand_ins, tmp_path, THREE_STREAMS, log) as (process, bybit):
        assert process.stdout.readline().strip() == "subscribed", log.read_text()[-4000:]
        bybit["drop_stream"](KEY)
        # Each of the three streams has failed twice: at once after the drop, then one second later (the position and
        # the wallet stream are two connections of one client name).
        wait_for(lambda: [stream for stream, number, _ in attempts() if number == 2].count("order") == 1 and
                 len([stream for stream, number, _ in attempts() if number == 2]) == 3,
                 "a second failed attempt of every stream")
        bybit["accept_stream"]()
        wait_for(lambda: log.read_text().count("Reconnected to ") >= 1, "the order stream to be subscribed again")
        (tmp_path / "done").write_text("")
        assert process.wait(timeout=LIMIT) == 0, log.read_text()[-4000:]
    err = log.read_text()
    found = attempts()
    names = {stream for stream, _, _ in found}
    assert names == {"order", "bybit-linear_v5-websocket-private"}, found
    for stream, connections in (("order", 1), ("bybit-linear_v5-websocket-private", 2)):
        mine = [(number, wait) for name, number, wait in found if name == stream]
        # Numbered from 1, each followed by the wait of the one schedule: 1 s, 2 s, 4 s, ...
        assert all(wait == f"{2 ** (number - 1)}s" for number, wait in mine), (stream, mine)
        assert [number for number, _ in mine].count(1) == connections, (stream, mine)
        assert [number for number, _ in mine].count(2) == connections, (stream, mine)
    assert "(establish) Failed to connect" not in err, err[-4000:]
    assert SECRET not in err


POSITIONS_AFTER_A_REFUSED_LOGIN = PRELUDE + textwrap.dedent("""
    async def main():
        trader = await connect_trader()
        await trader.subscribe_position_update()
        print("subscribed", flush=True)
        await until("go")
        # Each market order that fills is followed by a position push: one goes out a second until one arrives.
        listening = asyncio.ensure_future(trader.listen_position_update())
        while not listening.done():
            await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Market, m.TimeInForce.IOC, 0.01, 0.0, False,
                                     False, False)
            await asyncio.wait([listening], timeout=1)
        print("position update", [p.symbol.base + p.symbol.quote for p in listening.result()], flush=True)
    asyncio.run(main())
""")


def test_a_position_stream_whose_login_is_refused_as_it_reconnects_delivers_the_next_push(stand_ins, tmp_path):
    log = tmp_path / "session.log"
    refused = ("ERROR zq_core.client.ws.exchange_client [bybit-linear_v5-websocket-private] Reconnection attempt 1 "
               "failed: WebSocket protocol error: Login refused by the exchange: Request not authorized")
    with trader_process(stand_ins, tmp_path, POSITIONS_AFTER_A_REFUSED_LOGIN, log) as (process, bybit):
        assert process.stdout.readline().strip() == "subscribed", log.read_text()[-4000:]
        bybit["refuse_next_login"](KEY)
        wait_for(lambda: refused in log.read_text(), "the reconnection's refused login to be said")
        (tmp_path / "go").write_text("")
        assert process.stdout.readline().strip() == "position update ['BTCUSDT']", log.read_text()[-4000:]
        assert process.wait(timeout=LIMIT) == 0, log.read_text()[-4000:]
    err = log.read_text()
    assert "Login refused by the exchange: Request not authorized" in err
    assert SECRET not in err


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def refused(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) != 0


def test_live_testnet_run_opens_no_port(stand_ins, tmp_path):
    port = free_port()
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    seen = []
    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {"KESTRELON_SERVER_ADDRESS": f"127.0.0.1:{port}"},
                                      while_trading=lambda process, bybit, lines: seen.append(refused(port)))
    assert returncode == 3, err[-4000:]
    assert "trade 0.01 27000.5" in lines, lines
    assert seen == [True]  # probed while the run was trading
    assert "copy-trading server" not in err


# A Live run that serves the follower API. The strategy drives the API itself once
# the first candle closes: it makes an inverse follower, places a market buy, and deletes the follower once the
# follower's sell has come back as a copy-trade update. When start() has returned, the server and the run's followers
# are closed with the leader: no HTTP transport thread and no socket of the run is left.
COPY_RUN = PRELUDE + held_resources.SOURCE + textwrap.dedent("""
    import json, aiohttp
    BASE = "http://" + os.environ["KESTRELON_SERVER_ADDRESS"]
    HEADERS = {"Authorization": "Bearer " + os.environ["FOLLOWER_TOKEN"], "Content-Type": "application/json"}
    BODY = json.dumps({"secretId": "s-follower", "copyTradeId": "ct-1",
                       "parameters": {"exchange": "bybit_linear", "symbol": {"base": "BTC", "quote": "USDT"},
                                      "initialCapital": 1000, "copyStopLoss": 0.2, "inverse": True,
                                      "activeOrderInterval": 5}})

    async def call(method, body=None):
        async with aiohttp.ClientSession(timeout=aiohttp.ClientTimeout(total=60)) as session:
            async with session.request(method, BASE + "/followers", headers=HEADERS, data=body) as response:
                print("answer", method, response.status, json.dumps(await response.text()), flush=True)

    class Strategy:
        started = deleted = False
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.started:
                return
            Strategy.started = True
            await call("POST", BODY)
            await call("POST", BODY)
            await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol))
            print("leader order placed", flush=True)
        async def on_copy_trade_update(self, trader, update):
            if update.trade_update is None:
                return
            trade = update.trade_update
            print("copy trade", update.user_id, update.copy_trade_id, trade.quantity, str(trade.side).lower(),
                  flush=True)
            if "sell" in str(trade.side).lower() and not Strategy.deleted:
                Strategy.deleted = True
                await call("DELETE")
                await call("DELETE")
                print("deleted", flush=True)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade):
            print("leader trade", trade.quantity, flush=True)
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass

    config = m.RuntimeConfig(m.RuntimeMode.Live, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        before = sockets()
        rt = await runtime.Runtime.connect(config, Strategy())
        try:
            await rt.start()
        finally:
            when(transport_threads, 0)
            print("left", transport_threads(), "transport threads and", sockets() - before, "sockets", flush=True)
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        sys.exit(3)
""")

# The leader and the follower trade on accounts of their own.
ACCOUNT_KEY = "account-api-key"
ACCOUNT_SECRET = "planted-account-secret-41c9"
FOLLOWER_KEY = "follower-api-key"
FOLLOWER_SECRET = "planted-follower-secret-a83e"
FOLLOWER_PASSPHRASE = "planted-follower-passphrase-5d20"
AUDIENCE = "https://api.kestrelon.test"
DOMAIN = "tenant.example.com"
USER_ID = "auth0|follower-7"


def follower_token():
    """An RS256 token of the follower's user and the public key that verifies it."""
    provider = identity.IdentityStandIn(DOMAIN, AUDIENCE)
    return provider.token(USER_ID, "follower@example.com"), provider.public_pem


def copy_run_files(tmp_path, script_text, follower_passphrase=None, exchange="bybit_linear"):
    """The leader's keys file, the follower's stored secret (secrets.json, id "s-follower"), both of `exchange`, and
    the run's script; the keys file's and the script's paths."""
    follower = {"exchange": exchange, "api_key": FOLLOWER_KEY, "api_secret": FOLLOWER_SECRET,
                "environment": "mainnet"}
    if follower_passphrase is not None:
        follower["api_passphrase"] = follower_passphrase
    secrets = [{"id": "s-follower", "values": {"type": "exchange", "data": follower}}]
    (tmp_path / "secrets.json").write_text(json.dumps(secrets))
    keys = keys_file(tmp_path, ACCOUNT_KEY, ACCOUNT_SECRET, "mainnet", exchange)
    script = tmp_path / "run.py"
    script.write_text(script_text)
    return keys, script


@contextlib.contextmanager
def follower_run(stand_ins, tmp_path, script_text, follower_passphrase=None, exchange="bybit_linear", **extra_env):
    """A Live run of `script_text` with the follower's account beside the leader's (keys of `exchange`), logging into
    run.log (at DEBUG: into a file, so a full pipe never stalls it): the process, the Bybit stand-ins, the printed
    lines so far and the log's path. The run is ended with Ctrl-C when the block ends, and must end as Ctrl-C ends it,
    with no secret in what it wrote. `extra_env`: more of the run's environment."""
    token, public_key = follower_token()
    keys, script = copy_run_files(tmp_path, script_text, follower_passphrase, exchange)
    lines = []
    with bybit_stand_ins(ACCOUNT_KEY, ACCOUNT_SECRET, [(FOLLOWER_KEY, FOLLOWER_SECRET)]) as bybit, \
            management_stand_in(tmp_path, token, tmp_path / "secrets.json") as url:
        env = copy_run_environment(stand_ins, bybit, url, token, public_key, **extra_env)
        log = tmp_path / "run.log"
        with open(log, "w") as errors:
            process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]),
                                       cwd=tmp_path, env=env, text=True,
                                       stdout=subprocess.PIPE, stderr=errors)
            try:
                yield process, bybit, lines, log
                process.send_signal(signal.SIGINT)
                out, _ = process.communicate(timeout=LIMIT)
                lines += out.splitlines()
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
    err = log.read_text()
    assert process.returncode == 3, err[-6000:]
    for planted in (ACCOUNT_SECRET, FOLLOWER_SECRET, follower_passphrase, token):
        assert planted is None or planted not in err + "\n".join(lines)
    assert "Fatal Python error" not in err and "Segmentation" not in err


def test_live_run_mirrors_the_leader_on_a_follower(stand_ins, tmp_path):
    with follower_run(stand_ins, tmp_path, COPY_RUN, FOLLOWER_PASSPHRASE) as (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "deleted" in lines, log)
    assert "left 0 transport threads and 0 sockets" in lines, lines
    answers = [line for line in lines if line.startswith("answer ")]
    created = f"Follower with user id {USER_ID} and email follower@example.com was successfully created."
    assert answers[0] == f"answer POST 200 {json.dumps(created)}", lines
    assert answers[1].startswith("answer POST 400 "), lines
    assert answers[2].startswith("answer DELETE 200 "), lines
    assert answers[3].startswith("answer DELETE 404 "), lines
    # The deleted follower's stream, and the run's at its end, closed as asked: no dropped connection.
    err = log.read_text()
    assert "Operation canceled" not in err, err[-6000:]
    # The follower's sell, and only it (the follower's stream carries its own account alone), reaches the
    # copy-trade handler with its user id.
    copied = [line for line in lines if line.startswith("copy trade ")]
    assert copied == [f'copy trade {USER_ID} ct-1 0.01 "sell"'], lines
    # The leader's market buy on the leader's account and the inverse follower's market sell on the follower's,
    # each placed once (the mirror may reach the exchange first).
    placed = sorted((account, o["data"][0]["side"], o["data"][0]["orderType"], o["data"][0]["orderStatus"])
                    for account, o in zip(bybit["accounts"], bybit["orders"]))
    assert placed == sorted([(ACCOUNT_KEY, "Buy", "Market", "Filled"), (ACCOUNT_KEY, "Buy", "Market", "New"),
                             (FOLLOWER_KEY, "Sell", "Market", "Filled"), (FOLLOWER_KEY, "Sell", "Market", "New")]), \
        bybit["orders"]


# A Live run whose follower is stopped at its drawdown. Step by step on candle closes: the strategy makes an inverse
# follower, places a market buy (the follower sells, and its account lists a position) and a stop buy (the
# follower's inverted order, a limit sell, stays open), then prints "armed"; the test lowers the follower's equity and writes "fallen".
# Two candles later (so a candle's update has sampled the fallen equity) the leader places one more market buy,
# which stops the follower instead of reaching it; once the test has seen the follower wound down and writes
# "wound", a last leader order follows, and a DELETE finds no follower.
STOP_RUN = COPY_RUN.split("\nclass Strategy:")[0] + textwrap.dedent("""
    class Strategy:
        step = 0
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            Strategy.step += 1
            if Strategy.step == 1:
                await call("POST", BODY)
                await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol))
                await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol,
                                                 stop=m.StopParams(30000.0, m.Direction.Up)))
                print("armed", flush=True)
            elif Strategy.step < 100 and os.path.exists("fallen"):
                Strategy.step = 100  # one candle after the fall
            elif Strategy.step == 101:
                await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol))
                print("order after the fall", flush=True)
            elif Strategy.step > 101 and Strategy.step < 200 and os.path.exists("wound"):
                Strategy.step = 200
                await trader.order(m.OrderParams(m.OrderSide.Buy, 0.02, symbol))
                await call("DELETE")
                print("done", flush=True)
        async def on_copy_trade_update(self, trader, update): pass
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass
""") + "\nconfig = " + COPY_RUN.split("\nconfig = ")[1]


def follower_orders(bybit):
    """The order records the follower's account published, in order."""
    return [o["data"][0] for key, o in published_orders(bybit["lines"]) if key == FOLLOWER_KEY]


def test_live_run_stops_a_follower_at_its_drawdown(stand_ins, tmp_path):
    token, public_key = follower_token()
    keys, script = copy_run_files(tmp_path, STOP_RUN)
    lines = []

    with bybit_stand_ins(ACCOUNT_KEY, ACCOUNT_SECRET, [(FOLLOWER_KEY, FOLLOWER_SECRET)]) as bybit, \
            management_stand_in(tmp_path, token, tmp_path / "secrets.json") as url:
        env = copy_run_environment(stand_ins, bybit, url, token, public_key, KESTRELON_EQUITY_SAMPLE_SECONDS="0")
        log = tmp_path / "run.log"
        with open(log, "w") as errors:
            process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]),
                                       cwd=tmp_path, env=env, text=True,
                                       stdout=subprocess.PIPE, stderr=errors)
            try:
                read_until(process, lines, lambda lines: "armed" in lines, log)
                # The follower's limit sell is open on its account before its equity falls.
                wait_for(lambda: any(o["orderType"] == "Limit" for o in follower_orders(bybit)), "the follower's limit")
                # Its equity has been read at 100 (a candle's update), and then falls by half.
                read_before = bybit["count"](FOLLOWER_KEY, "/v5/account/wallet-balance")
                wait_for(lambda: bybit["count"](FOLLOWER_KEY, "/v5/account/wallet-balance") > read_before,
                         "an equity reading")
                bybit["set_equity"](FOLLOWER_KEY, 50)
                (tmp_path / "fallen").write_text("")
                read_until(process, lines, lambda lines: "order after the fall" in lines, log)
                wait_for(lambda: [o["orderStatus"] for o in follower_orders(bybit) if o["reduceOnly"]] ==
                         ["New", "Filled"] and
                         any(o["orderStatus"] == "Cancelled" for o in follower_orders(bybit)), "the wind-down")
                (tmp_path / "wound").write_text("")
                read_until(process, lines, lambda lines: "done" in lines, log)
                # The last leader order's fill has come back: anything the stop would still do has been done.
                wait_for(lambda: any(key == ACCOUNT_KEY and o["data"][0]["qty"] == "0.02" and
                                     o["data"][0]["orderStatus"] == "Filled"
                                     for key, o in published_orders(bybit["lines"])), "the last leader order")
                process.send_signal(signal.SIGINT)
                out, _ = process.communicate(timeout=LIMIT)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
        lines += out.splitlines()
        err = log.read_text()
    assert process.returncode == 3, err[-6000:]
    assert "left 0 transport threads and 0 sockets" in lines, lines
    answers = [line for line in lines if line.startswith("answer ")]
    assert answers[0].startswith("answer POST 200 "), lines
    assert answers[1].startswith("answer DELETE 404 "), lines  # the stop removed it
    assert re.search(r"Stopped follower .*auth0\|follower-7.* due to drawdown\(0\.5\) hitting stop loss\(0\.2\)", err), \
        err[-6000:]
    # The stop is one WARNING line; a wind-down that went right logs no ERROR.
    stopped = [line for line in err.splitlines() if "Stopped follower" in line]
    assert len(stopped) == 1 and stopped[0].startswith("WARNING kestrelon.server "), stopped
    assert "Failed to forward order" not in err, err[-6000:]
    # The follower's orders: the mirrored market sell and limit sell, then the limit cancelled once and what the copies
    # hold (the 0.01 sold) closed once by a reduce-only market order, not the 0.5 the account held before it followed;
    # none of the later leader orders reaches it.
    follower = [(o["side"], o["orderType"], o["orderStatus"], o["reduceOnly"], o["qty"]) for o in follower_orders(bybit)]
    assert sorted(follower) == sorted([("Sell", "Market", "New", False, "0.01"), ("Sell", "Market", "Filled", False, "0.01"),
                                       ("Sell", "Limit", "New", False, "0.01"), ("Sell", "Limit", "Cancelled", False, "0.01"),
                                       ("Buy", "Market", "New", True, "0.01"), ("Buy", "Market", "Filled", True, "0.01")]), \
        follower
    for planted in (ACCOUNT_SECRET, FOLLOWER_SECRET, token):
        assert planted not in err + "\n".join(lines)


# A `Trader`'s limit orders: a price that is no finite number above zero or that the tick (0.1) cuts to nothing, and a
# quantity below the step (0.001) or outside the symbol's bounds, are refused before anything is sent; a price off
# the tick goes out cut to it.
PRICE_CHECKS = PRELUDE + textwrap.dedent("""
    CASES = [("nan", 0.01, float("nan")), ("inf", 0.01, float("inf")), ("negative", 0.01, -5.0), ("zero", 0.01, 0.0),
             ("below the tick", 0.01, 0.04), ("off the tick", 0.01, 26000.03), ("below the step", 0.0001, 26000.0),
             ("beyond the bounds", 5000.0, 26000.0), ("hedge mode on a one-way trader", 0.01, 26000.0)]
    async def main():
        trader = await connect_trader()
        for name, quantity, price in CASES:
            try:
                await trader.place_order(BTC, m.OrderSide.Buy, m.OrderType.Limit, m.TimeInForce.GTC, quantity, price,
                                         False, False, name.startswith("hedge"))
                print(name, "-> placed", flush=True)
            except Exception as error:
                print(name, "->", error, flush=True)
    asyncio.run(main())
""")


def test_trader_checks_prices_and_quantities_before_sending(stand_ins, tmp_path):
    stand_in = []
    done = run_trader_session(stand_ins, tmp_path, PRICE_CHECKS, prepare=stand_in.append)
    assert done.returncode == 0, done.stderr[-4000:]
    refused = "Refused before sending: "
    assert done.stdout.splitlines() == [
        f"nan -> {refused}price must be a finite number above zero, got nan",
        f"inf -> {refused}price must be a finite number above zero, got inf",
        f"negative -> {refused}price must be a finite number above zero, got -5",
        f"zero -> {refused}price must be a finite number above zero, got 0",
        f"below the tick -> {refused}Order price 0.04 is below the price step of BTC/USDT (0.1)",
        "off the tick -> placed",
        f"below the step -> {refused}Order quantity 0.0001 is below the quantity step of BTC/USDT (3 decimals)",
        f"beyond the bounds -> {refused}The quantity is invalid: 5000.0, quantity must be within: 0.001, and: 100.0",
        f"hedge mode on a one-way trader -> {refused}An order with hedge_mode=True on a Trader of bybit_linear in "
        "one-way mode (connected with hedge_mode=False): place it with hedge_mode=False, or connect a Trader with "
        "hedge_mode=True",
    ], done.stderr[-4000:]
    # One order reached the exchange, at the price cut to the tick.
    assert [(o["data"][0]["price"], o["data"][0]["orderStatus"]) for o in stand_in[0]["orders"]] == [("26000", "New")]


# A Live run that cannot serve its followers does not start, and says why.
START_ONLY = PRELUDE + textwrap.dedent("""
    Strategy = Quiet

    config = m.RuntimeConfig(m.RuntimeMode.Live, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        try:
            await rt.start()
            print("started", flush=True)
        except Exception as error:
            print("raised:", error, flush=True)
    asyncio.run(main())
""")


@pytest.mark.parametrize("setting, value, reason", [
    ("KESTRELON_SERVER_ADDRESS", "taken", "Failed to bind 127.0.0.1:"),
    ("KESTRELON_SERVER_ADDRESS", "0.0.0.0:0", "The copy-trading server serves 0.0.0.0 only over TLS: set "
                                              "'KESTRELON_SERVER_TLS_CERT' and 'KESTRELON_SERVER_TLS_KEY'"),
    ("KESTRELON_SERVER_ADDRESS", "localhost:8000", "'KESTRELON_SERVER_ADDRESS' must be \"host:port\" with an IP "
                                                   "address as the host, not \"localhost\" (127.0.0.1 or [::1] serve "
                                                   "this machine alone)"),
    # Without them every creation would be refused: found at the start instead.
    ("MANAGEMENT_API_URL", None, "'MANAGEMENT_API_URL' environment variable must be defined"),
    ("AUTH0_PUBLIC_KEY", "-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n",
     "'AUTH0_PUBLIC_KEY' environment variable holds no RSA public key in PEM"),
], ids=["port taken", "not loopback without TLS", "a host name", "no management service", "no key"])
def test_live_run_that_cannot_serve_its_followers_does_not_start(stand_ins, tmp_path, setting, value, reason):
    keys, script = copy_run_files(tmp_path, START_ONLY)
    _, public_key = follower_token()
    with socket.socket() as taken, bybit_stand_ins(ACCOUNT_KEY, ACCOUNT_SECRET) as bybit:
        taken.bind(("127.0.0.1", 0))
        taken.listen()
        if value == "taken":
            value = f"127.0.0.1:{taken.getsockname()[1]}"
        env = copy_run_environment(stand_ins, bybit, "http://127.0.0.1:1", "unused-token", public_key)
        if value is None:
            env.pop(setting)
        else:
            env[setting] = value
        done = subprocess.run([sys.executable, str(script), str(keys)], cwd=tmp_path, env=env, capture_output=True,
                              text=True, timeout=LIMIT)
        created = bybit["count"](ACCOUNT_KEY, "/v5/order/create")
    assert done.returncode == 0, done.stderr[-4000:]
    assert done.stdout.startswith("raised: An error occurred while executing the runtime: The copy-trading server "
                                  f"cannot start: {reason}"), done.stdout + done.stderr[-4000:]
    assert created == 0


# A Live run's inverse follower and the leader's limit order. On the first candle the strategy asks for a follower of
# a symbol it does not trade (refused) and for an inverse follower of BTC/USDT, places a limit order that the tick
# cuts to nothing (refused), asks the price and the balance of a symbol it does not trade (both refused), places a
# buy limit below the market and cancels it. On the first candle after the test wrote "refusing" (the leader's
# exchange then refuses the leader's next cancel, as it does an order that filled or is gone) it places a second buy
# limit, cancels it, and places a market buy.
CANCEL_RUN = COPY_RUN.split("\nclass Strategy:")[0] + textwrap.dedent("""
    class Strategy:
        started = refused = False
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.started:
                if not Strategy.refused and os.path.exists("refusing"):
                    Strategy.refused = True
                    limit = round(float(data[topic][-1]["close"]) * 0.9, 1)
                    placed = await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol, limit=limit))
                    print("second leader limit", placed.client_order_id, flush=True)
                    try:
                        await trader.cancel(placed.client_order_id, symbol)
                        print("second leader limit cancelled", flush=True)
                    except Exception as error:
                        print("cancel raised:", error, flush=True)
                    await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol))
                    print("leader market placed", flush=True)
                return
            Strategy.started = True
            other = json.loads(BODY)
            other["parameters"]["symbol"] = {"base": "ETH", "quote": "USDT"}
            await call("POST", json.dumps(other))
            await call("POST", BODY)
            for attempt in (lambda: trader.open(symbol, m.OrderSide.Buy, 0.01, limit=0.04),
                            lambda: trader.get_current_price(m.Symbol("ETH", "USDT")),
                            lambda: trader.get_current_available_balance(m.Symbol("ETH", "USDT"))):
                try:
                    await attempt()
                except Exception as error:
                    print("raised:", error, flush=True)
            limit = round(float(data[topic][-1]["close"]) * 0.9, 1)
            placed = await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol, limit=limit))
            print("leader limit", limit, flush=True)
            await trader.cancel(placed.client_order_id, symbol)
            print("leader cancelled", flush=True)
        async def on_copy_trade_update(self, trader, update): pass
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_order_update(self, trader, update): pass
        async def on_trade(self, trader, trade): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass
""") + "\nconfig = " + COPY_RUN.split("\nconfig = ")[1]


def test_live_run_cancels_the_inverse_followers_copy_of_a_limit_the_leaders_exchange_cancelled(stand_ins, tmp_path):
    token, public_key = follower_token()
    keys, script = copy_run_files(tmp_path, CANCEL_RUN)
    lines = []

    def follower_pushes(bybit):
        return [o["data"][0] for key, o in published_orders(bybit["lines"]) if key == FOLLOWER_KEY]

    with bybit_stand_ins(ACCOUNT_KEY, ACCOUNT_SECRET, [(FOLLOWER_KEY, FOLLOWER_SECRET)]) as bybit, \
            management_stand_in(tmp_path, token, tmp_path / "secrets.json") as url:
        env = copy_run_environment(stand_ins, bybit, url, token, public_key)
        log = tmp_path / "run.log"
        with open(log, "w") as errors:
            process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]),
                                       cwd=tmp_path, env=env, text=True,
                                       stdout=subprocess.PIPE, stderr=errors)
            try:
                while "leader cancelled" not in lines:
                    line = process.stdout.readline()
                    assert line, f"the run ended early: {lines} {log.read_text()[-6000:]}"
                    lines.append(line.strip())
                wait_for(lambda: [o["orderStatus"] for o in follower_pushes(bybit)] == ["New", "Cancelled"],
                         "the follower's copy to be cancelled")
                bybit["refuse"](ACCOUNT_KEY, "/v5/order/cancel", 110001, "order not exists or too late to cancel")
                (tmp_path / "refusing").write_text("")
                read_until(process, lines, lambda lines: "leader market placed" in lines, log)
                # The follower acts on the leader's events in order: once the copy of the market buy has filled, it
                # has done what it does with the refused cancel.
                wait_for(lambda: "Filled" in [o["orderStatus"] for o in follower_pushes(bybit)],
                         "the follower's copy of the market buy")
                process.send_signal(signal.SIGINT)
                out, _ = process.communicate(timeout=LIMIT)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
        lines += out.splitlines()
        placed = bybit["bodies"](FOLLOWER_KEY, "/v5/order/create")
        follower_cancels = bybit["count"](FOLLOWER_KEY, "/v5/order/cancel")
        pushes = follower_pushes(bybit)
        err = log.read_text()
    assert process.returncode == 3, err[-6000:]
    assert "left 0 transport threads and 0 sockets" in lines, lines
    answers = [line.split(" ", 3)[1:] for line in lines if line.startswith("answer ")]
    assert [(method, status) for method, status, _ in answers] == [("POST", "400"), ("POST", "200")], lines
    assert json.loads(json.loads(answers[0][2])) == {
        "message": "Invalid parameters: this run does not trade ETH/USDT, only BTC/USDT"}, lines
    assert [line for line in lines if line.startswith("raised: ")] == [
        "raised: Failed strategy order: Refused before sending: Order price 0.04 is below the price step of BTC/USDT "
        "(0.1)",
        "raised: Failed getting current price: This run does not trade ETH/USDT: only the symbols of its candle "
        "topics have a price.",
        "raised: Failed to retrieve current available balance: Balance refused: ETH/USDT is not a symbol this trader "
        "was built with"], lines
    limit = float(next(line for line in lines if line.startswith("leader limit ")).split()[-1])
    # The leader's buy limit below the market is, for the inverse follower, a sell stop triggering on a fall to the
    # limit, in Bybit's own fields alone; the leader's cancel cancels it.
    assert len(placed) == 3, placed
    copy = placed[0]
    assert (copy["side"], copy["orderType"], float(copy["triggerPrice"]), copy["triggerDirection"]) == \
        ("Sell", "Market", limit, 2), copy
    assert not {"stop_price", "market_price"} & set(copy), copy
    cancelled = pushes[1]
    assert cancelled["orderLinkId"] == copy["orderLinkId"], cancelled
    # The leader's exchange refused the second cancel: the leader's order stays, and so does the follower's copy of
    # it (only the first cancel reached the follower's account), with one WARNING naming the leader's order.
    second = next(line for line in lines if line.startswith("second leader limit ")).split()[-1]
    assert "second leader limit cancelled" not in lines, lines
    assert [line for line in lines if line.startswith("cancel raised:")], lines
    assert follower_cancels == 1
    assert [(o["orderLinkId"] == placed[1]["orderLinkId"], o["orderStatus"]) for o in pushes[2:]] == \
        [(True, "New"), (False, "New"), (False, "Filled")], pushes
    refused = [line for line in err.splitlines() if "The leader's cancel of order" in line]
    assert len(refused) == 1 and refused[0].startswith(
        f"WARNING kestrelon.server [FOLLOWING_THREAD] The leader's cancel of order {second} was refused: "), refused
    assert "order not exists or too late to cancel" in refused[0] and \
        refused[0].endswith("its copies are left as the leader's order is"), refused
    for planted in (ACCOUNT_SECRET, FOLLOWER_SECRET, token):
        assert planted not in err + "\n".join(lines)


# The parts of the follower scripts below: on the first candle the leader makes a follower that is not inverse, and
# prints what the follower trades as on_copy_trade_update receives it; each script's `then` takes the later candles.
FOLLOWER_SCRIPT_PARTS = COPY_RUN.split("\nclass Strategy:")[0] + textwrap.dedent("""
    PLAIN = json.loads(BODY)
    PLAIN["parameters"]["inverse"] = False
    class Follows(Quiet):
        step = 0
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Follows.step == 0:
                Follows.step = 1
                await call("POST", json.dumps(PLAIN))
                print("following", flush=True)
            else:
                await self.then(trader, topic, symbol, data)
        async def on_copy_trade_update(self, trader, update):
            if update.trade_update is not None:
                print("copy trade", update.user_id, update.trade_update.quantity,
                      str(update.trade_update.side).lower(), flush=True)
            if update.stop_update is not None:
                print("copy stop", update.user_id, update.stop_update.value, flush=True)
""")
FOLLOWER_SCRIPT_END = "\nconfig = " + COPY_RUN.split("\nconfig = ")[1]


# A follower whose private stream is down while its copy of the leader's market buy fills: once its stream is back,
# the fill is learned over REST and reaches on_copy_trade_update; the leader's later close then closes it.
OUTAGE_RUN = FOLLOWER_SCRIPT_PARTS + textwrap.dedent("""
    class Strategy(Follows):
        async def then(self, trader, topic, symbol, data):
            if Follows.step == 1 and os.path.exists("dropped"):
                Follows.step = 2
                await trader.open(symbol, m.OrderSide.Buy, 0.01)
                print("leader bought", flush=True)
            elif Follows.step == 2 and os.path.exists("back"):
                Follows.step = 3
                await trader.close(m.OrderSide.Buy, 0.01, symbol)
                print("leader closed", flush=True)
""") + FOLLOWER_SCRIPT_END


def test_a_followers_copy_filled_while_its_stream_was_down_is_counted_and_closed_with_the_leader(stand_ins, tmp_path):
    bought = f'copy trade {USER_ID} 0.01 "buy"'
    sold = f'copy trade {USER_ID} 0.01 "sell"'
    with follower_run(stand_ins, tmp_path, OUTAGE_RUN) as (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "following" in lines, log)
        bybit["drop_stream"](FOLLOWER_KEY)
        (tmp_path / "dropped").write_text("")
        read_until(process, lines, lambda lines: "leader bought" in lines, log)
        wait_for(lambda: [o["orderStatus"] for o in follower_orders(bybit)] == ["New", "Filled"],
                 "the follower's copy to fill")
        bybit["accept_stream"]()
        read_until(process, lines, lambda lines: bought in lines, log)
        (tmp_path / "back").write_text("")
        read_until(process, lines, lambda lines: sold in lines, log)
    err = log.read_text()
    copied = [line for line in lines if line.startswith("copy trade ")]
    assert copied == [bought, sold], lines
    # The copy, and the reduce-only sell of the leader's close: 0.01 each.
    follower = [(o["side"], o["orderType"], o["orderStatus"], o["reduceOnly"], o["qty"]) for o in follower_orders(bybit)]
    assert follower == [("Buy", "Market", "New", False, "0.01"), ("Buy", "Market", "Filled", False, "0.01"),
                        ("Sell", "Market", "New", True, "0.01"), ("Sell", "Market", "Filled", True, "0.01")], follower
    learned = [line for line in err.splitlines() if "ended while the order stream was down" in line]
    assert len(learned) == 1 and learned[0].startswith(
        f'INFO kestrelon.trader.exchange_trader [follower "{USER_ID}"] The order '), learned
    assert learned[0].endswith("Filled with 0.01 filled, as REST tells; delivered now"), learned
    assert "cannot be learned" not in err and "Attempted call to strategy.close()" not in err, err[-6000:]


# A Live run whose follower's account carries orders the follower never placed. Step by step on candle closes: the
# strategy makes a follower; the test pushes on the follower's account a buy of 0.3 by hand and three sells of 1 of
# another program, all filled, and writes "pushed"; the leader then buys 0.01 (copied) and prints "armed"; the test
# lowers the follower's equity and writes "fallen"; a candle later a leader order stops the follower.
OWN_FILLS_RUN = FOLLOWER_SCRIPT_PARTS + textwrap.dedent("""
    class Strategy(Follows):
        async def then(self, trader, topic, symbol, data):
            if Follows.step == 1 and os.path.exists("pushed"):
                Follows.step = 2
                await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol))
                print("armed", flush=True)
            elif Follows.step == 2 and os.path.exists("fallen"):
                Follows.step = 3
            elif Follows.step == 3:
                Follows.step = 4
                await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol))
                print("order after the fall", flush=True)
""") + FOLLOWER_SCRIPT_END


def test_a_follower_trades_only_what_its_copies_hold_and_its_stop_reaches_the_leader(stand_ins, tmp_path):
    def filled(order_id, side, qty, link=""):
        record = scripted_order(order_id, "Filled", qty, 1000, value="", average="26000")
        record.update(side=side, qty=qty, orderLinkId=link, orderType="Market")
        return record

    with follower_run(stand_ins, tmp_path, OWN_FILLS_RUN, KESTRELON_EQUITY_SAMPLE_SECONDS="0") as \
            (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "following" in lines, log)
        # The user's buy by hand, before any copy, and another program's sells.
        bybit["push"](FOLLOWER_KEY, order_message(filled("hand-1", "Buy", "0.3")))
        bybit["push"](FOLLOWER_KEY, order_message(*(filled(f"other-{n}", "Sell", "1", f"other-link-{n}")
                                                    for n in (1, 2, 3))))
        (tmp_path / "pushed").write_text("")
        read_until(process, lines, lambda lines: any(line.startswith("copy trade ") for line in lines), log)
        read_before = bybit["count"](FOLLOWER_KEY, "/v5/account/wallet-balance")
        wait_for(lambda: bybit["count"](FOLLOWER_KEY, "/v5/account/wallet-balance") > read_before, "an equity reading")
        bybit["set_equity"](FOLLOWER_KEY, 50)
        (tmp_path / "fallen").write_text("")
        read_until(process, lines, lambda lines: "order after the fall" in lines and
                   len([line for line in lines if line.startswith("copy ")]) >= 3, log)
    err = log.read_text()
    # The leader learns of the copy, then of the stop, then of what the stop's close filled; nothing of the orders the
    # follower never placed.
    copied = [line for line in lines if line.startswith("copy ")]
    assert copied == [f'copy trade {USER_ID} 0.01 "buy"', f"copy stop {USER_ID} 0.5",
                      f'copy trade {USER_ID} 0.01 "sell"'], lines
    # Left alone: named once each, by the INFO line that says so, and by no other line (not the follower's
    # "Received" line).
    for order_id in ("hand-1", "other-1"):
        naming = [line for line in err.splitlines() if order_id in line]
        assert naming == [f'INFO kestrelon.trader.exchange_trader [follower "{USER_ID}"] Order update of order '
                          f'{order_id} left alone: the follower did not place it'], naming
    # The stop closed what the copy holds, 0.01, not the 0.3 bought by hand nor a net of the other program's sells.
    own = [(o["side"], o["orderType"], o["orderStatus"], o["reduceOnly"], o["qty"]) for o in follower_orders(bybit)
           if o["orderLinkId"] not in ("", "other-link-1", "other-link-2", "other-link-3")]
    assert sorted(own) == sorted([("Buy", "Market", "New", False, "0.01"), ("Buy", "Market", "Filled", False, "0.01"),
                                  ("Sell", "Market", "New", True, "0.01"), ("Sell", "Market", "Filled", True, "0.01")]), \
        own


# A follower whose placement the exchange holds past the 10-second limit (it may have been placed), while the leader
# places a limit and cancels it: the follower's cancel is refused, its order not having landed; once it lands, it is
# cancelled, and a `Trader` of the follower's account finds no open order.
LATE_RUN = FOLLOWER_SCRIPT_PARTS + textwrap.dedent("""
    class Strategy(Follows):
        async def then(self, trader, topic, symbol, data):
            if Follows.step == 1 and os.path.exists("held"):
                Follows.step = 2
                limit = round(float(data[topic][-1]["close"]) * 0.9, 1)
                placed = await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol, limit=limit))
                await trader.cancel(placed.client_order_id, symbol)
                print("leader cancelled", flush=True)
            elif Follows.step == 2 and os.path.exists("landed"):
                Follows.step = 3
                own = await Trader.connect("s-follower", os.environ["FOLLOWER_TOKEN"], m.Exchange.BybitLinear,
                                           m.Environment.Mainnet, False)
                print("follower open orders", len(await own.get_open_orders(symbol)), flush=True)
""") + FOLLOWER_SCRIPT_END


def test_a_followers_late_copy_of_an_order_the_leader_cancelled_is_cancelled_once_it_lands(stand_ins, tmp_path):
    with follower_run(stand_ins, tmp_path, LATE_RUN) as (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "following" in lines, log)
        bybit["hold"](FOLLOWER_KEY)
        (tmp_path / "held").write_text("")
        read_until(process, lines, lambda lines: "leader cancelled" in lines, log)
        # The follower's cancel, once its placement has gone unanswered, is refused: the order has not landed.
        wait_for(lambda: bybit["count"](FOLLOWER_KEY, "/v5/order/cancel") == 1, "the follower's cancel")
        bybit["land"]()
        wait_for(lambda: [o["orderStatus"] for o in follower_orders(bybit)] == ["New", "Cancelled"],
                 "the landed copy to be cancelled")
        (tmp_path / "landed").write_text("")
        read_until(process, lines, lambda lines: any(line.startswith("follower open orders") for line in lines), log)
        cancels = bybit["count"](FOLLOWER_KEY, "/v5/order/cancel")
        placed = bybit["bodies"](FOLLOWER_KEY, "/v5/order/create")
    err = log.read_text()
    assert "follower open orders 0" in lines, lines
    assert cancels == 2
    assert len(placed) == 1 and [o["orderLinkId"] for o in follower_orders(bybit)] == [placed[0]["orderLinkId"]] * 2
    copy = placed[0]["orderLinkId"]
    for said in (f"Order {copy} may have been placed: it is kept as the copy of the leader's order",
                 f"The copy {copy} is cancelled once it shows on the account",
                 f"Cancelled the copy {copy} of the leader's cancelled order"):
        assert said in err, said


# A session does not survive a fork: in the child, the parent's Trader and a new connect (gRPC, which the parent
# used for the secret, does not work in a forked child) refuse at once; the parent's session goes on.
FORKED_SESSION = PRELUDE + textwrap.dedent("""
    async def orders(trader):
        print("parent orders", len(await trader.get_open_orders(BTC)), flush=True)
        return trader
    trader = asyncio.run(orders(asyncio.run(connect_trader())))
    pid = os.fork()
    if pid == 0:
        async def child():
            for name, call in (("trader", lambda: trader.get_open_orders(BTC)), ("connect", connect_trader)):
                try:
                    await asyncio.wait_for(call(), 30)
                except Exception as error:
                    print(f"{name}:", error, flush=True)
        try:
            asyncio.run(child())
        finally:
            sys.stdout.flush()
            os._exit(0)
    os.waitpid(pid, 0)
    asyncio.run(orders(trader))
    print("done", flush=True)
""")


def test_a_trader_of_the_parent_refuses_in_a_forked_child(stand_ins, tmp_path):
    done = run_trader_session(stand_ins, tmp_path, FORKED_SESSION)
    out = done.stdout.splitlines()
    assert done.returncode == 0, done.stderr[-4000:]
    assert out[0] == "parent orders 0" and out[-2:] == ["parent orders 0", "done"], out
    assert out[1] == ("trader: This Trader was connected before the process was forked and cannot be used in the "
                      "forked child; connect a new Trader there"), out
    assert out[2].startswith("connect: ") and "gRPC does not work in a forked child" in out[2], out
