import pathlib

import pytest

from kestrelon import _testing, models as m

TABLE = {
    "Exchange": [
        ("BinanceSpot", "binance_spot"), ("BinanceLinear", "binance_linear"), ("BinanceInverse", "binance_inverse"),
        ("BybitSpot", "bybit_spot"), ("BybitLinear", "bybit_linear"), ("BybitInverse", "bybit_inverse"),
        ("OkxSpot", "okx_spot"), ("OkxLinear", "okx_linear"), ("OkxInverse", "okx_inverse"),
        ("KucoinSpot", "kucoin_spot"), ("KucoinLinear", "kucoin_linear"), ("KucoinInverse", "kucoin_inverse"),
        ("GateIoSpot", "gate_io_spot"), ("GateIoLinear", "gate_io_linear"), ("GateIoInverse", "gate_io_inverse"),
        ("ZoomexLinear", "zoomex_linear"), ("ZoomexInverse", "zoomex_inverse"),
    ],
    "Environment": [("Testnet", "testnet"), ("Demo", "demo"), ("Mainnet", "mainnet")],
    "OrderSide": [("Buy", "buy"), ("Sell", "sell")],
    "OrderType": [("Market", "market"), ("Limit", "limit")],
    "OrderStatus": [
        ("Created", "created"), ("PartiallyFilled", "partially_filled"),
        ("PartiallyFilledCancelled", "partially_filled_cancelled"), ("Filled", "filled"), ("Cancelled", "cancelled"),
        ("Rejected", "rejected"), ("CancelRejected", "cancel_rejected"), ("Untriggered", "untriggered"),
        ("Triggered", "triggered"), ("Deactivated", "deactivated"), ("Active", "active"), ("Updated", "updated"),
        ("ReplaceRejected", "replace_rejected"),
    ],
    "TimeInForce": [("GTC", "g_t_c"), ("IOC", "i_o_c"), ("FOK", "f_o_k"), ("PostOnly", "post_only")],
    "PositionSide": [
        ("Closed", "closed"), ("OneWayLong", "one_way_long"), ("OneWayShort", "one_way_short"),
        ("HedgeLong", "hedge_long"), ("HedgeShort", "hedge_short"),
    ],
    "PositionMargin": [("Cross", "cross"), ("Isolated", "isolated")],
    "Interval": [
        ("OneMinute", "1m"), ("ThreeMinute", "3m"), ("FiveMinute", "5m"), ("FifteenMinute", "15m"),
        ("ThirtyMinute", "30m"), ("OneHour", "1h"), ("TwoHour", "2h"), ("FourHour", "4h"), ("SixHour", "6h"),
        ("TwelveHour", "12h"), ("OneDay", "1d"), ("ThreeDay", "3d"), ("OneWeek", "1W"), ("OneMonth", "1M"),
    ],
    "Direction": [("Up", "up"), ("Down", "down")],
    "RuntimeMode": [("Backtest", "backtest"), ("Paper", "paper"), ("Live", "live"), ("LiveTestnet", "live_testnet")],
    "OrderSizeUnit": [("Base", "base"), ("Quote", "quote"), ("Percentage", "percentage")],
}


@pytest.mark.parametrize("class_name", TABLE)
def test_constants_have_their_position_as_int_and_their_json_name_as_text(class_name):
    cls = getattr(m, class_name)
    for position, (name, json_name) in enumerate(TABLE[class_name]):
        constant = getattr(cls, name)
        assert type(constant) is cls
        assert int(constant) == position
        assert repr(constant) == str(constant) == f'"{json_name}"'
        assert getattr(cls, name) is constant  # one object per constant
        assert bool(constant) is True          # value 0 included


@pytest.mark.parametrize(
    "left, right, equal",
    [
        (m.OrderSide.Sell, 1, True),
        (m.OrderSide.Buy, False, True),
        (m.OrderSide.Buy, 1, False),
        (m.OrderSide.Sell, m.OrderSide.Sell, True),
        (m.OrderSide.Buy, m.Direction.Up, False),  # same value, different classes
        (m.Exchange.BybitSpot, 3.0, False),        # a float is not an index
        (m.Exchange.BybitSpot, "bybit_spot", False),
        (m.Exchange.BinanceSpot, 2**70, False),    # beyond 64 bits
        (m.Environment.Mainnet, None, False),
    ],
)
def test_equality(left, right, equal):
    assert (left == right) is equal
    assert (left != right) is (not equal)


def test_equality_uses_index_protocol_of_other_objects():
    class Two:
        def __index__(self):
            return 2

    assert m.Environment.Mainnet == Two()


def test_ordering_is_not_supported():
    with pytest.raises(TypeError):
        m.OrderSide.Buy < m.OrderSide.Sell
    with pytest.raises(TypeError):
        m.Interval.OneMinute >= m.Interval.OneHour


def test_only_interval_is_hashable_and_its_hash_is_fixed():
    assert {m.Interval.OneMinute: 1}[m.Interval.OneMinute] == 1
    hashes = {hash(getattr(m.Interval, name)) for name, _ in TABLE["Interval"]}
    assert len(hashes) == 14
    assert hash(m.Interval.OneMinute) != hash(0)
    for class_name in TABLE:
        if class_name != "Interval":
            with pytest.raises(TypeError, match="unhashable"):
                {getattr(getattr(m, class_name), TABLE[class_name][0][0])}


def test_interval_hash_is_siphash13_with_zero_keys_in_every_process():
    # With PYTHONHASHSEED=0 the interpreter hashes bytes with SipHash-1-3 under zero keys: an independent
    # reference for the hash of the eight little-endian bytes of the constant's value.
    import os, subprocess, sys
    code = (
        "from kestrelon import models as m\n"
        "for c in (m.Interval.OneMinute, m.Interval.OneWeek, m.Interval.OneMonth):\n"
        "    print(hash(c), hash(int(c).to_bytes(8, 'little', signed=True)))\n"
    )
    outputs = []
    for seed in ("0", "12345"):
        result = subprocess.run([sys.executable, "-c", code], env={**os.environ, "PYTHONHASHSEED": seed},
                                capture_output=True, text=True, check=True)
        outputs.append([line.split() for line in result.stdout.splitlines()])
    assert all(ours == reference for ours, reference in outputs[0])
    assert [ours for ours, _ in outputs[1]] == [ours for ours, _ in outputs[0]]
    assert str(hash(m.Interval.OneWeek)) == outputs[0][1][0]


def test_instances_are_immutable_constants_without_constructor():
    with pytest.raises(TypeError):
        m.Exchange()
    with pytest.raises(AttributeError):
        m.OrderSide.Buy.value = 1
    with pytest.raises(TypeError):
        [1, 2][m.OrderSide.Sell]  # not an index


@pytest.mark.parametrize(
    "kind, core_name, expected",
    [
        ("Exchange", "BinanceSpot", m.Exchange.BinanceSpot),
        ("Exchange", "ZoomexLinear", m.Exchange.ZoomexLinear),  # numbered differently in the core
        ("Exchange", "OkxSpot", m.Exchange.OkxSpot),
        ("Exchange", "GateIoInverse", m.Exchange.GateIoInverse),
        ("OrderType", "StopMarket", m.OrderType.Market),
        ("OrderType", "StopLimit", m.OrderType.Limit),
        ("OrderType", "Limit", m.OrderType.Limit),
        ("OrderStatus", "Rejected", m.OrderStatus.Rejected),
        ("OrderStatus", "Updated", m.OrderStatus.Updated),
        ("OrderStatus", "Untriggered", m.OrderStatus.Untriggered),
        ("TimeInForce", "PostOnly", m.TimeInForce.PostOnly),
        ("OrderSide", "Sell", m.OrderSide.Sell),
    ],
)
def test_conversion_from_core_goes_by_name(kind, core_name, expected):
    converted = _testing.from_core(kind, core_name)
    assert converted == expected and int(converted) == int(expected)
    assert converted is not expected


@pytest.mark.parametrize(
    "kind, core_name",
    [("Exchange", "BybitOption"), ("Exchange", "GmexSpot"), ("OrderType", "LimitMaker"),
     ("OrderStatus", "UselessStatus"), ("TimeInForce", "UNKNOWN")],
)
def test_core_values_without_python_form_are_refused(kind, core_name):
    with pytest.raises(ValueError, match=f"{kind} {core_name} has no Python form"):
        _testing.from_core(kind, core_name)


@pytest.mark.parametrize(
    "constant, core_name",
    [(m.Environment.Mainnet, "Mainnet"), (m.Environment.Testnet, "Testnet"), (m.Exchange.ZoomexInverse, "ZoomexInverse"),
     (m.Exchange.KucoinSpot, "KucoinSpot"), (m.TimeInForce.FOK, "FOK"), (m.OrderType.Limit, "Limit")],
)
def test_conversion_to_core_goes_by_name(constant, core_name):
    assert _testing.to_core(constant) == core_name


def test_the_table_of_markets_marks_the_markets_python_reaches():
    """The table of markets of docs/markets.md (its other columns are checked against the factory in C++): its Python
    column marks the members of `Exchange`, each in its written form."""
    page = pathlib.Path(__file__).resolve().parents[3] / "docs" / "markets.md"
    lines = page.read_text(encoding="utf-8").splitlines()
    start = next(at for at, line in enumerate(lines) if line.startswith("| market | written | Python |"))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([cell.strip().strip("`") for cell in line.strip("|").split("|")])
    marked = [(name, written) for name, written, python, *_ in rows if python == "yes"]
    assert marked and all(python in ("yes", "—") for _, _, python, *_ in rows)
    assert sorted(marked) == sorted(TABLE["Exchange"])
    assert sorted(name for name in dir(m.Exchange) if not name.startswith("_")) == sorted(n for n, _ in marked)


@pytest.mark.parametrize(
    "time_in_force, order_type",
    [("UNKNOWN", "Limit"),  # Binance's GTD, Bybit's RPI, KuCoin's "" or null: a time in force Python has no constant of
     ("GTC", "LimitMaker"),  # a Binance spot post-only order, listed as LIMIT_MAKER
     ("", "")],  # what the venue leaves out
)
def test_an_open_order_of_a_form_python_lacks_reads_none_there_and_keeps_the_rest(time_in_force, order_type):
    order = _testing.open_order(time_in_force, order_type)
    assert order.exchange_order_id == "listed"
    assert order.time_in_force == (m.TimeInForce.GTC if time_in_force == "GTC" else None)
    assert order.order_type == (m.OrderType.Limit if order_type == "Limit" else None)


@pytest.mark.parametrize("time_in_force", ["UNKNOWN", "GTC"])  # UNKNOWN: Bybit's RPI, as its order stream reads it
def test_an_order_update_of_a_time_in_force_python_lacks_reads_none_there(time_in_force):
    update = _testing.order_update(time_in_force)
    assert update.time_in_force == (m.TimeInForce.GTC if time_in_force == "GTC" else None)
    assert '"timeInForce":null' in repr(update) or time_in_force == "GTC"
