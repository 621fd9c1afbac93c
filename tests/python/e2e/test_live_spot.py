"""A LiveTestnet run on Bybit spot end to end on loopback, against the C++ Bybit stand-ins (whose BTCUSDT spot
instrument takes a market buy as an amount of USDT within an amount range, and whose spot fills pay their fee as
Bybit takes it: a buy's in the BTC bought) and the market-data stand-in: the strategy's market buy at market goes out
as an amount inside the range and fills, every size its updates give in BTC; its market sell and limit buy go out in
BTC as before; what it holds is what it bought less the buy's fee, and a close sells that."""

import decimal
import json
import math
import subprocess
import sys
import textwrap

import test_live_session as live
from interruptible import interruptible

SPOT_RUN = live.PRELUDE + textwrap.dedent("""
    SPOT_TOPIC = "candles-1m-BTC/USDT-bybit_spot"

    class Strategy(Quiet):
        step = 0
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.step == 0:
                Strategy.step = 1
                print("price", await trader.get_current_price(symbol), flush=True)
                await trader.open(symbol, m.OrderSide.Buy, 0.004)
        async def on_order_update(self, trader, update):
            print("order update", update.client_order_id, update.status, update.size, update.filled_size,
                  update.remain_size, flush=True)
            if update.status == m.OrderStatus.Filled and Strategy.step == 1:
                Strategy.step = 2
                await trader.open(BTC, m.OrderSide.Sell, 0.002)
            elif update.status == m.OrderStatus.Filled and Strategy.step == 2:
                Strategy.step = 3
                await trader.open(BTC, m.OrderSide.Buy, 0.001, limit=20000.0)
            elif update.status == m.OrderStatus.Created and Strategy.step == 3 and update.size == 0.001:
                Strategy.step = 4
                print("held", (await trader.position(BTC)).long.quantity, flush=True)
                await trader.close(m.OrderSide.Buy, 1.0, BTC)
        async def on_trade(self, trader, trade):
            print("trade", trade.quantity, trade.entry_price, flush=True)
""") + live.RUN_WITH_KEYS_FILE.replace(
    "m.Exchange.BybitLinear, [], [TOPIC]", "m.Exchange.BybitSpot, [], [SPOT_TOPIC]")


def spot_keys_file(tmp_path):
    keys = tmp_path / "keys.json"
    keys.write_text(json.dumps([{"exchange": "bybit_spot", "api_key": live.KEY, "api_secret": live.SECRET,
                                 "environment": "testnet"}]))
    keys.chmod(0o600)
    return keys


def updates(lines):
    """(client order id, status, size, filled, remaining) of each order update the strategy printed."""
    out = []
    for line in lines:
        if line.startswith("order update "):
            link, status, size, filled, remain = line.split()[2:]
            out.append((link, status, float(size), float(filled), float(remain)))
    return out


def test_a_spot_runs_market_buy_goes_out_as_an_amount_in_range_and_every_size_is_in_btc(stand_ins, tmp_path):
    keys = spot_keys_file(tmp_path)
    with live.bybit_stand_ins() as bybit:
        env = live.session_environment(stand_ins, bybit)
        script = tmp_path / "spot_run.py"
        script.write_text(SPOT_RUN)
        process = subprocess.Popen(interruptible([sys.executable, str(script), str(keys)]),
                                   cwd=tmp_path, env=env, text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        lines = []
        try:
            # Until the limit buy rests and the close that follows it has filled: the third fill.
            live.read_until(process, lines, lambda lines: len([u for u in updates(lines) if u[3] > 0]) >= 3 and
                            any(u[3] == 0 and u[2] == 0.001 for u in updates(lines)))
            bodies = bybit["bodies"](live.KEY, "/v5/order/create")
            process.send_signal(live.signal.SIGINT)
            out, err = process.communicate(timeout=live.LIMIT)
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
    assert process.returncode == 3, err[-4000:]
    price = float(next(line for line in lines if line.startswith("price ")).split()[1])
    buy, sell, limit, close = bodies
    # The market buy: 0.004 BTC at the run's current price, sent as that amount of USDT, inside [1, 2000000].
    assert (buy["category"], buy["side"], buy["orderType"]) == ("spot", "Buy", "Market"), buy
    assert "price" not in buy, buy
    amount = float(buy["qty"])
    assert 1 <= amount <= 2000000 and math.isclose(amount, 0.004 * price, rel_tol=1e-9), (buy, price)
    # It buys what that amount buys at the stand-in's 27000.5, cut to the base precision.
    bought = math.floor(amount / 27000.5 * 1e6) / 1e6
    assert (sell["side"], sell["orderType"], sell["qty"]) == ("Sell", "Market", "0.002"), sell
    assert (limit["side"], limit["orderType"], limit["qty"], limit["price"]) == ("Buy", "Limit", "0.001",
                                                                                 "20000"), limit
    seen = updates(lines)
    by_order = {}
    for link, status, size, filled, remain in seen:
        by_order.setdefault(link, []).append((status, size, filled, remain))
    buy_updates, sell_updates, limit_updates = (by_order[body["orderLinkId"]] for body in (buy, sell, limit))
    assert [u[0] for u in buy_updates] == ['"created"', '"filled"'], buy_updates
    assert all(math.isclose(u[1], bought, abs_tol=1e-12) for u in buy_updates), (buy_updates, bought)
    assert math.isclose(buy_updates[-1][2], bought, abs_tol=1e-12) and buy_updates[-1][3] == 0, buy_updates
    assert [u[1:] for u in sell_updates] == [(0.002, 0.0, 0.002), (0.002, 0.002, 0.0)], sell_updates
    assert [u[1:] for u in limit_updates] == [(0.001, 0.0, 0.001)], limit_updates
    # What it holds of the market buy is what it bought less Bybit's fee, 0.1% of it taken in BTC; the sell's fee is
    # taken in USDT: the close sells what is left cut to the base precision (0.000001), never more.
    held = decimal.Decimal(str(bought)) * decimal.Decimal("0.999")
    trades = [line for line in lines if line.startswith("trade ")]
    assert f"trade {float(held)} 27000.5" in trades and "trade 0.002 27000.5" in trades, trades
    left = held - decimal.Decimal("0.002")
    assert f"held {float(left)}" in lines, [line for line in lines if line.startswith("held ")]
    sold = left.quantize(decimal.Decimal("0.000001"), rounding=decimal.ROUND_DOWN)
    assert (close["side"], close["orderType"], decimal.Decimal(close["qty"])) == ("Sell", "Market", sold), close
    assert f"trade {float(sold)} 27000.5" in trades, trades
    assert "Exchange selected is not supported" not in err
    assert "Failed strategy order" not in err, err[-4000:]
