"""A backtest's span as the service holds it, from candle servers of the tests' own that answer the `count` latest
rows up to the end asked for: a month topic replays every calendar month that closes in the span, and a tick topic is
read whole and each tick replayed at its own moment, beside the minute candles of its symbol."""

import datetime as dt
import logging

import pytest

from kestrelon import models as m

from e2e_support import MINUTE_MS, T0, T0_MS, UTC, ListedSeries, Quiet, backtest_config, ms, read_performance, \
    run_backtest

BTC = m.Symbol("BTC", "USDT")
MONTH_TOPIC = "candles-1M-BTC/USDT-bybit_linear"


def month(year, number):
    return dt.datetime(year + (number - 1) // 12, (number - 1) % 12 + 1, 1, tzinfo=UTC)


# Every month from 2022-10 to 2024-06, each closing at 100 plus its number in that list.
MONTHS = [month(2022, 10 + i) for i in range(22)]
MONTHLY = ListedSeries([(a, b, 100 + i, 200, 50, 100 + i, 1000) for i, (a, b) in enumerate(zip(MONTHS, MONTHS[1:]))])


class Windows(Quiet):
    def __init__(self):
        self.windows = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        self.windows.append([int(row["start"]) for row in data[topic]])


@pytest.mark.parametrize("start, end, replayed", [
    # The start falls in January, which closes on 02-01; February (29 days) closes on 03-01.
    (dt.datetime(2024, 1, 31, 23, tzinfo=UTC), dt.datetime(2024, 3, 1, tzinfo=UTC), [(2024, 1), (2024, 2)]),
    (dt.datetime(2023, 1, 31, tzinfo=UTC), dt.datetime(2023, 4, 1, tzinfo=UTC), [(2023, 1), (2023, 2), (2023, 3)]),
    (dt.datetime(2023, 2, 1, tzinfo=UTC), dt.datetime(2023, 6, 1, tzinfo=UTC), [(2023, n) for n in (2, 3, 4, 5)]),
    # Across the year's end, from the 1st: December 2023 is the span's first month.
    (dt.datetime(2023, 12, 1, tzinfo=UTC), dt.datetime(2024, 2, 15, tzinfo=UTC), [(2023, 12), (2024, 1)]),
])
async def test_a_month_topic_replays_every_calendar_month_of_its_span(stand_ins, run_dir, monkeypatch, caplog, start,
                                                                     end, replayed):
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: MONTHLY)
    strategy = Windows()
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run_backtest(backtest_config(0, topics=(MONTH_TOPIC,), start_time=start, end_time=end, data_count=2),
                           strategy)

    starts = [ms(month(year, number)) for year, number in replayed]
    # Each window goes on from the warm-up's two months before the first, with no month missing.
    before = [ms(month(replayed[0][0], replayed[0][1] - k)) for k in (2, 1)]
    assert strategy.windows == [(before + starts)[i + 1:i + 3] for i in range(len(starts))]
    [record] = read_performance(run_dir)
    assert record["candles"][MONTH_TOPIC]["replayed"] == record["candles"][MONTH_TOPIC]["in_span"] == len(starts)
    # The span is asked for as the months that close in it: nothing for a WARNING to blame the service for.
    assert (ms(end), len(starts)) in MONTHLY.requests
    assert not [r.getMessage() for r in caplog.records if " of the " in r.getMessage()]


# --- ticks ----------------------------------------------------------------------------------------------------

TICK_TOPIC = "candles-tick-BTC/USDT-bybit_linear"
MINUTE_TOPIC = "candles-1m-BTC/USDT-bybit_linear"
SPAN_MINUTES = 10


def tick_price(at_ms):
    """1640 plus ten a minute, and 1 at a minute's :15, 3 at its :45."""
    minute, rest = divmod(at_ms - T0_MS, MINUTE_MS)
    return 1640 + 10 * minute + rest // 15_000


class TickServer:
    """Two ticks a minute (at :15 and :45, and one at the span's 5th minute exactly) from before the warm-up to after
    the span, and at each time in `twins` a second trade of that millisecond, 1 above the first; a request gets the
    `count` latest ticks that start by the end it asks for, at most `per_request` of them (`ignores_end`: the latest
    of all, as a service that does not page by time). Each row is a candle of one price."""

    def __init__(self, ignores_end=False, per_request=None, twins=()):
        minutes = range(-20, SPAN_MINUTES + 20)
        self.ticks = sorted({T0_MS + n * MINUTE_MS + s * 1000 for n in minutes for s in (15, 45)} |
                            {T0_MS + 5 * MINUTE_MS})
        self.trades = sorted([(t, tick_price(t)) for t in self.ticks] + [(t, tick_price(t) + 1) for t in twins],
                             key=lambda trade: trade[0])
        self.ignores_end, self.per_request, self.requests = ignores_end, per_request, []

    def rows_before(self, end_ms, count):
        self.requests.append((end_ms, count))
        held = self.trades if self.ignores_end else [trade for trade in self.trades if trade[0] <= end_ms]
        count = min(count, self.per_request or count)
        return [{"start": str(t), "open": str(p), "high": str(p), "low": str(p), "close": str(p), "volume": "2"}
                for t, p in held[max(len(held) - count, 0):]]


class MinuteServer:
    """The minute candles of the ticks' market: each opens at its start's price and closes 5 above it, its high."""

    def rows_before(self, end_ms, count):
        rows = []
        for i in range((end_ms - T0_MS) // MINUTE_MS - count, (end_ms - T0_MS) // MINUTE_MS):
            start = T0_MS + i * MINUTE_MS
            low, high = tick_price(start), tick_price(start) + 5
            rows.append({"start": str(start), "end": str(start + MINUTE_MS - 1), "open": str(low), "high": str(high),
                         "low": str(low), "close": str(high), "volume": "10", "confirm": "true"})
        return rows


class SeesTheMarket(Quiet):
    def __init__(self):
        self.seen = []  # (topic, start, the row's close, the price known then)
        self.first_window = None

    async def on_candle_closed(self, trader, topic, symbol, data):
        row = data[topic][-1]
        if topic == TICK_TOPIC and self.first_window is None:
            self.first_window = [int(r["start"]) for r in data[topic]]
        self.seen.append((topic, int(row["start"]), float(row["close"]), await trader.get_current_price(BTC)))
        if topic == TICK_TOPIC and [seen[0] for seen in self.seen].count(TICK_TOPIC) == 2:
            await trader.open(BTC, m.OrderSide.Buy, 1.0)


def serve_ticks(stand_ins, monkeypatch, ticks):
    minutes = MinuteServer()
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: ticks if "-tick-" in topic else minutes)


async def test_a_tick_topic_is_read_whole_and_each_tick_replayed_at_its_moment_among_the_minutes(
        stand_ins, run_dir, monkeypatch):
    ticks = TickServer()
    serve_ticks(stand_ins, monkeypatch, ticks)
    strategy = SeesTheMarket()
    await run_backtest(backtest_config(SPAN_MINUTES, topics=(TICK_TOPIC, MINUTE_TOPIC), data_count=3), strategy)

    in_span = [t for t in ticks.ticks if T0_MS < t <= T0_MS + SPAN_MINUTES * MINUTE_MS]
    assert len(in_span) == 2 * SPAN_MINUTES + 1
    # Every tick, at its start; each minute at its close, before a tick of that moment; never an older price after a
    # newer one: the price known in each handler is the close of its own row (the minute of 00:04's in its handler,
    # though the tick of 00:05:00.000 has the same moment: that trade came after the minute closed).
    expected = sorted([(TICK_TOPIC, t, t, 1) for t in in_span] +
                      [(MINUTE_TOPIC, T0_MS + i * MINUTE_MS, T0_MS + (i + 1) * MINUTE_MS, 0)
                       for i in range(SPAN_MINUTES)], key=lambda seen: (seen[2], seen[3]))
    assert [(topic, start) for topic, start, _, _ in strategy.seen] == [(topic, start) for topic, start, _, _ in expected]
    assert [price for _, _, _, price in strategy.seen] == [close for _, _, close, _ in strategy.seen]
    # The warm-up is the ticks before the start, not an empty window.
    assert strategy.first_window == [t for t in ticks.ticks if t <= T0_MS][-2:] + [in_span[0]]
    assert len(ticks.requests) > 2  # the warm-up's, then the span page by page

    [record] = read_performance(run_dir)
    # The market order from the second tick's handler filled at that tick's price, when it happened.
    _, start, close, _ = strategy.seen[1]
    assert strategy.seen[1][0] == TICK_TOPIC
    assert record["trades"]["BTC/USDT"] == [
        {"quantity": 1.0, "side": "Buy", "price": close, "time": str(start), "trade_type": "Open"}]
    assert record["candles"][TICK_TOPIC] == {"replayed": len(in_span), "in_span": len(in_span),
                                             "from": str(in_span[0]), "to": str(in_span[-1])}


class TradesAtTheMinuteOfATick(Quiet):
    """In the handler of the minute of 00:04, which closes at the tick of 00:05:00.000: the price known, a market buy
    and a buy limit at the tick's price."""

    def __init__(self):
        self.prices = []

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic == MINUTE_TOPIC and int(data[topic][-1]["start"]) == T0_MS + 4 * MINUTE_MS:
            self.prices.append(await trader.get_current_price(BTC))
            await trader.open(BTC, m.OrderSide.Buy, 1.0)
            await trader.open(BTC, m.OrderSide.Buy, 1.0, limit=float(tick_price(T0_MS + 5 * MINUTE_MS)))


async def test_a_tick_at_a_minutes_close_is_a_trade_after_the_minutes_handler(stand_ins, run_dir, monkeypatch):
    serve_ticks(stand_ins, monkeypatch, TickServer())
    strategy = TradesAtTheMinuteOfATick()
    await run_backtest(backtest_config(SPAN_MINUTES, topics=(TICK_TOPIC, MINUTE_TOPIC), data_count=3), strategy)

    minute, moment = T0_MS + 4 * MINUTE_MS, T0_MS + 5 * MINUTE_MS
    # The minute's close, 1685, is the market in its handler, and the market buy fills at it, at 00:05 (stamped with
    # the symbol's latest row, the tick of 00:04:45); the tick of 00:05:00.000, 1690, comes after and fills the limit
    # at its price.
    assert strategy.prices == [tick_price(minute) + 5]
    [record] = read_performance(run_dir)
    assert [(t["price"], t["time"], t.get("filled_at")) for t in record["trades"]["BTC/USDT"]] == [
        (tick_price(minute) + 5, str(minute + 45_000), str(moment)), (tick_price(moment), str(moment), None)]


class SeesTheTicks(Quiet):
    def __init__(self):
        self.ticks = []  # (start, close) of each tick handled

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic == TICK_TOPIC:
            self.ticks.append((int(data[topic][-1]["start"]), float(data[topic][-1]["close"])))


@pytest.mark.parametrize("per_request", [None, 1], ids=["pages", "one row a request"])
async def test_every_tick_is_replayed_from_a_service_that_answers_few_a_request_and_two_of_a_millisecond_both(
        stand_ins, run_dir, monkeypatch, caplog, per_request):
    twin = T0_MS + 3 * MINUTE_MS + 15_000
    ticks = TickServer(per_request=per_request, twins=(twin,) if per_request is None else ())
    serve_ticks(stand_ins, monkeypatch, ticks)
    strategy = SeesTheTicks()
    with caplog.at_level(logging.WARNING, logger="kestrelon"):
        await run_backtest(backtest_config(SPAN_MINUTES, topics=(TICK_TOPIC, MINUTE_TOPIC), data_count=3), strategy)

    in_span = [(t, float(p)) for t, p in ticks.trades if T0_MS < t <= T0_MS + SPAN_MINUTES * MINUTE_MS]
    # Each trade once, the two of one millisecond in the order served.
    assert strategy.ticks == in_span
    [record] = read_performance(run_dir)
    assert record["candles"][TICK_TOPIC]["replayed"] == record["candles"][TICK_TOPIC]["in_span"] == len(in_span)
    # A service answering one tick a request cannot show a second trade of a millisecond: said at WARNING.
    warned = [r.getMessage() for r in caplog.records if "at most 1 a request" in r.getMessage()]
    assert len(warned) == (1 if per_request else 0), warned


async def test_a_tick_topic_the_service_does_not_page_by_time_is_refused_before_anything_is_replayed(
        stand_ins, run_dir, monkeypatch):
    serve_ticks(stand_ins, monkeypatch, TickServer(ignores_end=True))
    strategy = SeesTheMarket()
    with pytest.raises(Exception, match=r"^An error occurred while executing the runtime: The history of "
                                        r"candles-tick-BTC/USDT-bybit_linear cannot be read whole: asked for its ticks "
                                        r"up to 2024-03-01T00:10:00Z \(the backtest's end\), the service answered one "
                                        r"of 2024-03-01T00:29:45Z \(it does not page a tick topic by time\)"):
        await run_backtest(backtest_config(SPAN_MINUTES, topics=(TICK_TOPIC, MINUTE_TOPIC), data_count=3), strategy)
    assert strategy.seen == []
    assert not (run_dir / "performance.json").exists()


async def test_a_failed_page_of_a_tick_topic_names_its_window_and_whether_trying_again_may_help(
        stand_ins, run_dir, monkeypatch):
    class RefusesItsSecondPage(TickServer):
        def rows_before(self, end_ms, count):
            rows = super().rows_before(end_ms, count)
            if len(self.requests) == 2:  # the warm-up's and the span's first page: the service refuses the next
                stand_ins.market_data.faults.http_error = (200, '{"_error":"busy"}')
            return rows

    # The faults of this test alone: the stand-in serves the whole session.
    monkeypatch.setattr(stand_ins.market_data, "faults", type(stand_ins.market_data.faults)())
    serve_ticks(stand_ins, monkeypatch, RefusesItsSecondPage())
    with pytest.raises(Exception, match=r"^An error occurred while executing the runtime: Failed to retrieve "
                                        r"historical data: request 2 for the ticks of candles-tick-BTC/USDT-bybit_linear "
                                        r"failed \(the \d+ latest up to 2024-03-01T00:\d\d:\d\dZ; the requests "
                                        r"before it read \d+ ticks, from .* to the backtest's end\): the service "
                                        r"refused it: \"busy\"; trying again will not help while the service refuses "
                                        r"it$"):
        await run_backtest(backtest_config(SPAN_MINUTES, topics=(TICK_TOPIC, MINUTE_TOPIC), data_count=3),
                           SeesTheTicks())
