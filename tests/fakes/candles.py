"""Deterministic candle series for the market-data stand-in.

Each series (one per topic) is a seeded Gaussian random walk of the log price, sampled once per candle and
anchored at 2020-01-01T00:00Z. The walk is built in two levels so that any window can be produced without
walking from the anchor candle by candle: node values every BLOCK candles form a coarse walk, and the
candles between two nodes follow a Brownian bridge seeded by the block number. The same topic, interval
and time therefore always give the same candle, whatever window a request asks for.
"""

from __future__ import annotations

import collections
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
_BASE_PRICES = {"BTC": 42_000.0, "ETH": 2_300.0, "SOL": 95.0, "BNB": 310.0, "XRP": 0.6, "DOGE": 0.08}


def parse_interval(text: str) -> int:
    """Interval text ("1m", "15", "4h", "1d", "1w", "1M", "D", "W", "M") to milliseconds.

    A bare number counts minutes; a month is taken as 30 days. Raises ValueError for anything else.
    """
    if text in ("D", "W", "M"):
        text = "1" + ("d" if text == "D" else "w" if text == "W" else "M")
    match = re.fullmatch(r"([1-9][0-9]*)([smhdwM]?)", text)
    if not match:
        raise ValueError(f"invalid interval {text!r}")
    return int(match.group(1)) * _UNIT_MS[match.group(2) or "m"]


def parse_candle_topic(topic: str) -> tuple[int, str]:
    """Interval (ms) and pair of a candle topic "candles-<interval>-<BASE/QUOTE>-<exchange>[|suffix]"."""
    parts = topic.split("-")
    if len(parts) < 4 or parts[0].lower() != "candles" or "/" not in parts[2]:
        raise ValueError(f"invalid candle topic {topic!r}")
    return parse_interval(parts[1]), parts[2]


def _seed(*parts: object) -> int:
    return zlib.crc32("\x1f".join(str(p) for p in parts).encode())


class CandleSeries:
    """The candles of one topic at one interval."""

    def __init__(self, topic: str, interval_ms: int, seed: int = 0, daily_volatility: float = 0.03):
        self.topic = topic
        self.interval_ms = interval_ms
        self._key = (seed, topic.split("|")[0], interval_ms)
        base_asset = topic.split("-")[2].split("/")[0].upper() if topic.count("-") >= 2 else ""
        base = _BASE_PRICES.get(base_asset) or 1.0 + (_seed(*self._key, "base") % 10_000) / 100.0
        self._sigma = daily_volatility * math.sqrt(interval_ms / DAY_MS)
        self._volume_scale = 1_000_000.0 / base * math.sqrt(interval_ms / 60_000)
        # Node values (log price) of the coarse walk, by node number; node 0 sits at the anchor.
        self._nodes = {0: math.log(base)}
        self._lowest = self._highest = 0
        self._blocks: dict[int, list[float]] = {}
        self._texts: collections.OrderedDict[int, tuple[bytes, list[int]]] = collections.OrderedDict()

    # --- the walk -------------------------------------------------------------------------------------

    def _node(self, k: int) -> float:
        node_sigma = self._sigma * math.sqrt(BLOCK)
        while k > self._highest:
            step = random.Random(_seed(*self._key, "node", self._highest)).gauss(0.0, node_sigma)
            self._nodes[self._highest + 1] = self._nodes[self._highest] + step
            self._highest += 1
        while k < self._lowest:
            step = random.Random(_seed(*self._key, "node", self._lowest - 1)).gauss(0.0, node_sigma)
            self._nodes[self._lowest - 1] = self._nodes[self._lowest] - step
            self._lowest -= 1
        return self._nodes[k]

    def _block(self, k: int) -> tuple[list[float], list[float], list[float]]:
        """Block k: log prices at its BLOCK + 1 candle boundaries (first and last are nodes), and two
        uniform numbers per candle for its wicks and volume."""
        cached = self._blocks.get(k)
        if cached is not None:
            return cached
        rng = random.Random(_seed(*self._key, "block", k))
        gauss, uniform, sigma = rng.gauss, rng.random, self._sigma
        steps = [gauss(0.0, sigma) for _ in range(BLOCK)]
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

    # --- candles ------------------------------------------------------------------------------------

    def index_of(self, time_ms: int) -> int:
        """Number of the candle that contains time_ms, counted from the anchor."""
        return (time_ms - ANCHOR_MS) // self.interval_ms

    def open_time(self, index: int) -> int:
        return ANCHOR_MS + index * self.interval_ms

    def candles(self, first_index: int, count: int) -> list[tuple]:
        """(start, end, open, high, low, close, volume, turnover) of `count` candles from `first_index`."""
        rows: list[tuple] = []
        interval, half_sigma, volume_scale = self.interval_ms, self._sigma * 0.5, self._volume_scale
        exp = math.exp
        index, end_index = first_index, first_index + count
        start = self.open_time(first_index)
        while index < end_index:
            k, j = divmod(index, BLOCK)
            values, u1s, u2s = self._block(k)
            take = min(BLOCK - j, end_index - index)
            prices = [exp(v) for v in values[j:j + take + 1]]
            for i in range(take):
                o, c, u1, u2 = prices[i], prices[i + 1], u1s[j + i], u2s[j + i]
                volume = volume_scale * (0.2 + u1 + u2)
                rows.append((start, start + interval - 1, o, (o if o > c else c) * (1.0 + half_sigma * u1),
                             (c if o > c else o) * (1.0 - half_sigma * u2), c, volume, volume * (o + c) * 0.5))
                start += interval
            index += take
        return rows

    def window_ending_at(self, end_ms: int, count: int) -> list[tuple]:
        """The `count` closed candles that end at or before end_ms, oldest first."""
        last_closed = (end_ms - ANCHOR_MS) // self.interval_ms - 1
        return self.candles(last_closed - count + 1, count)

    def row_format(self) -> str:
        """printf-style format of one row's JSON text for a candle tuple plus its "confirm" text."""
        price = "%.2f" if self._nodes[0] >= math.log(10.0) else "%.6f"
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
        rows = self.rows_json(self.candles(k * BLOCK, BLOCK))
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
        index, end_index = first_index, first_index + count
        while index < end_index:
            k, j = divmod(index, BLOCK)
            take = min(BLOCK - j, end_index - index)
            text, starts = self._block_text(k)
            parts.append(text if take == BLOCK else text[starts[j]:starts[j + take] - 1])
            index += take
        return b",".join(parts)


def row_dict(series: CandleSeries, candle: tuple, confirm: str = "true") -> dict[str, str]:
    """One candle as a row mapping (what a client decodes from the JSON text)."""
    import json
    return json.loads(series.rows_json([candle], confirm)[0])
