"""Live runs on Bybit's inverse market end to end on loopback, against the C++ Bybit stand-ins (which write an
inverse fill's values in the coin to 8 decimals, as Bybit does, and hold a BTC wallet) and the market-data stand-in.
The live session of docs/live-runs.md on an inverse topic, as a LiveTestnet run of `Exchange.BybitInverse`: it reads its BTC
balance, its market buy of 1,000 USD contracts fills at the stand-in's 27,000.5 (each update's `price` the order's
average fill price, a trade at that price, though 1,000 over 27,000.5 has no short decimal), a limit buy of 1,000
filled at 20,000 makes a position of 2,000 at the harmonic average, and the close sells the 2,000 held. And a Live
run's inverse follower on that market, stopped at its `copyStopLoss` once its BTC equity has fallen by half."""

import re
import textwrap

import test_live_session as live
from live_stand_ins import wait_for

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
                await trader.open(update.symbol, m.OrderSide.Buy, 1000, limit=20000.0)
            elif update.status == m.OrderStatus.Created and Strategy.step == 2:
                Strategy.step = 3
                print("resting", update.client_order_id, flush=True)
        async def on_trade(self, trader, trade):
            print("trade", trade.side, trade.quantity, trade.entry_price, flush=True)
""") + live.RUN_WITH_KEYS_FILE.replace(
    "m.Exchange.BybitLinear, [], [TOPIC]", "m.Exchange.BybitInverse, [], [INVERSE_TOPIC]")


def trades(lines):
    return [line for line in lines if line.startswith("trade ")]


def test_the_live_session_on_an_inverse_topic_fills_at_its_prices_in_the_coin(stand_ins, tmp_path):
    keys = live.keys_file(tmp_path, live.KEY, live.SECRET, "testnet", "bybit_inverse")
    sent = []

    def while_trading(process, bybit, lines):
        # The limit buy rests until it fills at its 20,000; the next candle closes what is held.
        resting = next(line for line in lines if line.startswith("resting ")).split()[1]
        bybit["trade"](live.KEY, resting, "1000", "20000")
        live.read_until(process, lines, lambda lines: len(trades(lines)) == 2)
        (tmp_path / "filled").write_text("")
        live.read_until(process, lines, lambda lines: len(trades(lines)) == 3)
        sent.extend(bybit["bodies"](live.KEY, "/v5/order/create"))

    returncode, lines, err = live.run_live(
        stand_ins, tmp_path, str(keys), {}, while_trading, script_text=INVERSE_RUN,
        trading=lambda lines: any(line.startswith("resting ") for line in lines))
    assert returncode == 3, err[-4000:]
    # The account's BTC: the stand-in's wallet holds 1 BTC, 0.9 of it available.
    assert "balance 0.9" in lines, (lines, err[-4000:])
    assert "Failed to fetch" not in err, err[-4000:]
    # Each order goes out in USD contracts on the inverse category.
    assert [(b["category"], b["side"], b["orderType"], b["qty"]) for b in sent] == [
        ("inverse", "Buy", "Market", "1000"), ("inverse", "Buy", "Limit", "1000"),
        ("inverse", "Sell", "Market", "2000")], sent
    # Every fill at its own price: the update's price the order's average fill price (Bybit's "avgPrice"), the
    # trades at the same prices, in contracts.
    filled = [line.split()[4:] for line in lines if line.startswith("order update ") and '"filled"' in line]
    assert filled == [['"buy"', "1000.0", "27000.5"], ['"buy"', "1000.0", "20000.0"],
                      ['"sell"', "2000.0", "27000.5"]], lines
    assert trades(lines) == ['trade "buy" 1000.0 27000.5', 'trade "buy" 1000.0 20000.0',
                             'trade "sell" 2000.0 27000.5'], lines
    # 1,000 at 27,000.5 and 1,000 at 20,000 average harmonically, as Bybit's inverse entry does (not 23,500.25).
    harmonic = 2000 / (1000 / 27000.5 + 1000 / 20000)
    assert f"position 2000.0 {round(harmonic, 2)}" in lines, lines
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
    with live.follower_run(stand_ins, tmp_path, INVERSE_STOP_RUN, exchange="bybit_inverse",
                           KESTRELON_EQUITY_SAMPLE_SECONDS="0") as (process, bybit, lines, log):
        live.read_until(process, lines, lambda lines: "armed" in lines, log)
        wait_for(lambda: any(o["orderType"] == "Limit" for o in live.follower_orders(bybit)), "the follower's limit")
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
    err = log.read_text()
    assert "lists no balance" not in err and "Failed to fetch" not in err, err[-6000:]
    stopped = r"Stopped follower .*auth0\|follower-7.* due to drawdown\(0\.5\) hitting stop loss\(0\.2\)"
    assert re.search(stopped, err), err[-6000:]
    # The follower's copies, in contracts on the inverse category: the leader's market buy as a market sell, its stop
    # buy as a limit sell (cancelled by the stop), and what the copies hold closed once by a reduce-only buy.
    follower = sorted((o["category"], o["side"], o["orderType"], o["orderStatus"], o["reduceOnly"], o["qty"])
                      for o in live.follower_orders(bybit))
    assert follower == sorted([
        ("inverse", "Sell", "Market", "New", False, "1000"), ("inverse", "Sell", "Market", "Filled", False, "1000"),
        ("inverse", "Sell", "Limit", "New", False, "1000"), ("inverse", "Sell", "Limit", "Cancelled", False, "1000"),
        ("inverse", "Buy", "Market", "New", True, "1000"), ("inverse", "Buy", "Market", "Filled", True, "1000")]), \
        follower
