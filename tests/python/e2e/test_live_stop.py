"""What a live run's stop sends and tells, end to end against the C++ Bybit stand-ins: from Ctrl-C or SIGTERM on only
the placement being carried out reaches the exchange (it gets its answer), one waiting its turn is never sent and its
caller is told; and a fill's `on_trade` and its `on_order_update` are delivered both or neither."""

import re
import signal
import textwrap

import pytest
from live_stand_ins import wait_for
from test_live_session import KEY, LIMIT, PRELUDE, SECRET, bybit_stand_ins, keys_file, keys_run, read_until, run_live

# On the first candle a task of the strategy's own places B (a limit buy at 25000, its answer three seconds late),
# and once B has reached the exchange the handler places A (at 26000), which waits its turn behind B.
WAITING_PLACEMENT_RUN = PRELUDE + textwrap.dedent("""
    class Strategy(Quiet):
        own = None
        async def on_candle_closed(self, trader, topic, symbol, data):
            if Strategy.own is not None:
                return
            async def place(name, price):
                try:
                    await trader.order(m.OrderParams(m.OrderSide.Buy, 0.01, symbol, limit=price))
                    print(name, "answered", flush=True)
                except Exception as error:
                    print(name, "raised:", error, flush=True)
            Strategy.own = asyncio.create_task(place("B", 25000.0))
            print("placing B", flush=True)
            await until("b-sent")  # the test saw B reach the exchange
            print("placing A", flush=True)
            await place("A", 26000.0)

    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        await rt.start()
        print("start returned", flush=True)
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(3)
""")


@pytest.mark.parametrize("stop, returncode, received", [
    (signal.SIGINT, 3, "Received SIGINT, shutting down..."),
    (signal.SIGTERM, 128 + signal.SIGTERM, "Received SIGTERM, shutting down..."),  # the process ends once the run has
], ids=["SIGINT", "SIGTERM"])
def test_a_stop_sends_no_placement_still_waiting_its_turn(stand_ins, tmp_path, stop, returncode, received):
    keys = keys_file(tmp_path, KEY, SECRET, "testnet")
    account = {}

    def prepare(bybit):
        account["bybit"] = bybit
        bybit["fault"]("/v5/order/create", "slow")  # B's answer

    def a_waiting_behind_b(process, bybit, lines):
        wait_for(lambda: bybit["count"](KEY, "/v5/order/create") == 1, "B's create at the exchange")
        (tmp_path / "b-sent").write_text("")
        read_until(process, lines, lambda lines: "placing A" in lines)

    code, lines, err = run_live(stand_ins, tmp_path, str(keys), {}, while_trading=a_waiting_behind_b, stop=stop,
                                script_text=WAITING_PLACEMENT_RUN, trading=lambda lines: "placing B" in lines,
                                prepare=prepare)
    assert code == returncode, err[-4000:]
    assert received in err, err[-4000:]
    # B was being carried out: it gets its answer. A was waiting its turn: never sent, its caller told.
    assert "B answered" in lines, (lines, err[-4000:])
    assert "A raised: Failed strategy order: the run has ended" in lines, (lines, err[-4000:])
    prices = {float(record["price"]) for message in account["bybit"]["orders"] for record in message["data"]}
    assert prices == {25000.0}, prices
    assert "Skipped strategy request" not in err.split(received)[0], err[-4000:]


# Every update and trade printed as its handler is called; each update's handler takes 50 ms.
TELLING_RUN = PRELUDE + textwrap.dedent("""
    class Strategy(Quiet):
        async def on_order_update(self, trader, update):
            print("update", update.status, update.filled_size, flush=True)
            await asyncio.sleep(0.05)
        async def on_trade(self, trader, trade):
            print("trade", trade.quantity, trade.entry_price, flush=True)

    config = m.RuntimeConfig(m.RuntimeMode.LiveTestnet, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             api_key="key", api_secret="secret", exchange_keys=sys.argv[1], data_count=3)

    async def main():
        rt = await runtime.Runtime.connect(config, Strategy())
        print("connected", flush=True)
        await rt.start()
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(3)
""")


def test_a_stop_during_a_burst_of_fills_tells_each_fills_update_and_trade_both_or_neither(stand_ins, tmp_path):
    """A resting buy of 0.03 fills 0.001 thirty times in a burst; Ctrl-C comes while the sixth fill's update is being
    handled (each takes 50 ms)."""
    log = tmp_path / "run.log"
    lines = []
    with bybit_stand_ins() as bybit:
        with keys_run(stand_ins, tmp_path, bybit, TELLING_RUN, log) as process:
            read_until(process, lines, lambda lines: "connected" in lines, log)
            order = bybit["place"](KEY, {"category": "linear", "symbol": "BTCUSDT", "side": "Buy",
                                         "orderType": "Limit", "qty": "0.03", "price": "26000",
                                         "timeInForce": "GTC", "orderLinkId": "burst"})
            for _ in range(30):
                bybit["trade"](KEY, order, "0.001", "26000")
            read_until(process, lines,
                       lambda lines: len([line for line in lines if line.startswith('update "partially')]) >= 6, log)
            process.send_signal(signal.SIGINT)
            out, _ = process.communicate(timeout=LIMIT)
            lines += out.splitlines()
            assert process.returncode == 3, log.read_text()[-6000:]
    fills = [line for line in lines if line.startswith("update ") and '"created"' not in line]
    trades = [line for line in lines if line.startswith("trade ")]
    assert 6 <= len(fills) < 30, lines
    assert len(trades) == len(fills), lines
    told = [line for line in lines if line.startswith(("update ", "trade "))]
    assert told[-1].startswith("update "), lines  # the last fill's update after its trade


def test_a_stop_behind_the_pushes_counts_every_fill_it_did_not_deliver(stand_ins, tmp_path):
    """40 fills pushed while each order update's handler takes 50 ms; Ctrl-C once a few have been handled: every fill
    reached on_trade or is counted in the WARNING that names what the run received and did not deliver."""
    log = tmp_path / "run.log"
    lines = []
    pushed = 40
    with bybit_stand_ins() as bybit:
        with keys_run(stand_ins, tmp_path, bybit, TELLING_RUN, log) as process:
            read_until(process, lines, lambda lines: "connected" in lines, log)
            bybit["fills"](KEY, pushed)
            read_until(process, lines, lambda lines: len([line for line in lines if line.startswith("trade ")]) >= 3,
                       log)
            process.send_signal(signal.SIGINT)
            out, _ = process.communicate(timeout=LIMIT)
            lines += out.splitlines()
            assert process.returncode == 3, log.read_text()[-6000:]
    text = log.read_text()
    told = len([line for line in lines if line.startswith("trade ")])
    counted = re.search(r"WARNING kestrelon.runtime The run stopped with (\d+) order updates? \((\d+) of them fills?\) "
                        r"of (\d+) orders?: .* received from the exchange and not delivered to on_order_update", text)
    assert counted, text[-6000:]
    assert told + int(counted.group(2)) == pushed, (told, counted.group(0))
    assert told < pushed
