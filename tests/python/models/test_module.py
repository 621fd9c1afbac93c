import importlib

import pytest

import kestrelon
from kestrelon import _testing, models

REGISTERED = [
    "Exchange", "Environment", "OrderSide", "OrderType", "OrderStatus", "TimeInForce", "PositionSide",
    "PositionMargin", "Interval", "Direction", "RuntimeMode", "OrderSizeUnit", "ExchangeConfig",
    "OrderBookSubscriptionParams", "Symbol", "Candle", "Trade", "OrderResponse", "OrderUpdate", "Position",
    "PositionData", "ExchangePosition", "Balance", "Order", "Level", "LocalOrderBookUpdate", "OrderSize",
    "RuntimeConfig", "StopParams", "OrderParams", "OpenedTrade", "FloatWithTime", "CopyTradeUpdate",
]
WITHOUT_CONSTRUCTOR = [
    "Candle", "Trade", "OrderResponse", "OrderUpdate", "Position", "PositionData", "ExchangePosition", "Balance",
    "Order", "Level", "LocalOrderBookUpdate", "FloatWithTime", "CopyTradeUpdate",
]


def test_all_lists_the_classes_in_registration_order_and_star_import_binds_exactly_them():
    assert models.__all__ == REGISTERED
    namespace = {}
    exec("from kestrelon.models import *", namespace)
    assert sorted(k for k in namespace if k != "__builtins__") == sorted(REGISTERED)


def test_dotted_import_gives_the_package_attribute():
    assert importlib.import_module("kestrelon.models") is kestrelon.models


def test_active_order_classes_are_not_module_attributes():
    for name in ("ActiveOrder", "ActiveOrderParams"):
        with pytest.raises(AttributeError):
            getattr(models, name)
        assert type(_testing.new(name)).__name__ == name


@pytest.mark.parametrize("name", REGISTERED + ["ActiveOrder", "ActiveOrderParams"])
def test_class_conventions(name):
    cls = getattr(models, name, None) or type(_testing.new(name))
    assert cls.__name__ == name
    assert cls.__module__ == "builtins"
    assert cls.__doc__ is None
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("name", WITHOUT_CONSTRUCTOR)
def test_classes_without_constructor_refuse_to_be_called(name):
    with pytest.raises(TypeError, match="^No constructor defined$"):
        getattr(models, name)()
