"""Backtests on an inverse and on a spot market, as their traders meet them: an inverse account counts its balance
and profit in the coin, by the inverse formula, and its records and the example summary say so; a spot account sells
only what it holds and has no hedge mode; a candle topic of another market than the run's, and symbols that settle in
two coins, are refused at connect."""

import asyncio
import datetime as dt
import os
import sys

import pytest
from kestrelon import models as m
from kestrelon import runtime

from e2e_support import MINUTE_MS, T0, T0_MS, Quiet, read_performance, run_backtest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "examples"))
import performance_summary  # noqa: E402

INVERSE = "candles-1m-BTC/USD-bybit_inverse"
SPOT = "candles-1m-BTC/USDT-bybit_spot"


def config(exchange, topic, minutes, capital, hedge_mode=False):
    return m.RuntimeConfig(m.RuntimeMode.Backtest, exchange, [], [topic], hedge_mode, 1, start_time=T0,
                           end_time=T0 + dt.timedelta(minutes=minutes), data_count=5, initial_capital=capital)


def two_topics(exchange, first, second):
    return m.RuntimeConfig(m.RuntimeMode.Backtest, exchange, [], [first, second], False, 1, start_time=T0,
                           end_time=T0 + dt.timedelta(minutes=5), data_count=5, initial_capital=1.0)


def index_of(data, topic):
    return (int(data[topic][-1]["start"]) - T0_MS) // MINUTE_MS


class InverseRoundTrip(Quiet):
    """Buys 1,000 USD contracts at 20,000 and sells them at 25,000, reading the balance after each."""

    def __init__(self):
        self.balances = {}

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = index_of(data, INVERSE)
        if i == 1:
            await trader.order(m.OrderParams(m.OrderSide.Buy, 1000.0, symbol))
        elif i == 2:
            self.balances["held"] = await trader.get_current_available_balance(symbol)
            self.position = await trader.position(symbol)
        elif i == 3:
            await trader.close(m.OrderSide.Buy, 1000.0, symbol)
            self.balances["closed"] = await trader.get_current_available_balance(symbol)


async def test_an_inverse_backtest_counts_in_the_settlement_coin(stand_ins, scripted_market, run_dir):
    scripted_market([(20000, 20010, 19990, 20000)] * 3 + [(25000, 25010, 24990, 25000)] * 2, flat=20000.0)
    strategy = InverseRoundTrip()
    await run_backtest(config(m.Exchange.BybitInverse, INVERSE, 5, 1.0), strategy)

    assert strategy.balances["held"] == pytest.approx(0.95, abs=1e-12)  # 1 BTC less 1,000 / 20,000
    assert strategy.balances["closed"] == pytest.approx(1.01, abs=1e-12)  # 1,000 x (1/20,000 - 1/25,000) earned
    assert (strategy.position.long.quantity, strategy.position.long.avg_price) == (1000.0, 20000.0)
    [record] = read_performance(run_dir)
    assert record["market"] == "bybit_inverse"
    assert record["settlement"] == {"BTC/USD": {"coin": "BTC", "inverse": True, "face_value": 1.0}}
    summary = performance_summary.summarize(record)
    assert summary["realised_pnl"] == pytest.approx(0.01, abs=1e-12)
    assert summary["final_balance"] == pytest.approx(1.01, abs=1e-12)
    assert summary["max_drawdown"] == 0.0
    assert "realised PnL         +0.01000000 BTC" in performance_summary.format_summary(summary)


class InverseOnThinMinutes(Quiet):
    """Buys 1,000 USD contracts, then closes them, on minutes that trade 0.5 BTC (10,000 USD) each."""

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = index_of(data, INVERSE)
        if i == 1:
            await trader.order(m.OrderParams(m.OrderSide.Buy, 1000.0, symbol))
        elif i == 2:
            await trader.close(m.OrderSide.Buy, 1000.0, symbol)


async def test_an_inverse_minutes_volume_caps_fills_in_usd_contracts(stand_ins, scripted_market, run_dir):
    # The protocol's volume counts BTC; the orders count USD: 0.5 BTC at 20,000 is 10,000 USD, which fills the 1,000
    # whole, on the step of 1, and the close as well.
    scripted_market([(20000, 20000, 20000, 20000)] * 5, flat=20000.0, volumes={i: 0.5 for i in range(5)})
    await run_backtest(config(m.Exchange.BybitInverse, INVERSE, 5, 1.0), InverseOnThinMinutes())
    [record] = read_performance(run_dir)
    assert [(t["side"], t["quantity"]) for t in record["trades"]["BTC/USD"]] == [("Buy", 1000.0), ("Sell", 1000.0)]


def test_the_summary_averages_inverse_entries_harmonically():
    settlement = {"BTC/USD": {"coin": "BTC", "inverse": True, "face_value": 100.0}}
    trades = [{"quantity": 10.0, "side": "Buy", "price": 20000.0, "time": "0", "trade_type": "Open"},
              {"quantity": 10.0, "side": "Buy", "price": 25000.0, "time": "60000", "trade_type": "Open"}]
    record = {"id": "p", "initial_capital": 1.0, "trades": {"BTC/USD": trades}, "settlement": settlement}
    [leg] = performance_summary.summarize(record)["open_positions"]["BTC/USD"].values()
    assert leg["avg_price"] == pytest.approx(22222.2222222)
    trades.append({"quantity": 20.0, "side": "Sell", "price": 25000.0, "time": "120000", "trade_type": "Close"})
    # 20 contracts of 100 USD: 2,000 x (1/22,222.22 - 1/25,000) = 0.01 BTC.
    assert performance_summary.summarize(record)["realised_pnl"] == pytest.approx(0.01)


def test_the_summary_of_a_record_of_two_coins_says_each_coins_profit_and_adds_none():
    # A record an earlier version wrote: BTC/USD and ETH/USD from 1, each closed with a profit in its own coin.
    settlement = {"BTC/USD": {"coin": "BTC", "inverse": True, "face_value": 1.0},
                  "ETH/USD": {"coin": "ETH", "inverse": True, "face_value": 1.0}}
    round_trip = [{"quantity": 1000.0, "side": "Buy", "price": 20000.0, "time": "0", "trade_type": "Open"},
                  {"quantity": 1000.0, "side": "Sell", "price": 25000.0, "time": "60000", "trade_type": "Close"}]
    record = {"id": "p", "initial_capital": 1.0, "trades": {"BTC/USD": round_trip, "ETH/USD": round_trip},
              "settlement": settlement}
    summary = performance_summary.summarize(record)
    assert summary["realised_by_coin"] == pytest.approx({"BTC": 0.01, "ETH": 0.01})
    text = performance_summary.format_summary(summary)
    assert "realised PnL         +0.01000000 BTC, +0.01000000 ETH" in text, text
    assert "balance              not summed: the symbols settle in BTC, ETH" in text, text
    assert "final balance" not in text and "+0.02" not in text, text


class SpotSeller(Quiet):
    """Buys 0.05 BTC, then tries to sell 0.2 and closes 0.2: only what is held is sold."""

    def __init__(self):
        self.refusal, self.positions = None, []

    async def on_candle_closed(self, trader, topic, symbol, data):
        i = index_of(data, SPOT)
        if i == 1:
            await trader.order(m.OrderParams(m.OrderSide.Buy, 0.05, symbol))
        elif i == 2:
            try:
                await trader.order(m.OrderParams(m.OrderSide.Sell, 0.2, symbol))
            except Exception as error:  # noqa: BLE001 - the refusal is what the test reads
                self.refusal = str(error)
            self.positions.append(await trader.position(symbol))
            await trader.close(m.OrderSide.Buy, 0.2, symbol)
        elif i == 3:
            self.positions.append(await trader.position(symbol))


async def test_a_spot_backtest_sells_only_what_it_holds(stand_ins, scripted_market, run_dir):
    scripted_market([(100, 101, 99, 100)] * 5)
    strategy = SpotSeller()
    await run_backtest(config(m.Exchange.BybitSpot, SPOT, 5, 1000.0), strategy)

    assert "a sell of 0.2 BTC on bybit_spot is more than the 0.05 BTC held" in strategy.refusal, strategy.refusal
    assert strategy.positions[0].long.quantity == 0.05
    assert (strategy.positions[1].long.quantity, strategy.positions[1].short.quantity) == (0.0, 0.0)
    [record] = read_performance(run_dir)
    assert [(t["side"], t["quantity"]) for t in record["trades"]["BTC/USDT"]] == [("Buy", 0.05), ("Sell", 0.05)]


@pytest.mark.parametrize("build, message", [
    (lambda: config(m.Exchange.BybitSpot, SPOT, 5, 1000.0, hedge_mode=True),
     "hedge_mode=True is refused on bybit_spot: a spot account holds coins and sells only what it holds"),
    (lambda: config(m.Exchange.BybitSpot, "candles-1m-BTC/USDT-binance_spot", 5, 1000.0),
     "Failed to parse config: The candle topic candles-1m-BTC/USDT-binance_spot is of binance_spot, but the run "
     "trades on bybit_spot"),
    (lambda: config(m.Exchange.BybitLinear, INVERSE, 5, 1000.0),
     "Failed to parse config: The candle topic candles-1m-BTC/USD-bybit_inverse is of bybit_inverse, but the run "
     "trades on bybit_linear"),
    (lambda: two_topics(m.Exchange.BybitInverse, INVERSE, "candles-1m-ETH/USD-bybit_inverse"),
     "The run's symbols settle in more than one coin (BTC/USD in BTC, ETH/USD in ETH): a backtest keeps one "
     "balance, in one coin"),
    (lambda: two_topics(m.Exchange.BybitSpot, SPOT, "candles-1m-ETH/BTC-bybit_spot"),
     "The run's symbols settle in more than one coin (BTC/USDT in USDT, ETH/BTC in BTC): a backtest keeps one "
     "balance, in one coin"),
])
async def test_a_run_it_cannot_trade_is_refused_at_connect(stand_ins, run_dir, build, message):
    with pytest.raises(Exception) as error:
        await asyncio.wait_for(runtime.Runtime.connect(build(), Quiet()), 30)
    assert message in str(error.value), str(error.value)
