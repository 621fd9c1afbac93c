#pragma once

// The strategy's own order records from the Python ones (`StrategyTrader.order` copies its argument through
// this), and the currency pair both ways.

#include "bindings/python/models/enum_conversions.h"
#include "bindings/python/models/records.h"
#include "kestrelon/trader/order.h"
#include "zq_core/domain/currency_pair.h"

namespace bindings::python::models {

inline core::CurrencyPair to_core(const Symbol& symbol) { return core::CurrencyPair(symbol.base, symbol.quote); }

inline Symbol from_core(const core::CurrencyPair& pair) { return Symbol{pair.base, pair.quote}; }

inline kestrelon::trader::OrderParams to_core(const OrderParams& params) {
    kestrelon::trader::OrderParams out;
    out.side = to_core(params.side);
    out.quantity = params.quantity;
    out.limit = params.limit;
    if (params.stop)
        out.stop = kestrelon::trader::StopParams{params.stop->trigger_price, to_core(params.stop->trigger_direction)};
    out.reduce = params.reduce;
    out.symbol = to_core(params.symbol);
    out.market_price = params.market_price;
    return out;
}

}  // namespace bindings::python::models
