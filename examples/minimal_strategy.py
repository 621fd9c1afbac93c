#!/usr/bin/env python3
"""The smallest useful strategy: it logs every closed candle of a one-day backtest and places no order.

    python3 examples/minimal_strategy.py

A strategy is any object with these async handlers; kestrelon calls them with a `StrategyTrader` (the
strategy's handle on the run) first. `on_candle_closed` gets the topic, the symbol and, per topic, the latest
`data_count` candles, oldest first, each a dict of texts ("start", "open", "high", "low", "close", "volume").
"""

import asyncio
import datetime as dt
import logging

from kestrelon import models as m, runtime

log = logging.getLogger("minimal_strategy")


class MinimalStrategy:
    async def on_init(self, trader):
        log.info("backtest of %s starts", trader.config.candle_topics)

    async def on_candle_closed(self, trader, topic, symbol, data):
        candle = data[topic][-1]
        log.info("%s/%s closed at %s (start %s)", symbol.base, symbol.quote, candle["close"], candle["start"])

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
        log.info("backtest complete")


async def main():
    utc = dt.timezone.utc
    config = m.RuntimeConfig(
        mode=m.RuntimeMode.Backtest,
        exchange=m.Exchange.BybitLinear,
        datasource_topics=[],
        candle_topics=["candles-1m-BTC/USDT-bybit_linear"],
        hedge_mode=False,
        active_order_interval=1,
        start_time=dt.datetime(2024, 1, 1, tzinfo=utc),
        end_time=dt.datetime(2024, 1, 2, tzinfo=utc),
        data_count=10,
        initial_capital=10_000.0,
    )
    rt = await runtime.Runtime.connect(config, MinimalStrategy())
    await rt.start()


if __name__ == "__main__":
    logging.basicConfig(level=logging.WARNING, format="%(levelname)s %(name)s: %(message)s")
    log.setLevel(logging.INFO)  # this strategy's lines; the system's own progress lines are chatty at INFO
    asyncio.run(main())
