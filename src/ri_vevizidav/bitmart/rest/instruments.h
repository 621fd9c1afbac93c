#pragma once

// A Bitmart market's symbol information (the row's address, public, no parameters), loaded whole when a client is
// built and kept in the shared cache under the market's own key: Binance's loading (binance/rest/instruments.h),
// where a cached text that does not read, or reads but does not convert, is logged at WARN, fetched again and
// replaced, and a fetched one is stored only once its conversion passed.

#include "ri_vevizidav/binance/rest/instruments.h"
#include "ri_vevizidav/bitmart/rest/connection.h"

namespace ri_vevizidav::bitmart {

using binance::get_exchange_information;
using binance::open_market;
using binance::OpenedMarket;

}  // namespace ri_vevizidav::bitmart
