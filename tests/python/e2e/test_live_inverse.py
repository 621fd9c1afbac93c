"""Live runs on Bybit's inverse market end to end on loopback, against the C++ Bybit stand-ins (which write an
inverse fill's values in the coin, as Bybit does, and hold a BTC wallet) and the market-data stand-in. The README's
live session on an inverse topic, as a LiveTestnet run of `Exchange.BybitInverse`: it reads its BTC balance, its
market buy of 1,000 USD contracts fills at the stand-in's 20,000 (each update's `price` the order's average fill
price, a trade at that price), a limit buy of 1,000 filled at 25,000 makes a position of 2,000 at the harmonic
22,222.22, and the close sells the 2,000 held. And a Live run's inverse follower on that market, stopped at its
`copyStopLoss` once its BTC equity has fallen by half."""

import json
import re
import signal
import subprocess
import sys
import textwrap

import test_live_session as live
from interruptible import interruptible
from live_stand_ins import bybit_stand_ins, wait_for

INVERSE_RUN = live.PRELUDE + textwrap.dedent("""
    INVERSE_TOPIC = "candles-1m-BTC/USD-bybit_inverse"

    class Strategy(Quiet):
        step = 0
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.step == 0:
                Strategy.step = 1
                print("balance", await trader.get_current_available_balance(symbol), flush=True)
                await trader.open(symbol, m.OrderSide.Buy, 1000)
            elif Strategy.step == 3 and os.path.exists("filled"):
                Strategy.step = 4
                held = await trader.position(symbol)
                print("position", held.long.quantity, round(held.long.avg_price, 2), flush=True)
                await trader.close(m.OrderSide.Buy, held.long.quantity, symbol)
        async def on_order_update(self, trader, update):
            print("order update", update.client_order_id or "-", update.status, update.side, update.size,
                  update.price, flush=True)
            if update.status == m.OrderStatus.Filled and Strategy.step == 1:
                Strategy.step = 2
                await trader.open(update.symbol, m.OrderSide.Buy, 1000, limit=25000.0)
            elif update.status == m.OrderStatus.Created and Strategy.step == 2:
                Strategy.step = 3
                print("resting", update.client_order_id, flush=True)
        async def on_trade(self, trader, trade):
            print("trade", trade.side, trade.quantity, trade.entry_price, flush=True)
""") + live.RUN_WITH_KEYS_FILE.replace(
    "m.Exchange.BybitLinear, [], [TOPIC]", "m.Exchange.BybitInverse, [], [INVERSE_TOPIC]")


def inverse_keys_file(tmp_path):
    keys = tmp_path / "keys.json"
    keys.write_text(json.dumps([{"exchange": "bybit_inverse", "api_key": live.KEY, "api_secret": live.SECRET,
                                 "environment": "testnet"}]))
    keys.chmod(0o600)
    return keys


def test_the_live_session_on_an_inverse_topic_fills_at_its_prices_in_the_coin(stand_ins, tmp_path):
    keys = inverse_keys_file(tmp_path)
    with bybit_stand_ins(live.KEY, live.SECRET, fill_price="20000") as bybit:
        env = live.session_environment(stand_ins, bybit)
        script = tmp_path / "inverse_run.py"
        script.write_text(INVERSE_RUN)
        process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]),
                                   cwd=tmp_path, env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = []
        try:
            live.read_until(process, lines, lambda lines: any(line.startswith("resting ") for line in lines))
            resting = next(line for line in lines if line.startswith("resting ")).split()[1]
            # The limit buy rests until it fills at its 25,000.
            bybit["trade"](live.KEY, resting, "1000", "25000")
            live.read_until(process, lines, lambda lines: len([l for l in lines if l.startswith("trade ")]) == 2)
            (tmp_path / "filled").write_text("")
            live.read_until(process, lines, lambda lines: len([l for l in lines if l.startswith("trade ")]) == 3)
            bodies = bybit["bodies"](live.KEY, "/v5/order/create")
            process.send_signal(live.signal.SIGINT)
            out, err = process.communicate(timeout=live.LIMIT)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
    lines += out.splitlines()
    assert process.returncode == 3, err[-4000:]
    # The account's BTC: the stand-in's wallet holds 1 BTC, 0.9 of it available.
    assert "balance 0.9" in lines, (lines, err[-4000:])
    assert "Failed to fetch" not in err, err[-4000:]
    # Each order goes out in USD contracts on the inverse category.
    assert [(b["category"], b["side"], b["orderType"], b["qty"]) for b in bodies] == [
        ("inverse", "Buy", "Market", "1000"), ("inverse", "Buy", "Limit", "1000"),
        ("inverse", "Sell", "Market", "2000")], bodies
    # Every fill at its own price: the update's price the order's average fill price (Bybit's "avgPrice"), the
    # trades at the same prices, in contracts.
    filled = [line.split()[4:] for line in lines if line.startswith("order update ") and '"filled"' in line]
    assert filled == [['"buy"', "1000.0", "20000.0"], ['"buy"', "1000.0", "25000.0"],
                      ['"sell"', "2000.0", "20000.0"]], lines
    trades = [line for line in lines if line.startswith("trade ")]
    assert trades == ['trade "buy" 1000.0 20000.0', 'trade "buy" 1000.0 25000.0', 'trade "sell" 2000.0 20000.0'], \
        lines
    # 1,000 at 20,000 and 1,000 at 25,000 average harmonically, as Bybit's inverse entry does.
    assert "position 2000.0 22222.22" in lines, lines
    for planted in (live.SECRET, live.TOKEN):
        assert planted not in err
    assert "Fatal Python error" not in err and "Segmentation" not in err


# The drawdown run of the live-session tests (its steps there) on Bybit's inverse BTC/USD: the follower, made
# inverse, copies in USD contracts, and its equity is its BTC.
INVERSE_STOP_RUN = (live.STOP_RUN
                    .replace('"exchange": "bybit_linear", "symbol": {"base": "BTC", "quote": "USDT"}',
                             '"exchange": "bybit_inverse", "symbol": {"base": "BTC", "quote": "USD"}')
                    .replace('"initialCapital": 1000', '"initialCapital": 1')
                    .replace("m.OrderSide.Buy, 0.01, symbol", "m.OrderSide.Buy, 1000, symbol")
                    .replace("m.OrderSide.Buy, 0.02, symbol", "m.OrderSide.Buy, 2000, symbol")
                    .replace("m.Exchange.BybitLinear, [], [TOPIC]",
                             'm.Exchange.BybitInverse, [], ["candles-1m-BTC/USD-bybit_inverse"]'))


def test_an_inverse_follower_on_the_inverse_market_is_stopped_at_its_drawdown_of_its_btc(stand_ins, tmp_path):
    assert INVERSE_STOP_RUN.count("bybit_inverse") == 2 and "0.01" not in INVERSE_STOP_RUN.split("class Strategy")[1]
    token, public_key = live.follower_token()
    follower = {"exchange": "bybit_inverse", "api_key": live.FOLLOWER_KEY, "api_secret": live.FOLLOWER_SECRET,
                "environment": "mainnet"}
    (tmp_path / "secrets.json").write_text(json.dumps([{"id": "s-follower",
                                                        "values": {"type": "exchange", "data": follower}}]))
    keys = tmp_path / "keys.json"
    keys.write_text(json.dumps([{"exchange": "bybit_inverse", "api_key": live.ACCOUNT_KEY,
                                 "api_secret": live.ACCOUNT_SECRET, "environment": "mainnet"}]))
    keys.chmod(0o600)
    script = tmp_path / "run.py"
    script.write_text(INVERSE_STOP_RUN)
    lines = []
    with bybit_stand_ins(live.ACCOUNT_KEY, live.ACCOUNT_SECRET, [(live.FOLLOWER_KEY, live.FOLLOWER_SECRET)],
                         fill_price="20000") as bybit, \
            live.management_stand_in(tmp_path, token, tmp_path / "secrets.json") as url:
        env = live.copy_run_environment(stand_ins, bybit, url, token, public_key, KESTRELON_EQUITY_SAMPLE_SECONDS="0")
        log = tmp_path / "run.log"
        with open(log, "w") as errors:
            process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]), cwd=tmp_path, env=env,
                                       text=True, stdout=subprocess.PIPE, stderr=errors)
            try:
                live.read_until(process, lines, lambda lines: "armed" in lines, log)
                wait_for(lambda: any(o["orderType"] == "Limit" for o in live.follower_orders(bybit)),
                         "the follower's limit")
                # Its equity has been read at its 1 BTC, and then falls by half.
                read_before = bybit["count"](live.FOLLOWER_KEY, "/v5/account/wallet-balance")
                wait_for(lambda: bybit["count"](live.FOLLOWER_KEY, "/v5/account/wallet-balance") > read_before,
                         "an equity reading")
                bybit["set_equity"](live.FOLLOWER_KEY, 0.5, "BTC")
                (tmp_path / "fallen").write_text("")
                live.read_until(process, lines, lambda lines: "order after the fall" in lines, log)
                wait_for(lambda: [o["orderStatus"] for o in live.follower_orders(bybit) if o["reduceOnly"]] ==
                         ["New", "Filled"], "the wind-down")
                (tmp_path / "wound").write_text("")
                live.read_until(process, lines, lambda lines: "done" in lines, log)
                process.send_signal(signal.SIGINT)
                out, _ = process.communicate(timeout=live.LIMIT)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.communicate()
        lines += out.splitlines()
        err = log.read_text()
    assert process.returncode == 3, err[-6000:]
    assert "lists no balance" not in err and "Failed to fetch" not in err, err[-6000:]
    assert re.search(r"Stopped follower .*auth0\|follower-7.* due to drawdown\(0\.5\) hitting stop loss\(0\.2\)", err), \
        err[-6000:]
    # The follower's copies, in contracts on the inverse category: the leader's market buy as a market sell, its stop
    # buy as a limit sell (cancelled by the stop), and what the copies hold closed once by a reduce-only buy.
    follower = sorted((o["category"], o["side"], o["orderType"], o["orderStatus"], o["reduceOnly"], o["qty"])
                      for o in live.follower_orders(bybit))
    assert follower == sorted([
        ("inverse", "Sell", "Market", "New", False, "1000"), ("inverse", "Sell", "Market", "Filled", False, "1000"),
        ("inverse", "Sell", "Limit", "New", False, "1000"), ("inverse", "Sell", "Limit", "Cancelled", False, "1000"),
        ("inverse", "Buy", "Market", "New", True, "1000"), ("inverse", "Buy", "Market", "Filled", True, "1000")]), \
        follower
    for planted in (live.ACCOUNT_SECRET, live.FOLLOWER_SECRET, token):
        assert planted not in err + "\n".join(lines)
