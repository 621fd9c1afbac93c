"""A backtest over a 1-minute and a 5-minute topic of one symbol: every candle reaches the strategy at its close,
so a 5-minute candle comes after the last 1-minute candle it spans, and an order placed from its handler fills at
the market of that moment, not at a close still to come."""

from kestrelon import models as m

from e2e_support import MINUTE_MS, T0_MS, TOPIC, Quiet, ScriptedSeries, backtest_config, read_performance, \
    run_backtest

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
