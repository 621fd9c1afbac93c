"""Deterministic candles for the market-data stand-in: one market per symbol.

Each symbol on each exchange has one price path, its one-minute candles: a seeded Gaussian random walk of the log
price, sampled once a minute and anchored at 2020-01-01T00:00Z. A candle of any longer interval is the aggregation
of the one-minute candles of its span (open of the first, highest high, lowest low, close of the last, summed
volume and turnover), so every interval of a symbol shows the same market. Candles lie on the venues' grid: up to
a day or a few, a whole number of intervals since 1970-01-01 00:00 UTC; weeks from a Monday 00:00 UTC; months are
the calendar's, from the 1st 00:00 UTC. Prices sit on the symbol's tick as the
Bybit stand-in lists it (tests/fakes/bybit_instruments.py); a symbol it does not list keeps two decimals (six below
10).

The walk is built in two levels so that any window can be produced without walking from the anchor candle by
candle: node values every BLOCK candles form a coarse walk, and the candles between two nodes follow a Brownian
bridge seeded by the block number. The same topic and time therefore always give the same candle, whatever window
a request asks for; a longer interval costs the minutes of its span, each block of minutes made once while kept.
"""

from __future__ import annotations

import collections
import datetime
import itertools
import math
import random
import re
import zlib

ANCHOR_MS = 1_577_836_800_000  # 2020-01-01T00:00:00Z
BLOCK = 1024
# Closed candles' JSON texts are kept per block, so that a long history asked again (or a window that moved on
# by a few candles) is joined rather than generated anew: at most this many blocks per series (~190 KB each).
TEXT_BLOCKS_KEPT = 1100
DAY_MS = 86_400_000

_UNIT_MS = {"s": 1_000, "m": 60_000, "h": 3_600_000, "d": DAY_MS, "w": 7 * DAY_MS, "M": 30 * DAY_MS}
_EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
MONDAY_MS = 4 * DAY_MS  # 1970-01-05T00:00:00Z, the first Monday after the epoch: where the weeks' grid starts
_BASE_PRICES = {"BTC": 42_000.0, "ETH": 2_300.0, "SOL": 95.0, "BNB": 310.0, "XRP": 0.6, "DOGE": 0.08}


def _interval_parts(text: str) -> tuple[int, str]:
    if text in ("D", "W", "M"):
        text = "1" + ("d" if text == "D" else "w" if text == "W" else "M")
    match = re.fullmatch(r"([1-9][0-9]*)([smhdwM]?)", text)
    if not match:
        raise ValueError(f"invalid interval {text!r}")
    return int(match.group(1)), match.group(2) or "m"


def parse_interval(text: str) -> int:
    """Interval text ("1m", "15", "4h", "1d", "1w", "1M", "D", "W", "M") to milliseconds.

    A bare number counts minutes; a month counts as 30 days here (the series serve calendar months). Raises
    ValueError for anything else.
    """
    count, unit = _interval_parts(text)
    return count * _UNIT_MS[unit]


def topic_months(topic: str) -> int | None:
    """The months of a candle topic whose interval counts months ("1M", "M"); None for any other interval."""
    count, unit = _interval_parts(topic.split("-")[1])
    return count if unit == "M" else None


def month_start(index: int) -> int:
    """The start of calendar month `index` counted from the anchor's month (2020-01), in ms since the epoch."""
    year, month = divmod(2020 * 12 + index, 12)
    return (datetime.datetime(year, month + 1, 1, tzinfo=datetime.timezone.utc) - _EPOCH) // datetime.timedelta(
        milliseconds=1)


def month_index(time_ms: int) -> int:
    """The number of the calendar month that holds time_ms, counted from the anchor's month (2020-01)."""
    moment = _EPOCH + datetime.timedelta(milliseconds=time_ms)
    return (moment.year - 2020) * 12 + moment.month - 1


def parse_candle_topic(topic: str) -> tuple[int, str]:
    """Interval (ms) and pair of a candle topic "candles-<interval>-<BASE/QUOTE>-<exchange>[|suffix]"."""
    parts = topic.split("-")
    if len(parts) < 4 or parts[0].lower() != "candles" or "/" not in parts[2]:
        raise ValueError(f"invalid candle topic {topic!r}")
    return parse_interval(parts[1]), parts[2]


def _seed(*parts: object) -> int:
    return zlib.crc32("\x1f".join(str(p) for p in parts).encode())


def _pieces(first_index: int, count: int, size: int = BLOCK):
    """(block, first position in it, count) of each block that `count` candles from `first_index` touch."""
    index, end_index = first_index, first_index + count
    while index < end_index:
        k, j = divmod(index, size)
        take = min(size - j, end_index - index)
        yield k, j, take
        index += take


class RandomWalk:
    """A seeded walk of the log price at one interval, as raw (unrounded) candles: the one-minute path of a symbol,
    and the stand-in's data topics."""

    def __init__(self, topic: str, interval_ms: int, seed: int = 0, daily_volatility: float = 0.03):
        self.interval_ms = interval_ms
        self._key = (seed, topic.split("|")[0], interval_ms)
        self.base_asset = topic.split("-")[2].split("/")[0].upper() if topic.count("-") >= 2 else ""
        self.base_price = _BASE_PRICES.get(self.base_asset) or 1.0 + (_seed(*self._key, "base") % 10_000) / 100.0
        self.sigma = daily_volatility * math.sqrt(interval_ms / DAY_MS)
        self.volume_scale = 1_000_000.0 / self.base_price * math.sqrt(interval_ms / 60_000)
        # Node values (log price) of the coarse walk, by node number; node 0 sits at the anchor.
        self._nodes = {0: math.log(self.base_price)}
        self._lowest = self._highest = 0
        self._blocks: dict[int, tuple[list[float], list[float], list[float]]] = {}

    def _node(self, k: int) -> float:
        node_sigma = self.sigma * math.sqrt(BLOCK)
        while k > self._highest:
            step = random.Random(_seed(*self._key, "node", self._highest)).gauss(0.0, node_sigma)
            self._nodes[self._highest + 1] = self._nodes[self._highest] + step
            self._highest += 1
        while k < self._lowest:
            step = random.Random(_seed(*self._key, "node", self._lowest - 1)).gauss(0.0, node_sigma)
            self._nodes[self._lowest - 1] = self._nodes[self._lowest] - step
            self._lowest -= 1
        return self._nodes[k]

    def block(self, k: int) -> tuple[list[float], list[float], list[float]]:
        """Block k: log prices at its BLOCK + 1 candle boundaries (first and last are nodes), and two
        uniform numbers per candle for its wicks and volume."""
        cached = self._blocks.get(k)
        if cached is not None:
            return cached
        uniform = random.Random(_seed(*self._key, "block", k)).random
        sigma, tau, cos, sin, log, sqrt = self.sigma, math.tau, math.cos, math.sin, math.log, math.sqrt
        # BLOCK draws of Random.gauss(0, sigma), written out (a pair per two uniform numbers, as it draws them):
        # the same numbers at a third of the cost.
        steps = []
        for _ in range(BLOCK // 2):
            angle = uniform() * tau
            radius = sqrt(-2.0 * log(1.0 - uniform()))
            steps.append(cos(angle) * radius * sigma)
            steps.append(sin(angle) * radius * sigma)
        u1 = [uniform() for _ in range(BLOCK)]
        u2 = [uniform() for _ in range(BLOCK)]
        start, end = self._node(k), self._node(k + 1)
        drift = (end - start - math.fsum(steps)) / BLOCK
        values = [start]
        total = start
        for step in steps:
            total += step + drift
            values.append(total)
        values[-1] = end
        if len(self._blocks) > 64:
            self._blocks.clear()
        self._blocks[k] = (values, u1, u2)
        return self._blocks[k]

    def columns(self, k: int) -> tuple[list[float], list[float], list[float], list[float], list[float]]:
        """Block k's candles by column: the BLOCK + 1 prices at their boundaries (each candle's open, then the
        last close), highs, lows, volumes and turnovers."""
        values, u1s, u2s = self.block(k)
        half_sigma, volume_scale, exp = self.sigma * 0.5, self.volume_scale, math.exp
        prices = [exp(v) for v in values]
        highs = [(o if o > c else c) * (1.0 + half_sigma * u) for o, c, u in zip(prices, prices[1:], u1s)]
        lows = [(c if o > c else o) * (1.0 - half_sigma * u) for o, c, u in zip(prices, prices[1:], u2s)]
        volumes = [volume_scale * (0.2 + a + b) for a, b in zip(u1s, u2s)]
        turnovers = [v * (o + c) * 0.5 for v, o, c in zip(volumes, prices, prices[1:])]
        return prices, highs, lows, volumes, turnovers

    def candles(self, first_index: int, count: int) -> list[tuple]:
        """(start, end, open, high, low, close, volume, turnover) of `count` candles from `first_index`."""
        return _rows(self.interval_ms, first_index, count, self.columns)


def _rows(interval_ms: int, first_index: int, count: int, columns, volume_units: int = 1,
          turnover_units: int = 1) -> list[tuple]:
    """Candle tuples of a range from blocks given by column (see RandomWalk.columns), whose volumes and turnovers
    count in `volume_units` and `turnover_units` to one."""
    rows: list[tuple] = []
    start = ANCHOR_MS + first_index * interval_ms
    for k, j, take in _pieces(first_index, count):
        opens, highs, lows, volumes, turnovers = columns(k)
        end = j + take
        rows.extend(zip(range(start, start + take * interval_ms, interval_ms),
                        range(start + interval_ms - 1, start + take * interval_ms, interval_ms),
                        opens[j:end], highs[j:end], lows[j:end], opens[j + 1:end + 1],
                        [v / volume_units for v in volumes[j:end]],
                        [t / turnover_units for t in turnovers[j:end]]))
        start += take * interval_ms
    return rows


def _listed_ticks() -> dict[str, str]:
    """Tick size text by base coin, from the Bybit stand-in's instrument list."""
    import bybit_instruments
    return {entry["baseCoin"]: entry["priceFilter"]["tickSize"] for entry in bybit_instruments.default_instruments()}


_LISTED_TICKS = _listed_ticks()
# Volume and turnover are kept in whole units of their last served decimal, so that sums are exact.
_VOLUME_UNITS, _TURNOVER_UNITS = 10_000, 100


def minute_topic(topic: str) -> str:
    """The one-minute topic of a candle topic's symbol and exchange, whose walk is the symbol's price path."""
    parts = topic.split("|")[0].split("-")
    return "-".join(["candles", "1m", parts[2].upper(), *parts[3:]])


class MinutePath:
    """One symbol's market on one exchange: its one-minute candles on the symbol's tick, made a block at a time."""

    COLUMN_BLOCKS_KEPT = 64

    def __init__(self, topic: str, seed: int = 0):
        self._walk = RandomWalk(minute_topic(topic), 60_000, seed)
        tick = _LISTED_TICKS.get(self._walk.base_asset)
        if tick is None:
            self.decimals, self._tick_units = (2 if self._walk.base_price >= 10.0 else 6), 1
        else:
            self.decimals, self._tick_units = len(tick.partition(".")[2]), int(tick.replace(".", ""))
        self._per_unit = 10 ** self.decimals
        # Per block: opens (BLOCK + 1: the last is the next block's first open), highs, lows, volume and turnover
        # units; and each whole block's aggregate.
        self._columns: collections.OrderedDict[int, tuple[list[float], ...]] = collections.OrderedDict()
        self._summaries: dict[int, tuple] = {}

    def on_tick(self, price: float) -> float:
        """The price on the nearest tick (at least one tick)."""
        return self._on_ticks([price])[0]

    def _on_ticks(self, prices: list[float]) -> list[float]:
        scale, tick_units, per_unit = self._per_unit / self._tick_units, self._tick_units, self._per_unit
        return [(round(p * scale) or 1) * tick_units / per_unit for p in prices]

    def _block(self, k: int) -> tuple[list, list, list, list, list]:
        cached = self._columns.get(k)
        if cached is not None:
            self._columns.move_to_end(k)
            return cached
        prices, highs, lows, volumes, turnovers = self._walk.columns(k)
        entry = (self._on_ticks(prices), self._on_ticks(highs), self._on_ticks(lows),
                 [round(v * _VOLUME_UNITS) for v in volumes], [round(t * _TURNOVER_UNITS) for t in turnovers])
        self._columns[k] = entry
        if len(self._columns) > self.COLUMN_BLOCKS_KEPT:
            self._columns.popitem(last=False)
        return entry

    def minutes(self, first_index: int, count: int) -> list[tuple]:
        """(start, end, open, high, low, close, volume, turnover) of `count` one-minute candles from `first_index`."""
        return _rows(60_000, first_index, count, self._block, _VOLUME_UNITS, _TURNOVER_UNITS)

    def _summary(self, k: int) -> tuple:
        cached = self._summaries.get(k)
        if cached is None:
            opens, highs, lows, volumes, turnovers = self._block(k)
            cached = self._summaries[k] = (opens[0], max(highs), min(lows), opens[BLOCK], sum(volumes),
                                           sum(turnovers))
        return cached

    def aggregate(self, first_index: int, count: int) -> tuple:
        """(open, high, low, close, volume units, turnover units) of `count` one-minute candles from `first_index`."""
        pieces = []
        for k, j, take in _pieces(first_index, count):
            if take == BLOCK:
                pieces.append(self._summary(k))
            else:
                opens, highs, lows, volumes, turnovers = self._block(k)
                pieces.append((opens[j], max(highs[j:j + take]), min(lows[j:j + take]), opens[j + take],
                               sum(volumes[j:j + take]), sum(turnovers[j:j + take])))
        if len(pieces) == 1:
            return pieces[0]
        return (pieces[0][0], max(p[1] for p in pieces), min(p[2] for p in pieces), pieces[-1][3],
                sum(p[4] for p in pieces), sum(p[5] for p in pieces))


class CandleSeries:
    """The candles of one topic: its symbol's one-minute candles, or their aggregation over each candle's span.

    Series of one symbol share its path when given the same `paths` mapping (the stand-in keeps one)."""

    def __init__(self, topic: str, interval_ms: int, seed: int = 0,
                 paths: dict[tuple[int, str], MinutePath] | None = None):
        if interval_ms % 60_000:
            raise ValueError(f"the stand-in serves whole minutes, not the interval of {topic!r}")
        self.topic = topic
        self.interval_ms = interval_ms  # a month's: 30 days, though its candles are the calendar's months
        self._months = topic_months(topic) if topic.count("-") >= 1 else None
        self._minutes = interval_ms // 60_000
        # Candle 0 is the one that holds the anchor, on the venues' grid: a whole number of intervals since the epoch,
        # weeks since a Monday.
        grid_origin = MONDAY_MS if interval_ms % (7 * DAY_MS) == 0 else 0
        self._origin = ANCHOR_MS - (ANCHOR_MS - grid_origin) % interval_ms
        key = (seed, minute_topic(topic))
        if paths is None:
            paths = {}
        if key not in paths:
            paths[key] = MinutePath(topic, seed)
        self.path = paths[key]
        # Row texts are kept in blocks of about BLOCK minutes each (whole candles).
        self._text_block = max(1, BLOCK // self._minutes)
        self._texts: collections.OrderedDict[int, tuple[bytes, list[int]]] = collections.OrderedDict()

    # --- candles ------------------------------------------------------------------------------------

    def index_of(self, time_ms: int) -> int:
        """Number of the candle that contains time_ms, counted from the one that holds the anchor."""
        if self._months:
            return month_index(time_ms) // self._months
        return (time_ms - self._origin) // self.interval_ms

    def open_time(self, index: int) -> int:
        if self._months:
            return month_start(index * self._months)
        return self._origin + index * self.interval_ms

    def on_tick(self, price: float) -> float:
        return self.path.on_tick(price)

    def _minute_of(self, time_ms: int) -> int:
        """The number of the one-minute candle that starts at time_ms, counted from the anchor."""
        return (time_ms - ANCHOR_MS) // 60_000

    def candles(self, first_index: int, count: int) -> list[tuple]:
        """(start, end, open, high, low, close, volume, turnover) of `count` candles from `first_index`."""
        if self._minutes == 1:
            return self.path.minutes(first_index, count)
        rows: list[tuple] = []
        aggregate = self.path.aggregate
        start = self.open_time(first_index)
        for index in range(first_index, first_index + count):
            end = self.open_time(index + 1)
            o, h, l, c, volume, turnover = aggregate(self._minute_of(start), (end - start) // 60_000)
            rows.append((start, end - 1, o, h, l, c, volume / _VOLUME_UNITS, turnover / _TURNOVER_UNITS))
            start = end
        return rows

    def live_candle(self, minute: int, share: float) -> tuple[tuple, bool]:
        """The candle that holds one-minute candle `minute` as it stands `share` (0 < share <= 1) into that minute,
        and whether it has closed (the history's candle then). Within a minute the close moves from the open
        towards the minute's close and the range is what open and close span."""
        index = self.index_of(ANCHOR_MS + minute * 60_000)
        start, end = self.open_time(index), self.open_time(index + 1)
        done = minute - self._minute_of(start)
        if share >= 1 and done + 1 == (end - start) // 60_000:
            return self.candles(index, 1)[0], True
        if share >= 1:
            o, h, l, c, volume, turnover = self.path.aggregate(minute - done, done + 1)
            volume, turnover = volume / _VOLUME_UNITS, turnover / _TURNOVER_UNITS
        else:
            (_s, _e, o, _h, _l, c, volume, turnover), = self.path.minutes(minute, 1)
            c = self.on_tick(o + (c - o) * share)
            h, l, volume, turnover = max(o, c), min(o, c), volume * share, turnover * share
            if done:
                before = self.path.aggregate(minute - done, done)
                o, h, l = before[0], max(before[1], h), min(before[2], l)
                volume += before[4] / _VOLUME_UNITS
                turnover += before[5] / _TURNOVER_UNITS
        return (start, end - 1, o, h, l, c, volume, turnover), False

    def window_ending_at(self, end_ms: int, count: int) -> list[tuple]:
        """The `count` closed candles that end at or before end_ms, oldest first."""
        last_closed = self.index_of(end_ms) - 1
        return self.candles(last_closed - count + 1, count)

    def row_format(self) -> str:
        """printf-style format of one row's JSON text for a candle tuple plus its "confirm" text."""
        price = f"%.{self.path.decimals}f"
        return ('{"start":"%d","end":"%d","open":"P","high":"P","low":"P","close":"P",'
                '"volume":"%.4f","turnover":"%.2f","confirm":"%s"}').replace("P", price)

    def rows_json(self, candles: list[tuple], confirm: str = "true") -> list[str]:
        """The JSON texts of rows (every member value a string)."""
        fmt = self.row_format()
        return [fmt % (c + (confirm,)) for c in candles]

    def _block_text(self, k: int) -> tuple[bytes, list[int]]:
        """Block k's rows (confirmed) as one JSON text joined with ",", and where each row starts in it
        (plus the text's length + 1 at the end)."""
        cached = self._texts.get(k)
        if cached is not None:
            self._texts.move_to_end(k)
            return cached
        size = self._text_block
        rows = self.rows_json(self.candles(k * size, size))
        starts = [0]
        starts.extend(itertools.accumulate(len(row) + 1 for row in rows))
        entry = (",".join(rows).encode(), starts)
        self._texts[k] = entry
        if len(self._texts) > TEXT_BLOCKS_KEPT:
            self._texts.popitem(last=False)
        return entry

    def rows_text(self, first_index: int, count: int) -> bytes:
        """The JSON texts of `count` confirmed rows from `first_index`, joined with "," (what
        ",".join(self.rows_json(self.candles(first_index, count))) gives, from the kept blocks)."""
        parts: list[bytes] = []
        size = self._text_block
        for k, j, take in _pieces(first_index, count, size):
            text, starts = self._block_text(k)
            parts.append(text if take == size else text[starts[j]:starts[j + take] - 1])
        return b",".join(parts)


def row_dict(series: CandleSeries, candle: tuple, confirm: str = "true") -> dict[str, str]:
    """One candle as a row mapping (what a client decodes from the JSON text)."""
    import json
    return json.loads(series.rows_json([candle], confirm)[0])
