import pytest

from kestrelon import models as m

BTC = m.Symbol("BTC", "USDT")


def test_stop_params_construction_and_default_text():
    stop = m.StopParams(100, m.Direction.Up)
    assert stop.trigger_price == 100.0 and stop.trigger_direction == m.Direction.Up
    stop = m.StopParams(trigger_direction=m.Direction.Down, trigger_price=1.5)
    assert stop.trigger_direction == m.Direction.Down
    assert repr(stop).startswith("<StopParams object at ")
    with pytest.raises(TypeError, match="^argument 'trigger_direction': 'OrderSide' object cannot be converted"):
        m.StopParams(1.0, m.OrderSide.Buy)


def test_order_params_defaults_and_text():
    order = m.OrderParams(m.OrderSide.Buy, 1, BTC)
    assert (order.quantity, order.limit, order.stop, order.reduce, order.market_price) == (1.0, None, None, False, None)
    assert repr(m.OrderParams(m.OrderSide.Buy, 0.5, BTC, 42000.0)) == (
        '{"side":"buy","quantity":0.5,"limit":42000.0,"stop":null,"reduce":false,'
        '"symbol":{"base":"BTC","quote":"USDT"},"marketPrice":null}'
    )
    order = m.OrderParams(m.OrderSide.Sell, float("nan"), BTC, stop=m.StopParams(100.0, m.Direction.Up), reduce=True,
                          market_price=7)
    assert repr(order) == (
        '{"side":"sell","quantity":null,"limit":null,"stop":{"triggerPrice":100.0,"triggerDirection":"up"},'
        '"reduce":true,"symbol":{"base":"BTC","quote":"USDT"},"marketPrice":7.0}'
    )


@pytest.mark.parametrize(
    "kwargs, parameter",
    [
        ({"side": "Buy"}, "side"),
        ({"quantity": "1"}, "quantity"),
        ({"symbol": "BTC/USDT"}, "symbol"),
        ({"limit": "1"}, "limit"),
        ({"stop": 1.0}, "stop"),
        ({"reduce": 1}, "reduce"),
    ],
)
def test_order_params_wrong_types_name_the_parameter(kwargs, parameter):
    arguments = {"side": m.OrderSide.Buy, "quantity": 1.0, "symbol": BTC, **kwargs}
    with pytest.raises(TypeError, match=f"^argument '{parameter}': "):
        m.OrderParams(**arguments)


def test_reduce_none_means_false_in_the_constructor_only():
    order = m.OrderParams(m.OrderSide.Buy, 1.0, BTC, reduce=None)
    assert order.reduce is False
    with pytest.raises(TypeError):
        order.reduce = None


def test_nested_values_are_copies():
    stop = m.StopParams(100.0, m.Direction.Up)
    order = m.OrderParams(m.OrderSide.Buy, 1.0, BTC, stop=stop)
    stop.trigger_price = 1.0
    read = order.stop
    read.trigger_price = 2.0
    assert order.stop.trigger_price == 100.0
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del order.limit
    assert order.limit is None
    assert order.market_price is None and m.OrderParams.market_price.__doc__.splitlines()[0] == (
        "This is only useful for backtest / paper trade where it allows the users"
    )
