"""What a live run's private order stream tells before the run has started, end to end against the C++ Bybit
stand-ins: the fills of its account's orders between `Runtime.connect` and `start()`, and after a run was killed and
started again, each reach the run once at its own price, an order placed meanwhile as created, and `position()`
follows; and, on a scripted stream of Bybit's execution records, executions whose figures cannot be what their order
did, which never end or grow it."""

import signal
import textwrap

import pytest
from live_stand_ins import wait_for

from test_live_session import (KEY, LIMIT, PRELUDE, SCRIPTED_RUN, SECRET, bybit_stand_ins, execution_message,
                               keys_file, keys_run, order_message, read_until, run_live, scripted_order)

# A run that connects, says so, and starts once the test has written the file "go"; every order update and trade
# printed, with the position after each trade.
WINDOW_RUN = PRELUDE + textwrap.dedent("""
    class Strategy(Quiet):
        async def on_order_update(self, trader, update):
            print("update", update.client_order_id, update.status, update.filled_size, flush=True)
        async def on_trade(self, trader, trade):
            held = (await trader.position(BTC)).long
            print("trade", trade.quantity, trade.entry_price, "held", round(held.quantity, 9),
                  round(held.avg_price, 6), flush=True)

    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        print("connected", flush=True)
        await until("go")
        await rt.start()
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(3)
""")


def limit_buy(link, price="26000"):
    """A limit buy of 0.01 BTCUSDT as another program (or a killed run) places it."""
    return {"category": "linear", "symbol": "BTCUSDT", "side": "Buy", "orderType": "Limit", "qty": "0.01",
            "price": price, "timeInForce": "GTC", "orderLinkId": link}


def printed(lines, kind):
    return [line for line in lines if line.startswith(kind + " ")]


def test_fills_between_connect_and_start_reach_the_run_once_at_their_prices(stand_ins, tmp_path):
    """A limit buy rests on the account. Between `connect` and `start()` it fills 0.004 at 26000, and another
    program's order is placed and fills 0.002 at 25000; once the run has started the first fills the rest at 25950."""
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins() as bybit:
        resting = bybit["place"](KEY, limit_buy("resting"))
        with keys_run(stand_ins, tmp_path, bybit, WINDOW_RUN, log) as process:
            read_until(process, lines, lambda lines: "connected" in lines, log)
            bybit["trade"](KEY, resting, "0.004", "26000")
            placed = bybit["place"](KEY, limit_buy("in-the-window", price="25000"))
            bybit["trade"](KEY, placed, "0.002", "25000")
            (tmp_path / "go").write_text("")
            read_until(process, lines, lambda lines: len(printed(lines, "trade")) == 2, log)
            bybit["trade"](KEY, resting, "0.006", "25950")
            read_until(process, lines, lambda lines: len(printed(lines, "trade")) == 3, log)
            process.send_signal(signal.SIGINT)
            assert process.wait(timeout=LIMIT) == 3, log.read_text()[-6000:]
            lines += process.stdout.read().splitlines()  # the last fill's update, told after its trade
    err = log.read_text()
    assert printed(lines, "update") == [
        'update resting "created" 0.0', 'update resting "partially_filled" 0.004',
        'update in-the-window "created" 0.0', 'update in-the-window "partially_filled" 0.002',
        'update resting "filled" 0.01'], lines
    assert printed(lines, "trade") == [
        'trade 0.004 26000.0 held 0.004 26000.0', 'trade 0.002 25000.0 held 0.006 25666.666667',
        'trade 0.006 25950.0 held 0.012 25808.333333'], lines
    assert "WARNING kestrelon.trader" not in err, err[-6000:]
    assert SECRET not in err


@pytest.mark.parametrize("offset_ms", [-800, 3000], ids=["Bybit 0.8 s behind", "Bybit 3 s ahead"])
def test_a_fill_before_the_run_is_not_its_own_whatever_the_clocks_say(stand_ins, tmp_path, offset_ms):
    """Bybit's clock is behind the machine's or ahead of it (every signature still accepted). A limit buy fills
    0.004 at 26000 just before the run connects, which the start's read counts; after an outage of the run's stream,
    whose recovery lists that fill, the rest fills at 25950: only that is the run's, once."""
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins(stream_faults=("--clock-offset-ms", str(offset_ms))) as bybit:
        order = bybit["place"](KEY, limit_buy("before-the-run"))
        bybit["trade"](KEY, order, "0.004", "26000")
        (tmp_path / "go").write_text("")
        with keys_run(stand_ins, tmp_path, bybit, WINDOW_RUN, log) as process:
            read_until(process, lines, lambda lines: "connected" in lines, log)
            asked = bybit["count"](KEY, "/v5/execution/list")
            bybit["drop_stream"](KEY)
            bybit["accept_stream"]()
            wait_for(lambda: bybit["count"](KEY, "/v5/execution/list") > asked, "the recovery's read of the fills")
            bybit["trade"](KEY, order, "0.006", "25950")
            # The update and the trade of the last fill (a live run tells the two on separate loops).
            read_until(process, lines, lambda lines: 'update before-the-run "filled" 0.01' in printed(lines, "update")
                       and any(line.startswith("trade 0.006 ") for line in printed(lines, "trade")), log)
            process.send_signal(signal.SIGINT)
            assert process.wait(timeout=LIMIT) == 3, log.read_text()[-6000:]
    err = log.read_text()
    assert printed(lines, "trade") == ["trade 0.006 25950.0 held 0.006 25950.0"], lines
    assert ("The order " + order + " (client order id before-the-run) of BTC/USDT had filled 0.004 when the order "
            "stream opened") in err, err[-6000:]
    assert "WARNING kestrelon.trader" not in err, err[-6000:]


def test_a_run_started_after_a_killed_one_books_each_later_fill_at_its_price(stand_ins, tmp_path):
    """A run sees its account's limit buy fill 0.004 at 26000 and is killed (SIGKILL); the next run connects, and
    before its `start()` the order fills 0.003 at 25900 and 0.003 at 25800."""
    lines = []
    with bybit_stand_ins() as bybit:
        order = bybit["place"](KEY, limit_buy("run-a-1"))
        (tmp_path / "go").write_text("")
        with keys_run(stand_ins, tmp_path, bybit, WINDOW_RUN, tmp_path / "first.log") as first:
            read_until(first, lines, lambda lines: "connected" in lines, tmp_path / "first.log")
            bybit["trade"](KEY, order, "0.004", "26000")
            read_until(first, lines, lambda lines: len(printed(lines, "trade")) == 1, tmp_path / "first.log")
            first.kill()
            first.wait(timeout=LIMIT)
        (tmp_path / "go").unlink()
        lines = []
        log = tmp_path / "second.log"
        with keys_run(stand_ins, tmp_path, bybit, WINDOW_RUN, log) as second:
            read_until(second, lines, lambda lines: "connected" in lines, log)
            bybit["trade"](KEY, order, "0.003", "25900")
            bybit["trade"](KEY, order, "0.003", "25800")
            (tmp_path / "go").write_text("")
            read_until(second, lines, lambda lines: len(printed(lines, "trade")) == 2, log)
            second.send_signal(signal.SIGINT)
            assert second.wait(timeout=LIMIT) == 3, log.read_text()[-6000:]
            lines += second.stdout.read().splitlines()  # the last fill's update, told after its trade
    err = log.read_text()
    assert printed(lines, "update") == [
        'update run-a-1 "partially_filled" 0.007', 'update run-a-1 "filled" 0.01'], lines
    assert printed(lines, "trade") == [
        'trade 0.003 25900.0 held 0.003 25900.0', 'trade 0.003 25800.0 held 0.006 25850.0'], lines
    assert ("The order " + order + " (client order id run-a-1) of BTC/USDT had filled 0.004 when the order stream "
            "opened") in err, err[-6000:]
    assert "WARNING kestrelon.trader" not in err, err[-6000:]


def test_executions_that_contradict_their_orders_records_never_end_or_grow_it(stand_ins, tmp_path):
    """A buy of 0.06: its first execution (0.02) tells an order quantity of 0.02 while leaving 0.04, the second fills
    the rest, a third (0.01) would take the order beyond its quantity."""
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")

    def push_the_orders_life(process, bybit, lines):
        for message in (
                order_message(scripted_order("x-1", "New", "0", 1000, average="")),
                execution_message("x-1", "e-1", "0.02", "26000", 2000, order_quantity="0.02", leaves="0.04"),
                execution_message("x-1", "e-2", "0.04", "26100", 3000, leaves="0"),
                execution_message("x-1", "e-3", "0.01", "25900", 4000, leaves="0"),
                order_message(scripted_order("marker-1", "New", "0", 5000, average=""))):
            bybit["push"](KEY, message)
        read_until(process, lines, lambda lines: "held at" in " ".join(lines))

    returncode, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, while_trading=push_the_orders_life,
                                      script_text=SCRIPTED_RUN, trading=lambda lines: "candle" in lines)
    assert returncode == 3, err[-4000:]
    assert [line for line in lines if line.startswith("order update x-1")] == [
        'order update x-1 "created" 0.0 0.06', 'order update x-1 "partially_filled" 0.02 0.04',
        'order update x-1 "filled" 0.06 0.0'], lines
    assert [line for line in lines if line.startswith("trade")] == ["trade 0.02 26000.0", "trade 0.04 26100.0"], lines
    assert "held 0.06" in lines, lines
    assert ("WARNING kestrelon.trader.exchange_trader Order update of order x-1 skipped: its filled quantity 0.07 is not "
            "a number from 0 to the order's quantity 0.06") in err, err[-4000:]
