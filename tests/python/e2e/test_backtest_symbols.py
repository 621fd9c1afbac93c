"""A backtest over BTC/USDT and ETH/USDT minutes, as a Python strategy sees it: an ETH order placed from BTC's
handler acts in the market of that moment (ETH's minute that closed with BTC's included), and a price is what is
known at that moment: none yet in `on_init`, where asking raises and names the symbol."""

from kestrelon import models as m

from e2e_support import MINUTE_MS, T0_MS, TOPIC, Quiet, ScriptedSeries, backtest_config, candle_index, \
    read_performance, run_backtest

ETH = m.Symbol("ETH", "USDT")
ETH_TOPIC = TOPIC.replace("BTC", "ETH")
# ETH's minute 1 ranges from 45 to 52 and closes at 51; minute 2 never comes back down to 45.
ETH_MINUTES = [(50, 50, 50, 50), (50, 52, 45, 51), (51, 53, 49, 52), (52, 54, 51.5, 53)]


class BuysEthFromBtcsHandler(Quiet):
    def __init__(self):
        self.seen = {}

    async def on_init(self, trader):
        try:
            await trader.get_current_price(ETH)
        except Exception as error:
            self.seen["on_init"] = str(error)

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic != TOPIC or candle_index(data) != 1:
            return
        self.seen["price"] = await trader.get_current_price(ETH)
        await trader.order(m.OrderParams(m.OrderSide.Buy, 1.0, ETH, limit=45.0))
        await trader.open(ETH, m.OrderSide.Buy, 1.0)


async def test_an_order_from_another_symbols_handler_acts_in_the_market_of_that_moment(stand_ins, run_dir,
                                                                                      monkeypatch):
    btc, eth = ScriptedSeries([]), ScriptedSeries(ETH_MINUTES)
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: eth if "ETH" in topic else btc)
    strategy = BuysEthFromBtcsHandler()
    await run_backtest(backtest_config(4, topics=(TOPIC, ETH_TOPIC)), strategy)

    assert strategy.seen == {
        "on_init": "Failed getting current price: No price of ETH/USDT is known yet: none of its candles has closed",
        "price": 51.0}
    # Bought at ETH's close of minute 1, which had closed when BTC's minute 1 did; the limit at that minute's low
    # never fills: that minute was past when it was placed.
    [record] = read_performance(run_dir)
    assert record["trades"]["ETH/USDT"] == [
        {"quantity": 1.0, "side": "Buy", "price": 51.0, "time": str(T0_MS + MINUTE_MS), "trade_type": "Open"}]


class AsksForEthOnEveryCandle(Quiet):
    def __init__(self):
        self.prices, self.refusals = [], []

    async def on_candle_closed(self, trader, topic, symbol, data):
        if topic != TOPIC:
            return
        try:
            self.prices.append(await trader.get_current_price(ETH))
        except Exception as error:
            self.prices.append(str(error))
        try:
            await trader.open(ETH, m.OrderSide.Buy, 1.0)
        except Exception as error:
            self.refusals.append(str(error))


async def test_a_symbol_without_a_price_yet_is_said_once_and_its_refusal_fits_the_replay(stand_ins, run_dir,
                                                                                        monkeypatch, caplog):
    """No warm-up (data_count 0) and ETH's series begins at minute 3: asking on every BTC candle before then raises
    each time, logged once at INFO; an order is refused saying from where on ETH's orders are taken."""
    import logging

    btc, eth = ScriptedSeries([]), ScriptedSeries([], missing=range(3))
    monkeypatch.setattr(stand_ins.market_data, "series", lambda topic: eth if "ETH" in topic else btc)
    strategy = AsksForEthOnEveryCandle()
    with caplog.at_level(logging.INFO, logger="kestrelon"):
        await run_backtest(backtest_config(6, topics=(TOPIC, ETH_TOPIC), data_count=0), strategy)
    unknown = "No price of ETH/USDT is known yet: none of its candles has closed"
    assert strategy.prices == [f"Failed getting current price: {unknown}"] * 3 + [100.0] * 3
    # Said once, at INFO as an order's refusal is: the strategy is told by the exception, which it may expect.
    assert [(r.levelname, r.getMessage()) for r in caplog.records if r.getMessage() == unknown] == [("INFO", unknown)]
    assert strategy.refusals == ["Failed strategy order: No last price available for ETH/USDT: none of its candles "
                                 "has been replayed yet, and the run has no warm-up candle of it (data_count 0, or a "
                                 "series that begins later); orders are taken from the close of its first candle on"] * 3
