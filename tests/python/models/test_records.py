"""Fields, JSON texts and particular rules of the record classes."""
import json

import pytest

from conftest import utc
from kestrelon import _testing, models as m


def filled(name, **fields):
    record = _testing.new(name)
    for key, value in fields.items():
        setattr(record, key, value)
    return record


# ---- Symbol, ExchangeConfig, OrderBookSubscriptionParams, ActiveOrder ------------------------------------

@pytest.mark.parametrize(
    "record, text",
    [
        (m.Symbol("btc", "usdt"), '{"base":"btc","quote":"usdt"}'),
        (m.Symbol(quote="", base=""), '{"base":"","quote":""}'),
        (m.ExchangeConfig(m.Exchange.BybitLinear, m.Environment.Mainnet),
         '{"exchange":"bybit_linear","environment":"mainnet"}'),
        (m.OrderBookSubscriptionParams(20), '{"depth":20,"speed":null,"extraParams":null}'),
        (m.OrderBookSubscriptionParams(20, speed=None), '{"depth":20,"speed":null,"extraParams":null}'),
        (m.OrderBookSubscriptionParams(1, 100, {"b": "2", "a": "1"}),
         '{"depth":1,"speed":100,"extraParams":{"a":"1","b":"2"}}'),
        (m.OrderBookSubscriptionParams(0, 0, {}), '{"depth":0,"speed":0,"extraParams":{}}'),
        (m.OrderSize(m.OrderSizeUnit.Percentage, 150.0), '{"unit":"percentage","value":150.0}'),
        (m.OrderSize(value=1.5, unit=m.OrderSizeUnit.Base), '{"unit":"base","value":1.5}'),
    ],
)
def test_constructed_records_and_their_text(record, text):
    assert repr(record) == text


def test_order_book_subscription_params_argument_checks():
    with pytest.raises(TypeError, match="^argument 'extra_params': 'int' object cannot be converted to 'PyString'$"):
        m.OrderBookSubscriptionParams(1, None, {"a": 1})
    with pytest.raises(OverflowError):
        m.OrderBookSubscriptionParams(1, -5)
    assert m.OrderBookSubscriptionParams(1).extra_params is None


def test_order_size_argument_checks():
    with pytest.raises(TypeError, match="^argument 'value': must be real number, not str$"):
        m.OrderSize(m.OrderSizeUnit.Base, "1")
    with pytest.raises(TypeError, match="^argument 'unit':"):
        m.OrderSize("base", 1.0)
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'value'"):
        m.OrderSize(m.OrderSizeUnit.Base)
    size = m.OrderSize(m.OrderSizeUnit.Quote, -1.0)
    size.value = 2
    assert size.value == 2.0 and repr(size) == '{"unit":"quote","value":2.0}'


def test_active_order_text_and_its_params_copy():
    order = _testing.new("ActiveOrder")
    params = order.params
    params.quantity = 2.0
    params.stop_loss = 90.0
    params.side = m.OrderSide.Sell
    order.params = params
    order.client_order_id = "c-1"
    assert repr(order) == (
        '{"params":{"quantity":2.0,"takeProfit":null,"stopLoss":90.0,"side":"sell"},"clientOrderId":"c-1"}'
    )
    order.params.quantity = 5.0
    assert order.params.quantity == 2.0
    assert repr(order.params).startswith("<ActiveOrderParams object at ")
    with pytest.raises(TypeError, match="^No constructor defined$"):
        type(order)()


# ---- Candle, Trade, OrderResponse, OrderUpdate, Position ------------------------------------------------

def test_candle_text():
    candle = filled(
        "Candle", start_time=utc(2024, 1, 2, 3, 4, 5), end_time=utc(2024, 1, 2, 3, 5, 5, 500000), open=5, high=7.5,
        low=9.0, close=6.25, volume=1e16, is_closed=True, symbol=m.Symbol("BTC", "USDT"),
        exchange=m.Exchange.BybitLinear, interval=m.Interval.OneMinute,
    )
    assert repr(candle) == (
        '{"startTime":"2024-01-02T03:04:05Z","endTime":"2024-01-02T03:05:05.500Z","open":5.0,"high":7.5,'
        '"low":9.0,"close":6.25,"volume":1e16,"tradeCount":null,"isClosed":true,'
        '"symbol":{"base":"BTC","quote":"USDT"},"exchange":"bybit_linear","interval":"1m"}'
    )


@pytest.mark.parametrize(
    "timestamp, text",
    [
        (utc(1970, 1, 1), "0"),
        (utc(2024, 1, 1, 0, 0, 1, 250000), "1704067201250000000"),
        (utc(1969, 12, 31, 23, 59, 59, 500000), "-500000000"),
        (utc(1677, 9, 21, 0, 12, 43, 145225), "-9223372036854775000"),
        (utc(2262, 4, 11, 23, 47, 16, 854775), "9223372036854775000"),
    ],
)
def test_trade_timestamp_is_written_as_nanoseconds(timestamp, text):
    trade = filled("Trade", timestamp=timestamp)
    assert json.loads(repr(trade))["timestamp"] == text


def test_trade_text_and_optional_order_type():
    trade = filled("Trade", id="t1", price=100.0, quantity=0.5, side=m.OrderSide.Buy, order_type=m.OrderType.Market,
                   symbol=m.Symbol("BTC", "USDT"), exchange=m.Exchange.OkxLinear, timestamp=utc(1970, 1, 1))
    assert repr(trade) == (
        '{"id":"t1","price":100.0,"quantity":0.5,"side":"buy","orderType":"market",'
        '"symbol":{"base":"BTC","quote":"USDT"},"exchange":"okx_linear","timestamp":"0"}'
    )
    trade.order_type = None
    assert '"orderType":null' in repr(trade)
    trade.order_type = m.OrderType.Limit
    assert trade.order_type == m.OrderType.Limit


@pytest.mark.parametrize("year", [1600, 2300, 3000])
def test_trade_timestamp_beyond_the_nanosecond_range_fails_the_text_only(year):
    trade = filled("Trade", timestamp=utc(year, 1, 1))
    with pytest.raises(Exception, match="^Failed to serialize Trade into JSON: ") as error:
        repr(trade)
    assert type(error.value) is Exception
    assert trade.timestamp == utc(year, 1, 1)


def test_order_response_fields():
    response = filled("OrderResponse", exchange=m.Exchange.GateIoSpot, exchange_order_id="e1", client_order_id="c1")
    assert repr(response) == '{"exchange":"gate_io_spot","exchangeOrderId":"e1","clientOrderId":"c1"}'
    assert not hasattr(response, "orig")
    with pytest.raises(TypeError):
        response.exchange = "gate_io_spot"


def test_order_update_text_and_independent_fields():
    update = filled(
        "OrderUpdate", symbol=m.Symbol("ETH", "USDT"), order_type=m.OrderType.Limit, side=m.OrderSide.Buy,
        time_in_force=m.TimeInForce.GTC, exchange_order_id="x", order_time=utc(2024, 1, 1, 12, 0, 0, 250000),
        updated_time=utc(2024, 1, 1, 12, 0, 1), size=2, filled_size=1.0, remain_size=1.0, price=10.5,
        client_order_id="c", status=m.OrderStatus.PartiallyFilled, exchange=m.Exchange.BinanceLinear,
    )
    assert repr(update) == (
        '{"symbol":{"base":"ETH","quote":"USDT"},"orderType":"limit","side":"buy","timeInForce":"g_t_c",'
        '"exchangeOrderId":"x","orderTime":"2024-01-01T12:00:00.250Z","updatedTime":"2024-01-01T12:00:01Z",'
        '"size":2.0,"filledSize":1.0,"remainSize":1.0,"price":10.5,"clientOrderId":"c",'
        '"status":"partially_filled","exchange":"binance_linear","isReduceOnly":false,"isHedgeMode":false}'
    )
    update.size = 3
    assert update.remain_size == 1.0
    for attribute in ("status", "order_type"):
        with pytest.raises(TypeError):
            setattr(update, attribute, None)


def test_position_legs_are_copies():
    position = _testing.new("Position")
    leg = position.long
    leg.quantity = 5.0
    assert position.long.quantity == 0.0
    position.long = leg
    assert repr(position) == '{"long":{"quantity":5.0,"avgPrice":0.0},"short":{"quantity":0.0,"avgPrice":0.0}}'
    for bad in ({}, None, m.Symbol("a", "b")):
        with pytest.raises(TypeError):
            position.short = bad
    assert position.short.quantity == 0.0


# ---- ExchangePosition, Balance, Order, Level, LocalOrderBookUpdate ---------------------------------------

def test_exchange_position_and_balance_texts():
    position = filled("ExchangePosition", symbol=m.Symbol("BTC", "USD"), quantity=2.0, value=200.0,
                      position_side=m.PositionSide.HedgeShort, exchange=m.Exchange.BybitInverse)
    text = json.loads(repr(position))
    assert list(text) == [
        "symbol", "quantity", "value", "entryPrice", "cumulativeRealizedPnl", "unrealizedPnl", "liquidationPrice",
        "positionSide", "margin", "initialMargin", "leverage", "exchange",
    ]
    assert text["cumulativeRealizedPnl"] is None and text["margin"] is None
    assert text["positionSide"] == "hedge_short"
    position.quantity = 3.0
    assert position.value == 200.0
    position.margin = m.PositionMargin.Isolated
    assert '"margin":"isolated"' in repr(position)
    with pytest.raises(TypeError):
        position.quantity = None

    balance = filled("Balance", exchange=m.Exchange.KucoinSpot, coin="USDT", wallet_balance=1.5, initial_margin=2.0)
    assert repr(balance) == (
        '{"exchange":"kucoin_spot","coin":"USDT","walletBalance":1.5,"availableBalance":0.0,"initialMargin":2.0,'
        '"marginBalance":null,"maintenanceMargin":null}'
    )
    balance.initial_margin = None
    assert '"initialMargin":null' in repr(balance)


def test_order_optional_fields():
    order = filled("Order", exchange_order_id="1", client_order_id="2", exchange=m.Exchange.OkxSpot, price=1.0)
    assert repr(order) == (
        '{"exchangeOrderId":"1","clientOrderId":"2","symbol":null,"timeInForce":null,"side":null,"orderType":null,'
        '"exchange":"okx_spot","price":1.0,"quantity":0.0,"isReduceOnly":null}'
    )
    order.symbol = "BTCUSDT"
    order.is_reduce_only = True
    order.is_reduce_only = None
    for bad in (1, 0):
        with pytest.raises(TypeError):
            order.is_reduce_only = bad
    assert order.symbol == "BTCUSDT" and order.is_reduce_only is None


def test_order_book_levels_are_copied_sequences_of_level():
    book = _testing.new("LocalOrderBookUpdate")
    level = _testing.new("Level")
    level.price, level.quantity = 10.0, 2.0
    book.bids = (level,)
    book.asks = []
    assert json.loads(repr(book))["bids"] == [{"price": 10.0, "quantity": 2.0}]
    assert '"asks":[]' in repr(book)
    first, second = book.bids, book.bids
    assert first is not second and first[0] is not second[0]
    first[0].price = 99.0
    assert book.bids[0].price == 10.0
    for bad in ("ab", [1.5], {level}, (x for x in [level])):
        with pytest.raises(TypeError):
            book.bids = bad
    assert book.bids[0].price == 10.0
    with pytest.raises(OverflowError):
        book.depth = -1
    with pytest.raises(TypeError):
        book.depth = 5.0
    book.depth = True
    assert book.depth == 1
