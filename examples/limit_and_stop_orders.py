#!/usr/bin/env python3
"""Limit and stop orders: a breakout bracket around the recent range.

    python3 examples/limit_and_stop_orders.py [--days 7] [--end 2024-02-01]

While flat and with nothing pending, the strategy places two orders around the range of the last candles: a
buy stop above the high (a breakout) and a buy limit below the low (a pull-back). When one of them fills it
cancels the other and protects the position with a reduce-only limit order (take-profit) and a reduce-only
stop order (stop-loss). Whichever exit fills first, the other is cancelled and the cycle starts again.
"""

import argparse
import asyncio
import datetime as dt
import logging

from kestrelon import models as m, runtime

log = logging.getLogger("limit_and_stop_orders")

TOPIC = "candles-1m-BTC/USDT-bybit_linear"


class Bracket:
    def __init__(self, lookback=20, quantity=0.01, take_profit=0.003, stop_loss=0.003):
        self.lookback, self.quantity = lookback, quantity
        self.take_profit, self.stop_loss = take_profit, stop_loss
        self.state = "flat"   # flat -> entering -> in position -> flat
        self.entries = set()  # client order ids of the pending entry orders
        self.exits = set()    # client order ids of the pending exit orders

    async def on_candle_closed(self, trader, topic, symbol, data):
        candles = data[topic][-self.lookback:]
        if len(candles) < self.lookback or self.state != "flat":
            return
        self.state = "entering"  # set before awaiting: handlers of other events run meanwhile
        high = max(float(c["high"]) for c in candles)
        low = min(float(c["low"]) for c in candles)
        breakout = m.OrderParams(m.OrderSide.Buy, self.quantity, symbol,
                                 stop=m.StopParams(round(high * 1.001, 1), m.Direction.Up))
        pullback = m.OrderParams(m.OrderSide.Buy, self.quantity, symbol, limit=round(low * 0.999, 1))
        for params in (breakout, pullback):
            response = await trader.order(params)
            self.entries.add(response.client_order_id)

    async def on_order_update(self, trader, update):
        # The simulator reports an order as it is booked and after each fill; act once it is completely filled.
        if update.filled_size <= 0 or update.remain_size > 0:
            return
        order_id, symbol = update.client_order_id, update.symbol
        if order_id in self.entries:  # entered: drop the other entry, protect the position
            self.state = "in position"
            self.entries.discard(order_id)
            await self.cancel_all(trader, self.entries, symbol)
            held = (await trader.position(symbol)).long.quantity
            price = update.price
            take_profit = m.OrderParams(m.OrderSide.Sell, held, symbol,
                                        limit=round(price * (1 + self.take_profit), 1), reduce=True)
            stop_loss = m.OrderParams(m.OrderSide.Sell, held, symbol, reduce=True,
                                      stop=m.StopParams(round(price * (1 - self.stop_loss), 1), m.Direction.Down))
            for params in (take_profit, stop_loss):
                response = await trader.order(params)
                self.exits.add(response.client_order_id)
            log.info("entered %s at %.2f", held, price)
        elif order_id in self.exits:  # exited: drop the other exit
            self.exits.discard(order_id)
            await self.cancel_all(trader, self.exits, symbol)
            self.state = "flat"
            log.info("exited at %.2f", update.price)

    async def cancel_all(self, trader, order_ids, symbol):
        for order_id in list(order_ids):
            try:
                await trader.cancel(order_id, symbol)
            except Exception as error:  # already filled, or removed with its position
                log.debug("%s", error)
        order_ids.clear()

    async def on_init(self, trader):
        pass

    async def on_datasource_interval(self, trader, topic, data):
        pass

    async def on_trade(self, trader, trade):
        pass

    async def on_market_update(self, trader, equity, available_balance):
        pass

    async def on_active_order_interval(self, trader, active_orders):
        pass

    async def on_backtest_complete(self, trader):
        pass


async def main(end, days):
    config = m.RuntimeConfig(m.RuntimeMode.Backtest, m.Exchange.BybitLinear, [], [TOPIC], False, 1,
                             start_time=end - dt.timedelta(days=days), end_time=end, data_count=20,
                             initial_capital=10_000.0)
    rt = await runtime.Runtime.connect(config, Bracket())
    await rt.start()


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--days", type=float, default=7)
    parser.add_argument("--end", type=dt.date.fromisoformat, default=dt.date(2024, 2, 1))
    options = parser.parse_args()
    logging.basicConfig(level=logging.WARNING, format="%(levelname)s %(name)s: %(message)s")
    log.setLevel(logging.INFO)  # this strategy's lines; the system's own progress lines are chatty at INFO
    asyncio.run(main(dt.datetime.combine(options.end, dt.time(), dt.timezone.utc), options.days))
