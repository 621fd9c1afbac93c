"""The backtest's active-order lists with `active_order_interval` 1: one list per candle while orders rest. Each
call's list and its orders are the handler's own (nothing it changes or keeps shows up in a later call), and
they are freed once it has let go of them, so a run's memory follows the orders resting, not the calls."""

import asyncio
import datetime as dt
import gc

import pytest

from kestrelon import _testing, models as m, runtime

TOPIC = "candles-1m-BTC/USDT-bybit_linear|Normalized"
UTC = dt.timezone.utc


def config(candles):
    start = dt.datetime(2024, 1, 1, tzinfo=UTC)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                           start_time=start, end_time=start + dt.timedelta(minutes=candles), data_count=5,
                           initial_capital=1_000_000.0)


def rss_mb():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    raise AssertionError("no VmRSS in /proc/self/status")


class Resting:
    """Places a buy limit on every candle; `limit(n)` gives the price of the n-th (the generated closes move
    between 95 and 105, so 50 rests for good and 96 fills on a later candle that reaches it)."""

    def __init__(self, limit=lambda n: 50.0):
        self.limit = limit
        self.candles = 0
        self.lengths = []

    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.candles += 1
        await self.placed(await trader.open(symbol, m.OrderSide.Buy, 0.001 * (1 + self.candles % 3),
                                            limit=self.limit(self.candles),
                                            take_profit=200.0 + self.candles if self.candles % 2 else None))

    async def placed(self, response):
        pass

    async def on_order_update(self, trader, update):
        pass

    async def on_trade(self, trader, trade):
        pass

    async def on_market_update(self, trader, equity, available_balance):
        pass

    async def on_active_order_interval(self, trader, orders):
        self.lengths.append(len(orders))

    async def on_backtest_complete(self, trader):
        pass


@pytest.fixture
def candles(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)

    def use(count):
        _testing.use_test_services(count)
        return count

    yield use
    _testing.use_test_services(None)


async def test_memory_follows_the_resting_orders_not_the_calls(candles):
    # 1,500 candles, one order more resting with each: the lists handed out add up to over a million orders, and
    # holding them would take well over 100 MB; the 1,000 orders added after the first mark take about 1 MB.
    count = candles(1500)
    marks = {}

    class Measured(Resting):
        async def on_active_order_interval(self, trader, orders):
            await super().on_active_order_interval(trader, orders)
            if len(self.lengths) in (500, count):
                gc.collect()
                marks[len(self.lengths)] = rss_mb()

    strategy = Measured()
    rt = await runtime.Runtime.connect(config(count), strategy)
    await asyncio.wait_for(rt.start(), 120)
    gc.collect()
    after = rss_mb()

    assert strategy.lengths == list(range(count))  # every order placed still rests
    grown = {"during the run": marks[count] - marks[500], "after it": after - marks[500]}
    assert all(mb < 40 for mb in grown.values()), grown


class Mutating(Resting):
    """Records each list as it arrives, then does to it what `mode` says: every order's id and kept ids show
    as their placement's number."""

    def __init__(self, mode):
        super().__init__(limit=lambda n: 96.0 if n % 4 == 0 else 50.0)  # every fourth fills a few candles later
        self.mode = mode
        self.numbers = {}
        self.seen = []
        self.kept = []

    async def placed(self, response):
        self.numbers[response.client_order_id] = len(self.numbers)

    async def on_active_order_interval(self, trader, orders):
        # What was kept from earlier calls is the strategy's own: changing it reaches no list of a later call.
        for kept in self.kept:
            for order in kept:
                order.client_order_id = "changed"
            kept.clear()
        self.seen.append([(self.numbers.get(o.client_order_id, o.client_order_id), o.params.quantity,
                           str(o.params.side), o.params.take_profit, o.params.stop_loss) for o in orders])
        if self.mode == "change orders" and len(orders) >= 2:
            # The fields of orders nobody keeps: a later list shows the trader's orders all the same.
            first, second = orders[0], orders[1]
            first.params, second.params = second.params, first.params
            orders[-1].client_order_id = "changed"
        elif self.mode == "change the list":
            orders.reverse()
            orders.append(orders[0] if orders else None)
            del orders[len(orders) // 2:]
        elif self.mode == "keep":
            self.kept.append(orders)
        elif self.mode == "keep an order" and orders:
            self.kept.append([orders[len(orders) // 2]])


@pytest.mark.parametrize("mode", ["change orders", "change the list", "keep", "keep an order"])
async def test_each_call_gets_its_own_list_of_the_trader_orders(candles, mode):
    count = candles(120)
    lists = {}
    for each in ("plain", mode):
        strategy = Mutating(each)
        rt = await runtime.Runtime.connect(config(count), strategy)
        await asyncio.wait_for(rt.start(), 60)
        lists[each] = strategy.seen

    plain = lists["plain"]
    assert len(plain) == count and [len(seen) for seen in plain[:3]] == [0, 1, 2]
    # Orders fill (and leave) from the middle of the list as well as resting on.
    assert any(len(later) < len(earlier) + 1 for earlier, later in zip(plain, plain[1:]))
    assert lists[mode] == plain
