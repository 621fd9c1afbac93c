"""A Live run's follower and the exits the exchange makes of its copies, end to end against the C++ Bybit stand-ins,
which make a filled order's take-profit and stop-loss as Bybit does (orders of their own: their own ids, no client
order id, `stopOrderType` PartialTakeProfit / PartialStopLoss, the parent named) and push them on the follower's
private stream: each part of the copy's take-profit fill is the follower's as it comes and reaches
`on_copy_trade_update`, the stop-loss made with it is cut to what the copy still holds, the stop cancels the exits
still waiting and sends what the copies hold."""

import textwrap
import time

from live_stand_ins import wait_for
from test_live_session import (ACCOUNT_KEY, COPY_RUN, FOLLOWER_KEY, FOLLOWER_PASSPHRASE, follower_orders,
                               follower_run, read_until)

def exits_run(later_steps):
    """A Live run whose strategy, on its first candle close, makes a follower and opens 0.01 with a take-profit and a
    stop-loss, then prints "opened"; `later_steps` is the rest of its `on_candle_closed` (the step counter, the candle's
    close and the symbol at hand). Every copy-trade update is printed."""
    return COPY_RUN.split("\nclass Strategy:")[0] + textwrap.dedent("""
        class Strategy(Quiet):
            step = 0
            async def on_candle_closed(self, trader, topic, symbol, data):
                Strategy.step += 1
                close = float(data[topic][-1]["close"])
                if Strategy.step == 1:
                    await call("POST", BODY)
                    await trader.open(symbol, m.OrderSide.Buy, 0.01, take_profit=close * 1.5, stop_loss=close * 0.5)
                    print("opened", flush=True)
    """) + textwrap.indent(textwrap.dedent(later_steps), " " * 8) + textwrap.indent(textwrap.dedent("""
            async def on_copy_trade_update(self, trader, update):
                if update.stop_update is not None:
                    print("copy stopped", update.stop_update.value, flush=True)
                if update.trade_update is not None:
                    trade = update.trade_update
                    side = "sell" if "sell" in str(trade.side).lower() else "buy"
                    print("copy trade", trade.quantity, side, flush=True)
    """), " " * 4) + "\nconfig = " + COPY_RUN.split("\nconfig = ")[1]


# Once the test has filled the follower's take-profit and written "taken", the strategy opens again with exits ("opened
# again"); once the test has lowered the follower's equity and written "fallen", the candles that follow sample it and
# stop the follower.
EXITS_RUN = exits_run("""
    elif Strategy.step < 100 and os.path.exists("taken"):
        Strategy.step = 100
        await trader.open(symbol, m.OrderSide.Buy, 0.01, take_profit=close * 1.5, stop_loss=close * 0.5)
        print("opened again", flush=True)
""")


def exits_of(bybit, parent):
    """The follower's exits made of the order `parent` (its client order id), by kind: their ids."""
    return {o["stopOrderType"]: o["orderId"] for o in follower_orders(bybit)
            if o["orderLinkId"] == "" and o.get("parentOrderLinkId") == parent}


def last_status(bybit, order_id):
    """The status the follower's account last published of the order `order_id`."""
    published = [o["orderStatus"] for o in follower_orders(bybit) if o["orderId"] == order_id]
    return published[-1] if published else None


def copies(bybit):
    """The client order ids of the follower's opening copies, in order."""
    ids = []
    for o in follower_orders(bybit):
        if o["orderLinkId"] and not o["reduceOnly"] and o["orderLinkId"] not in ids:
            ids.append(o["orderLinkId"])
    return ids


def test_a_followers_exits_are_its_own_and_its_stop_cancels_those_waiting(stand_ins, tmp_path):
    with follower_run(stand_ins, tmp_path, EXITS_RUN, FOLLOWER_PASSPHRASE,
                      KESTRELON_EQUITY_SAMPLE_SECONDS="0") as (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "opened" in lines, log)
        wait_for(lambda: len(copies(bybit)) == 1 and len(exits_of(bybit, copies(bybit)[0])) == 2, "the copy's exits")
        first = exits_of(bybit, copies(bybit)[0])
        # The copy's take-profit triggers and fills 0.004: the follower sold that much, and its stop-loss is cut to
        # the 0.006 the copy still holds; then the take-profit fills the rest.
        bybit["trade"](FOLLOWER_KEY, first["PartialTakeProfit"], "0.004", "30000")
        read_until(process, lines, lambda lines: "copy trade 0.004 sell" in lines, log)
        wait_for(lambda: [o["qty"] for o in follower_orders(bybit) if o["orderId"] == first["PartialStopLoss"]][-1]
                 == "0.006", "the stop-loss cut to what the copy holds")
        bybit["trade"](FOLLOWER_KEY, first["PartialTakeProfit"], "0.006", "30100")
        read_until(process, lines, lambda lines: "copy trade 0.006 sell" in lines, log)
        (tmp_path / "taken").write_text("")
        read_until(process, lines, lambda lines: "opened again" in lines, log)
        wait_for(lambda: len(copies(bybit)) == 2 and len(exits_of(bybit, copies(bybit)[1])) == 2, "the exits again")
        second = exits_of(bybit, copies(bybit)[1])
        # Its equity has been read at 100 (a candle's update), and then falls by half: the stop.
        read_before = bybit["count"](FOLLOWER_KEY, "/v5/account/wallet-balance")
        wait_for(lambda: bybit["count"](FOLLOWER_KEY, "/v5/account/wallet-balance") > read_before, "an equity reading")
        bybit["set_equity"](FOLLOWER_KEY, 50)
        (tmp_path / "fallen").write_text("")
        read_until(process, lines, lambda lines: "copy trade 0.01 sell" in lines, log)
        wait_for(lambda: all(last_status(bybit, exit_id) == "Deactivated" for exit_id in second.values()),
                 "the stop to cancel the waiting exits")
    err = log.read_text()
    copied = [line for line in lines if line.startswith("copy ")]
    assert copied == ["copy trade 0.01 buy", "copy trade 0.004 sell", "copy trade 0.006 sell", "copy trade 0.01 buy",
                      "copy stopped 0.5", "copy trade 0.01 sell"], lines
    # What the follower placed: its two copies and the stop's one close of what they held, never more; the first
    # copy's stop-loss ended with its take-profit's fill.
    placed = [(o["side"], o["qty"], o["reduceOnly"]) for o in follower_orders(bybit)
              if o["orderLinkId"] and o["orderStatus"] == "Filled"]
    assert placed == [("Buy", "0.01", False), ("Buy", "0.01", False), ("Sell", "0.01", True)], placed
    assert last_status(bybit, first["PartialTakeProfit"]) == "Filled"
    assert last_status(bybit, first["PartialStopLoss"]) == "Deactivated"
    # The leader's own exits rest on the leader's account, untouched.
    assert any(key == ACCOUNT_KEY for key in bybit["accounts"])
    assert "Failed to call handle_order_update" not in err and "Failed to close" not in err, err[-6000:]
    assert "Cancelled the exit " in err, err[-6000:]
    assert f"Cut the exit {first['PartialStopLoss']} (PartialStopLoss, BTC/USDT) of the copy " in err, err[-6000:]


def test_a_cancel_waiting_to_be_sent_again_holds_up_neither_the_follower_nor_the_runs_end(stand_ins, tmp_path):
    """The copy's take-profit fills 0.004 and the cut of its stop-loss to what the copy still holds is refused: the
    stop-loss is cancelled instead, and that cancel is refused with Bybit's 10016 again and again: it waits to be sent
    again (1 s, then 2 s, ... up to 16 s) while the follower goes on, and Ctrl-C ends the run within the 10-second
    request limit, saying at ERROR what stays unsent."""
    with follower_run(stand_ins, tmp_path, EXITS_RUN, FOLLOWER_PASSPHRASE) as (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "opened" in lines, log)
        wait_for(lambda: len(copies(bybit)) == 1 and len(exits_of(bybit, copies(bybit)[0])) == 2, "the copy's exits")
        first = exits_of(bybit, copies(bybit)[0])
        bybit["refuse"](FOLLOWER_KEY, "/v5/order/amend", 10016, "Internal server error.")
        for _ in range(6):
            bybit["refuse"](FOLLOWER_KEY, "/v5/order/cancel", 10016, "Internal server error.")
        bybit["trade"](FOLLOWER_KEY, first["PartialTakeProfit"], "0.004", "30000")
        read_until(process, lines, lambda lines: "copy trade 0.004 sell" in lines, log)
        wait_for(lambda: "sent again in 1s" in log.read_text(), "the stop-loss's cancel waiting to be sent again")
        # The take-profit fills on meanwhile: booked at once, though the stop-loss's cancel still waits.
        bybit["trade"](FOLLOWER_KEY, first["PartialTakeProfit"], "0.002", "30100")
        read_until(process, lines, lambda lines: "copy trade 0.002 sell" in lines, log)
        stopping = time.monotonic()
    assert time.monotonic() - stopping < 10, "the run's end waited for the cancel to be sent again"
    err = log.read_text()
    assert (f"The cut of the exit {first['PartialStopLoss']} (PartialStopLoss, BTC/USDT) of the copy "
            f"{copies(bybit)[0]} to sell 0.006 (its order quantity becomes 0.006) was refused (") in err, err[-6000:]
    assert (f"Failed to cancel the exit {first['PartialStopLoss']} (PartialStopLoss, BTC/USDT) of the copy "
            f"{copies(bybit)[0]}, whose cut was refused, which would sell 0.01 where the copy holds 0.006: the run "
            "ended before it was sent again; cancel it on the account") in err, err[-6000:]


# Once the test has written "close", the leader closes half of its buy.
HELD_RUN = exits_run("""
    elif Strategy.step < 100 and os.path.exists("close"):
        Strategy.step = 100
        await trader.close(m.OrderSide.Buy, 0.005, symbol)
        print("closed", flush=True)
""")


def test_a_close_held_back_is_sent_by_itself_once_a_read_of_the_followers_books_passes(stand_ins, tmp_path,
                                                                                     monkeypatch):
    """While the follower's stream is down its copy's take-profit fills 0.004 unseen; the stream comes back, but the
    reads of what it missed are refused (Bybit's 10006) as often as the recovery and the close itself ask, and the
    recovery asks again only a minute later. The leader's close of 0.005, held back, goes out by itself once the
    follower's own ask a second later passes, though the leader's candles keep coming every 100 ms and the leader
    places nothing more."""
    monkeypatch.setattr(stand_ins.market_data, "live_period", 0.1)
    with follower_run(stand_ins, tmp_path, HELD_RUN, FOLLOWER_PASSPHRASE) as (process, bybit, lines, log):
        read_until(process, lines, lambda lines: "opened" in lines, log)
        wait_for(lambda: len(copies(bybit)) == 1 and len(exits_of(bybit, copies(bybit)[0])) == 2, "the copy's exits")
        first = exits_of(bybit, copies(bybit)[0])
        bybit["drop_stream"](FOLLOWER_KEY)
        bybit["trade"](FOLLOWER_KEY, first["PartialTakeProfit"], "0.004", "30000")
        for _ in range(12):
            bybit["refuse"](FOLLOWER_KEY, "/v5/execution/list", 10006, "Too many visits!")
        bybit["accept_stream"]()
        wait_for(lambda: "could not be read after the order stream was down" in log.read_text(),
                 "the recovery's reads refused")
        (tmp_path / "close").write_text("")
        read_until(process, lines, lambda lines: "closed" in lines, log)
        wait_for(lambda: any(o["side"] == "Sell" and o["qty"] == "0.005" and o["reduceOnly"] and
                             o["orderStatus"] == "Filled" for o in follower_orders(bybit)), "the held close, sent")
        read_until(process, lines, lambda lines: "copy trade 0.005 sell" in lines, log)
    err = log.read_text()
    assert "The leader's close of the long BTC/USDT position (0.005) is held back: " in err, err[-6000:]
    assert ("The leader's close of the long BTC/USDT position (0.005), held back, is sent now: what its copies hold can "
            "be read") in err, err[-6000:]
    copied = [line for line in lines if line.startswith("copy trade")]
    assert copied == ["copy trade 0.01 buy", "copy trade 0.004 sell", "copy trade 0.005 sell"], lines
