"""The linear, inverse and spot instruments the Bybit stand-in (tests/fakes/bybit.py) lists, as Bybit lists them: a module of
its own, free of third-party imports, so that code that only needs the instruments' rules (the candles' ticks,
tests/fakes/candles.py) runs in any Python environment."""

from __future__ import annotations

import copy
from typing import Any

# One linear instrument as Bybit lists it; the table below varies the fields that differ between symbols.
_TEMPLATE: dict[str, Any] = {
    "symbol": "BTCUSDT", "symbolId": 5, "contractType": "LinearPerpetual", "status": "Trading",
    "baseCoin": "BTC", "quoteCoin": "USDT", "launchTime": "1585526400000", "deliveryTime": "0",
    "deliveryFeeRate": "", "priceScale": "2",
    "leverageFilter": {"minLeverage": "1", "maxLeverage": "100.00", "leverageStep": "0.01"},
    "priceFilter": {"minPrice": "0.10", "maxPrice": "1999999.80", "tickSize": "0.10"},
    "lotSizeFilter": {"maxOrderQty": "1190.000", "minOrderQty": "0.001", "qtyStep": "0.001",
                      "postOnlyMaxOrderQty": "1190.000", "maxMktOrderQty": "500.000", "minNotionalValue": "5"},
    "unifiedMarginTrade": True, "fundingInterval": 480, "settleCoin": "USDT", "copyTrading": "both",
    "upperFundingRate": "0.00375", "lowerFundingRate": "-0.00375", "isPreListing": False, "preListingInfo": None,
    "riskParameters": {"priceLimitRatioX": "0.01", "priceLimitRatioY": "0.02"}, "symbolType": "",
}

# (base, price scale, tick size, min price, max price, qty step, min qty, max qty)
_LISTED = [
    ("BTC", "2", "0.10", "0.10", "1999999.80", "0.001", "0.001", "1190.000"),
    ("ETH", "2", "0.01", "0.01", "199999.98", "0.01", "0.01", "7240.00"),
    ("SOL", "3", "0.010", "0.010", "19999.980", "0.1", "0.1", "79770.0"),
    ("XRP", "4", "0.0001", "0.0001", "199.9998", "1", "1", "6170000"),
    ("DOGE", "5", "0.00001", "0.00001", "19.99998", "1", "1", "72860000"),
    ("ADA", "4", "0.0001", "0.0001", "199.9998", "1", "1", "2220000"),
]


def instrument(base: str, price_scale: str, tick: str, min_price: str, max_price: str, step: str, min_qty: str,
               max_qty: str, symbol_id: int) -> dict[str, Any]:
    entry = copy.deepcopy(_TEMPLATE)
    entry.update(symbol=f"{base}USDT", symbolId=symbol_id, baseCoin=base, priceScale=price_scale)
    entry["priceFilter"].update(tickSize=tick, minPrice=min_price, maxPrice=max_price)
    entry["lotSizeFilter"].update(qtyStep=step, minOrderQty=min_qty, maxOrderQty=max_qty, postOnlyMaxOrderQty=max_qty)
    return entry


def default_instruments() -> list[dict[str, Any]]:
    return [instrument(*row, symbol_id=index + 1) for index, row in enumerate(_LISTED)]


# One spot instrument as Bybit lists it (its documented example's fields): a market buy is an amount of the quote coin
# within the order-amount range ("minOrderAmt" to "maxOrderAmt"), every other order a quantity of the base coin.
_SPOT_TEMPLATE: dict[str, Any] = {
    "symbol": "BTCUSDT", "symbolId": 1, "baseCoin": "BTC", "quoteCoin": "USDT", "innovation": "0", "status": "Trading",
    "marginTrading": "utaOnly", "stTag": "0",
    "lotSizeFilter": {"basePrecision": "0.000001", "quotePrecision": "0.00000001", "minOrderQty": "0.000048",
                      "maxOrderQty": "71.73956243", "minOrderAmt": "1", "maxOrderAmt": "2000000",
                      "maxLimitOrderQty": "71.73956243", "maxMarketOrderQty": "35.86978121",
                      "postOnlyMaxLimitOrderSize": "60000"},
    "priceFilter": {"tickSize": "0.01"},
    "riskParameters": {"priceLimitRatioX": "0.005", "priceLimitRatioY": "0.01"}, "symbolType": "",
}

# (base, tick size, base precision, min qty, max qty, min amount, max amount)
_SPOT_LISTED = [
    ("BTC", "0.01", "0.000001", "0.000048", "71.73956243", "1", "2000000"),
    ("ETH", "0.01", "0.00001", "0.0001", "1000", "1", "2000000"),
]


def spot_instrument(base: str, tick: str, base_precision: str, min_qty: str, max_qty: str, min_amt: str,
                    max_amt: str, symbol_id: int) -> dict[str, Any]:
    entry = copy.deepcopy(_SPOT_TEMPLATE)
    entry.update(symbol=f"{base}USDT", symbolId=symbol_id, baseCoin=base)
    entry["priceFilter"].update(tickSize=tick)
    entry["lotSizeFilter"].update(basePrecision=base_precision, minOrderQty=min_qty, maxOrderQty=max_qty,
                                  maxLimitOrderQty=max_qty, minOrderAmt=min_amt, maxOrderAmt=max_amt)
    return entry


def default_spot_instruments() -> list[dict[str, Any]]:
    return [spot_instrument(*row, symbol_id=index + 1) for index, row in enumerate(_SPOT_LISTED)]


# (base, price scale, tick size, min price, max price): Bybit's inverse perpetuals, in contracts of 1 USD settled in
# the base coin, in the linear list's form.
_INVERSE_LISTED = [
    ("BTC", "2", "0.50", "0.50", "1999999.00"),
    ("ETH", "2", "0.05", "0.05", "199999.90"),
]


def inverse_instrument(base: str, price_scale: str, tick: str, min_price: str, max_price: str,
                       symbol_id: int) -> dict[str, Any]:
    entry = copy.deepcopy(_TEMPLATE)
    entry.update(symbol=f"{base}USD", symbolId=symbol_id, baseCoin=base, quoteCoin="USD", settleCoin=base,
                 contractType="InversePerpetual", priceScale=price_scale, copyTrading="none")
    entry["priceFilter"].update(tickSize=tick, minPrice=min_price, maxPrice=max_price)
    entry["lotSizeFilter"].update(qtyStep="1", minOrderQty="1", maxOrderQty="1000000", postOnlyMaxOrderQty="1000000",
                                  maxMktOrderQty="400000", minNotionalValue="0")
    return entry


def default_inverse_instruments() -> list[dict[str, Any]]:
    return [inverse_instrument(*row, symbol_id=index + 1) for index, row in enumerate(_INVERSE_LISTED)]
