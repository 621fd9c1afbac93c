#pragma once

// The coin an account of a market pays its orders in, and so the balance that tells what it can still trade.

#include <string>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"

namespace kestrelon::trader {

// The base coin for inverse markets and OKX's options (BTC-USD options settle in BTC), the quote for every other
// market: spot, spot margin, linear, the other options (Bybit's BTC/USDC, Binance's BTC/USDT) and copy trading.
std::string settlement_coin(zq_core::domain::Exchange exchange, const zq_core::domain::CurrencyPair& symbol);

}  // namespace kestrelon::trader
