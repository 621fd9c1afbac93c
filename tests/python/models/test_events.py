import datetime as dt
import json

import pytest

from conftest import utc
from kestrelon import _testing, models as m

NEW_YEAR = utc(2024, 1, 1)


def point(value, timestamp):
    record = _testing.new("FloatWithTime")
    record.value, record.timestamp = value, timestamp
    return record


def test_opened_trade_text_with_values_as_strings():
    trade = m.OpenedTrade(1, m.OrderSide.Buy, 2.5, NEW_YEAR)
    assert repr(trade) == '{"quantity":"1","side":"buy","entryPrice":"2.5","entryTime":"1704067200000000000"}'
    same = m.OpenedTrade(entry_time=NEW_YEAR, entry_price=2.5, side=m.OrderSide.Buy, quantity=1)
    assert repr(same) == repr(trade)
    assert same != trade and len({same, trade}) == 2


@pytest.mark.parametrize(
    "value, text",
    [(2.0, "2"), (0.1, "0.1"), (1e21, "1" + "0" * 21), (-0.0, "-0"), (float("nan"), "NaN"), (float("inf"), "inf"),
     (float("-inf"), "-inf"), (1e-7, "0.0000001")],
)
def test_float_string_forms(value, text):
    assert json.loads(repr(point(value, NEW_YEAR)))["value"] == text


def test_opened_trade_constructor_refusals():
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'entry_time'"):
        m.OpenedTrade(1.0, m.OrderSide.Buy, 2.0)
    with pytest.raises(TypeError, match="^argument 'quantity': "):
        m.OpenedTrade("1", m.OrderSide.Buy, 2.0, NEW_YEAR)
    with pytest.raises(TypeError, match="^argument 'entry_time': Not datetime.timezone.utc$"):
        m.OpenedTrade(1.0, m.OrderSide.Buy, 2.0, dt.datetime(2024, 1, 1))
    with pytest.raises(TypeError, match="Not datetime.timezone.utc"):
        m.OpenedTrade(1.0, m.OrderSide.Buy, 2.0, dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=2))))


def test_opened_trade_times_keep_microseconds_and_fail_the_text_out_of_range():
    trade = m.OpenedTrade(1.0, m.OrderSide.Sell, 2.0, utc(2024, 1, 1, 0, 0, 0, 123456))
    assert trade.entry_time.microsecond == 123456
    assert json.loads(repr(trade))["entryTime"].endswith("123456000")
    assert trade.side == m.OrderSide.Sell and trade.side is not m.OrderSide.Sell
    trade.entry_time = utc(3000, 1, 1)
    with pytest.raises(Exception, match="^Failed to serialize OpenedTrade into JSON: "):
        repr(trade)
    trade.entry_time = NEW_YEAR
    assert "1704067200000000000" in repr(trade)


def test_float_with_time_text():
    assert repr(point(1.5, utc(1970, 1, 1))) == '{"value":"1.5","timestamp":"0"}'
    assert json.loads(repr(point(0.0, utc(1970, 1, 1, 0, 0, 1))))["timestamp"] == "1000000000"


def test_copy_trade_update_trade_and_market_events():
    update = _testing.new("CopyTradeUpdate")
    update.user_id, update.copy_trade_id = "u", "c"
    update.trade_update = m.OpenedTrade(1.0, m.OrderSide.Buy, 2.0, utc(1970, 1, 1))
    assert repr(update) == (
        '{"userId":"u","copyTradeId":"c","tradeUpdate":{"quantity":"1","side":"buy","entryPrice":"2",'
        '"entryTime":"0"},"marketUpdate":null,"stopUpdate":null}'
    )
    update.trade_update = None
    update.market_update = (point(100.0, utc(1970, 1, 1)), point(50.5, utc(1970, 1, 1)))
    text = json.loads(repr(update))
    assert text["tradeUpdate"] is None
    assert text["marketUpdate"] == [{"value": "100", "timestamp": "0"}, {"value": "50.5", "timestamp": "0"}]
    first, second = update.market_update, update.market_update
    assert first is not second and first[0] is not second[0] and first[0].value == second[0].value == 100.0
    # A follower stopped at its drawdown: the drawdown that reached its stop loss, at the stop's time.
    update.market_update = None
    update.stop_update = point(0.25, utc(1970, 1, 1))
    assert json.loads(repr(update))["stopUpdate"] == {"value": "0.25", "timestamp": "0"}
    assert update.stop_update.value == 0.25


def test_copy_trade_update_refusals():
    update = _testing.new("CopyTradeUpdate")
    pair = [point(1.0, NEW_YEAR), point(2.0, NEW_YEAR)]
    with pytest.raises(TypeError):
        update.market_update = pair
    with pytest.raises(ValueError):
        update.market_update = (pair[0],)
    with pytest.raises(TypeError):
        update.market_update = (pair[0], 1.0)
    with pytest.raises(TypeError):
        update.trade_update = pair[0]
    update.market_update = None
    assert update.market_update is None
    trade = m.OpenedTrade(1.0, m.OrderSide.Buy, 2.0, NEW_YEAR)
    update.trade_update = trade
    update.trade_update.quantity = 9.0
    assert update.trade_update.quantity == 1.0
