"""A backtest over a 1-minute and a 5-minute topic of one symbol: every candle reaches the strategy at its close,
so a 5-minute candle comes after the last 1-minute candle it spans, and an order placed from its handler fills at
the market of that moment, not at a close still to come."""

import os
import sys

import pytest
from kestrelon import models as m

from e2e_support import MINUTE_MS, T0_MS, TOPIC, Quiet, ScriptedSeries, backtest_config, read_performance, \
    run_backtest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples"))
import performance_summary  # noqa: E402

TOPIC_5M = TOPIC.replace("-1m-", "-5m-")
# One-minute closes rising by 1 from 100: the first 5-minute candle (00:00-00:04:59) closes at 104, the second at
# 109. The 5-minute series is the 1-minute series aggregated.
MINUTES = [(100 + i, 100 + i, 100 + i, 100 + i) for i in range(10)]
FIVES = [(MINUTES[i][0], max(c[1] for c in MINUTES[i:i + 5]), min(c[2] for c in MINUTES[i:i + 5]),
          MINUTES[i + 4][3]) for i in (0, 5)]


class OnTheFiveMinuteCandle(Quiet):
    def __init__(self):
        self.minutes_seen = []  # per 5-minute call: the one-minute candles seen before it
        self.minutes = 0

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic == TOPIC:
            self.minutes += 1
            return
        self.minutes_seen.append(self.minutes)
        if len(self.minutes_seen) == 1:
            await trader.open(symbol, m.OrderSide.Buy, 1.0)


async def test_a_coarser_candle_arrives_at_its_close_and_its_orders_fill_at_that_moment(stand_ins, run_dir,
                                                                                       monkeypatch):
    minutes, fives = ScriptedSeries(MINUTES), ScriptedSeries(FIVES, interval_ms=5 * MINUTE_MS)
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: fives if "-5m-" in topic else minutes)
    strategy = OnTheFiveMinuteCandle()
    # The 5-minute topic first: at equal closes the shorter interval still goes first.
    await run_backtest(backtest_config(10, topics=(TOPIC_5M, TOPIC)), strategy)

    assert strategy.minutes_seen == [5, 10]
    # Bought at the close of 00:04, the last minute the strategy had seen, stamped with that minute.
    [record] = read_performance(run_dir)
    assert record["trades"] == {"BTC/USDT": [
        {"quantity": 1.0, "side": "Buy", "price": 104.0, "time": str(T0_MS + 4 * MINUTE_MS), "trade_type": "Open"}]}


ETH_TOPIC = TOPIC.replace("BTC", "ETH")


class StandIn(Quiet):
    """BTC bought at 00:00 with a stop-loss at 95; ETH bought at 10 (100), sold at 11 (120, +20), bought again and
    sold at 13 (110, -10)."""

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic == TOPIC_5M:
            return
        i = (int(data[topic][-1]["start"]) - T0_MS) // MINUTE_MS
        if topic == TOPIC and i == 0:
            await trader.open(symbol, m.OrderSide.Buy, 1.0, stop_loss=95.0)
        elif topic == ETH_TOPIC and i in (10, 12):
            await trader.open(symbol, m.OrderSide.Buy, 1.0)
        elif topic == ETH_TOPIC and i in (11, 13):
            await trader.close(m.OrderSide.Buy, 1.0, symbol)


async def test_a_fill_on_a_coarser_candle_standing_in_for_missing_finer_ones_says_when_it_happened(stand_ins, run_dir,
                                                                                                 monkeypatch):
    # BTC's minutes of 00:10 to 00:14 are missing; its 5-minute candle of 00:10 is served and is the only one to reach
    # the stop-loss: the fill happens at that candle's close, 00:15, after ETH's gain of 00:12 and loss of 00:14.
    minutes = ScriptedSeries([(100.0,) * 4] * 20, missing=range(10, 15))
    fives = ScriptedSeries([(100.0,) * 4] * 2 + [(100.0, 100.0, 94.0, 100.0)] + [(100.0,) * 4],
                           interval_ms=5 * MINUTE_MS)
    eth = ScriptedSeries([(100.0,) * 4] * 11 + [(120.0,) * 4] * 2 + [(110.0,) * 4] * 7)
    monkeypatch.setattr(stand_ins.market_data, "series",
                        lambda topic: eth if "ETH" in topic else fives if "-5m-" in topic else minutes)
    await run_backtest(backtest_config(20, topics=(TOPIC, TOPIC_5M, ETH_TOPIC)), StandIn())

    [record] = read_performance(run_dir)
    entry, stop = record["trades"]["BTC/USDT"]
    assert "filled_at" not in entry  # at its minute's close: its "time" plus a minute
    assert (stop["price"], stop["time"], stop["filled_at"]) == (95.0, str(T0_MS + 10 * MINUTE_MS),
                                                                  str(T0_MS + 15 * MINUTE_MS))
    # In the order the fills happened: +20, -10, -5 from the peak of 1020; placed at 00:11 the BTC loss would come
    # first and the largest fall be 10.
    assert performance_summary.summarize(record)["max_drawdown"] == pytest.approx(15.0)


# --- a coarser candle of which some minutes are missing ------------------------------------------------------------

FLAT = (1980.0,) * 4
# The second 5-minute candle (00:05) shows its unseen minutes (00:08 and 00:09, or all five) trading down to 1974.8
# and up to 1986.2; the minutes the series has stay at 1980.
FIVES_WITH_UNSEEN = [FLAT, (1980.0, 1986.2, 1974.8, 1980.0), FLAT]


async def open_long_with_stop_loss(trader, symbol):
    await trader.open(symbol, m.OrderSide.Buy, 1.0, stop_loss=1976.8)


async def open_short_with_take_profit(trader, symbol):
    await trader.open(symbol, m.OrderSide.Sell, 1.0, take_profit=1975.8)


async def buy_limit(trader, symbol):
    await trader.open(symbol, m.OrderSide.Buy, 1.0, limit=1975.8)


async def sell_limit(trader, symbol):
    await trader.open(symbol, m.OrderSide.Sell, 1.0, limit=1985.5)


async def sell_stop(trader, symbol):
    await trader.order(m.OrderParams(m.OrderSide.Sell, 1.0, symbol, stop=m.StopParams(1975.8, m.Direction.Down)))


# What each places at 00:01 (from the first minute's handler), and the fill its unseen minutes bring: side, price.
RESTING = {
    "a long's stop-loss": (open_long_with_stop_loss, ("Sell", 1976.8)),
    "a short's take-profit": (open_short_with_take_profit, ("Buy", 1975.8)),
    "a buy limit": (buy_limit, ("Buy", 1975.8)),
    "a sell limit": (sell_limit, ("Sell", 1985.5)),
    "a sell stop-market": (sell_stop, ("Sell", 1975.8)),
}


class PlacesAtTheFirstMinute(Quiet):
    def __init__(self, place):
        self.place, self.placed = place, False

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic == TOPIC and not self.placed:
            self.placed = True
            await self.place(trader, symbol)


@pytest.mark.parametrize("hedge_mode", [False, True], ids=["one-way", "hedge"])
@pytest.mark.parametrize("missing, stamp", [((8, 9), 7), (range(5, 10), 5)], ids=["two minutes missing", "all five"])
@pytest.mark.parametrize("case", RESTING)
async def test_the_unseen_part_of_a_coarser_candle_acts_on_the_orders_resting_from_before_it(
        stand_ins, run_dir, monkeypatch, case, missing, stamp, hedge_mode):
    minutes = ScriptedSeries([FLAT] * 15, flat=1980.0, missing=missing)
    fives = ScriptedSeries(FIVES_WITH_UNSEEN, flat=1980.0, interval_ms=5 * MINUTE_MS)
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: fives if "-5m-" in topic else minutes)
    place, (side, price) = RESTING[case]
    await run_backtest(backtest_config(15, topics=(TOPIC, TOPIC_5M), hedge_mode=hedge_mode),
                       PlacesAtTheFirstMinute(place))

    [record] = read_performance(run_dir)
    fills = [trade for trade in record["trades"]["BTC/USDT"] if trade["price"] == price]
    # At the 5-minute candle's close, 00:10, stamped with the symbol's latest candle: the minute of 00:07 when the
    # series has it, else the 5-minute candle itself (its minutes all missing).
    assert [(t["side"], t["time"], t.get("filled_at")) for t in fills] == [
        (side, str(T0_MS + stamp * MINUTE_MS), str(T0_MS + 10 * MINUTE_MS))], record["trades"]


# The minute of 00:05 (volume 100) reaches 1979.5 and 1980.5; its 5-minute candle (5000) shows the unseen minutes
# (00:08 and 00:09) trading beyond it, down to 1974.8 and up to 1986.2.
PART_FILLED = {
    "a buy limit": (lambda trader, symbol: trader.open(symbol, m.OrderSide.Buy, 300.0, limit=1979.5), "Buy", 1979.5),
    "a sell limit": (lambda trader, symbol: trader.open(symbol, m.OrderSide.Sell, 300.0, limit=1980.5), "Sell",
                     1980.5),
    "a long's take-profit": (lambda trader, symbol: trader.open(symbol, m.OrderSide.Buy, 300.0, take_profit=1980.5),
                             "Sell", 1980.5),
    "a short's take-profit": (lambda trader, symbol: trader.open(symbol, m.OrderSide.Sell, 300.0, take_profit=1979.5),
                              "Buy", 1979.5),
}


@pytest.mark.parametrize("hedge_mode", [False, True], ids=["one-way", "hedge"])
@pytest.mark.parametrize("case", PART_FILLED)
async def test_the_unseen_part_of_a_coarser_candle_fills_the_rest_of_what_a_seen_minute_filled_in_part(
        stand_ins, run_dir, monkeypatch, case, hedge_mode):
    script = [FLAT] * 5 + [(1980.0, 1980.5, 1979.5, 1980.0)] + [FLAT] * 9
    minutes = ScriptedSeries(script, flat=1980.0, missing=(8, 9), volumes={5: 100.0})
    fives = ScriptedSeries(FIVES_WITH_UNSEEN, flat=1980.0, interval_ms=5 * MINUTE_MS, volumes={1: 5000.0})
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: fives if "-5m-" in topic else minutes)
    place, side, price = PART_FILLED[case]
    await run_backtest(backtest_config(15, topics=(TOPIC, TOPIC_5M), hedge_mode=hedge_mode),
                       PlacesAtTheFirstMinute(place))

    [record] = read_performance(run_dir)
    fills = [trade for trade in record["trades"]["BTC/USDT"] if trade["price"] == price]
    # 100 on the minute of 00:05, at the limit; the other 200 at the 5-minute candle's close, 00:10, at the limit too,
    # stamped with the minute of 00:07.
    assert [(t["side"], t["quantity"], t["time"], t.get("filled_at")) for t in fills] == [
        (side, 100.0, str(T0_MS + 5 * MINUTE_MS), None),
        (side, 200.0, str(T0_MS + 7 * MINUTE_MS), str(T0_MS + 10 * MINUTE_MS))], record["trades"]
