"""Shared pieces of the end-to-end tests: a scripted candle series the market-data stand-in can serve, a
strategy base with no-op handlers, and the run helper (bounded, so a fault shows as a failure, not a hang)."""

import asyncio
import datetime as dt
import json

from kestrelon import models as m, runtime

UTC = dt.timezone.utc
TOPIC = "candles-1m-BTC/USDT-bybit_linear"
KEY = TOPIC  # the topic handlers get, and the key of their data: without the "|Normalized" suffix
BTC = m.Symbol("BTC", "USDT")
MINUTE_MS = 60_000
T0 = dt.datetime(2024, 3, 1, tzinfo=UTC)
T0_MS = int(T0.timestamp() * 1000)
RUN_LIMIT = 60  # seconds; the runs here take well under a second


class ScriptedSeries:
    """Candles of `interval_ms` (a minute by default) from T0: `script[i]` is (open, high, low, close) of candle
    i; every other candle (the warm-up before T0 and anything after the script) is flat at `flat`. Volume is 1000
    but where `volumes` (candle number to volume) says otherwise. The candles numbered in `missing` are not in the
    series (a thin market, a pause): the history counts back over them."""

    def __init__(self, script, flat=100.0, interval_ms=MINUTE_MS, missing=(), volumes=None):
        self.script, self.flat, self.interval_ms, self.missing = script, flat, interval_ms, set(missing)
        self.volumes = volumes or {}

    def index_of(self, time_ms):
        return (time_ms - T0_MS) // self.interval_ms

    def candle(self, i):
        o, h, l, c = self.script[i] if 0 <= i < len(self.script) else (self.flat,) * 4
        start = T0_MS + i * self.interval_ms
        volume = self.volumes.get(i, 1000.0)
        return start, start + self.interval_ms - 1, o, h, l, c, volume, volume * c

    def candles(self, first, count):
        return [self.candle(i) for i in range(first, first + count)]

    def candles_before(self, end_ms, count):
        """The `count` latest candles of the series that close by `end_ms`, oldest first."""
        found, i = [], self.index_of(end_ms) - 1
        while len(found) < count:
            if i not in self.missing:
                found.append(self.candle(i))
            i -= 1
        return found[::-1]

    def rows_json(self, candles, confirm="true"):
        return [json.dumps({"start": str(s), "end": str(e), "open": f"{o:.2f}", "high": f"{h:.2f}",
                            "low": f"{l:.2f}", "close": f"{c:.2f}", "volume": f"{v:.4f}", "turnover": f"{t:.2f}",
                            "confirm": confirm}, separators=(",", ":"))
                for (s, e, o, h, l, c, v, t) in candles]


class ServedSeries(ScriptedSeries):
    """A scripted series whose history answers a test edits, as a rough candle server or an altering proxy would:
    `edit(rows, warm_up)` gets the rows the series would answer (dicts of texts, oldest first; `warm_up` for the
    request that ends at T0) and returns the rows to serve, or None to leave the topic out of the answer."""

    def __init__(self, script, edit, flat=100.0, **options):
        super().__init__(script, flat, **options)
        self.edit = edit

    def rows_before(self, end_ms, count):
        rows = [json.loads(row) for row in self.rows_json(self.candles_before(end_ms, count))]
        return self.edit(rows, end_ms <= T0_MS)


def ms(when):
    return int(when.timestamp() * 1000)


class ListedSeries:
    """Candles listed one by one, oldest first, each (start, close, open, high, low, last, volume) with the times as
    datetimes; a history request gets the `count` latest that close by the end it asks for, as a service answers
    (`requests` keeps each request's end and count)."""

    def __init__(self, candles):
        self.listed = [(ms(start), ms(close), *values) for start, close, *values in candles]
        self.requests = []

    def rows_before(self, end_ms, count):
        self.requests.append((end_ms, count))
        closed = [c for c in self.listed if c[1] <= end_ms]
        return [{"start": str(s), "end": str(e - 1), "open": str(o), "high": str(h), "low": str(lo), "close": str(c),
                 "volume": str(v), "confirm": "true"} for s, e, o, h, lo, c, v in closed[max(len(closed) - count, 0):]]


class Quiet:
    """A strategy whose handlers all do nothing; tests override the ones they need."""

    async def on_init(self, trader): pass
    async def on_candle_closed(self, trader, topic, symbol, data): pass
    async def on_datasource_interval(self, trader, topic, data): pass
    async def on_order_update(self, trader, update): pass
    async def on_trade(self, trader, trade): pass
    async def on_market_update(self, trader, equity, available_balance): pass
    async def on_active_order_interval(self, trader, active_orders): pass
    async def on_copy_trade_update(self, trader, update): pass
    async def on_backtest_complete(self, trader): pass


def candle_index(data):
    """Index (from T0) of the latest candle of a handler's data."""
    return (int(data[KEY][-1]["start"]) - T0_MS) // MINUTE_MS


def backtest_config(minutes, topics=(TOPIC,), hedge_mode=False, data_topics=(), **overrides):
    values = dict(start_time=T0, end_time=T0 + dt.timedelta(minutes=minutes), data_count=5, initial_capital=1000.0)
    values.update(overrides)
    return m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, list(data_topics), list(topics), hedge_mode,
                           1, **values)


async def run_backtest(config, strategy, limit=RUN_LIMIT):
    rt = await runtime.Runtime.connect(config, strategy)
    await asyncio.wait_for(rt.start(), limit)


def read_performance(directory):
    with open(directory / "performance.json") as file:
        return json.load(file)
