"""A live run whose private order stream is down while its account's orders change, end to end against the C++
Bybit stand-ins: when the stream is back, the run learns every change of the account's orders of that time, each
fill at its own price, in the order it happened, and `position()` follows."""

import signal
import textwrap

import pytest
from live_stand_ins import wait_for
from test_live_session import KEY, LIMIT, PRELUDE, RUN_WITH_KEYS_FILE, SECRET, bybit_stand_ins, keys_run, read_until

# Two limit buys of 0.01 at 26000 on the first candle; every order update and trade printed, and once six trades have
# come, the run's position.
OUTAGE_RUN = PRELUDE + textwrap.dedent("""
    class Strategy:
        placed = False
        trades = 0
        async def on_init(self, trader): pass
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.placed:
                return
            Strategy.placed = True
            for name in ("a", "b"):
                placed = await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol, limit=26000))
                print("placed", name, placed.client_order_id, flush=True)
        async def on_order_update(self, trader, update):
            print("update", update.client_order_id, update.status, update.filled_size, flush=True)
        async def on_trade(self, trader, trade):
            print("trade", trade.side, trade.quantity, trade.entry_price, flush=True)
            Strategy.trades += 1
            if Strategy.trades == 6:
                held = await trader.position(BTC)
                print("position", held.long.quantity, held.long.avg_price, flush=True)
        async def on_datasource_interval(self, trader, topic, data): pass
        async def on_market_update(self, trader, equity, available_balance): pass
        async def on_active_order_interval(self, trader, active_orders): pass
        async def on_backtest_complete(self, trader): pass
""") + RUN_WITH_KEYS_FILE


@pytest.mark.parametrize("listed_twice", [None, "answer", "pages"],
                         ids=["each listed once", "an execution twice in one answer", "an execution on two pages"])
def test_a_run_learns_every_change_of_its_accounts_orders_while_its_stream_was_down(stand_ins, tmp_path,
                                                                                     listed_twice):
    """While the stream is down: A fills in two parts at two prices, B fills 0.004 and stays open, another program
    buys 0.01 at market, and a reduce-only sell (a take-profit the exchange made) opens and fills; the first query
    of the recovery is refused for the rate limit, and its list of the executions may name one twice (each is still
    the run's once). Afterwards B fills the rest at 25950 on the stream."""
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins() as bybit, keys_run(stand_ins, tmp_path, bybit, OUTAGE_RUN, log) as process:
        read_until(process, lines, lambda lines: sum('"created"' in line for line in lines) == 2 and
                   sum(line.startswith("placed ") for line in lines) == 2, log)
        ids = {line.split()[1]: line.split()[2] for line in lines if line.startswith("placed ")}
        bybit["drop_stream"](KEY)
        wait_for(lambda: "Reconnecting to " in log.read_text(), "the run to notice the drop")
        bybit["trade"](KEY, ids["a"], "0.004", "26000")
        bybit["trade"](KEY, ids["a"], "0.006", "25990")
        bybit["trade"](KEY, ids["b"], "0.004", "26000")
        bybit["place"](KEY, {"category": "linear", "symbol": "BTCUSDT", "side": "Buy", "orderType": "Market",
                             "qty": "0.01", "timeInForce": "IOC", "orderLinkId": "another-program"})
        take_profit = bybit["place"](KEY, {"category": "linear", "symbol": "BTCUSDT", "side": "Sell",
                                           "orderType": "Limit", "qty": "0.01", "price": "28000", "timeInForce": "GTC",
                                           "reduceOnly": True, "orderLinkId": "take-profit"})
        bybit["trade"](KEY, take_profit, "0.01", "28000")
        bybit["refuse"](KEY, "/v5/order/realtime", 10006, "Too many visits!")
        if listed_twice:
            bybit["twice"]("/v5/execution/list", listed_twice)
        bybit["accept_stream"]()
        read_until(process, lines, lambda lines: sum(line.startswith("trade ") for line in lines) == 5, log)
        bybit["trade"](KEY, ids["b"], "0.006", "25950")
        read_until(process, lines, lambda lines: any(line.startswith("position ") for line in lines), log)
        process.send_signal(signal.SIGINT)
        assert process.wait(timeout=LIMIT) == 3, log.read_text()[-6000:]
    lines += process.stdout.read().splitlines()
    err = log.read_text()
    a, b = ids["a"], ids["b"]
    assert [line for line in lines if line.startswith("update ")] == [
        f'update {a} "created" 0.0', f'update {b} "created" 0.0',
        # What the stream missed, in the order it happened.
        f'update {a} "partially_filled" 0.004', f'update {a} "filled" 0.01', f'update {b} "partially_filled" 0.004',
        'update another-program "created" 0.0', 'update another-program "filled" 0.01',
        'update take-profit "created" 0.0', 'update take-profit "filled" 0.01',
        # Then the stream's own push.
        f'update {b} "filled" 0.01'], lines
    assert [line for line in lines if line.startswith("trade ")] == [
        'trade "buy" 0.004 26000.0', 'trade "buy" 0.006 25990.0', 'trade "buy" 0.004 26000.0',
        'trade "buy" 0.01 27000.5', 'trade "sell" 0.01 28000.0', 'trade "buy" 0.006 25950.0'], lines
    position = [line for line in lines if line.startswith("position ")]
    assert len(position) == 1 and position[0].startswith("position 0.02 "), lines
    assert "was refused for the exchange's rate limit: asked again in " in err, err[-6000:]
    assert "which the order stream had not told of, changed while it was down: Filled with 0.01 filled" in err
    for unlearned in ("may be missing", "cannot be learned", "are not learned", "did not read"):
        assert unlearned not in err, err[-6000:]
    assert SECRET not in err
