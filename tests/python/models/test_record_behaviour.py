"""The behaviour every record class shares: field kinds, copies, deletion, identity, argument errors."""
import datetime as dt
import json
import weakref

import pytest

from conftest import UTC, utc
from kestrelon import _testing, models as m


def candle():
    return _testing.new("Candle")


class FloatLike:
    def __float__(self):
        return 2.5


class IndexLike:
    def __index__(self):
        return 7


@pytest.mark.parametrize(
    "attribute, value, stored",
    [
        ("open", 3, 3.0),
        ("open", True, 1.0),
        ("open", FloatLike(), 2.5),
        ("open", IndexLike(), 7.0),
        ("trade_count", 5, 5),
        ("trade_count", True, 1),
        ("trade_count", IndexLike(), 7),
        ("trade_count", 2**64 - 1, 2**64 - 1),
        ("trade_count", None, None),
        ("is_closed", True, True),
    ],
)
def test_accepted_writes(attribute, value, stored):
    record = candle()
    setattr(record, attribute, value)
    assert getattr(record, attribute) == stored
    assert type(getattr(record, attribute)) is type(stored)


@pytest.mark.parametrize(
    "attribute, value, error, message",
    [
        ("open", "3", TypeError, None),
        ("open", None, TypeError, None),
        ("trade_count", -1, OverflowError, None),
        ("trade_count", 2**64, OverflowError, None),
        ("trade_count", 2.0, TypeError, None),
        ("is_closed", 1, TypeError, "'int' object cannot be converted to 'PyBool'"),
        ("symbol", "BTC/USDT", TypeError, "'str' object cannot be converted to 'Symbol'"),
        ("exchange", "bybit_linear", TypeError, "'str' object cannot be converted to 'Exchange'"),
        ("interval", m.Exchange.BinanceSpot, TypeError, "'Exchange' object cannot be converted to 'Interval'"),
        ("start_time", dt.datetime(2024, 1, 1), TypeError, "^Not datetime.timezone.utc$"),
        ("start_time", dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(hours=1))), TypeError,
         "^Not datetime.timezone.utc$"),
        ("start_time", 0, TypeError, "'int' object cannot be converted to 'PyDateTime'"),
    ],
)
def test_refused_writes_leave_the_field_unchanged(attribute, value, error, message):
    record = candle()
    before = repr(record)
    with pytest.raises(error, match=message):
        setattr(record, attribute, value)
    assert repr(record) == before


def test_text_fields_take_only_str_and_refuse_lone_surrogates():
    order = _testing.new("OrderResponse")

    class Text(str):
        pass

    order.client_order_id = Text("sub")
    assert order.client_order_id == "sub" and type(order.client_order_id) is str
    with pytest.raises(TypeError, match="'NoneType' object cannot be converted to 'PyString'"):
        order.client_order_id = None
    with pytest.raises(UnicodeEncodeError):
        order.client_order_id = "\ud800"


def test_datetime_fields_keep_microseconds_and_accept_any_zero_offset_zone():
    record = candle()
    record.start_time = utc(2024, 1, 1, 0, 0, 0, 123456)
    assert record.start_time == utc(2024, 1, 1, 0, 0, 0, 123456)
    assert record.start_time.tzinfo is UTC
    assert '"startTime":"2024-01-01T00:00:00.123456Z"' in repr(record)
    record.start_time = dt.datetime(2024, 1, 1, tzinfo=dt.timezone(dt.timedelta(0)))
    assert '"startTime":"2024-01-01T00:00:00Z"' in repr(record)
    record.start_time = utc(1, 1, 1)
    assert record.start_time == utc(1, 1, 1)
    record.start_time = utc(9999, 12, 31, 23, 59, 59, 999999)
    assert record.start_time == utc(9999, 12, 31, 23, 59, 59, 999999)


def test_map_fields_copy_a_dict_of_text_in_key_order():
    params = m.OrderBookSubscriptionParams(1)
    params.extra_params = {"z": "1", "a": "2"}
    assert list(params.extra_params) == ["a", "z"]
    read = params.extra_params
    read["b"] = "3"
    assert params.extra_params == {"a": "2", "z": "1"}
    for bad in ({1: "x"}, {"x": 1}, [("a", "b")]):
        with pytest.raises(TypeError):
            params.extra_params = bad
    assert params.extra_params == {"a": "2", "z": "1"}


def test_reads_are_new_copies_and_writes_store_copies():
    record = candle()
    record.open = 1.5
    assert record.open is not record.open
    first, second = record.symbol, record.symbol
    assert first is not second
    first.base = "ETH"
    assert record.symbol.base == ""
    symbol = m.Symbol("BTC", "USDT")
    record.symbol = symbol
    symbol.base = "XRP"
    assert record.symbol.base == "BTC"
    assert record.exchange == m.Exchange.BinanceSpot and record.exchange is not m.Exchange.BinanceSpot


def test_deletion_is_refused_and_the_value_stays():
    record = candle()
    record.open = 1.5
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del record.open
    assert record.open == 1.5


def test_records_compare_by_identity_and_have_no_extra_attributes():
    a, b = m.Symbol("BTC", "USDT"), m.Symbol("BTC", "USDT")
    assert a != b and a == a
    assert len({a, b}) == 2
    with pytest.raises(TypeError):
        a < b
    with pytest.raises(AttributeError):
        a.other = 1
    with pytest.raises(TypeError):
        weakref.ref(a)


def test_str_equals_repr_and_json_is_compact():
    record = candle()
    assert str(record) == repr(record)
    assert " " not in repr(record)
    assert list(json.loads(repr(record))) == [
        "startTime", "endTime", "open", "high", "low", "close", "volume", "tradeCount", "isClosed", "symbol",
        "exchange", "interval",
    ]


@pytest.mark.parametrize(
    "value, text",
    [(3.0, "3.0"), (0.1, "0.1"), (-0.0, "-0.0"), (1e16, "1e16"), (1.5e-7, "1.5e-7"), (0.00001, "0.00001"),
     (float("nan"), "null"), (float("inf"), "null"), (float("-inf"), "null")],
)
def test_json_number_forms(value, text):
    record = candle()
    record.high = value
    assert f'"high":{text},' in repr(record)


def test_json_string_escapes():
    record = _testing.new("OrderResponse")
    record.client_order_id = 'a"b\\c\n\t\x01é'
    assert repr(record).endswith(r'"clientOrderId":"a\"b\\c\n\t\u0001é"}')


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: m.Symbol("BTC"), r"^Symbol.__new__\(\) missing 1 required positional argument: 'quote'$"),
        (lambda: m.Symbol(), r"^Symbol.__new__\(\) missing 2 required positional arguments: 'base' and 'quote'$"),
        (lambda: m.OpenedTrade(),
         r"^OpenedTrade.__new__\(\) missing 4 required positional arguments: "
         r"'quantity', 'side', 'entry_price', and 'entry_time'$"),
        (lambda: m.Symbol("a", "b", "c"), r"^Symbol.__new__\(\) takes 2 positional arguments but 3 were given$"),
        (lambda: m.OrderBookSubscriptionParams(1, 2, None, 4),
         r"^OrderBookSubscriptionParams.__new__\(\) takes from 1 to 3 positional arguments but 4 were given$"),
        (lambda: m.Symbol("a", quote="b", extra=1), r"^Symbol.__new__\(\) got an unexpected keyword argument 'extra'$"),
        (lambda: m.Symbol("a", base="b"), r"^Symbol.__new__\(\) got multiple values for argument 'base'$"),
        (lambda: m.Symbol(1, "b"), r"^argument 'base': 'int' object cannot be converted to 'PyString'$"),
        (lambda: m.ExchangeConfig("bybit_linear", m.Environment.Mainnet),
         r"^argument 'exchange': 'str' object cannot be converted to 'Exchange'$"),
    ],
)
def test_constructor_argument_errors(call, message):
    with pytest.raises(TypeError, match=message):
        call()


def test_non_type_errors_of_a_conversion_pass_without_the_parameter_name():
    with pytest.raises(OverflowError) as error:
        m.OrderBookSubscriptionParams(-1)
    assert "depth" not in str(error.value)


def test_attribute_documentation():
    assert m.Candle.is_closed.__doc__ == "Indicate whether the candle is closed"
    assert m.Balance.wallet_balance.__doc__ == "wallet balance"
    assert m.LocalOrderBookUpdate.depth.__doc__ == (
        "The depth level of the current local order book update.\n"
        "This is the number of bids and asks that are included in the update."
    )
    assert m.Order.time_in_force.__doc__.startswith("Time in force of the order.\n\n")
    assert m.Symbol.base.__doc__ is None and m.Trade.timestamp.__doc__ is None


def test_leap_second_instants_use_the_fold_flag_of_second_59():
    record = candle()
    record.start_time = dt.datetime(2016, 12, 31, 23, 59, 59, 500000, tzinfo=UTC, fold=1)
    assert '"startTime":"2016-12-31T23:59:60.500Z"' in repr(record)
    read = record.start_time
    assert (read.second, read.microsecond, read.fold) == (59, 500000, 1)
    with pytest.raises(ValueError, match="^invalid or out-of-range time$"):
        record.start_time = dt.datetime(2016, 12, 31, 23, 59, 58, tzinfo=UTC, fold=1)
    assert record.start_time.fold == 1
