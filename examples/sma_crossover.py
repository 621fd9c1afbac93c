#!/usr/bin/env python3
"""Simple-moving-average crossover: market orders with a take-profit and a stop-loss.

    python3 examples/sma_crossover.py [--days 30] [--end 2024-02-01]

When the fast average crosses above the slow one the strategy buys, when it crosses below it sells; each entry
is a market order with a take-profit and a stop-loss, and a position held the other way is closed first. At the
end the backtest writes "performance.json" (its trades) into the working directory; see
examples/performance_summary.py to read it.
"""

import argparse
import asyncio
import datetime as dt
import logging

from kestrelon import models as m, runtime

log = logging.getLogger("sma_crossover")

TOPIC = "candles-1m-BTC/USDT-bybit_linear"


def sma(values, length):
    return sum(values[-length:]) / length


class SmaCrossover:
    def __init__(self, fast=10, slow=30, quantity=0.01, take_profit=0.004, stop_loss=0.002):
        self.fast, self.slow, self.quantity = fast, slow, quantity
        self.take_profit, self.stop_loss = take_profit, stop_loss  # fractions of the entry price
        self.previous = None  # sign of (fast - slow) on the last candle

    async def on_init(self, trader):
        pass

    async def on_candle_closed(self, trader, topic, symbol, data):
        closes = [float(candle["close"]) for candle in data[topic]]
        if len(closes) < self.slow + 1:
            return  # not enough history yet
        fast, slow = sma(closes, self.fast), sma(closes, self.slow)
        current = fast > slow
        crossed = self.previous is not None and current != self.previous
        self.previous = current
        if not crossed:
            return

        side = m.OrderSide.Buy if current else m.OrderSide.Sell
        position = await trader.position(symbol)
        held_against = position.short if side == m.OrderSide.Buy else position.long
        held_with = position.long if side == m.OrderSide.Buy else position.short
        if held_against.quantity > 0:
            opposite = m.OrderSide.Sell if side == m.OrderSide.Buy else m.OrderSide.Buy
            await trader.close(opposite, held_against.quantity, symbol)
        if held_with.quantity > 0:
            return  # already positioned this way

        price = closes[-1]
        direction = 1 if side == m.OrderSide.Buy else -1
        await trader.open(symbol, side, self.quantity,
                          take_profit=round(price * (1 + direction * self.take_profit), 1),
                          stop_loss=round(price * (1 - direction * self.stop_loss), 1))
        log.info("%s %s at about %.2f (fast %.2f, slow %.2f)", side, self.quantity, price, fast, slow)

    async def on_datasource_interval(self, trader, topic, data):
        pass

    async def on_order_update(self, trader, update):
        pass

    async def on_trade(self, trader, trade):
        pass

    async def on_market_update(self, trader, equity, available_balance):
        pass

    async def on_active_order_interval(self, trader, active_orders):
        pass

    async def on_backtest_complete(self, trader):
        pass


def make_config(end, days, initial_capital=10_000.0, data_count=31):
    return m.RuntimeConfig(
        mode=m.RuntimeMode.Backtest,
        exchange=m.Exchange.BybitLinear,
        datasource_topics=[],
        candle_topics=[TOPIC],
        hedge_mode=False,
        active_order_interval=1,
        start_time=end - dt.timedelta(days=days),
        end_time=end,
        data_count=data_count,
        initial_capital=initial_capital,
    )


async def run(config, strategy):
    rt = await runtime.Runtime.connect(config, strategy)
    await rt.start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--days", type=float, default=30)
    parser.add_argument("--end", type=dt.date.fromisoformat, default=dt.date(2024, 2, 1))
    options = parser.parse_args()
    end = dt.datetime.combine(options.end, dt.time(), dt.timezone.utc)
    logging.basicConfig(level=logging.WARNING, format="%(levelname)s %(name)s: %(message)s")
    log.setLevel(logging.INFO)  # this strategy's lines; the system's own progress lines are chatty at INFO
    asyncio.run(run(make_config(end, options.days), SmaCrossover()))


if __name__ == "__main__":
    main()
