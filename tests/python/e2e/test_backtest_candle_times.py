"""Candles of different lengths side by side, and a start that falls inside a candle, as a user sees them: the
active-order call keeps its interval whatever the mix of symbols and intervals, a symbol's price and a market order
placed at a moment use the close of its candle that closed last (a month closing between two weekly closes), and the
candle a start falls in is replayed at its close, so no window has a hole."""

import datetime as dt

import pytest

from kestrelon import models as m

from e2e_support import MINUTE_MS, T0, T0_MS, UTC, ListedSeries, Quiet, ScriptedSeries, backtest_config, ms, \
    read_performance, run_backtest

BTC, ETH = m.Symbol("BTC", "USDT"), m.Symbol("ETH", "USDT")
HOUR_MS = 60 * MINUTE_MS
DAY_MS = 24 * HOUR_MS


# --- the active-order call keeps its interval -------------------------------------------------------------------

ETH_1M = "candles-1m-ETH/USDT-bybit_linear"
BTC_5M = "candles-5m-BTC/USDT-bybit_linear"


class CountsActiveOrderCalls(Quiet):
    def __init__(self):
        self.eth_candles = 0
        self.calls = []  # per call: how many ETH candles the strategy had handled, and how many orders rested

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic != ETH_1M:
            return
        if self.eth_candles == 0:
            await trader.open(ETH, m.OrderSide.Buy, 1.0, limit=50.0)  # rests: the market stays at 100
        self.eth_candles += 1

    async def on_active_order_interval(self, trader, active_orders):
        self.calls.append((self.eth_candles, len(active_orders)))


@pytest.mark.parametrize("minutes, calls", [
    (60, [(0, 0)] + [(60 * i, 1) for i in range(1, 6)]),
    (1440, [(0, 0)]),
])
async def test_the_active_order_call_comes_every_interval_beside_a_symbol_of_longer_candles(
        stand_ins, run_dir, monkeypatch, minutes, calls):
    fives = ScriptedSeries([], interval_ms=5 * MINUTE_MS)
    ones = ScriptedSeries([])
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: fives if "-5m-" in topic else ones)
    strategy = CountsActiveOrderCalls()
    config = backtest_config(6 * 60, topics=(ETH_1M, BTC_5M))
    config.active_order_interval = minutes
    await run_backtest(config, strategy)

    # One call at the first candle's close, then one at the close of the first candle of each further interval
    # (before its on_candle_closed), not one at each 5-minute candle.
    assert strategy.calls == calls
    assert strategy.eth_candles == 6 * 60


# --- the latest close of a symbol, from whichever of its topics closed last --------------------------------------

BTC_1W = "candles-1w-BTC/USDT-bybit_linear"
BTC_1M = "candles-1M-BTC/USDT-bybit_linear"
START = dt.datetime(2024, 1, 1, tzinfo=UTC)  # a Monday and the 1st: both grids start here
MONTHS = [dt.datetime(2023, 10 + i, 1, tzinfo=UTC) for i in range(3)] + \
    [dt.datetime(2024, 1 + i, 1, tzinfo=UTC) for i in range(4)]
WEEKS = [dt.datetime(2023, 12, 4, tzinfo=UTC) + dt.timedelta(weeks=i) for i in range(18)]
# Weekly closes 100, 101, ...; monthly closes 500, 510, ... inside a range wide enough for either.
WEEKLY = ListedSeries([(w, w + dt.timedelta(weeks=1), 99 + i, 100 + i + 1, 98 + i, 100 + i, 1000)
                       for i, w in enumerate(WEEKS)])
MONTHLY = ListedSeries([(a, b, 450, 600, 50, 500 + 10 * i, 10 if a == START else 1000)
                        for i, (a, b) in enumerate(zip(MONTHS, MONTHS[1:]))])
WEEK_CLOSE = {ms(w): 100 + i for i, w in enumerate(WEEKS)}
MONTH_CLOSE = {ms(a): 500 + 10 * i for i, a in enumerate(MONTHS[:-1])}


class BuysAtEachClose(Quiet):
    def __init__(self):
        self.seen = []  # (topic, its candle's start, its close, the price known then)
        self.trades = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        candle = data[topic][-1]
        self.seen.append((topic, int(candle["start"]), float(candle["close"]), await trader.get_current_price(BTC)))
        if topic == BTC_1W and int(candle["start"]) == ms(START):
            await trader.open(BTC, m.OrderSide.Buy, 4.0)  # takes 4 of January's volume of 10
        if topic == BTC_1M:
            await trader.open(BTC, m.OrderSide.Buy, 10.0 if int(candle["start"]) == ms(START) else 1.0)

    async def on_trade(self, trader, trade):
        self.trades.append((len(self.seen), trade.quantity, trade.entry_price))


async def test_a_month_closing_between_two_weekly_closes_is_the_price_and_fills_the_market_order_placed_then(
        stand_ins, run_dir, monkeypatch):
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: MONTHLY if "-1M-" in topic else WEEKLY)
    strategy = BuysAtEachClose()
    await run_backtest(backtest_config(0, topics=(BTC_1W, BTC_1M), start_time=START,
                                       end_time=dt.datetime(2024, 3, 11, tzinfo=UTC), data_count=2), strategy)

    months = [(start, close, price) for topic, start, close, price in strategy.seen if topic == BTC_1M]
    weeks = [(start, close, price) for topic, start, close, price in strategy.seen if topic == BTC_1W]
    assert [(start, close) for start, close, _ in months] == [(ms(a), MONTH_CLOSE[ms(a)]) for a in MONTHS[3:5]]
    assert [start for start, _, _ in weeks] == [ms(w) for w in WEEKS[4:14]]
    # In each handler the price known is the close it just received: January's on 02-01, not the close of the week
    # of 01-22, and on 02-05 that of the week of 01-29.
    assert all(price == close for _, close, price in months + weeks)

    def handled(topic, start):
        return next(i for i, seen in enumerate(strategy.seen) if seen[:2] == (topic, ms(start))) + 1

    week_of_february_5 = dt.datetime(2024, 2, 5, tzinfo=UTC)
    assert strategy.trades == [
        (handled(BTC_1W, START), 4.0, WEEK_CLOSE[ms(START)]),
        # At January's close, from its own handler, before the next candle; what the week of 01-01 took of the
        # month's volume of 10 is not there to fill again. The rest waits for the first week that begins after it
        # was placed (02-05), filled at its open before that week's handler.
        (handled(BTC_1M, MONTHS[3]), 6.0, MONTH_CLOSE[ms(MONTHS[3])]),
        (handled(BTC_1W, week_of_february_5) - 1, 4.0, WEEK_CLOSE[ms(week_of_february_5)] - 1),
        (handled(BTC_1M, MONTHS[4]), 1.0, MONTH_CLOSE[ms(MONTHS[4])]),
    ]
    # The trades keep the order they happened in.
    [record] = read_performance(run_dir)
    trades = record["trades"]["BTC/USDT"]
    assert [trade["price"] for trade in trades] == [price for _, _, price in strategy.trades]
    times = [int(trade["time"]) for trade in trades]
    assert times == sorted(times)
    # The fills at a month's close say when they happened; their "time" names the latest week, as the others' do.
    assert [trade.get("filled_at") for trade in trades] == [None, str(ms(MONTHS[4])), None, str(ms(MONTHS[5]))]
    assert times[1] == ms(dt.datetime(2024, 1, 22, tzinfo=UTC))  # the week that closed last before 02-01


# --- a start inside a candle ----------------------------------------------------------------------------------


class KeepsWindows(Quiet):
    def __init__(self):
        self.windows = []
        self.prices = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.windows.append([int(row["start"]) for row in data[topic]])
        self.prices.append(await trader.get_current_price(symbol))


@pytest.mark.parametrize("interval, length_ms, offset, count", [
    ("1h", HOUR_MS, dt.timedelta(minutes=30), 10),
    ("1m", MINUTE_MS, dt.timedelta(seconds=17.25), 10),
    ("1d", DAY_MS, dt.timedelta(hours=12), 5),
])
async def test_the_candle_a_start_falls_in_is_replayed_at_its_close(stand_ins, run_dir, monkeypatch, interval,
                                                                    length_ms, offset, count):
    series = ScriptedSeries([(150.0, 151.0, 149.0, 150.0)], interval_ms=length_ms)  # candle 0 closes at 150
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: series)
    topic = f"candles-{interval}-BTC/USDT-bybit_linear"
    strategy = KeepsWindows()
    await run_backtest(backtest_config(0, topics=(topic,), start_time=T0 + offset,
                                       end_time=T0 + dt.timedelta(milliseconds=count * length_ms), data_count=3),
                       strategy)

    # The first window ends with the candle the start falls in (it closed inside the span), and every window goes
    # on from the one before it.
    expected = [[T0_MS + (i + k) * length_ms for k in (-2, -1, 0)] for i in range(count)]
    assert strategy.windows == expected
    assert strategy.prices[0] == 150.0


class OrdersInOnInit(Quiet):
    refusal = None

    async def on_init(self, trader):
        try:
            await trader.open(BTC, m.OrderSide.Buy, 1.0)
        except Exception as error:  # noqa: BLE001 - the refusal is what the test reads
            self.refusal = str(error)


async def test_an_order_from_on_init_is_refused_saying_from_where_on_orders_are_taken(stand_ins, run_dir,
                                                                                       scripted_market):
    scripted_market([])
    strategy = OrdersInOnInit()
    await run_backtest(backtest_config(5), strategy)
    assert strategy.refusal == (
        "Failed strategy order: No last price available for BTC/USDT: none of its candles has been replayed yet "
        "(on_init runs before the warm-up); orders are taken from the replay's first handler call on, or, without a "
        "warm-up candle of BTC/USDT (data_count 0), from the close of its first candle on")


class OrdersOnTheFirstDataRow(Quiet):
    refusal = None

    async def on_datasource_interval(self, trader, topic, data):
        if self.refusal is None:
            try:
                await trader.open(BTC, m.OrderSide.Buy, 1.0)
            except Exception as error:  # noqa: BLE001 - the refusal is what the test reads
                self.refusal = str(error)


async def test_an_order_at_the_first_data_row_without_a_warm_up_is_refused_saying_what_holds_for_the_replay(
        stand_ins, run_dir, scripted_market, monkeypatch):
    scripted_market([])
    topic = "funding|BTCUSDT|bybit"
    monkeypatch.setattr(stand_ins.market_data, "data_history",
                        lambda _: [{"start": str(T0_MS), "value": "0.1", "volume": "1"}])
    strategy = OrdersOnTheFirstDataRow()
    await run_backtest(backtest_config(5, data_topics=(topic,), data_count=0), strategy)
    # The row at the start comes before any candle has closed; the replay runs, so on_init is not what holds.
    assert strategy.refusal == (
        "Failed strategy order: No last price available for BTC/USDT: none of its candles has been replayed yet, and "
        "the run has no warm-up candle of it (data_count 0, or a series that begins later); orders are taken from the "
        "close of its first candle on")
