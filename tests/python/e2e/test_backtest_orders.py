"""A backtest over scripted candles with market, limit and stop orders, take-profit and stop-loss, whose
"performance.json", trades and balance are checked against figures worked out by hand."""

import os
import sys

import pytest
from kestrelon import models as m

from e2e_support import KEY, MINUTE_MS, T0_MS, Quiet, backtest_config, candle_index, read_performance, \
    run_backtest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples"))
import performance_summary  # noqa: E402

# (open, high, low, close) per minute from T0. The strategy acts on the candles marked "act"; the others are
# built to trigger, or to stay clear of, the orders standing at that moment.
SCRIPT = [
    (100, 101, 99, 100),    # 0
    (100, 101, 99, 100),    # 1
    (100, 101, 99, 100),    # 2  act: market buy 1 at 100, take-profit 110, stop-loss 90
    (100, 105, 95, 102),    # 3  neither reached
    (102, 105, 95, 104),    # 4
    (104, 111, 104, 108),   # 5  take-profit: sell 1 at 110 (its stop-loss goes with it)
    (100, 101, 99, 100),    # 6  act: limit buy 2 at 95
    (100, 101, 94, 98),     # 7  limit fills: buy 2 at 95
    (98, 99, 97, 98),       # 8  act: reduce-only stop-market sell 2 at 92 (not within this candle)
    (97, 97, 91, 93),       # 9  stop triggers: sell 2 at 92
    (100, 101, 99, 100),    # 10 act: market sell 1 at 100, take-profit 90, stop-loss 105
    (100, 106, 99, 104),    # 11 stop-loss: buy 1 at 105 (the take-profit goes with it)
    (95, 96, 89, 95),       # 12 act: limit buy 1 at 80 (a take-profit at 90 would have filled here)
    (95, 96, 94, 95),       # 13 act: cancel the limit buy
    (85, 86, 79, 85),       # 14 would have filled the cancelled limit buy
    (100, 101, 99, 100),    # 15 act: read the balance and the position
]


class Scripted(Quiet):
    def __init__(self):
        self.trades, self.seen = [], {}
        self.cancelled_id = None
        self.updates = []  # (client order id, status, the candle whose handler ran last)
        self.candle = None

    async def on_candle_closed(self, trader, topic, symbol, data):
        assert (topic, symbol.base, symbol.quote) == (KEY, "BTC", "USDT")
        i = self.candle = candle_index(data)
        if i == 2:
            await trader.open(symbol, m.OrderSide.Buy, 1.0, take_profit=110.0, stop_loss=90.0)
        elif i == 6:
            await trader.order(m.OrderParams(m.OrderSide.Buy, 2.0, symbol, limit=95.0))
        elif i == 8:
            self.seen["position_8"] = await trader.position(symbol)
            await trader.order(m.OrderParams(m.OrderSide.Sell, 2.0, symbol, reduce=True,
                                             stop=m.StopParams(92.0, m.Direction.Down)))
        elif i == 10:
            await trader.open(symbol, m.OrderSide.Sell, 1.0, take_profit=90.0, stop_loss=105.0)
        elif i == 12:
            response = await trader.order(m.OrderParams(m.OrderSide.Buy, 1.0, symbol, limit=80.0))
            self.cancelled_id = response.client_order_id
        elif i == 13:
            self.seen["cancel"] = await trader.cancel(self.cancelled_id, symbol)
        elif i == 15:
            self.seen["balance"] = await trader.get_current_available_balance(symbol)
            self.seen["position"] = await trader.position(symbol)
            self.seen["price"] = await trader.get_current_price(symbol)

    async def on_trade(self, trader, trade):
        self.trades.append((trade.side, trade.quantity, trade.entry_price))

    async def on_order_update(self, trader, update):
        self.updates.append((update.client_order_id, update.status, self.candle))


def at(i):
    return str(T0_MS + i * MINUTE_MS)


async def test_orders_of_every_kind_give_the_hand_computed_performance(stand_ins, scripted_market, run_dir):
    scripted_market(SCRIPT)
    strategy = Scripted()
    await run_backtest(backtest_config(len(SCRIPT)), strategy)

    opens, closes = {"trade_type": "Open"}, {"trade_type": "Close"}
    expected_trades = [
        {"quantity": 1.0, "side": "Buy", "price": 100.0, "time": at(2), **opens},    # market entry
        {"quantity": 1.0, "side": "Sell", "price": 110.0, "time": at(5), **closes},  # take-profit: +10
        {"quantity": 2.0, "side": "Buy", "price": 95.0, "time": at(7), **opens},     # limit entry
        {"quantity": 2.0, "side": "Sell", "price": 92.0, "time": at(9), **closes},   # stop exit: -6
        {"quantity": 1.0, "side": "Sell", "price": 100.0, "time": at(10), **opens},  # market short
        {"quantity": 1.0, "side": "Buy", "price": 105.0, "time": at(11), **closes},  # stop-loss: -5
    ]
    [record] = read_performance(run_dir)
    assert record["id"] == "default_permutation" and record["params"] is None
    assert record["initial_capital"] == 1000.0
    assert (record["start_time"], record["end_time"]) == (at(0), at(len(SCRIPT)))
    assert record["intervals"] == {"BTC/USDT": ["OneMinute"]}
    assert record["trades"] == {"BTC/USDT": expected_trades}

    # The handlers saw the same fills, and the account matches: 1000 + 10 - 6 - 5, flat, no order reserving.
    assert strategy.trades == [(m.OrderSide.Buy if t["side"] == "Buy" else m.OrderSide.Sell, t["quantity"],
                                t["price"]) for t in expected_trades]
    assert strategy.seen["balance"] == 999.0
    assert strategy.seen["price"] == 100.0
    long, short = strategy.seen["position"].long, strategy.seen["position"].short
    assert (long.quantity, short.quantity) == (0.0, 0.0)
    assert (strategy.seen["position_8"].long.quantity, strategy.seen["position_8"].long.avg_price) == (2.0, 95.0)
    assert strategy.seen["cancel"].client_order_id == strategy.cancelled_id  # and candle 14 filled nothing
    # The cancel is announced before the next candle's handler; so is each exit its sibling's fill ended.
    cancelled = [(when, status) for order_id, status, when in strategy.updates if order_id == strategy.cancelled_id]
    assert cancelled[-1] == (13, m.OrderStatus.Cancelled)
    ended = [when for _, status, when in strategy.updates if status == m.OrderStatus.Cancelled]
    assert ended == [4, 10, 13]  # the stop-losses of the entries of candles 2 and 10, the limit buy

    # The example summary reads the same figures out of the file: realised 1000 -> 1010 -> 1004 -> 999.
    summary = performance_summary.summarize(record)
    assert (summary["fills"], summary["closing_trades"], summary["winning_trades"]) == (6, 3, 1)
    assert (summary["realised_pnl"], summary["max_drawdown"], summary["final_balance"]) == (-1.0, 11.0, 999.0)
    assert summary["open_positions"] == {}


# A long whose exits a later candle both reaches (low 89 under the stop-loss, high 111 over the take-profit): the
# stop-loss fills at 90 and the take-profit is cancelled, in either position mode.
BOTH_EXITS = [
    (100, 101, 99, 100),    # 0
    (100, 101, 99, 100),    # 1  act: market buy 1 at 100, take-profit 110, stop-loss 90
    (100, 111, 89, 100),    # 2  reaches both exits
    (100, 101, 99, 100),    # 3  act: read the balance
]


class BothExits(Quiet):
    def __init__(self):
        self.trades, self.updates, self.balance = [], [], None

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = candle_index(data)
        if i == 1:
            await trader.open(symbol, m.OrderSide.Buy, 1.0, take_profit=110.0, stop_loss=90.0)
        elif i == 3:
            self.balance = await trader.get_current_available_balance(symbol)

    async def on_trade(self, trader, trade):
        self.trades.append((trade.side, trade.entry_price))

    async def on_order_update(self, trader, update):
        self.updates.append((update.order_type, update.status))


@pytest.mark.parametrize("hedge_mode", [False, True], ids=["one-way", "hedge"])
async def test_a_candle_reaching_both_exits_fills_the_stop_loss_and_cancels_the_take_profit(
        stand_ins, scripted_market, run_dir, hedge_mode):
    scripted_market(BOTH_EXITS)
    strategy = BothExits()
    await run_backtest(backtest_config(len(BOTH_EXITS), hedge_mode=hedge_mode), strategy)
    assert strategy.trades == [(m.OrderSide.Buy, 100.0), (m.OrderSide.Sell, 90.0)], \
        "a candle reaching both exits must fill the stop-loss, not the take-profit"
    # The take-profit, the one limit order of the run, ends cancelled.
    take_profit = [status for kind, status in strategy.updates if kind == m.OrderType.Limit]
    assert take_profit[-1] == m.OrderStatus.Cancelled, "the take-profit is cancelled when the stop-loss fills"
    assert strategy.balance == 990.0


# A sell stop whose trigger is the price when it is placed: its Direction decides which way the market reaches it.
AT_THE_PRICE = [
    (1720, 1720, 1720, 1720),  # 0  act: a sell stop at 1720 (Down), or a buy stop at 1720 (Up)
    (1721, 1722, 1720.5, 1721),  # 1  a rise: the Down stop waits; the Up one fires at the open, above 1720
    (1720, 1721, 1718, 1719),  # 2  a fall through 1720: the Down stop sells at 1720
]


class StopAtThePrice(Quiet):
    def __init__(self, side, direction):
        self.side, self.direction, self.trades = side, direction, []

    async def on_candle_closed(self, trader, topic, symbol, data):
        if candle_index(data) == 0:
            await trader.order(m.OrderParams(self.side, 1.0, symbol, stop=m.StopParams(1720.0, self.direction)))

    async def on_trade(self, trader, trade):
        self.trades.append((trade.side, trade.entry_price, trade.entry_time))


@pytest.mark.parametrize("side, direction, fill", [
    (m.OrderSide.Sell, m.Direction.Down, (m.OrderSide.Sell, 1720.0, 2)),  # not fired by the rise of minute 1
    (m.OrderSide.Buy, m.Direction.Up, (m.OrderSide.Buy, 1721.0, 1)),  # fired by it, at its open
], ids=["Down", "Up"])
async def test_a_stop_at_the_current_price_goes_the_way_its_direction_names(stand_ins, scripted_market, run_dir,
                                                                            side, direction, fill):
    scripted_market(AT_THE_PRICE, flat=1720.0)
    strategy = StopAtThePrice(side, direction)
    await run_backtest(backtest_config(len(AT_THE_PRICE)), strategy)
    [(traded_side, price, time)] = strategy.trades
    assert (traded_side, price) == fill[:2]
    assert int(time.timestamp() * 1000) == T0_MS + fill[2] * MINUTE_MS
