"""Backtests over series as real markets give them: a series with missing candles replays only the candles of the
span, and stops fire when the market gaps through them, filling at the open of the candle that opened beyond them."""

import datetime as dt
import logging

from kestrelon import models as m

from e2e_support import KEY, MINUTE_MS, T0, T0_MS, Quiet, backtest_config, candle_index, read_performance, \
    run_backtest

FLAT = (100, 100, 100, 100)


def at(i):
    return str(T0_MS + i * MINUTE_MS)


async def test_a_series_missing_candles_replays_the_span_only_and_in_order(stand_ins, scripted_market, run_dir,
                                                                           caplog):
    # Ten minutes from T0 with minutes 3 to 5 missing (a pause): the ten candles counted back from the end reach
    # three minutes before the start.
    scripted_market([FLAT] * 10, missing={3, 4, 5})
    requests_before = len(stand_ins.market_data.stats.history_requests)

    class Recorder(Quiet):
        windows = []

        async def on_candle_closed(self, trader, topic, symbol, data):
            self.windows.append([(int(row["start"]) - T0_MS) // MINUTE_MS for row in data[KEY]])
            if len(self.windows) == 1:
                await trader.open(symbol, m.OrderSide.Buy, 1.0)

    strategy = Recorder()
    # Ten and a half minutes: the span is asked for whole, eleven candles.
    config = backtest_config(10, end_time=T0 + dt.timedelta(minutes=10, seconds=30))
    with caplog.at_level(logging.INFO, logger="kestrelon"):
        await run_backtest(config, strategy)

    candle_requests = [r["query"] for r in stand_ins.market_data.stats.history_requests[requests_before:]
                       if r["path"] == "/historical_candles_normalized"]
    assert [int(q["count"]) for q in candle_requests] == [5, 11]  # the warm-up, then the span
    # Every window follows the warm-up (the five minutes before T0) in order, each candle once.
    assert [window[-1] for window in strategy.windows] == [0, 1, 2, 6, 7, 8, 9]
    assert strategy.windows[0] == [-4, -3, -2, -1, 0]
    assert all(window == sorted(set(window)) for window in strategy.windows)
    assert strategy.windows[3] == [-1, 0, 1, 2, 6]
    [record] = read_performance(run_dir)
    assert record["trades"]["BTC/USDT"] == [
        {"quantity": 1.0, "side": "Buy", "price": 100.0, "time": at(0), "trade_type": "Open"}]
    assert any(message.startswith('[Runtime] Dropped 4 candles of "candles-1m-BTC/USDT-bybit_linear|Normalized" '
                                  "that start before the start of the backtest") for message in caplog.messages)
    assert not [message for message in caplog.messages if "has no candle" in message]  # it has some
    # The gap is said: of the ten candles that close in the span, seven came.
    assert ("[Runtime] candles-1m-BTC/USDT-bybit_linear has 7 of the 10 candles from 2024-03-01T00:00:00Z to before "
            "2024-03-01T00:10:30Z (they run from 2024-03-01T00:00:00Z to before 2024-03-01T00:10:00Z; 1 stretch is "
            "missing, from 2024-03-01T00:03:00Z to before 2024-03-01T00:06:00Z): the backtest replays only those") in [r.getMessage() for r in caplog.records if r.levelno == logging.WARNING]


async def test_a_span_without_candles_is_said_at_warning(stand_ins, scripted_market, run_dir, caplog):
    # A closure over the whole span: the series answers only candles from before the start.
    scripted_market([FLAT] * 10, missing=set(range(10)))
    strategy = Quiet()
    with caplog.at_level(logging.INFO, logger="kestrelon"):
        await run_backtest(backtest_config(10), strategy)
    warnings = [r.getMessage() for r in caplog.records if r.levelno == logging.WARNING]
    assert ("[Runtime] candles-1m-BTC/USDT-bybit_linear has no candle from 2024-03-01T00:00:00Z to before "
            "2024-03-01T00:10:00Z: the backtest replays none of it") in warnings
    [record] = read_performance(run_dir)
    assert record["trades"] == {} or record["trades"] == {"BTC/USDT": []}


# (open, high, low, close) per minute from T0; the strategy acts on the candles marked "act".
GAPS = [
    FLAT,                        # 0
    (100, 100.5, 100, 100.5),    # 1  act: market buy 1 at 100.5, stop-loss 1% below at 99.495
    (98.3, 98.7, 95.7, 98),      # 2  opens below the stop and trades wholly under it: sell at the open, 98.3
    FLAT,                        # 3  act: market sell 1 at 100, stop-loss at 101
    (102.5, 103, 102, 102.5),    # 4  opens above the stop: buy at 102.5
    FLAT,                        # 5  act: a buy stop-market entry at 101
    (101.8, 102.2, 101.5, 102),  # 6  opens above its trigger: buy at 101.8
    FLAT,                        # 7  act: close the long; a sell stop-market entry at 99
    (100, 100.5, 98.5, 99),      # 8  reaches the trigger inside its range: sell at 99
    FLAT,                        # 9  act: close the short
    FLAT,                        # 10
]


class Gapping(Quiet):
    async def on_candle_closed(self, trader, topic, symbol, data):
        i = candle_index(data)
        if i == 1:
            price = await trader.get_current_price(symbol)
            await trader.open(symbol, m.OrderSide.Buy, 1.0, stop_loss=round(price * 0.99, 4))
        elif i == 3:
            await trader.open(symbol, m.OrderSide.Sell, 1.0, stop_loss=101.0)
        elif i == 5:
            await trader.order(m.OrderParams(m.OrderSide.Buy, 1.0, symbol, stop=m.StopParams(101.0, m.Direction.Up)))
        elif i == 7:
            await trader.close(m.OrderSide.Buy, 1.0, symbol)
            await trader.order(m.OrderParams(m.OrderSide.Sell, 1.0, symbol,
                                             stop=m.StopParams(99.0, m.Direction.Down)))
        elif i == 9:
            await trader.close(m.OrderSide.Sell, 1.0, symbol)


async def test_stops_fire_when_the_market_gaps_through_them(stand_ins, scripted_market, run_dir):
    scripted_market(GAPS)
    await run_backtest(backtest_config(len(GAPS)), Gapping())

    opens, closes = {"trade_type": "Open"}, {"trade_type": "Close"}
    [record] = read_performance(run_dir)
    assert record["trades"]["BTC/USDT"] == [
        {"quantity": 1.0, "side": "Buy", "price": 100.5, "time": at(1), **opens},
        {"quantity": 1.0, "side": "Sell", "price": 98.3, "time": at(2), **closes},    # the long's stop-loss
        {"quantity": 1.0, "side": "Sell", "price": 100.0, "time": at(3), **opens},
        {"quantity": 1.0, "side": "Buy", "price": 102.5, "time": at(4), **closes},    # the short's stop-loss
        {"quantity": 1.0, "side": "Buy", "price": 101.8, "time": at(6), **opens},     # the buy stop entry
        {"quantity": 1.0, "side": "Sell", "price": 100.0, "time": at(7), **closes},
        {"quantity": 1.0, "side": "Sell", "price": 99.0, "time": at(8), **opens},     # a stop inside the range
        {"quantity": 1.0, "side": "Buy", "price": 100.0, "time": at(9), **closes},
    ]
