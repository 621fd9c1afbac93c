#pragma once

// What a quantity of a market's contracts is worth, and what it earns, in the coin the account settles in: the quote
// coin for linear contracts and spot (quantity × price), the base coin for inverse contracts, whose quantity counts
// face value in the quote currency (quantity × face value / price). The local trader keeps its balance by these,
// and every trader averages a position's entries by them (trade_history.h).

#include <optional>
#include <string>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_vocabulary.h"
#include "zq_core/domain/symbol_info.h"
#include "kestrelon/trader/trade_fold.h"

namespace kestrelon::trader {

struct ContractValue {
    bool inverse = false;
    // The quote currency one unit of quantity stands for on an inverse market (1 USD on Bybit's; 100 USD for
    // Binance COIN-M's BTCUSD_PERP contracts); 1 elsewhere.
    double face_value = 1.0;

    // The worth of `quantity` at `price` in the settlement coin: quantity × price, or quantity × face value / price.
    double value(double quantity, double price) const;
    // What a position of `side` (Buy: long) of `quantity` entered at `entry` earns at `exit`: (exit − entry) × quantity
    // for a long, or quantity × face value × (1/entry − 1/exit) for an inverse long; the other sign for a short.
    double pnl(double entry, double exit, double quantity, zq_core::domain::OrderSide side) const;
    // What a candle that traded `volume` of the base coin (the market-data protocol's volume), and `turnover` of the
    // quote currency where it says it, traded in the unit an order quantity counts: the volume itself on linear and
    // spot markets; on inverse ones, whose quantity counts face value in the quote currency, the turnover over the
    // face value, or without one the volume × `close` / face value (0.5 BTC at 20,000: 10,000 USD, 100 contracts of
    // 100 USD).
    double traded_quantity(double volume, double close, std::optional<double> turnover) const;
};

// The contracts of `info`'s symbol on `exchange`. On Binance COIN-M, MEXC's, Bitmart's and KuCoin's inverse markets a
// quantity counts contracts of the instrument's face value (`quanto_multiplier`); on Bybit's, Zoomex's, OKX's and
// Gate.io's it counts the face value itself (their clients give quantities in it).
ContractValue contract_value(zq_core::domain::Exchange exchange, const zq_core::domain::UnifiedSymbolInfo& info);

// The unit an order quantity of `info`'s symbol on `exchange` counts in, as a refusal names it: "contracts" where it
// counts contracts (see contract_value), the quote currency on the other inverse markets ("USD"), the base coin
// elsewhere ("BTC").
std::string quantity_unit(zq_core::domain::Exchange exchange, const zq_core::domain::UnifiedSymbolInfo& info);

struct TraderState;
// The contracts of a symbol the state trades, on its exchange (linear ones for a symbol without symbol information).
ContractValue contract_of(const TraderState& state, const zq_core::domain::CurrencyPair& symbol);

// How a position of the market averages its entries: harmonically on the inverse markets.
EntryAverage entry_average(zq_core::domain::Exchange exchange);

}  // namespace kestrelon::trader
